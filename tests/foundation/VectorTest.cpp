/*
 * Checks a growable array of long through its public operations and through a subclass that
 * exposes the protected size, capacity and cursor. Most tests build a small vector, apply an
 * operation and compare the elements, and often the capacity or cursor, with values worked out by
 * hand. A rejected call is recognised by the text it throws, and several tests then check that
 * nothing moved. Expectations build on the calls before them, so inserting or reordering a call
 * within a test changes the numbers that follow.
 */
#include "Vector.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "StringTesting.h"

namespace {

using StringTesting::Thrown;

// Thrown returns a std::string, so comparisons with this constant are by text and not by pointer.
const char* const rangeError = "ERROR: Vector array parameter is out of range";

// Shows the bookkeeping that the operations keep.
class Probe : public Tervalion::Vector<long> {
public:
    Probe() = default;
    // Values are appended one at a time, so the capacity follows Append's growth: one value leaves
    // 1, two to four give 4, five give 10. Tests below rely on these numbers.
    Probe(std::initializer_list<long> values)
    {
        for (long v : values)
            Append(v);
    }
    int Capacity() const { return capacity; }
    int Size() const { return size; }
    int Cursor() const { return cursor; }
    // Copies only the first size elements; slots between size and capacity are left out.
    std::vector<long> Values() const { return std::vector<long>(data, data + size); }
};

using Values = std::vector<long>;

}  // namespace

TEST(VectorTest, AppendGrowsToTwiceTheNewSize)
{
    Probe v;
    EXPECT_EQ(v.Capacity(), 1);
    EXPECT_EQ(v.Size(), 0);
    std::vector<int> capacities;
    for (long i = 1; i <= 5; ++i) {
        v.Append(i);
        capacities.push_back(v.Capacity());
    }
    // The second append needs 2 slots with 1 available and grows to 2 * 2 = 4; the fifth needs 5
    // and grows to 2 * 5 = 10.
    EXPECT_EQ(capacities, (std::vector<int>{1, 4, 4, 4, 10}));
    EXPECT_EQ(v.Values(), (Values{1, 2, 3, 4, 5}));

    const long more[] = {6, 7, 8, 9, 10, 11};
    v.Append(more, 6);  // size 11 > 10: grows to 22
    EXPECT_EQ(v.Capacity(), 22);
    EXPECT_EQ(Thrown([&] { v.Append(more, -1); }), rangeError);
    EXPECT_EQ(v.Size(), 11);
}

TEST(VectorTest, AppendingItselfKeepsTheElements)
{
    Probe v{1, 2, 3};   // capacity 4
    v.Append(v);        // grows while reading its own old array
    EXPECT_EQ(v.Values(), (Values{1, 2, 3, 1, 2, 3}));
    Probe w{1, 2};      // capacity 4: no growth, reads while moving
    // The two elements shift up within the same array that supplies the inserted ones, so the
    // shift must not spoil the source before it is read.
    w.Insert(w, 0);
    EXPECT_EQ(w.Values(), (Values{1, 2, 1, 2}));
}

TEST(VectorTest, CursorReads)
{
    Probe v{10, 20, 30};
    EXPECT_EQ(v.Cursor(), 0);
    EXPECT_EQ(v.Next(), 10);
    EXPECT_EQ(v.Next(), 20);
    // GetCurrent reads at the cursor without advancing it, which is why the following Next returns
    // 30 again.
    EXPECT_EQ(v.GetCurrent(), 30);
    EXPECT_EQ(v.Next(), 30);
    EXPECT_EQ(Thrown([&] { v.Next(); }), rangeError);
    EXPECT_EQ(Thrown([&] { v.GetCurrent(); }), rangeError);
    EXPECT_EQ(v.Cursor(), 3);

    Probe w{5, 6, 7};
    EXPECT_EQ(w.Get(2), 7);
    // Previous returns the element at the cursor and then steps back: from index 2 it gives 7 and
    // leaves 1.
    EXPECT_EQ(w.Previous(), 7);
    EXPECT_EQ(w.Cursor(), 1);
    EXPECT_EQ(w.Previous(), 6);
    EXPECT_EQ(w.Cursor(), 0);
    EXPECT_EQ(Thrown([&] { w.Previous(); }), rangeError);   // element 0 is never returned
    EXPECT_EQ(w.GetAt(1), 6);
    EXPECT_EQ(w.Cursor(), 1);
    EXPECT_EQ(Thrown([&] { w.Get(3); }), rangeError);
    EXPECT_EQ(Thrown([&] { w.Get(-1); }), rangeError);
    EXPECT_EQ(w.Cursor(), 1);

    // Set moves the cursor to the index it writes, while Put writes and leaves the cursor where it
    // was.
    w.Set(9, 2);
    EXPECT_EQ(w.Cursor(), 2);
    w.Put(8, 0);
    EXPECT_EQ(w.Cursor(), 2);
    EXPECT_EQ(w.Values(), (Values{8, 6, 9}));
    EXPECT_EQ(Thrown([&] { w.Set(1, 3); }), rangeError);
    EXPECT_EQ(Thrown([&] { w.Put(1, -1); }), rangeError);
}

