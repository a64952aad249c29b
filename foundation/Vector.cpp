/*
 * Keeps a growable array of long with a read cursor; capacity counts the allocated slots, and the
 * first size of them hold values. Appending and inserting end in InsertValues, range overwriting
 * in ReplaceValues, and Erase and both forms of Remove in RemoveValues, so shifting and overlap
 * are handled there. Capacity stays at least 1 and at least size. Growth allocates the new array
 * before deleting the old one, so a failed allocation leaves the old one in place. Inserting keeps
 * the cursor's index, which may then denote a different element.
 */
#include "Vector.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace Tervalion {

namespace {

const char* const allocationError = "ERROR: Can not allocate memory for vector array";
const char* const rangeError = "ERROR: Vector array parameter is out of range";

// The slots come back uninitialised, so callers must fill them before size covers them.
long* NewArray(int n)
{
    long* array = new (std::nothrow) long[n];
    if (array == nullptr)
        throw allocationError;
    return array;
}

void CheckRange(bool ok)
{
    if (!ok)
        throw rangeError;
}

}  // namespace

Vector<long>::Vector() : data(NewArray(1)), size(0), capacity(1), cursor(0) {}

Vector<long>::Vector(const Vector& other)
    : data(NewArray(other.capacity)), size(other.size), capacity(other.capacity), cursor(0)
{
    std::copy(other.data, other.data + other.size, data);
}

// Quicksort with the first element as pivot. The smaller part is sorted by a
// nested call and the larger one by the loop, so that even sorted input nests
// only logarithmically deep; the order produced is that of sorting both parts.
void Vector<long>::SortRange(int lo, int hi)
{
    while (lo < hi) {
        const long pivot = data[lo];
        int last = lo;
        int store = lo + 1;
        // Between rounds, lo + 1 to store - 1 holds values below the pivot and store to i - 1 the
        // others; values equal to the pivot stay on the right.
        for (int i = lo + 1; i <= hi; ++i) {
            if (data[i] < pivot) {
                last = store;
                if (store < i)
                    std::swap(data[store], data[i]);
                ++store;
            }
        }
        // Puts the pivot in its final place: 3 1 4 2 has become 3 1 2 4 with last = 2, and this
        // swap gives 2 1 3 4. With nothing smaller than the pivot, last is still lo.
        if (lo < last)
            std::swap(data[lo], data[last]);
        // Left part lo .. last - 1, right part store .. hi.
        const int leftSize = last - lo;
        const int rightSize = hi - store + 1;
        if (leftSize < rightSize) {
            if (lo < last - 1)
                SortRange(lo, last - 1);
            lo = store;
        } else {
            if (store < hi)
                SortRange(store, hi);
            hi = last - 1;
        }
    }
}

Vector<long>::~Vector()
{
    delete[] data;
}

void Vector<long>::Clear()
{
    size = 0;
    cursor = 0;
}

long Vector<long>::GetCurrent() const
{
    CheckRange(cursor < size);
    return data[cursor];
}

long Vector<long>::Get(int i)
{
    CheckRange(i >= 0 && i < size);
    cursor = i;
    return data[i];
}

long Vector<long>::Next()
{
    CheckRange(cursor < size);
    return data[cursor++];
}

long Vector<long>::Previous()
{
    // Starting at 2, calls return elements 2 and 1, and the next one throws with the cursor at 0;
    // element 0 is read with GetCurrent.
    CheckRange(cursor > 0 && cursor < size);
    return data[cursor--];
}

void Vector<long>::Set(long value, int i)
{
    CheckRange(i >= 0 && i < size);
    data[i] = value;
    cursor = i;
}

long Vector<long>::GetAt(int i)
{
    return Get(i);
}

Vector<long> Vector<long>::operator=(const Vector& other)
{
    // Self-assignment never gets here, since the capacities are then equal; otherwise the elements
    // would be lost before the copy.
    if (capacity != other.capacity)
        Reallocate(other.capacity);
    if (this != &other)
        std::copy(other.data, other.data + other.size, data);
    size = other.size;
    cursor = size;
    return Vector(*this);
}

void Vector<long>::Assign(const Vector& other)
{
    if (capacity < other.size)
        Reallocate(other.size);
    if (this != &other)
        std::copy(other.data, other.data + other.size, data);
    size = other.size;
    cursor = size;
}

void Vector<long>::Assign(const long* values, int n)
{
    CheckRange(n >= 0);
    if (capacity < n) {
        long* array = NewArray(n);
        std::copy(values, values + n, array);
        delete[] data;
        data = array;
        capacity = n;
    } else if (n > 0) {
        // memmove, because values may point into this array. The n > 0 test keeps a null pointer
        // with a zero count away from it.
        std::memmove(data, values, sizeof(long) * static_cast<std::size_t>(n));
    }
    size = n;
    cursor = 0;
}

