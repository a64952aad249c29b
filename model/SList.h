// A list of element pointers with a current position that does not own its
// elements: destroying it frees only the nodes. A Source lists the reads of
// one sample with it; the reads stay the contig's.
#pragma once

#include <iterator>
#include <list>

#include "PointerList.h"

namespace Tervalion {

template <class T>
class SList : public PointerList<T> {
public:
    SList() = default;
    // Frees the list nodes, not the elements.
    ~SList() override = default;

    // Emptying: Clear and DeleteAll (PointerList) delete the elements, so a
    // list whose elements belong to someone else is never emptied that way.

    // ---- Adding; the elements are not copied ----
    // Appends at the end; the new element becomes current.
    virtual void Append(T* element) { this->AppendPointer(element); }
    // Replaces the elements by other's element pointers in the same order;
    // current names the element at the place of other's current one.
    virtual void Assign(const SList& other)
    {
        if (&other == this)
            return;
        std::list<T*> copy(other.begin(), other.end());
        auto place = std::distance(other.begin(), typename std::list<T*>::const_iterator(other.current));
        this->swap(copy);
        this->current = std::next(this->begin(), place);
    }
    // Inserts before the current element (at the end when there is none);
    // current keeps naming the same element.
    virtual void Insert(T* element) { this->InsertPointer(element); }
};

}  // namespace Tervalion
