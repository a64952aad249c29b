#include "IndelDetector.h"
#include "IndelLocus.h"
#include "IndelSecondPeak.h"
#include "ReadFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

using namespace Tervalion;
using IndelTesting::AddSecondary;
using IndelTesting::MakeRead;
using IndelTesting::MakeReference;

namespace {

std::string RandomBases(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "ACGT"[random() % 4];
    return text;
}

// One scan as the detector runs it: the carried state unused, band 20, 0.05.
struct Scan {
    IndelDetector detector{false, {}};
    std::map<char, double> sums;
    std::map<char, int> counts;
    ReadIndelCall call;

    const ReadIndelCall& Run(Sequence& read, const TextSequence& reference, int from, int to, int maxIndel = 15) {
        read.ScoreIndelShift(from, to, reference, call, detector, maxIndel, maxIndel, 0, sums, counts, -1.0,
                             20, 0.05);
        return call;
    }
};

// A read equal to the reference whose secondary peaks, from base site on,
// follow the other allele shifted by shift (a heterozygous deletion of shift
// bases, or an insertion for a negative shift); the primary peaks there
// carry only part of the signal.
void PlantHeterozygousIndel(Sequence& read, const std::string& reference, int site, int shift) {
    for (int k = site; k <= read.length; ++k) {
        const int other = k + shift;
        if (other < 1 || other > static_cast<int>(reference.size()))
            continue;
        const char letter = reference[other - 1];
        if (letter != read.base[k])
            AddSecondary(read, k, letter, 0.8, 0.55);
    }
}

TEST(ScoreIndelShiftTest, AHeterozygousIndelScoresAtItsSiteWithTheGeneratedTables) {
    const std::string bases = RandomBases(17, 400);
    auto reference = MakeReference(bases);
    for (int shift : {3, -2}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        auto read = MakeRead(bases);
        PlantHeterozygousIndel(*read, bases, 150, shift);
        Scan scan;
        const ReadIndelCall& call = scan.Run(*read, *reference, 30, 370);
        EXPECT_GT(call.llr, -7.0);
        EXPECT_EQ(call.indelLen, shift);
        EXPECT_NEAR(call.indelPosn, 150, 3);
        EXPECT_GT(call.htDrop, 0.0);   // the primary peaks fall after the site
        EXPECT_NEAR(call.htRatio, 0.8, 1e-6);
        EXPECT_EQ(call.upHtRatio, -1.0);

        // The carried state: the upstream per-letter sums and counts.
        const int upstream = call.nSites + 1 - call.downstreamLen;
        int counted = 0;
        ASSERT_EQ(scan.sums.size(), 4u);
        for (const auto& [letter, count] : scan.counts) {
            EXPECT_NEAR(scan.sums[letter], count * std::log(1001.0), 1e-9) << letter;
            counted += count;
        }
        EXPECT_EQ(counted, upstream);

        auto clean = MakeRead(bases);
        Scan none;
        EXPECT_EQ(none.Run(*clean, *reference, 30, 370).llr, -7.0);
    }
}

// A second peak of another letter under every call, ratio times the call's
// height (the shadows that real traces show under nearly every base).
void AddShadowPeaks(Sequence& read, double ratio) {
    for (int k = 1; k <= read.length; ++k)
        AddSecondary(read, k, read.base[k] == 'A' ? 'G' : 'A', ratio);
}

TEST(ScoreIndelShiftTest, OnlySecondPeaksOfAtLeastThreeTenthsOfTheCallAreEvidence) {
    auto read = MakeRead("ACGTA");
    struct Case {
        char second;
        double ratio;
        char counted;
    } cases[] = {{'G', 0.05, 'N'}, {'G', 0.29, 'N'}, {'G', 0.3, 'G'}, {'T', 0.8, 'T'}, {'N', 0.8, 'N'}};
    for (const Case& c : cases) {
        AddSecondary(*read, 1, c.second, c.ratio);
        EXPECT_EQ(IndelSecondBase(*read, 1), c.counted) << c.second << " " << c.ratio;
        EXPECT_EQ(read->rawSecondBase[1], c.second);    // the loaded second base stays
    }
}

// Shadow peaks of 5% under every call neither make an indel nor hide one.
TEST(ScoreIndelShiftTest, ShadowPeaksUnderTheCallsLeaveTheIndelAtItsSite) {
    const std::string bases = RandomBases(17, 400);
    auto reference = MakeReference(bases);
    for (int shift : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        auto read = MakeRead(bases);
        AddShadowPeaks(*read, 0.05);
        if (shift != 0)
            PlantHeterozygousIndel(*read, bases, 150, shift);
        Scan scan;
        const ReadIndelCall& call = scan.Run(*read, *reference, 30, 370);
        if (shift == 0) {
            EXPECT_EQ(call.llr, -7.0);
        } else {
            EXPECT_GT(call.llr, -1.0);
            EXPECT_EQ(call.indelLen, shift);
            EXPECT_EQ(call.indelPosn, 150);
        }
    }
}

// A heterozygous insertion of five bases before base 150: whichever end a
// read comes from, its call places the insertion there.
TEST(ScoreIndelShiftTest, AnInsertionIsPlacedWhereItsBasesAre) {
    const std::string bases = RandomBases(29, 400);
    const std::string inserted = "GTTCA";
    // Neither end of the inserted bases repeats its neighbour, so the
    // insertion cannot slide.
    ASSERT_NE(inserted.front(), bases[149]);
    ASSERT_NE(inserted.back(), bases[148]);
    const std::string other = bases.substr(0, 149) + inserted + bases.substr(149);
    auto reference = MakeReference(bases);
    for (bool complemented : {false, true}) {
        SCOPED_TRACE(complemented ? "complemented" : "in contig orientation");
        auto read = MakeRead(bases, 0, complemented);
        AddShadowPeaks(*read, 0.05);
        // The second allele lines up with the read's start in read direction.
        const int offset = complemented ? static_cast<int>(inserted.size()) : 0;
        for (int k = 1; k <= read->length; ++k)
            if (other[k - 1 + offset] != read->base[k])
                AddSecondary(*read, k, other[k - 1 + offset], 0.8, 0.55);
        Scan scan;
        const ReadIndelCall& call = scan.Run(*read, *reference, 30, 370);
        EXPECT_GT(call.llr, -1.0);
        EXPECT_EQ(call.indelLen, -5);
        EXPECT_EQ(IndelSitePosition(call, complemented), 150);
    }
}

// A complemented read is walked from the higher reference position down; its
// second allele, shifted in read direction, lies at lower positions.
TEST(ScoreIndelShiftTest, AComplementedReadIsWalkedDownwards) {
    const std::string bases = RandomBases(23, 400);
    auto reference = MakeReference(bases);
    auto read = MakeRead(bases, 0, true);
    for (int k = 250; k >= 1; --k)
        if (k - 3 >= 1 && bases[k - 4] != read->base[k])
            AddSecondary(*read, k, bases[k - 4], 0.8, 0.55);
    Scan scan;
    const ReadIndelCall& call = scan.Run(*read, *reference, 30, 370);
    EXPECT_GT(call.llr, -7.0);
    EXPECT_EQ(call.indelLen, 3);
    EXPECT_NEAR(call.indelPosn, 250, 3);
}

// A hand-made table: the single-allele model gives -1 to every base; the
// mixed-allele model 0 to a call that shows its genotype's bases (both, or
// the one base with no secondary, or any call against an inserted base), -10
// to anything else.
void UseHandMadeTables(IndelDetector& detector) {
    for (auto& [bin, genotypes] : detector.singleAlleleTable)
        for (auto& [genotype, row] : genotypes)
            for (auto& [observed, value] : row)
                value = -1.0;
    for (auto& [bin, genotypes] : detector.mixedAlleleTable)
        for (auto& [genotype, row] : genotypes)
            for (auto& [observed, value] : row) {
                std::string g = genotype, o = observed;
                std::sort(g.begin(), g.end());
                std::sort(o.begin(), o.end());
                const bool gap = genotype[1] == 'B' && observed[0] == genotype[0];
                value = g == o || gap ? 0.0 : -10.0;
            }
}

TEST(ScoreIndelShiftTest, AHandMadeTableFavouringOneShiftGivesItsLengthBreakpointAndDownstreamLength) {
    const std::string bases = RandomBases(5, 120);
    auto reference = MakeReference(bases);
    // The site is base 60, observation 50 of the scan from 10. The gaps that
    // a shift's alignment must take after its breakpoint (one for a deletion,
    // |shift| + 1 for an insertion) absorb as many calls just before the
    // site, so the breakpoint comes that many positions early (downstreamLen
    // counts from there). An insertion is then placed after its inserted
    // bases: shifted by -2 from 60 on, the second allele repeats bases 58
    // and 59 there, the breakpoint is 60.
    struct Case {
        int shift, indelLen, indelPosn, downstreamLen;
    } cases[] = {{3, 3, 59, 51}, {-2, -2, 60, 53}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift);
        auto read = MakeRead(bases);
        PlantHeterozygousIndel(*read, bases, 60, c.shift);
        Scan scan;
        UseHandMadeTables(scan.detector);
        const ReadIndelCall& call = scan.Run(*read, *reference, 10, 110, 5);
        EXPECT_EQ(call.indelLen, c.indelLen);
        EXPECT_EQ(call.indelPosn, c.indelPosn);
        EXPECT_EQ(call.downstreamLen, c.downstreamLen);
        EXPECT_EQ(call.nSites, 99);
        EXPECT_EQ(call.pNonIndel, -100.0);
    }
}