TEST(VectorTest, ReplaceBoundsAreStrictRemoveBoundsAreNot)
{
    Probe v{1, 2, 3, 4};
    const long nine[] = {9};
    // Replace takes the count before the index and needs index + count below the size: 3 + 1 = 4
    // is refused for four elements, 2 + 1 = 3 is accepted. The last element therefore cannot be
    // replaced this way.
    EXPECT_EQ(Thrown([&] { v.Replace(nine, 1, 3); }), rangeError);
    EXPECT_EQ(Thrown([&] { v.Replace(nine, -1, 0); }), rangeError);
    EXPECT_EQ(Thrown([&] { v.Replace(nine, 1, -1); }), rangeError);
    v.Replace(nine, 1, 2);
    EXPECT_EQ(v.Values(), (Values{1, 2, 9, 4}));
    Probe two{7, 8};
    EXPECT_EQ(Thrown([&] { v.Replace(two, 2); }), rangeError);
    v.Replace(two, 1);
    EXPECT_EQ(v.Values(), (Values{1, 7, 8, 4}));

    v.Get(2);
    // Remove takes the index before the count and accepts 3 + 1 = 4, the full size. It returns the
    // number removed and puts the cursor back to 0.
    EXPECT_EQ(v.Remove(3, 1), 1);
    EXPECT_EQ(v.Values(), (Values{1, 7, 8}));
    EXPECT_EQ(v.Cursor(), 0);
    EXPECT_EQ(Thrown([&] { v.Remove(2, 2); }), rangeError);
    // A count of zero does not excuse the index, which must still name an existing element.
    EXPECT_EQ(Thrown([&] { v.Remove(3, 0); }), rangeError);
    EXPECT_EQ(Thrown([&] { v.Remove(0, -1); }), rangeError);
    EXPECT_EQ(v.Remove(0, 3), 3);
    EXPECT_EQ(v.Size(), 0);
}

TEST(VectorTest, EraseAndRemoveOneElement)
{
    Probe a{1, 2, 3};
    Probe b{1, 2, 3};
    // Both cursors start away from 0 so that the reset by Erase and by the one-argument Remove can
    // be seen.
    a.Get(2);
    b.Get(2);
    a.Erase(1);
    b.Remove(1);
    EXPECT_EQ(a.Values(), (Values{1, 3}));
    EXPECT_EQ(b.Values(), (Values{1, 3}));
    EXPECT_EQ(a.Cursor(), 0);
    EXPECT_EQ(b.Cursor(), 0);
    EXPECT_EQ(Thrown([&] { a.Erase(2); }), rangeError);
    EXPECT_EQ(Thrown([&] { b.Remove(-1); }), rangeError);
}

