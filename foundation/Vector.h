// A growable array with a built-in cursor. The system uses one instance,
// Vector<long>. Every failure throws one of two constant texts (const char*)
// before anything is changed:
//   "ERROR: Can not allocate memory for vector array"  (no memory)
//   "ERROR: Vector array parameter is out of range"     (bad position, count or cursor)
#pragma once

namespace Tervalion {

template <typename T>
class Vector;

template <>
class Vector<long> {
public:
    // Construction: capacity 1, size 0, cursor 0 (allocation error without memory).
    Vector();
    // A copy with the other's capacity and elements; the cursor at 0.
    Vector(const Vector& other);

    // Sorts elements lo to hi (both included) ascending; lo >= hi changes
    // nothing. The caller passes 0 <= lo and hi < size.
    virtual void SortRange(int lo, int hi);
    virtual ~Vector();

    // Size 0 and cursor 0; the array stays.
    virtual void Clear();

    // Reading through the cursor (range error when the cursor is at the end).
    // The element at the cursor; the cursor stays.
    virtual long GetCurrent() const;
    // Element i (range error unless 0 <= i < size); the cursor goes to i.
    virtual long Get(int i);
    // The element at the cursor, then the cursor moves forward one.
    virtual long Next();
    // The element at the cursor, then the cursor moves back one (range error at 0 too).
    virtual long Previous();
    // Stores value at i (range error unless 0 <= i < size); the cursor goes to i.
    virtual void Set(long value, int i);
    // The same as Get(i).
    virtual long GetAt(int i);

    // Assigning (the array grows to exactly the size needed; old elements not kept).
    // Takes the other's capacity, elements and size; the cursor at the end.
    // Returns a copy of the result (whose cursor is 0).
    virtual Vector operator=(const Vector& other);
    // The other's elements; grows only when too small; the cursor at the end.
    virtual void Assign(const Vector& other);
    // The n values (range error when n < 0); the cursor at 0.
    virtual void Assign(const long* values, int n);
    // One element; the cursor at 0.
    virtual void Assign(long value);

    // Copies out. A new array of the size elements (the caller frees it with delete[]).
    virtual long* ToArray() const;
    // Copies the first min(size, max) elements to out and returns that count.
    virtual int CopyTo(long* out, int max) const;

    // Appending (grows to twice the new size when the capacity is too small).
    virtual void Append(const Vector& other);
    virtual void Append(const long* values, int n);   // range error when n < 0
    virtual void Append(long value);

    // Overwriting; range error unless pos >= 0 and pos + count < size (strict).
    virtual void Replace(const Vector& other, int pos);
    virtual void Replace(const long* values, int n, int pos);
    // Stores value at pos (range error unless 0 <= pos < size); the cursor stays.
    virtual void Put(long value, int pos);

    // Inserting before index pos; range error unless 0 <= pos <= size
    // (and n >= 0). Growth as for appending.
    virtual void Insert(const Vector& other, int pos);
    virtual void Insert(const long* values, int n, int pos);
    virtual void Insert(long value, int pos);

    // Removing; the cursor goes to 0.
    // Removes element pos (range error unless 0 <= pos < size).
    virtual void Erase(int pos);
    // The same as Erase(pos).
    virtual void Remove(int pos);
    // Removes n elements from pos and returns n; range error unless
    // 0 <= pos < size, n >= 0 and pos + n <= size.
    virtual int Remove(int pos, int n);
    // The size becomes n; range error unless 0 <= n < size.
    virtual void Truncate(int n);

    // Whether some element equals value.
    virtual bool Contains(long value) const;
    // SortRange(0, size - 1).
    virtual void Sort();

private:
    // Replaces the array by a fresh one of n slots without keeping the elements.
    void Reallocate(int n);
    // Inserts k values before pos (checks done by the caller).
    void InsertValues(const long* values, int k, int pos);
    // Overwrites n elements from pos after checking the strict bounds.
    void ReplaceValues(const long* values, int n, int pos);
    // Removes n elements at pos (checks done by the caller).
    void RemoveValues(int pos, int n);

protected:
    // Derived classes may look at the array and its bookkeeping.
    long* data;
    int size;
    int capacity;
    int cursor;
};

}  // namespace Tervalion
