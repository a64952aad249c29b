// A list of element pointers with a current position that does not own its
// elements: destroying it frees only the nodes. A Source lists the reads of
// one sample with it; the reads stay the contig's.
#pragma once

#include <iterator>
#include <list>

namespace Tervalion {

template <class T>
class SList : public std::list<T*> {
public:
    using iterator = typename std::list<T*>::iterator;

    SList() : current(this->end()) {}
    // Frees the list nodes, not the elements.
    virtual ~SList() = default;
    // Copy with Assign, which keeps current in step.
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;

    // ---- Emptying: these delete the elements, so a list whose elements
    //      belong to someone else is never emptied this way ----
    // The same as DeleteAll.
    virtual void Clear() { DeleteAll(); }
    // Deletes the elements from the last to the first (a null element is
    // skipped) and leaves the list empty; current becomes the end.
    virtual void DeleteAll()
    {
        while (!this->empty()) {
            T* last = this->back();
            this->pop_back();
            delete last;
        }
        current = this->end();
    }

    // ---- Adding; the elements are not copied ----
    // Appends at the end; the new element becomes current.
    virtual void Append(T* element)
    {
        this->push_back(element);
        current = std::prev(this->end());
    }
    // Replaces the elements by other's element pointers in the same order;
    // current names the element at the place of other's current one.
    virtual void Assign(const SList& other)
    {
        if (&other == this)
            return;
        std::list<T*> copy(other.begin(), other.end());
        auto place = std::distance(other.begin(), typename std::list<T*>::const_iterator(other.current));
        this->swap(copy);
        current = std::next(this->begin(), place);
    }
    // Inserts before the current element (at the end when there is none);
    // current keeps naming the same element.
    virtual void Insert(T* element) { this->insert(current, element); }

    // The current element's node; the end of the list until the first Append.
    iterator current;
};

}  // namespace Tervalion
