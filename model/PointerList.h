// The common part of the two pointer lists (AutoPtrList, which owns its
// elements, and SList, which does not): a standard list of element pointers
// with a current position, and the deleting of its elements.
#pragma once

#include <iterator>
#include <list>

namespace Tervalion {

template <class T>
class PointerList : public std::list<T*> {
public:
    using iterator = typename std::list<T*>::iterator;

    PointerList() : current(this->end()) {}
    // Frees the list nodes, not the elements.
    virtual ~PointerList() = default;
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;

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

    // The current element's node; the end of the list until the first Append.
    iterator current;

protected:
    // Appends element at the end and makes it current.
    void AppendPointer(T* element)
    {
        this->push_back(element);
        current = std::prev(this->end());
    }
    // Inserts element before the current one (at the end when there is none);
    // current keeps naming the same element.
    void InsertPointer(T* element) { this->insert(current, element); }
};

}  // namespace Tervalion
