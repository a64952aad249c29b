// Per-read site evidence (the heterozygote and homozygous-difference scores)
// and the write-back of genotype calls into a read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../DetectTesting.h"

namespace {

using namespace Tervalion;

// A read of five bases, GACTG, on a consensus of the same letters; the site
// is base 3 (aligned 2). Its strand's mean there is 1 (evidence exists),
// qualities 30 at the site and 20, 24, 28, 32 at bases 1, 2, 4, 5.
struct SiteFixture {
    // The contig is built with a pointer to these options; declared first, they are destroyed
    // after it.
    Options options = ConfigTesting::StartUpOptions();
    std::unique_ptr<Contig> contig;
    Sequence* read = nullptr;

    // The read is GACTG whatever the consensus, so passing GAGTG makes base 3, a C, differ from
    // the consensus G.
    explicit SiteFixture(const std::string& consensus = "GACTG")
    {
        contig = DetectTesting::MakeContig(consensus, &options);
        read = &DetectTesting::AddRead(*contig, "GACTG", 0);
        DetectTesting::SetQualities(*read, {20, 24, 30, 28, 32});
        // NormalizePeaks and EstimateResidualVariance are not run here, so the means and the
        // pointers to them are set by hand. Entries 8 and 9 are the forward strand's primary and
        // secondary means.
        contig->strandStats[8].assign(5, 1.0);
        read->strandSums[0] = &contig->strandStats[8];
        read->strandSums[1] = &contig->strandStats[9];
    }
    // Takes an aligned position counted from 0, so the default 2 is base 3. The scores are read
    // back from the read's fields, which keep their old values if ScoreSite does nothing.
    std::pair<float, float> Score(int pos = 2)
    {
        read->ScoreSite(pos);
        return {read->hetScore, read->homScore};
    }
};

// The neighbourhood of base 3: bases 1 and 5 (2 and 4 are skipped), over 6.
const double kQ = 30.0;
// 52 / 6 is rounded to float and widened again before use; keeping the full double could change
// the last bit of the expected scores, which are compared exactly.
const double kQn = static_cast<float>((20 + 32) / 6.0);

TEST(ScoreSite, WithoutStatisticsOrSecondaryUsesFixedScores)
{
    {
        SiteFixture f;
        f.contig->strandStats[8][2] = 0.0;  // no clean read of this strand here
        EXPECT_EQ(f.Score(), std::make_pair(-6.0f, -6.0f));
    }
    {
        SiteFixture f;  // agrees with the consensus, no secondary
        EXPECT_EQ(f.Score(), std::make_pair(-4.86f, -6.0f));
    }
    {
        SiteFixture f;
        f.read->usable = false;
        f.read->hetScore = 1.5f;
        f.read->homScore = 2.5f;
        EXPECT_EQ(f.Score(), std::make_pair(1.5f, 2.5f));  // left untouched
    }
}

// With quality 30 and neighbourhood 8.667, the homozygous score is about 5.33 without a secondary
// and about 5.82 with one, where the heterozygote score is about -0.49.
TEST(ScoreSite, ABaseThatDiffersFromTheConsensusUsesQualityModels)
{
    {
        SiteFixture f("GAGTG");
        const auto scores = f.Score();
        EXPECT_EQ(scores.first, 2.4816334f);
        EXPECT_EQ(scores.second,
                  static_cast<float>(-5.331513514200001 + 0.58 * kQ - 0.00877 * (kQ * kQ) + 0.27 * kQn
                                     - 0.00888 * (kQ * kQn) + 0.0001446 * ((kQ * kQ) * kQn)));
    }
    {
        SiteFixture f("GAGTG");
        f.read->secondBase[3] = 'G';
        const auto scores = f.Score();
        EXPECT_EQ(scores.first, static_cast<float>(-3.478900167800001 + 0.27 * kQ - 0.0077 * (kQ * kQ)
                                                   + 0.21 * kQn));
        EXPECT_EQ(scores.second, static_cast<float>(-1.1515135142000013 + 0.3 * kQ - 0.0036 * (kQ * kQ)
                                                    + 0.14 * kQn));
    }
    {
        // Quality 0 in a neighbourhood of 0: the bare constant.
        SiteFixture f("GAGTG");
        DetectTesting::SetQualities(*f.read, {0, 0, 0, 0, 0});
        EXPECT_EQ(f.Score().second, -5.331513514200001f);
    }
}

TEST(ScoreSite, TheNeighbourhoodIsAlwaysDividedBySix)
{
    // Base 1 of a read differing from the consensus: only bases 3, 4 and 5.
    SiteFixture f("AACTG");
    // The 50 at base 2 must not count, being next to the site. The rest gives 54 / 6 = 9, where
    // dividing by the three bases used would give 18. Quality 0 at the site removes its own terms,
    // leaving about -2.90.
    DetectTesting::SetQualities(*f.read, {0, 50, 12, 18, 24});
    const double qn = static_cast<float>((12 + 18 + 24) / 6.0);
    EXPECT_EQ(f.Score(0).second,
              static_cast<float>(-5.331513514200001 + 0.27 * qn));
}

// The Student-t terms of the test, written out.
double T(double x, double v)
{
    // This is the log density of a Student t with 6 degrees of freedom, where v is 6 times the
    // squared scale. Its constant is left out because it cancels in the differences taken by
    // Terms.
    return 3 * std::log(v) - 3.5 * std::log(x * x + v);
}

// The fields are in the order in which SetPeaks stores them at base 3: the primary's log amplitude
// and its copy, the secondary's and its copy, then the two residual mean squares.
struct Peaks {
    float b, bc, s, sc, residualBase, residualSecond;
};

struct Differences {
    double d1, d2, d3, d4;
};

Differences Terms(const Peaks& p, bool bounded)
{
    // The natural logarithm of 2: adding it to a log amplitude stands for doubling the amplitude.
    const double h = 0.6931471806;
    // The small addend keeps the logarithm in T finite when a residual mean square is 0.
    const double vB = 6 * static_cast<double>(p.residualBase) + 1e-12;
    const double vS = 6 * static_cast<double>(p.residualSecond) + 1e-12;
    // The first two differences are taken against the primary's own term, the last two against the
    // secondary's. For b = 0.1 and a residual of 0.04, vB is 0.24 and d1 is about -4.36.
    Differences d = {T(p.b + h, vB) - T(p.b, vB), T(p.bc, vS) - T(p.b, vB),
                     T(p.sc + h, vS) - T(p.s, vS), T(p.sc, vS) - T(p.s, vS)};
    if (bounded) {
        // A difference beyond 50 in either direction becomes 0 and is not cut back to 50, so it
        // drops out of the linear, square and product terms alike.
        for (double* x : {&d.d1, &d.d2, &d.d3, &d.d4})
            *x = std::fabs(*x) > 50 ? 0.0 : *x;
    }
    return d;
}

// The sum stays in double and is rounded to float once at the end. Callers compare for equality,
// so regrouping the products or reordering the terms can break the tests.
float HetClean(const Differences& d)
{
    return static_cast<float>(-4.1189001678 + 0.755 * d.d1 - 0.016 * d.d2 + 1.59 * d.d3 - 0.394 * d.d4
                              - 0.0121 * (d.d1 * d.d1) - 0.0289 * (d.d2 * d.d2) - 0.0871 * (d.d3 * d.d3)
                              + 0.0527 * (d.d4 * d.d4) - 0.0358 * (d.d1 * d.d3) + 0.0228 * (d.d2 * d.d4)
                              + 0.211 * kQ + 0.0572 * kQn - 0.00187 * (kQ * kQ) + 0.00304 * (kQn * kQn)
                              - 0.00493 * (kQ * kQn));
}

// Used in place of HetClean when the base was replaced or its consensus channel is weak; unlike
// HetClean it has no product of d2 and d4.
float HetChanged(const Differences& d)
{
    return static_cast<float>(-7.318900167800001 + 0.802 * d.d1 - 0.294 * d.d2 + 2.12 * d.d3 - 1.11 * d.d4
                              - 0.0163 * (d.d1 * d.d1) + 0.0154 * (d.d2 * d.d2) - 0.0574 * (d.d3 * d.d3)
                              + 0.0162 * (d.d4 * d.d4) - 0.0235 * (d.d1 * d.d3) + 0.195 * kQ + 0.314 * kQn
                              - 0.0042 * (kQ * kQ) - 0.00332 * (kQn * kQn) + 0.00105 * (kQ * kQn));
}

// Goes with HetChanged; where HetClean applies, the tests expect the fixed homozygous score -6
// instead.
float HomChanged(const Differences& d)
{
    return static_cast<float>(-5.931513514200001 + 0.545 * d.d1 - 0.0945 * d.d2 + 0.123 * d.d3 + 0.469 * d.d4
                              - 0.077 * (d.d1 * d.d1) + 0.0247 * (d.d2 * d.d2) + 0.0228 * (d.d3 * d.d3)
                              - 0.0273 * (d.d4 * d.d4) + 0.0249 * (d.d1 * d.d3) + 0.301 * kQ + 0.175 * kQn
                              - 0.0118 * (kQ * kQ) - 0.0101 * (kQn * kQn) + 0.0166 * (kQ * kQn));
}

void SetPeaks(Sequence& read, const Peaks& p)
{
    read.logBase[3] = p.b;
    read.logBaseCopy[3] = p.bc;
    read.logSecond[3] = p.s;
    read.logSecondCopy[3] = p.sc;
    read.residualBase[3] = p.residualBase;
    read.residualSecond[3] = p.residualSecond;
}

TEST(ScoreSite, ASecondaryPeakUsesTheStudentTModels)
{
    const Peaks peaks = {0.1f, 0.2f, -0.3f, 0.05f, 0.04f, 0.09f};
    // These peaks give differences far below 50, so the unbounded terms are the right expectation.
    const Differences d = Terms(peaks, false);
    struct Case {
        const char* what;
        char secondBase;
        int flags;
        float het, hom;
    };
    // The read agrees with the consensus in all four cases, so the flags alone choose the model: 6
    // and 8 select the changed one, 3 and 16 the clean one. The lower-case g still counts as a
    // secondary.
    const Case cases[] = {
        {"a kept secondary", 'G', 2 | 1, HetClean(d), -6.0f},
        {"a rejected secondary is not 'N'", 'g', 16, HetClean(d), -6.0f},
        {"a base replaced by the consensus letter", 'T', 6, HetChanged(d), HomChanged(d)},
        {"a base beside a weak consensus channel", 'G', 8, HetChanged(d), HomChanged(d)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteFixture f;
        f.read->secondBase[3] = c.secondBase;
        f.read->flags[3] = c.flags;
        SetPeaks(*f.read, peaks);
        EXPECT_EQ(f.Score(), std::make_pair(c.het, c.hom));
    }
}

TEST(ScoreSite, TermDifferencesBeyondFiftyCountAsZero)
{
    // A primary residual scale of 1e-9 makes d1 about -64 (cut to 0); one of
    // 2e-7 makes it about -46 (kept).
    for (float scale : {1e-9f, 2e-7f}) {
        SCOPED_TRACE(scale);
        const Peaks peaks = {0.0f, 0.2f, -0.3f, 0.05f, scale, 0.09f};
        const Differences raw = Terms(peaks, false);
        // Checks the inputs, not ScoreSite: the two scales must lie on either side of the cutoff,
        // or the test would no longer cover both outcomes.
        ASSERT_EQ(std::fabs(raw.d1) > 50, scale < 1e-8f);
        SiteFixture f;
        f.read->secondBase[3] = 'G';
        f.read->flags[3] = 2;
        SetPeaks(*f.read, peaks);
        EXPECT_EQ(f.Score().first, HetClean(Terms(peaks, true)));
    }
}

TEST(SetGenotypeCall, StoresTheCallAndRewritesTheLetters)
{
    struct Case {
        const char* what;
        int type;
        char allele1, allele2;
        int flags;
        char base, secondBase;          // before the call
        int storedType;
        char newBase, newSecondBase;
    };
    // Types 0 and 1 write one allele into both letters. The stored type gains 4 when the read's
    // own call was another letter; that call is in secondBase under flags 6 and in base under flag
    // 8. So type 1 with T, flags 6 and secondary A is stored as 5, but with secondary T as 1.
    const Case cases[] = {
        {"type 0", 0, 'C', 'T', 0, 'C', 'T', 0, 'C', 'C'},
        {"type 0 with flags 1, 2 and 16", 0, 'C', 'T', 1 | 2 | 16, 'C', 'T', 0, 'C', 'C'},
        {"type 0 on a replaced base", 0, 'C', 'T', 6, 'C', 'A', 4, 'C', 'C'},
        {"type 0 beside a weak consensus channel", 0, 'C', 'T', 8, 'A', 'N', 4, 'C', 'C'},
        {"type 1", 1, 'C', 'T', 0, 'T', 'C', 1, 'T', 'T'},
        {"type 1 where a weak consensus kept another call", 1, 'C', 'T', 8, 'A', 'N', 5, 'T', 'T'},
        {"type 1 where the weak consensus kept that call", 1, 'C', 'T', 8, 'T', 'N', 1, 'T', 'T'},
        {"type 1 over a replaced call of another letter", 1, 'C', 'T', 6, 'C', 'A', 5, 'T', 'T'},
        {"type 1 over a replaced call of that letter", 1, 'C', 'T', 6, 'C', 'T', 1, 'T', 'T'},
        {"type 2 orders the letters", 2, 'G', 'A', 0, 'G', 'N', 2, 'A', 'G'},
        {"type 2 in order", 2, 'A', 'G', 0, 'G', 'N', 2, 'A', 'G'},
        {"type 2 with equal alleles", 2, 'C', 'C', 0, 'G', 'A', 2, 'C', 'C'},
        {"type 3 changes no letter", 3, 'C', 'T', 6, 'G', 'A', 3, 'G', 'A'},
        {"type 7 changes no letter", 7, 'C', 'T', 0, 'G', 'A', 7, 'G', 'A'},
        {"type -1 changes no letter", -1, 'C', 'T', 0, 'G', 'A', -1, 'G', 'A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteFixture f;
        Sequence& read = *f.read;
        // SetGenotypeCall takes no position and writes to the base found by this lookup, so the
        // lookup has to come first.
        ASSERT_TRUE(read.HasUsableBaseAt(2));  // caches base 3
        // Flags and letters are set directly, so a case can combine them without amplitudes that
        // would produce them.
        read.flags[3] = c.flags;
        read.base[3] = c.base;
        read.secondBase[3] = c.secondBase;
        read.SetGenotypeCall(c.allele1, c.allele2, c.type, 0.875f);
        EXPECT_EQ(read.callType[3], c.storedType);
        EXPECT_EQ(read.callScore[3], 0.875f);
        EXPECT_EQ(read.base[3], c.newBase);
        EXPECT_EQ(read.secondBase[3], c.newSecondBase);
        EXPECT_EQ(read.callType[2], 0);  // nothing beside the current base
        EXPECT_EQ(read.base[2], 'A');
    }
}

}  // namespace
