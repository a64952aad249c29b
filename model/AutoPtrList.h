// A list of element pointers that owns its elements and keeps a current
// position. The contig owns its reads through it and the column its Sources.
//
// The list's own destructor frees only the nodes: each derived class deletes
// the elements in its destructor by calling DeleteAll, so the elements die
// while the derived object is still whole.
#pragma once

#include <memory>

#include "PointerList.h"

namespace Tervalion {

template <class T>
class AutoPtrList : public PointerList<T> {
public:
    AutoPtrList() = default;
    // Frees the list nodes, not the elements.
    ~AutoPtrList() override = default;

    // Emptying: Clear and DeleteAll (PointerList) delete every element, from
    // the last to the first.

    // ---- Adding: the element is taken out of the holder, which is left
    //      empty; when the list cannot grow the holder still owns it ----
    // Appends at the end; the new element becomes current.
    virtual void Append(std::unique_ptr<T>& element)
    {
        this->AppendPointer(element.get());
        element.release();
    }
    // Inserts before the current element (at the end when there is none);
    // current keeps naming the same element.
    virtual void Insert(std::unique_ptr<T>& element)
    {
        this->InsertPointer(element.get());
        element.release();
    }
};

}  // namespace Tervalion
