// The column of a position: its configuration from the options and the
// grouping of the covering reads into per-sample Sources.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Column.h"
#include "ModelTesting.h"
#include "Options.h"

using ModelTesting::MakeRead;
using Tervalion::Column;
using Tervalion::Options;
using Tervalion::Sequence;
using Tervalion::Source;

namespace {

// The column's groups: per Source its identifier and its read names.
std::vector<std::string> Groups(const Column& column)
{
    std::vector<std::string> groups;
    for (const Source* source : column) {
        // Building the string from the data pointer stops at the first NUL, so a Source with an
        // empty identifier shows as ": S01a", with nothing before the colon.
        std::string group = std::string(source->sourceId.data) + ":";
        for (const Sequence* read : *source)
            group += " " + read->name;
        groups.push_back(group);
    }
    return groups;
}

std::vector<std::string> Grouped(char length, int start, const std::vector<std::string>& names)
{
    // Declared before the column so that it is destroyed after it: the column holds only raw
    // pointers to these reads. The result is made of strings, so it outlives both.
    std::vector<std::unique_ptr<Sequence>> reads;
    Column column;
    // Both settings must be in place before the first Add, which picks each read's Source by them.
    column.sourceIdLength = length;
    column.sourceIdStart = start;
    for (const std::string& name : names) {
        reads.push_back(MakeRead("A", 0, false, name));
        column.Add(reads.back().get());
    }
    return Groups(column);
}

TEST(Column, ConfigureTakesSourceSpecAndSnpMode)
{
    Options options;
    // The length field has two uses: a small number such as 3 is a count of characters, while a
    // separator character together with start -1 selects the separator form.
    options.sourceIdLength = '_';
    options.sourceIdStart = -1;
    options.snpMode = 2;
    Column column;
    column.Configure(options);
    EXPECT_EQ(column.sourceIdLength, '_');
    EXPECT_EQ(column.sourceIdStart, -1);
    EXPECT_EQ(column.genotypeMask, 2);
    EXPECT_TRUE(column.hetOnly);

    options.snpMode = 3;
    // The same column is configured a second time, so hetOnly, true after mode 2, has to be
    // cleared again by mode 3 and not merely left alone.
    column.Configure(options);
    EXPECT_EQ(column.genotypeMask, 3);
    EXPECT_FALSE(column.hetOnly);

    Column fresh;
    EXPECT_EQ(fresh.sourceIdLength, 0);
    EXPECT_EQ(fresh.sourceIdStart, 0);
    EXPECT_EQ(fresh.genotypeMask, 0);
    EXPECT_FALSE(fresh.hetOnly);
}

TEST(Column, AddGroupsReadsBySample)
{
    // The groups are written as Groups prints them, in order of creation. Length 3 from start 0
    // turns "S01a" into "S01". The separator form takes the text from the first separator to the
    // next with both included, so "x_s1_a" gives "_s1_".
    struct Case {
        const char* what;
        char length;
        int start;
        std::vector<std::string> names;
        std::vector<std::string> groups;
    } cases[] = {
        {"no -source setting: every read its own Source", 0, 0,
         {"S01a", "S01b", "S02a", "S01c"},
         {": S01a", ": S01b", ": S02a", ": S01c"}},
        {"fixed position", 3, 0,
         {"S01a", "S01b", "S02a"},
         {"S01: S01a S01b", "S02: S02a"}},
        {"separator form", '_', -1,
         {"x_s1_a", "y_s2_b", "z_s1_c"},
         {"_s1_: x_s1_a z_s1_c", "_s2_: y_s2_b"}},
        {"a name too short gets a Source no read joins", 3, 0,
         {"S0", "S0", "S01"},
         {": S0", ": S0", "S01: S01"}},
        {"a name without separators", '_', -1,
         {"plain", "plain", "a_b_c"},
         {": plain", ": plain", "_b_: a_b_c"}},
        {"a two-character identifier", 2, 0,
         {"S01", "S02", "S0x"},
         {"S0: S01 S02 S0x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grouped(c.length, c.start, c.names), c.groups) << c.what;
}

// The third name holds "_1_" at index 0 and "_2_" at index 2, so it fits both Sources. It must be
// listed once, under "_1_", which the first read created.
TEST(Column, SeparatorMatchesAnywhereInTheName)
{
    // With the separator form a later read joins when the identifier occurs
    // anywhere in its name, so the first created of two matching Sources wins.
    EXPECT_EQ(Grouped('_', -1, {"a_1_b", "a_2_b", "_1_2_"}),
              (std::vector<std::string>{"_1_: a_1_b _1_2_", "_2_: a_2_b"}));
}

TEST(Column, NewSourceIsLastAndCurrentAndHoldsTheRead)
{
    auto a = MakeRead("A", 0, false, "S01a");
    auto b = MakeRead("A", 0, false, "S02a");
    Column column;
    column.sourceIdLength = 3;
    column.Add(a.get());
    column.Add(b.get());
    ASSERT_EQ(column.size(), 2u);
    Source* last = column.back();
    // There are two levels of current to keep in step: the column's points at the Source just
    // made, and that Source's own points at the read just added.
    EXPECT_EQ(*column.current, last);
    EXPECT_EQ(*last->current, b.get());
    EXPECT_EQ(last->sourceIdStart, 0);
    EXPECT_EQ(last->bestPosterior, 0.0f);
    EXPECT_EQ(last->genotype, 0);
    EXPECT_EQ(last->base, '\0');
    // The fields the scoring fills start value-initialised.
    EXPECT_EQ(last->homSum + last->hetSum + last->homPosterior + last->hetPosterior, 0.0f);
    EXPECT_EQ(last->maxHom[0] + last->maxHom[1] + last->maxHet[0] + last->maxHet[1], 0.0f);
    EXPECT_EQ(std::string({last->homBase[0], last->homBase[1], last->hetBase[0], last->hetBase[1]}), "NNNN");

    // Without a -source setting the identifier stays empty and the start 0.
    Column plain;
    // The read is still in the first column here. A read may be in several columns at once because
    // its Sources only refer to it.
    plain.Add(a.get());
    EXPECT_EQ(plain.front()->sourceId.length, 0);
    EXPECT_EQ(plain.front()->sourceIdStart, 0);
}

TEST(Column, EmptyingDeletesSourcesButNoRead)
{
    auto a = MakeRead("ACGT", 0, false, "a");
    auto b = MakeRead("ACGT", 0, false, "b");
    {
        // The inner scope covers both ways a Source is deleted: DeleteAll removes the first two,
        // and the column's destructor removes the one added afterwards.
        Column column;
        column.Add(a.get());
        column.Add(b.get());
        column.DeleteAll();
        EXPECT_TRUE(column.empty());
        column.Add(a.get());
    }
    // Both reads are intact after the emptying and the column's destruction.
    EXPECT_EQ(a->name, "a");
    // Positions count from 0, so 3 is the last base of a four-base read placed at 0.
    EXPECT_TRUE(b->HasCalledBaseAt(3));
}

// A column refilled position after position, with more reads, fewer or
// none, and Sources whose scoring fields were written in between, holds the
// same Sources as a fresh column filled with the same reads.
TEST(Column, RefilledColumnEqualsAFreshOne)
{
    // Everything a Source shows: identifier, reads, current read, fields.
    auto state = [](const Column& column) {
        std::vector<std::string> sources;
        for (const Source* source : column) {
            std::string text = std::string(source->sourceId.data) + "@" + std::to_string(source->sourceIdStart) + ":";
            for (const Sequence* read : *source)
                text += " " + read->name;
            // Dereferencing the current read is valid because a Source is made from a read and so
            // is not empty.
            text += " current " + (*source->current)->name;
            for (float value : {source->homSum, source->hetSum, source->homPosterior, source->hetPosterior,
                                source->maxHom[0], source->maxHom[1], source->maxHet[0], source->maxHet[1],
                                source->bestPosterior})
                text += " " + std::to_string(value);
            // The base goes in as a number because it starts as '\0', which would be invisible in
            // a failure message.
            text += std::string(" ") + source->homBase[0] + source->homBase[1] + source->hetBase[0] +
                    source->hetBase[1] + " " + std::to_string(source->genotype) + " " +
                    std::to_string(static_cast<int>(source->base));
            sources.push_back(text);
        }
        // An empty column's current equals end() and must not be dereferenced, so this line is
        // added only when there is a Source.
        if (!column.empty())
            sources.push_back("last current: " + std::string(*column.current == column.back() ? "yes" : "no"));
        return sources;
    };
    std::vector<std::unique_ptr<Sequence>> reads;
    for (const char* name : {"S01a", "S01b", "S02a", "S03a", "S02b", "S0", "S04a"})
        reads.push_back(MakeRead("A", 0, false, name));
    // Each number is an index into reads. With length 3 the fillings give 3, 1, 2, 0, 5, 3 and 2
    // Sources, so the column shrinks, empties and grows past its earlier size. In {5, 5, 1} the
    // read "S0" is added twice and, being too short for an identifier, gets a Source each time.
    const std::vector<std::vector<int>> fillings = {
        {0, 1, 2, 3, 4}, {2}, {0, 3, 1}, {}, {4, 0, 2, 1, 3, 5, 6}, {5, 5, 1}, {6, 0}};
    // '\3' is the value 3, not the digit. With '\0' every read gets its own Source, with 3 they
    // are grouped by prefix.
    for (char length : {'\0', '\3'}) {
        // This column lives through all the fillings, whereas the fresh one is made anew for each,
        // so any difference between them comes from what an earlier filling left behind.
        Column column;
        column.sourceIdLength = length;
        for (const std::vector<int>& filling : fillings) {
            // The first round empties a column that was never filled, which must work too.
            column.DeleteAll();
            EXPECT_TRUE(column.empty());
            EXPECT_EQ(column.current, column.end());
            Column fresh;
            fresh.sourceIdLength = length;
            for (int i : filling) {
                column.Add(reads[i].get());
                fresh.Add(reads[i].get());
            }
            EXPECT_EQ(state(column), state(fresh)) << "length " << static_cast<int>(length);
            // What the scoring would leave before the next emptying.
            for (Source* source : column) {
                // The values differ from the starting ones, 0 and 'N', so any that survive into
                // the next filling show up in the comparison. Only the reused column is written
                // to.
                source->homSum = source->hetSum = source->homPosterior = source->hetPosterior = 1.5f;
                source->maxHom[1] = source->maxHet[0] = source->bestPosterior = 0.25f;
                source->homBase[0] = source->hetBase[1] = 'G';
                source->genotype = 2;
                source->base = 'G';
            }
        }
    }
}

}  // namespace
