// The owning pointer list and the plain pointer list: who deletes what, in
// which order, and where the current position goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AutoPtrList.h"
#include "SList.h"

using Tervalion::AutoPtrList;
using Tervalion::SList;

namespace {

// An element that notes its deletion in a shared log.
struct Counted {
    Counted(std::vector<int>& log, int id) : log(log), id(id) {}
    ~Counted() { log.push_back(id); }
    std::vector<int>& log;
    int id;
};

// The owning list as the contig and the column use it: DeleteAll in the
// destructor of the derived class.
struct Owner : AutoPtrList<Counted> {
    ~Owner() override { DeleteAll(); }
};

void Append(AutoPtrList<Counted>& list, std::vector<int>& log, int id)
{
    std::unique_ptr<Counted> holder(new Counted(log, id));
    list.Append(holder);
}

std::vector<int> Ids(const std::list<Counted*>& list)
{
    std::vector<int> ids;
    for (const Counted* element : list)
        ids.push_back(element->id);
    return ids;
}

TEST(AutoPtrList, AppendTakesTheElementAndMakesItCurrent)
{
    std::vector<int> log;
    Owner list;
    EXPECT_EQ(list.current, list.end());
    std::unique_ptr<Counted> holder(new Counted(log, 1));
    Counted* element = holder.get();
    list.Append(holder);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(*list.current, element);
    Append(list, log, 2);
    EXPECT_EQ((*list.current)->id, 2);
    EXPECT_TRUE(log.empty());
}

TEST(AutoPtrList, InsertGoesBeforeTheCurrentElement)
{
    std::vector<int> log;
    Owner list;
    Append(list, log, 1);
    Append(list, log, 2);
    std::unique_ptr<Counted> holder(new Counted(log, 3));
    list.Insert(holder);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ((*list.current)->id, 2);

    // Without a current element the new one goes to the end.
    Owner empty;
    std::unique_ptr<Counted> first(new Counted(log, 4));
    empty.Insert(first);
    EXPECT_EQ(Ids(empty), (std::vector<int>{4}));
}

TEST(AutoPtrList, DeleteAllDeletesEachElementOnceFromTheLast)
{
    std::vector<int> log;
    {
        Owner list;
        for (int id = 1; id <= 3; ++id)
            Append(list, log, id);
        list.DeleteAll();
        EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(list.current, list.end());
        // Nothing left to delete, twice over; a null element is skipped.
        list.DeleteAll();
        list.push_back(nullptr);
        list.Clear();
        EXPECT_TRUE(list.empty());
        Append(list, log, 4);
    }
    // The derived destructor deleted the rest, once.
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 4}));
}

TEST(AutoPtrList, ItsOwnDestructorLeavesTheElements)
{
    std::vector<int> log;
    Counted* survivor = nullptr;
    {
        AutoPtrList<Counted> list;
        Append(list, log, 1);
        survivor = list.front();
    }
    EXPECT_TRUE(log.empty());
    delete survivor;
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(SList, AppendInsertAndItsDestructorLeaveTheElements)
{
    std::vector<int> log;
    Counted a(log, 1), b(log, 2), c(log, 3);
    {
        SList<Counted> list;
        EXPECT_EQ(list.current, list.end());
        list.Append(&a);
        list.Append(&b);
        EXPECT_EQ(*list.current, &b);
        list.Insert(&c);
        EXPECT_EQ(Ids(list), (std::vector<int>{1, 3, 2}));
        EXPECT_EQ(*list.current, &b);
    }
    EXPECT_TRUE(log.empty());
}

TEST(SList, AssignCopiesThePointersAndThePlaceOfCurrent)
{
    std::vector<int> log;
    Counted a(log, 1), b(log, 2), c(log, 3), d(log, 4);
    SList<Counted> source;
    source.Append(&a);
    source.Append(&b);
    source.Append(&c);
    source.current = std::next(source.begin());

    SList<Counted> copy;
    copy.Append(&d);
    copy.Assign(source);
    EXPECT_EQ(Ids(copy), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(*copy.current, &b);
    // The copy's current is its own node, not the source's.
    copy.Insert(&d);
    EXPECT_EQ(Ids(copy), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_EQ(Ids(source), (std::vector<int>{1, 2, 3}));

    SList<Counted> fresh;
    SList<Counted> empty;
    fresh.Assign(empty);
    EXPECT_TRUE(fresh.empty());
    EXPECT_EQ(fresh.current, fresh.end());
    copy.Assign(copy);
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_TRUE(log.empty());
}

TEST(SList, DeleteAllDeletesFromTheLast)
{
    std::vector<int> log;
    SList<Counted> list;
    for (int id = 1; id <= 3; ++id)
        list.Append(new Counted(log, id));
    list.DeleteAll();
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(list.empty());
}

}  // namespace
