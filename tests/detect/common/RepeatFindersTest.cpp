// The microsatellite finder of -ms and the tandem repeat finder of the indel
// search, on short sequences with non-repetitive flanks.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "RepeatFinders.h"
#include "TextSequence.h"

using Tervalion::RepeatSite;
using Tervalion::SiteMap;
using Tervalion::TextSequence;

namespace {

// Flanks in which no base repeats at any short distance often enough to matter.
const std::string kLeft = "GTCAGTCGATGCAGTG";
const std::string kRight = "GCTAGCTGACTGCTAG";

std::string Times(const std::string& unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// key, position, end, count of every entry, in key order.
using Entry = std::tuple<int, int, int, int>;

std::vector<Entry> Entries(const SiteMap<RepeatSite>& map)
{
    std::vector<Entry> entries;
    for (const auto& entry : map)
        entries.emplace_back(entry.first, entry.second.position, entry.second.end, entry.second.count);
    return entries;
}

std::vector<Entry> Microsatellites(const std::string& padded)
{
    TextSequence consensus;
    consensus.SetBases(padded);
    SiteMap<RepeatSite> found;
    Tervalion::FindMicrosatellites(consensus, found);
    return Entries(found);
}

std::vector<Entry> TandemRepeats(const std::string& padded, const std::vector<int>& copies,
                                 int offset = 0)
{
    TextSequence sequence;
    sequence.SetPlacement("ref", offset, false);
    sequence.SetBases(padded);
    SiteMap<RepeatSite> found;
    Tervalion::FindTandemRepeats(sequence, found, copies);
    return Entries(found);
}

const std::vector<int> kDefaultCopies(8, 8);

}  // namespace

TEST(MicrosatelliteTest, RepeatsByUnitLength)
{
    struct Case {
        const char* what;
        std::string padded;
        std::vector<Entry> found;
    };
    const Case cases[] = {
        // Start and end enclose exactly the eight bases; seven are too few.
        {"8 A", kLeft + Times("A", 8) + kRight, {Entry{16, 16, 24, 1}}},
        {"7 A", kLeft + Times("A", 7) + kRight, {}},
        // Claimed by unit 2, so units 4 and 6 never see the region.
        {"(AC)x10", kLeft + Times("AC", 10) + kRight, {Entry{16, 16, 36, 2}}},
        {"(CAG)x6", kLeft + Times("CAG", 6) + kRight, {Entry{15, 15, 34, 3}}},
        // The first six bases are never scored backward, the last never.
        {"14 A at the start", Times("A", 14) + kRight, {Entry{6, 6, 14, 1}}},
        {"12 A at the start", Times("A", 12) + kRight, {}},
        {"12 A at the end", kLeft + Times("A", 12), {}},
        {"six bases", "AAAAAA", {}},
        {"no bases", "", {}},
        // Keys and ends are padded positions: a pad before and one inside the run.
        {"pads", "GTCAGTC*GATGCAGTG" + std::string("AAAA*AAAA") + kRight, {Entry{17, 17, 26, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Microsatellites(c.padded), c.found) << c.what;
}

TEST(MicrosatelliteTest, ReplacesAnEntryWithTheSameStart)
{
    TextSequence consensus;
    consensus.SetBases(kLeft + Times("A", 8) + kRight);
    SiteMap<RepeatSite> found;
    found.Add(RepeatSite(16, 99, 5));
    found.Add(RepeatSite(3, 9, 4));
    Tervalion::FindMicrosatellites(consensus, found);
    EXPECT_EQ(Entries(found), (std::vector<Entry>{Entry{3, 3, 9, 4}, Entry{16, 16, 24, 1}}));
}

TEST(TandemRepeatTest, CopiesAndMerging)
{
    const std::string other10 = "GCTCGTGCTC";
    struct Case {
        const char* what;
        std::string padded;
        std::vector<int> copies;
        std::vector<Entry> found;
    };
    const Case cases[] = {
        {"8 A", kLeft + Times("A", 8) + kRight, kDefaultCopies, {Entry{16, 16, 24, 1}}},
        {"7 A", kLeft + Times("A", 7) + kRight, kDefaultCopies, {}},
        {"(AC)x8", kLeft + Times("AC", 8) + kRight, kDefaultCopies, {Entry{16, 16, 32, 2}}},
        {"(AC)x7", kLeft + Times("AC", 7) + kRight, kDefaultCopies, {}},
        // The last base of the sequence never counts as a copy.
        {"8 A at the end", kLeft + Times("A", 8), kDefaultCopies, {}},
        {"9 A at the end", kLeft + Times("A", 9), kDefaultCopies, {Entry{16, 16, 24, 1}}},
        // Ten unrelated bases between two repeats merge them; eleven do not.
        {"merged", kLeft + Times("A", 9) + other10 + Times("T", 9) + kRight, kDefaultCopies,
         {Entry{16, 15, 44, 1}}},
        {"apart", kLeft + Times("A", 9) + other10 + "G" + Times("T", 9) + kRight, kDefaultCopies,
         {Entry{16, 16, 25, 1}, Entry{36, 36, 45, 1}}},
        {"10 A at the start", Times("A", 10) + kRight, kDefaultCopies, {Entry{0, 0, 10, 1}}},
        // An 'N' never starts a repeat, but counts in a phase of its own letter.
        {"(AN)x8", kLeft + Times("AN", 8) + kRight, kDefaultCopies, {Entry{16, 16, 32, 2}}},
        {"10 N", kLeft + Times("N", 10) + kRight, kDefaultCopies, {}},
        // -md values below 3 act as 3; periods beyond the list keep 8.
        {"-md 1", kLeft + "AAA" + kRight, {1}, {Entry{16, 16, 19, 1}}},
        {"-md 2", kLeft + "AA" + kRight, {2}, {}},
        {"-md 8 1", kLeft + Times("AC", 3) + kRight, {8, 1}, {Entry{16, 16, 22, 2}}},
        {"-md 3 beyond period 1", kLeft + Times("AC", 3) + kRight, {3}, {}},
        {"pads", "GTCAG*TCGATGCAGTG" + std::string("AAAA*AAAA") + kRight, kDefaultCopies,
         {Entry{17, 17, 26, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TandemRepeats(c.padded, c.copies), c.found) << c.what;
}

TEST(TandemRepeatTest, KeysAreAlignedPositions)
{
    EXPECT_EQ(TandemRepeats(kLeft + Times("A", 8) + kRight, kDefaultCopies, 5),
              (std::vector<Entry>{Entry{21, 21, 29, 1}}));
}