// The single-allele model at -1 a base counts the observations: the padded
// layout scores every walked base, the inner one (near the reference's ends)
// leaves the first maxInsertion and the last maxDeletion out.
TEST(ScoreIndelShiftTest, TheInnerAndPaddedLayoutsScoreTheirObservations) {
    const std::string bases = RandomBases(9, 120);
    auto reference = MakeReference(bases);
    struct Case {
        int from, to, maxIndel;
        double pNonIndel;
    } cases[] = {
        {10, 60, 5, -50.0},     // padded
        {4, 54, 5, -40.0},      // from below maxInsertion: inner
        {60, 116, 5, -46.0},    // to within maxDeletion of the end: inner
        {5, 55, 5, -50.0},      // from equal to maxInsertion: padded
    };
    for (const Case& c : cases) {
        auto read = MakeRead(bases);
        Scan scan;
        UseHandMadeTables(scan.detector);
        EXPECT_EQ(scan.Run(*read, *reference, c.from, c.to, c.maxIndel).pNonIndel, c.pNonIndel)
            << c.from << ".." << c.to;
    }
}

// Every walked base is an observation, whatever its call. One called 'N'
// (the loader's letter for N and for ambiguity codes) scores 0.0 under
// every model, not the tables' NN entries (-1 here, as every single-allele
// value): over a read called N but for its bases 50 to 53 the reference
// model is -4. A stretch of fewer than five walked bases, or one outside
// the read, scores nothing.
TEST(ScoreIndelShiftTest, BasesCalledNScoreNothingAndShortRangesAreNotScored) {
    const std::string bases = RandomBases(3, 120);
    auto reference = MakeReference(bases);
    auto read = MakeRead(bases);
    for (int k = 1; k <= read->length; ++k)
        if (k < 50 || k > 53)
            read->base[k] = 'N';
    Scan called;
    UseHandMadeTables(called.detector);
    const ReadIndelCall& scored = called.Run(*read, *reference, 20, 80, 5);
    EXPECT_EQ(scored.pNonIndel, -4.0);
    EXPECT_GT(scored.pIndel, -1e20);
    EXPECT_EQ(scored.nSites, 59);

    struct Case {
        int from, to;
    } cases[] = {{115, 119}, {60, 64}, {60, 60}};
    for (const Case& c : cases) {
        Scan scan;
        scan.call.llr = 1.5;
        scan.call.pNonIndel = 3.0;
        scan.call.indelLen = 4;
        const ReadIndelCall& call = scan.Run(*read, *reference, c.from, c.to, 5);
        EXPECT_EQ(call.pIndel, -1e20) << c.from;
        EXPECT_EQ(call.pNonIndel, 0.0);
        EXPECT_EQ(call.indelLen, 0);
        EXPECT_EQ(call.downstreamLen, 0);
        EXPECT_EQ(call.llr, 1.5);
    }
    // A bound beyond the reference is the reference's range error.
    Scan scan;
    EXPECT_THROW(scan.Run(*read, *reference, 110, 130, 5), std::out_of_range);
}