void Vector<long>::Assign(long value)
{
    // The array always has at least one slot.
    data[0] = value;
    size = 1;
    cursor = 0;
}

long* Vector<long>::ToArray() const
{
    long* array = new long[size > 0 ? size : 1];
    std::copy(data, data + size, array);
    return array;
}

int Vector<long>::CopyTo(long* out, int max) const
{
    // A negative max counts as 0: with size 5, max 3 copies 3 elements and max -1 none.
    const int count = std::max(0, std::min(size, max));
    std::copy(data, data + count, out);
    return count;
}

void Vector<long>::Append(const Vector& other)
{
    // Appending a vector to itself works, because InsertValues copes with values from its own
    // array.
    InsertValues(other.data, other.size, size);
}

void Vector<long>::Append(const long* values, int n)
{
    CheckRange(n >= 0);
    InsertValues(values, n, size);
}

void Vector<long>::Append(long value)
{
    InsertValues(&value, 1, size);
}

void Vector<long>::Replace(const Vector& other, int pos)
{
    ReplaceValues(other.data, other.size, pos);
}

void Vector<long>::Replace(const long* values, int n, int pos)
{
    ReplaceValues(values, n, pos);
}

void Vector<long>::Put(long value, int pos)
{
    CheckRange(pos >= 0 && pos < size);
    data[pos] = value;
}

void Vector<long>::Insert(const Vector& other, int pos)
{
    CheckRange(pos >= 0 && pos <= size);
    InsertValues(other.data, other.size, pos);
}

void Vector<long>::Insert(const long* values, int n, int pos)
{
    CheckRange(pos >= 0 && pos <= size && n >= 0);
    InsertValues(values, n, pos);
}

void Vector<long>::Insert(long value, int pos)
{
    CheckRange(pos >= 0 && pos <= size);
    InsertValues(&value, 1, pos);
}

void Vector<long>::Erase(int pos)
{
    CheckRange(pos >= 0 && pos < size);
    RemoveValues(pos, 1);
}

void Vector<long>::Remove(int pos)
{
    Erase(pos);
}

int Vector<long>::Remove(int pos, int n)
{
    // Comparing n with size - pos avoids the overflow that pos + n could have.
    CheckRange(pos >= 0 && pos < size && n >= 0 && n <= size - pos);
    RemoveValues(pos, n);
    return n;
}

void Vector<long>::Truncate(int n)
{
    CheckRange(n >= 0 && n < size);
    size = n;
    cursor = 0;
}

bool Vector<long>::Contains(long value) const
{
    return std::find(data, data + size, value) != data + size;
}

void Vector<long>::Sort()
{
    // An empty vector passes hi = -1, which SortRange leaves alone.
    SortRange(0, size - 1);
}

void Vector<long>::Reallocate(int n)
{
    long* array = NewArray(n);
    delete[] data;
    data = array;
    capacity = n;
}

void Vector<long>::InsertValues(const long* values, int k, int pos)
{
    if (k == 0)
        return;
    // Keeps newSize within INT_MAX / 2, so that 2 * newSize still fits an int; subtracting avoids
    // overflow in the test itself.
    if (k > INT_MAX / 2 - size)
        throw allocationError;
    const int newSize = size + k;
    if (capacity < newSize) {
        // The old elements and the new ones go straight into the new array,
        // so values that point into the old array are still read intact.
        long* array = NewArray(2 * newSize);
        std::copy(data, data + pos, array);
        std::copy(values, values + k, array + pos);
        std::copy(data + pos, data + size, array + pos + k);
        delete[] data;
        data = array;
        capacity = 2 * newSize;
    } else {
        // Values taken from this very array are copied aside before the move.
        const std::less<const long*> before;
        // std::less orders pointers into unrelated arrays too, which the plain operator does not
        // guarantee.
        std::vector<long> aside;
        if (!before(values, data) && before(values, data + capacity)) {
            aside.assign(values, values + k);
            values = aside.data();
        }
        // Runs from the last element down because the ranges may overlap. Inserting 1 2 3 into
        // itself at 1 gives 1 1 2 3 2 3, with the inserted values read from aside.
        std::copy_backward(data + pos, data + size, data + newSize);
        std::copy(values, values + k, data + pos);
    }
    size = newSize;
}

void Vector<long>::ReplaceValues(const long* values, int n, int pos)
{
    // With size 5 and pos 2, n may be at most 2, so a range reaching the last element is refused.
    CheckRange(pos >= 0 && n >= 0 && n < size - pos);
    if (n > 0)
        std::memmove(data + pos, values, sizeof(long) * static_cast<std::size_t>(n));
}

void Vector<long>::RemoveValues(int pos, int n)
{
    // Closes the gap from the left: removing 2 at position 1 of 5 moves elements 3 and 4 to 1 and
    // 2. Capacity stays.
    std::copy(data + pos + n, data + size, data + pos);
    size -= n;
    cursor = 0;
}

}  // namespace Tervalion