TEST(VectorTest, InsertGrowsOnlyWhenNeeded)
{
    Probe v{1, 2, 3};
    ASSERT_EQ(v.Capacity(), 4);
    v.Get(2);
    v.Insert(7, 1);
    EXPECT_EQ(v.Values(), (Values{1, 7, 2, 3}));
    EXPECT_EQ(v.Capacity(), 4);
    EXPECT_EQ(v.Cursor(), 2);   // the same index, no longer the same element
    // An index equal to the size is allowed and appends. The fifth element does not fit in 4
    // slots, so the capacity becomes 2 * 5 = 10.
    v.Insert(8, 4);
    EXPECT_EQ(v.Values(), (Values{1, 7, 2, 3, 8}));
    EXPECT_EQ(v.Capacity(), 10);
    EXPECT_EQ(Thrown([&] { v.Insert(1, 6); }), rangeError);
    EXPECT_EQ(Thrown([&] { v.Insert(1, -1); }), rangeError);

    const long front[] = {-2, -1};
    v.Insert(front, 2, 0);
    EXPECT_EQ(v.Values(), (Values{-2, -1, 1, 7, 2, 3, 8}));
    EXPECT_EQ(Thrown([&] { v.Insert(front, -1, 0); }), rangeError);
    Probe tail{4, 5};
    v.Insert(tail, 7);
    EXPECT_EQ(v.Values(), (Values{-2, -1, 1, 7, 2, 3, 8, 4, 5}));
}

TEST(VectorTest, Truncate)
{
    Probe v{1, 2, 3};
    // The new length must be strictly below the current size, so truncating to the same length
    // throws, and so does truncating an empty vector to 0.
    EXPECT_EQ(Thrown([&] { v.Truncate(3); }), rangeError);
    EXPECT_EQ(Thrown([&] { v.Truncate(-1); }), rangeError);
    v.Get(2);
    v.Truncate(2);
    EXPECT_EQ(v.Values(), (Values{1, 2}));
    EXPECT_EQ(v.Cursor(), 0);
    v.Truncate(0);
    EXPECT_EQ(v.Size(), 0);
    EXPECT_EQ(Thrown([&] { v.Truncate(0); }), rangeError);
}

TEST(VectorTest, AssigningAndCopying)
{
    Probe big{1, 2, 3, 4, 5};   // capacity 10
    Probe small{9};              // capacity 1

    Probe copy(big);
    EXPECT_EQ(copy.Capacity(), 10);
    EXPECT_EQ(copy.Cursor(), 0);
    EXPECT_EQ(copy.Values(), big.Values());

    // operator= takes the other's capacity, smaller or larger; cursor at the end.
    Probe target{7, 7, 7};       // capacity 4
    target = big;
    EXPECT_EQ(target.Capacity(), 10);
    EXPECT_EQ(target.Cursor(), 5);
    EXPECT_EQ(target.Values(), big.Values());
    target = small;
    EXPECT_EQ(target.Capacity(), 1);
    EXPECT_EQ(target.Values(), (Values{9}));
    Tervalion::Vector<long> plain;
    plain.Append(3);
    // Self-assignment must keep the element although source and target are one object. It also
    // leaves plain's cursor at its end, index 1, so Next on plain throws.
    Tervalion::Vector<long> result = (plain = plain);
    EXPECT_EQ(result.Next(), 3);     // the returned copy's cursor is 0
    EXPECT_EQ(Thrown([&] { plain.Next(); }), rangeError);

    // Assign of a vector grows to exactly its size and never shrinks.
    Probe a;
    a.Assign(big);
    EXPECT_EQ(a.Capacity(), 5);
    EXPECT_EQ(a.Cursor(), 5);
    a.Assign(small);
    EXPECT_EQ(a.Capacity(), 5);
    EXPECT_EQ(a.Values(), (Values{9}));

    const long values[] = {4, 5, 6};
    // Moves the cursor off the end, to show that assigning from an array does not send it there as
    // assigning a vector does.
    a.Get(0);
    a.Assign(values, 3);
    EXPECT_EQ(a.Values(), (Values{4, 5, 6}));
    EXPECT_EQ(a.Cursor(), 0);
    Probe b;
    b.Assign(values, 3);
    EXPECT_EQ(b.Capacity(), 3);
    EXPECT_EQ(Thrown([&] { b.Assign(values, -1); }), rangeError);
    EXPECT_EQ(b.Values(), (Values{4, 5, 6}));

    b.Next();
    // Assigning a single value replaces the whole contents; the Next before it makes the cursor's
    // return to 0 visible.
    b.Assign(42L);
    EXPECT_EQ(b.Values(), (Values{42}));
    EXPECT_EQ(b.Cursor(), 0);

    b.Clear();
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Capacity(), 3);
}

