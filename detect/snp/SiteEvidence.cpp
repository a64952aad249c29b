// Per-read evidence at a site (a heterozygote score and a homozygous-
// difference score from the read's qualities and normalised peaks) and the
// write-back of a sample's genotype call into the read.
//
// The models are fitted polynomials: each score is its constant plus, in the
// order listed, each coefficient times its term, in double precision; the
// result is stored as a float.
#include <algorithm>
#include <cmath>

#include "Contig.h"
#include "Sequence.h"

namespace Tervalion {

namespace {

// Flag bits of Sequence::flags that mark a base changed against the consensus.
constexpr int kReplaced = 4;
constexpr int kWeakConsensus = 8;

// Fixed scores.
constexpr float kNoEvidence = -6.0f;        // no usable statistic at the site
constexpr float kAgreesWithoutSecond = -4.86f;
constexpr float kDiffersWithoutSecond = 2.4816334f;

// ln 2: a peak of half the expected height.
constexpr double kHalfPeak = 0.6931471806;
// Student-t term differences beyond this are numerical noise and count as 0.
constexpr double kTermLimit = 50.0;

// The log density of a Student-t with 6 degrees of freedom and squared scale
// v / 6, without its constant: 3 ln v - 3.5 ln(x^2 + v). The scale's term is
// computed once for all the points taken at one scale.
class StudentTerm {
public:
    explicit StudentTerm(double v) : v(v), scaleTerm(3.0 * std::log(v)) {}
    double At(double x) const { return scaleTerm - 3.5 * std::log(x * x + v); }

private:
    double v;
    double scaleTerm;
};

// A base's quality, its square and the mean quality of its neighbourhood
// (two to four bases away on each side, always over six, however few the
// read's ends leave), each the float the models take, held in double.
struct QualityTerms {
    double q;
    double q2;
    double qn;
};

QualityTerms QualityTermsAt(const Sequence& read, int k)
{
    const float q = read.quality[k];
    const float q2 = q * q;
    int neighbourhood = 0;
    for (int j = std::max(k - 4, 1); j <= k - 2; ++j)
        neighbourhood += read.quality[j];
    for (int j = k + 2; j <= std::min(k + 4, read.length); ++j)
        neighbourhood += read.quality[j];
    const float qn = static_cast<float>(neighbourhood / 6.0);
    return {q, q2, qn};
}

double Bounded(double d)
{
    return d < -kTermLimit || d > kTermLimit ? 0.0 : d;
}

// The terms of the Student-t models in the order of their coefficients.
struct Terms {
    double d1, d2, d3, d4, q, qn, q2;
};

struct Model {
    double constant;
    double d1, d2, d3, d4;
    double d1d1, d2d2, d3d3, d4d4, d1d3, d2d4;
    double q, qn, q2, qnqn, qqn;

