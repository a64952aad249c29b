// A list of element pointers that owns its elements and keeps a current
// position. The contig owns its reads through it and the column its Sources.
//
// The list's own destructor frees only the nodes: each derived class deletes
// the elements in its destructor by calling DeleteAll, so the elements die
// while the derived object is still whole.
#pragma once

#include <list>
#include <memory>

namespace Tervalion {

template <class T>
class AutoPtrList : public std::list<T*> {
public:
    using iterator = typename std::list<T*>::iterator;

    AutoPtrList() : current(this->end()) {}
    // Frees the list nodes, not the elements.
    virtual ~AutoPtrList() = default;
    AutoPtrList(const AutoPtrList&) = delete;
    AutoPtrList& operator=(const AutoPtrList&) = delete;

    // ---- Emptying ----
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

    // ---- Adding: the element is taken out of the holder, which is left
    //      empty; when the list cannot grow the holder still owns it ----
    // Appends at the end; the new element becomes current.
    virtual void Append(std::unique_ptr<T>& element)
    {
        this->push_back(element.get());
        element.release();
        current = std::prev(this->end());
    }
    // Inserts before the current element (at the end when there is none);
    // current keeps naming the same element.
    virtual void Insert(std::unique_ptr<T>& element)
    {
        this->insert(current, element.get());
        element.release();
    }

    // The current element's node; the end of the list until the first Append.
    iterator current;
};

}  // namespace Tervalion