TEST(VectorTest, CopiesOutAndSearches)
{
    Probe v{3, 1, 2};
    // The caller owns the returned array and must release it with delete[].
    long* array = v.ToArray();
    EXPECT_EQ(Values(array, array + 3), (Values{3, 1, 2}));
    delete[] array;

    long out[4] = {0, 0, 0, 0};
    // CopyTo copies the smaller of the limit and the size and returns that number. The zeros in
    // out reveal any write beyond it.
    EXPECT_EQ(v.CopyTo(out, 2), 2);
    EXPECT_EQ(Values(out, out + 4), (Values{3, 1, 0, 0}));
    EXPECT_EQ(v.CopyTo(out, 4), 3);
    EXPECT_EQ(Values(out, out + 4), (Values{3, 1, 2, 0}));

    EXPECT_TRUE(v.Contains(2));
    EXPECT_FALSE(v.Contains(4));
    Probe empty;
    EXPECT_FALSE(empty.Contains(0));
}

TEST(VectorTest, Sorts)
{
    const std::vector<Values> cases = {
        {},
        {5},
        {3, -1, 3, 0},
        {2, 1},
        {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {4, 4, 4, 1, 4},
        {-5, 100, 7, -5, 0, 3, 3, 2, 99, -100},
    };
    for (const Values& values : cases) {
        Probe v;
        for (long x : values)
            v.Append(x);
        v.Sort();
        Values expected = values;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(v.Values(), expected);
    }

    Probe part{5, 4, 3, 2, 1};
    // Both bounds are inclusive: indexes 1 to 3 hold 4, 3, 2 and become 2, 3, 4, while the ends
    // stay. A low bound above the high one, as in the next call, changes nothing.
    part.SortRange(1, 3);
    EXPECT_EQ(part.Values(), (Values{5, 2, 3, 4, 1}));
    part.SortRange(3, 1);
    EXPECT_EQ(part.Values(), (Values{5, 2, 3, 4, 1}));
}

// Sorting already sorted input one nested call per element would overflow a
// small stack; the sort runs here on a thread with a 256 KiB stack.
TEST(VectorTest, SortsSortedInputOnASmallStack)
{
    // Bundles both vectors because a thread function receives a single pointer.
    struct Job {
        Probe up;
        Probe down;
    } job;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        job.up.Append(i);
        job.down.Append(n - i);
    }
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create takes.
    auto run = [](void* argument) -> void* {
        Job* j = static_cast<Job*>(argument);
        j->up.Sort();
        j->down.Sort();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
    // The join must come before the results are read, and before job, a local of this test, goes
    // out of scope.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);

    const Values up = job.up.Values();
    const Values down = job.down.Values();
    ASSERT_EQ(up.size(), static_cast<size_t>(n));
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_EQ(up.front(), 0);
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
    EXPECT_EQ(down.front(), 1);
    EXPECT_EQ(down.back(), n);
}

// Every inner sort goes through the virtual SortRange.
TEST(VectorTest, InnerSortsGoThroughTheVirtualOperation)
{
    class Counting : public Tervalion::Vector<long> {
    public:
        int calls = 0;
        void SortRange(int lo, int hi) override
        {
            ++calls;
            // The qualified name calls the base version directly; an unqualified call would
            // dispatch back here and never end.
            Vector<long>::SortRange(lo, hi);
        }
    };
    Counting v;
    for (long x : {3, 1, 4, 1, 5, 9, 2, 6})
        v.Append(x);
    v.Sort();
    // A count of 1 could be just the outer call from Sort; more than 1 shows that nested ranges
    // reach the override too.
    EXPECT_GT(v.calls, 1);
    std::vector<long> out(8);
    v.CopyTo(out.data(), 8);
    EXPECT_EQ(out, (Values{1, 1, 2, 3, 4, 5, 6, 9}));
}