    double Evaluate(const Terms& t) const
    {
        return constant + d1 * t.d1 + d2 * t.d2 + d3 * t.d3 + d4 * t.d4 + d1d1 * (t.d1 * t.d1)
               + d2d2 * (t.d2 * t.d2) + d3d3 * (t.d3 * t.d3) + d4d4 * (t.d4 * t.d4)
               + d1d3 * (t.d1 * t.d3) + d2d4 * (t.d2 * t.d4) + q * t.q + qn * t.qn + q2 * t.q2
               + qnqn * (t.qn * t.qn) + qqn * (t.q * t.qn);
    }
};

// hetScore of a base without the consensus-change flags.
constexpr Model kHetClean = {-4.1189001678, 0.755, -0.016, 1.59, -0.394, -0.0121, -0.0289,
                             -0.0871,       0.0527, -0.0358, 0.0228, 0.211, 0.0572, -0.00187,
                             0.00304,       -0.00493};
// hetScore and homScore of a base with flag 4 or 8.
constexpr Model kHetChanged = {-7.318900167800001, 0.802, -0.294, 2.12, -1.11, -0.0163, 0.0154,
                               -0.0574,            0.0162, -0.0235, 0.0, 0.195, 0.314, -0.0042,
                               -0.00332,           0.00105};
constexpr Model kHomChanged = {-5.931513514200001, 0.545, -0.0945, 0.123, 0.469, -0.077, 0.0247,
                               0.0228,             -0.0273, 0.0249, 0.0, 0.301, 0.175, -0.0118,
                               -0.0101,            0.0166};

}  // namespace

void Sequence::ScoreSite(int pos)
{
    if (!usable)
        return;
    hetScore = homScore = kNoEvidence;
    if ((*strandSums[0])[pos] == 0.0)
        return;

    const int k = GetUnpaddedIndex(pos);
    TextSequence& consensus = contig->consensus;
    const bool differs = consensus.HasCalledBaseAt(pos) && base[k] != consensus.bases[consensus.current];
    // A rejected (lower-case) secondary is not 'N' and takes the models below.
    if (!differs && secondBase[k] == 'N') {
        hetScore = kAgreesWithoutSecond;
        return;
    }
    // Only the scores below look at the qualities.
    const QualityTerms qualities = QualityTermsAt(*this, k);
    const double dq = qualities.q;
    const double dq2 = qualities.q2;
    const double dqn = qualities.qn;
    if (differs) {
        if (secondBase[k] == 'N') {
            homScore = static_cast<float>(-5.331513514200001 + 0.58 * dq - 0.00877 * dq2 + 0.27 * dqn
                                          - 0.00888 * (dq * dqn) + 0.0001446 * (dq2 * dqn));
            hetScore = kDiffersWithoutSecond;
        } else {
            homScore = static_cast<float>(-1.1515135142000013 + 0.3 * dq - 0.0036 * dq2 + 0.14 * dqn);
            hetScore = static_cast<float>(-3.478900167800001 + 0.27 * dq - 0.0077 * dq2 + 0.21 * dqn);
        }
        return;
    }

    const double scaleBase = 6.0 * residualBase[k] + 1e-12;
    const double scaleSecond = 6.0 * residualSecond[k] + 1e-12;
    const double b = logBase[k];
    const double bc = logBaseCopy[k];
    const double s = logSecond[k];
    const double sc = logSecondCopy[k];
    Terms terms;
    // The primary as a half-height peak against as it is; the primary on the
    // scale of nearby secondaries of its letter; the secondary measured
    // against nearby primaries, as a half-height peak and as it is. The
    // primary and the secondary as they are each serve two differences.
    const StudentTerm primary(scaleBase);
    const StudentTerm secondary(scaleSecond);
    const double atBase = primary.At(b);
    const double atSecond = secondary.At(s);
    terms.d1 = Bounded(primary.At(b + kHalfPeak) - atBase);
    terms.d2 = Bounded(secondary.At(bc) - atBase);
    terms.d3 = Bounded(secondary.At(sc + kHalfPeak) - atSecond);
    terms.d4 = Bounded(secondary.At(sc) - atSecond);
    terms.q = dq;
    terms.qn = dqn;
    terms.q2 = dq2;

    if (flags[k] & (kReplaced | kWeakConsensus)) {
        hetScore = static_cast<float>(kHetChanged.Evaluate(terms));
        homScore = static_cast<float>(kHomChanged.Evaluate(terms));
    } else {
        hetScore = static_cast<float>(kHetClean.Evaluate(terms));
    }
}

void Sequence::SetGenotypeCall(char allele1, char allele2, int type, float score)
{
    const int k = currentIndex;
    callType[k] = type;
    callScore[k] = score;
    switch (static_cast<unsigned int>(type)) {
    case 0:
        if (flags[k] & (kReplaced | kWeakConsensus))
            callType[k] = 4;
        base[k] = secondBase[k] = allele1;
        break;
    case 1:
        // The read's own letters before the rewrite decide whether the call
        // changes what the read showed.
        if (((flags[k] & kWeakConsensus) && base[k] != allele2)
            || ((flags[k] & kReplaced) && secondBase[k] != allele2))
            callType[k] = 5;
        base[k] = secondBase[k] = allele2;
        break;
    case 2:
        if (static_cast<unsigned char>(allele1) >= static_cast<unsigned char>(allele2)) {
            base[k] = allele2;
            secondBase[k] = allele1;
        } else {
            base[k] = allele1;
            secondBase[k] = allele2;
        }
        break;
    default:
        break;
    }
}

}  // namespace Tervalion
