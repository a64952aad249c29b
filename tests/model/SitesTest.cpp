// The site classes and result records: their initial values, their copies,
// the repeat's extent, the indel score, and the position-keyed site maps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MarkedSite.h"
#include "ResultRecords.h"
#include "SiteMap.h"
#include "WindowStats.h"

using namespace Tervalion;

namespace {

// Takes exactly length characters instead of stopping at a terminator, so a wrong length shows up
// as a wrong text.
std::string Text(const String& s)
{
    return std::string(s.data, s.length);
}

TEST(Sites, FieldsStartValueInitialised)
{
    SnpSite snp(7);
    EXPECT_EQ(snp.GetPosition(), 7);
    EXPECT_EQ(snp.unpaddedPosition, 0);
    EXPECT_EQ(snp.refPosition, 0);
    EXPECT_EQ(snp.score, 0.0f);
    EXPECT_EQ(snp.allele1, 'N');
    EXPECT_EQ(snp.allele2, 'N');
    EXPECT_FALSE(snp.called || snp.columnTagged || snp.columnIndelTagged);
    EXPECT_EQ(snp.columnIndelTag, nullptr);
    EXPECT_TRUE(snp.calls.empty());

    ManualGenotype manual(3);
    EXPECT_EQ(manual.tagPosition, 0);
    EXPECT_EQ(manual.comment.length, 0);

    // These records are declared without braces, so the zeros and the 'N' have to come from
    // initialisers in the types themselves; plain local numbers would be indeterminate.
    GenotypeCall call;
    EXPECT_EQ(call.readIndex + call.readPosition + call.score, 0);
    EXPECT_EQ(call.allele1, 'N');
    SampleQuality quality;
    EXPECT_EQ(quality.readIndex + quality.clipStart + quality.clipEnd + quality.meanQuality, 0);
    IndelSite site;
    EXPECT_EQ(site.posn + site.alignedPosn + site.indelLen + site.score + site.start + site.end, 0);
    EXPECT_EQ(site.msatPosn + site.dbmsatPosn + site.flag, 0);
    EXPECT_EQ(site.llr, 0.0);
    IndelSiteRead siteRead;
    EXPECT_EQ(siteRead.siteScore + siteRead.readScore + siteRead.indelPosn + siteRead.indelLen, 0);
    EXPECT_EQ(siteRead.msatPosn + siteRead.reserved, 0);
    ReadIndelGenotype genotype;
    EXPECT_EQ(genotype.code, 'N');
    EXPECT_EQ(genotype.posn + genotype.readPosition + genotype.secondPosition + genotype.length, 0);
    EXPECT_EQ(genotype.score + genotype.msatPosn + genotype.reserved1 + genotype.reserved2 + genotype.reserved3, 0);
    EXPECT_EQ(genotype.value, 0.0);
    GapStats gap;
    EXPECT_FALSE(gap.valid);
    EXPECT_EQ(gap.meanQuality + gap.netInsertions + gap.insertionQuality, 0);
    SpacingStats spacing;
    EXPECT_FALSE(spacing.valid);
    EXPECT_EQ(spacing.gapCount + spacing.gapQuality + spacing.meanQuality, 0);
    EXPECT_EQ(spacing.spacingRatio, 0.0);
}

TEST(Sites, SnpSiteCopiesItsCallsDeeply)
{
    // Declared before the sites that point at it: locals are destroyed in reverse order, so the
    // tag outlives them.
    ManualSite tag(4);
    SnpSite source(5);
    source.score = 0.75f;
    source.columnIndelTagged = true;
    source.columnIndelTag = &tag;

    SnpSite emptyCopy(source);
    EXPECT_TRUE(emptyCopy.calls.empty());

    GenotypeCall call;
    call.readIndex = 2;
    call.allele1 = 'A';
    call.allele2 = 'G';
    call.score = 88;
    source.calls = {call, call};
    source.calls[1].readIndex = 1;
    {
        // Held on the heap so that the block can pass ownership to a MarkedSite pointer and
        // destroy the copy before source is read again.
        auto copy = std::make_unique<SnpSite>(source);
        ASSERT_EQ(copy->calls.size(), 2u);
        EXPECT_NE(copy->calls.data(), source.calls.data());
        EXPECT_EQ(copy->calls[1].readIndex, 1);
        EXPECT_EQ(copy->calls[0].score, 88);
        EXPECT_EQ(copy->score, 0.75f);
        // The tag is shared, not copied.
        EXPECT_EQ(copy->columnIndelTag, &tag);
        copy->calls[0].allele1 = 'T';
        // Destroyed through the root of the family.
        std::unique_ptr<MarkedSite> asRoot(copy.release());
    }
    // The copy is gone by now. Had it shared its buffer with source, the 'T' written through it
    // would stand here, or the memory would already be released.
    EXPECT_EQ(source.calls.size(), 2u);
    EXPECT_EQ(source.calls[0].allele1, 'A');

    SnpSite assigned(0);
    assigned = source;
    EXPECT_EQ(assigned.GetPosition(), 5);
    EXPECT_EQ(assigned.calls.size(), 2u);
}

TEST(Sites, TagCopiesOwnTheirTexts)
{
    ManualGenotype source(9);
    source.comment = String("comment");
    source.tagPosition = 12;
    source.readName = String("read1");
    source.tagType = String("polymorphism");
    {
        ManualGenotype copy(source);
        // Different pointers mean separate storage. The end of the block destroys the copy, and
        // the source texts must still be readable after that.
        EXPECT_NE(copy.readName.data, source.readName.data);
        EXPECT_EQ(Text(copy.tagType), "polymorphism");
        EXPECT_EQ(copy.tagPosition, 12);
        EXPECT_EQ(copy.GetPosition(), 9);
    }
    EXPECT_EQ(Text(source.comment), "comment");
    EXPECT_EQ(Text(source.readName), "read1");
    EXPECT_EQ(Text(source.tagType), "polymorphism");

    ManualSite tag(2);
    tag.tagType = String("verified");
    tag.comment = String("a\nb\n");
    tag.tagPosition = 6;
    ManualSite tagCopy(tag);
    // Replaces the text in the original only; the copy made just before has to keep "verified".
    tag.tagType = String("changed");
    EXPECT_EQ(Text(tagCopy.tagType), "verified");
    EXPECT_EQ(Text(tagCopy.comment), "a\nb\n");
    EXPECT_EQ(tagCopy.tagPosition, 6);
}

TEST(Sites, RepeatCoversFromItsStartToBeforeItsEnd)
{
    RepeatSite repeat(10, 14, 2);
    // Both boundaries are tried from either side. The start counts and the end does not, so a
    // repeat from 10 to 14 covers the four positions 10, 11, 12 and 13.
    struct Case {
        int p;
        bool covered;
    } cases[] = {{9, false}, {10, true}, {13, true}, {14, false}, {15, false}};
    for (const Case& c : cases)
        EXPECT_EQ(repeat.Covers(c.p), c.covered) << c.p;
    RepeatSite copy(repeat);
    EXPECT_EQ(copy.GetPosition(), 10);
    EXPECT_EQ(copy.end, 14);
    EXPECT_EQ(copy.count, 2);
}

TEST(Sites, IndelScoreOfLlr)
{
    // The expected scores agree with 100 / (1 + e^-llr) cut down to an integer: 2 gives 88.08 and
    // so 88, -1 gives 26.89 and so 26, not 27. Large magnitudes settle at 0 or 100. Converting NaN
    // to int is undefined in C++, so its 0 cannot be left to a plain cast.
    struct Case {
        double llr;
        int score;
    } cases[] = {
        {0.0, 50}, {-1.0, 26}, {50.0, 100}, {2.0, 88}, {-50.0, 0},
        {1000.0, 100}, {-1000.0, 0},
        {std::numeric_limits<double>::infinity(), 100},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndelSite::ScoreOfLlr(c.llr), c.score) << c.llr;
}

// Flattens the map into key, score, key, score in iteration order, so one vector comparison checks
// both sorting and the order among equal keys.
std::vector<int> KeysAndScores(const SiteMap<SnpSite>& map)
{
    std::vector<int> out;
    for (const auto& entry : map) {
        out.push_back(entry.first);
        out.push_back(static_cast<int>(entry.second.score));
    }
    return out;
}

TEST(SiteMap, KeysByPositionWithEqualKeysInInsertionOrder)
{
    SiteMap<SnpSite> map;
    EXPECT_EQ(map.cursor, map.end());
    for (int i = 0; i < 4; ++i) {
        // Even i get key 0 and odd i key 3, while the score records the insertion number. The
        // pairs must therefore come out as (0,0), (0,2), (3,1), (3,3).
        SnpSite site(i % 2 == 0 ? 0 : 3);
        site.score = static_cast<float>(i);
        map.Add(site);
    }
    EXPECT_EQ(KeysAndScores(map), (std::vector<int>{0, 0, 0, 2, 3, 1, 3, 3}));
}

TEST(SiteMap, CopiesAndMovesKeepTheCursorInTheirOwnMap)
{
    SiteMap<RepeatSite> map;
    for (int start : {5, 1, 9})
        map.Add(RepeatSite(start, start + 2, 1));
    // In key order the map holds 1, 5, 9. The cursor sits on the middle entry, so a copy that
    // merely reset it to the beginning or the end would fail.
    map.cursor = map.find(5);

    SiteMap<RepeatSite> copy(map);
    ASSERT_NE(copy.cursor, copy.end());
    EXPECT_EQ(copy.cursor->first, 5);
    // Erases position 1 from the copy and moves its cursor; the original must keep three entries
    // and its own cursor.
    copy.erase(copy.begin());
    copy.cursor = copy.begin();
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.cursor->first, 5);