// A heterozygous read in read direction: its calls follow one allele, its
// second peaks the other where they differ, both from the read's start on
// (its first base in contig orientation, or its last for a complemented
// read). own and other are the alleles in contig orientation.
void PlantTwoAlleles(Sequence& read, const std::string& own, const std::string& other) {
    const int offset = read.complemented ? static_cast<int>(other.size()) - static_cast<int>(own.size()) : 0;
    for (int k = 1; k <= read.length; ++k) {
        const int index = k - 1 + offset;
        if (index >= 0 && index < static_cast<int>(other.size()) && other[index] != read.base[k])
            AddSecondary(read, k, other[index], 0.8, 0.55);
    }
}

// The bases after the site in read direction whose two alleles differ.
std::vector<int> TwoAlleleBasesAfter(const Sequence& read, int site) {
    std::vector<int> found;
    const int step = read.complemented ? -1 : 1;
    for (int k = read.complemented ? site - 1 : site; k >= 1 && k <= read.length; k += step)
        if (read.rawSecondBase[k] != 'N')
            found.push_back(k);
    return found;
}

// A heterozygous deletion of 3 bases at 150 and an insertion of 5 before
// it, neither of which can slide.
struct PlantedIndel {
    std::string bases = RandomBases(31, 400);
    std::string inserted = "GTTCA";
    int site = 150;