    SiteMap<RepeatSite> assigned;
    assigned = map;
    // A key of 5 alone would also be found through a cursor still pointing into the source map.
    // Reaching the cursor from begin() shows that it belongs to this map.
    EXPECT_EQ(std::next(assigned.begin()), assigned.cursor);

    SiteMap<RepeatSite> moved(std::move(assigned));
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved.cursor->first, 5);
    EXPECT_EQ(std::next(moved.begin()), moved.cursor);
    EXPECT_EQ(assigned.cursor, assigned.end());

    SiteMap<RepeatSite> target;
    target.Add(RepeatSite(0, 1, 1));
    target = std::move(moved);
    EXPECT_EQ(target.cursor->first, 5);
    EXPECT_EQ(std::next(target.begin()), target.cursor);

    // A cursor at the end stays at the end of the copy.
    SiteMap<RepeatSite> atEnd;
    atEnd.Add(RepeatSite(1, 2, 1));
    atEnd.cursor = atEnd.end();
    SiteMap<RepeatSite> endCopy(atEnd);
    EXPECT_EQ(endCopy.cursor, endCopy.end());
    // An end iterator belongs to its container and refers to no element, so it cannot simply
    // travel with the moved entries.
    SiteMap<RepeatSite> endMoved(std::move(atEnd));
    EXPECT_EQ(endMoved.cursor, endMoved.end());

    std::vector<SiteMap<RepeatSite>> summaries;
    summaries.push_back(map);
    // This second push_back may reallocate the vector and relocate the first map, whose cursor has
    // to follow it.
    summaries.push_back(map);
    EXPECT_EQ(summaries[0].cursor->first, 5);
    EXPECT_EQ(std::next(summaries[0].begin()), summaries[0].cursor);
}

}  // namespace