    PlantedIndel() {
        EXPECT_NE(inserted.front(), bases[149]);
        EXPECT_NE(inserted.back(), bases[148]);
        EXPECT_NE(bases[149], bases[152]);
        EXPECT_NE(bases[148], bases[151]);
    }
    // The indel allele of a shift (3: the deletion, -5: the insertion).
    std::string Allele(int shift) const {
        return shift > 0 ? bases.substr(0, 149) + bases.substr(149 + shift)
                         : bases.substr(0, 149) + inserted + bases.substr(149);
    }
};

// Base callers write ambiguity codes where the two alleles' peaks are about
// equal, as just after a heterozygous indel; the read holds them as 'N'.
// They keep their places, and the indel its site, whichever end the read
// comes from.
TEST(ScoreIndelShiftTest, AmbiguityCodesJustAfterAnIndelLeaveItAtItsSite) {
    const PlantedIndel planted;
    auto reference = MakeReference(planted.bases);
    for (int shift : {3, -5}) {
        for (bool complemented : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << (complemented ? ", complemented" : ""));
            auto read = MakeRead(planted.bases, 0, complemented);
            AddShadowPeaks(*read, 0.05);
            PlantTwoAlleles(*read, planted.bases, planted.Allele(shift));
            // Codes at the first, third, fourth and seventh two-allele base
            // after the site: no second peak of their own, as a base caller
            // leaves them.
            const std::vector<int> after = TwoAlleleBasesAfter(*read, planted.site);
            for (int i : {0, 2, 3, 6}) {
                read->base[after[i]] = 'N';
                read->rawSecondBase[after[i]] = 'N';
            }
            Scan scan;
            const ReadIndelCall& call = scan.Run(*read, *reference, 30, 370);
            EXPECT_GT(call.llr, -1.0);
            EXPECT_EQ(call.indelLen, shift);
            EXPECT_EQ(IndelSitePosition(call, complemented), planted.site);
        }
    }
}

// A heterozygous read that its assembler placed on its indel allele: its
// calls follow that allele and it carries pads over a deletion's bases, or
// its bases stand in the reference's pad columns of an insertion. It gives
// the type, length and site of the same read in the reference frame (its
// bases on consecutive reference positions from its start in read
// direction), from either end. A homozygous read on its indel allele (no
// second peaks) shows no indel.
TEST(ScoreIndelShiftTest, AReadOnItsIndelAlleleGivesTheIndelOfTheReferenceFrame) {
    const PlantedIndel planted;
    const std::string& bases = planted.bases;
    for (int shift : {3, -5}) {
        const int length = std::abs(shift);
        const std::string own = planted.Allele(shift);
        const std::string pads(static_cast<std::size_t>(length), '*');
        // The reference, with pad columns for the insertion.
        const std::string padded = shift > 0 ? bases : bases.substr(0, 149) + pads + bases.substr(149);
        auto reference = MakeReference(padded);
        for (bool complemented : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << (complemented ? ", complemented" : ""));
            // On the indel allele: pads over the deleted bases, or the
            // inserted bases in the pad columns; the read's start in read
            // direction at the reference's first or last column.
            const std::string onAllele = shift > 0 ? own.substr(0, 149) + pads + own.substr(149) : own;
            // In the reference frame: the deletion read without pads, from
            // its start on; the insertion read with pads in the pad columns
            // (5 bases further into it when it starts 5 columns early).
            const int frameStart = complemented ? shift : 0;
            const std::string inFrame =
                shift > 0 ? own : own.substr(0, 149 - frameStart) + pads + own.substr(149 - frameStart);
            struct Placement {
                std::string padded;
                int alignedStart;
            } placements[] = {{onAllele, 0}, {inFrame, frameStart}};
            for (const Placement& placement : placements) {
                SCOPED_TRACE(placement.padded == onAllele ? "on the indel allele" : "in the reference frame");
                auto read = MakeRead(placement.padded, placement.alignedStart, complemented);
                AddShadowPeaks(*read, 0.05);
                PlantTwoAlleles(*read, own, bases);
                Scan scan;
                const ReadIndelCall& call = scan.Run(*read, *reference, 30, 370);
                EXPECT_GT(call.llr, -1.0);
                EXPECT_EQ(call.indelLen, shift);
                EXPECT_EQ(IndelSitePosition(call, complemented), planted.site);
            }
            auto homozygous = MakeRead(onAllele, 0, complemented);
            AddShadowPeaks(*homozygous, 0.05);
            Scan scan;
            EXPECT_EQ(scan.Run(*homozygous, *reference, 30, 370).llr, -7.0);
        }
    }
}

}  // namespace
