// The statistics of one alignment column: per sample, the reads' two
// log-likelihood ratios (heterozygous, homozygous difference) are combined per
// strand and the strands added; each sample gives an allele-frequency estimate
// under fixed genotype priors; their floored mean is the population frequency,
// under which every sample gets its genotype posteriors and a genotype; the
// column score combines the largest sums of all samples in a fixed formula.
//
// The arithmetic runs in double and is rounded to float wherever a value is
// stored. A likelihood ratio e^sum beyond the float range saturates at
// FLT_MAX instead of becoming infinite, so the ratios built from it stay
// finite; a column score that would still be NaN is 0.
//
// Most Sources of a column have sums that another Source of it had already
// (every read without evidence gets the same fixed scores), so one scoring
// of a column computes the ratios, the estimate and the posteriors of each
// pair of sums once and hands the same values to every Source with that pair.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Column.h"
#include "Sequence.h"
#include "Source.h"

namespace Tervalion {

namespace {

// Genotype priors of an allele at frequency 0.05: 0.05^2, 2 x 0.05 x 0.95, 0.95^2.
const double kHomPrior = 0.0025;
const double kHetPrior = 0.095;
const double kRefPrior = 0.9025;
// Share of the variant allele in a heterozygous sample.
const double kHetAlleleShare = 0.5;
// A per-strand maximum before the first read of the strand.
const float kNoScore = -80.0f;
// The population frequency is never taken below this.
const float kFrequencyFloor = 0.05f;
// In het-only mode the homozygous evidence counts at most this much.
const float kHetOnlyHomCap = 4.6f;
// Sums at which each kind of evidence alone gives a column score of one half.
const double kHetOffset = 7.5810998322;
const double kHomOffset = 8.5684864858;

// v rounded to float, saturated at the float range (NaN stays NaN).
float ToFloat(double v)
{
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

// One read's score joined to a strand's running value: two scores of the same
// sign keep the stronger (positive: larger, negative: smaller); otherwise they
// add, so a running value of 0 simply becomes the score.
float Combine(float running, float score)
{
    if (running > 0.0f && score > 0.0f)
        return running > score ? running : score;
    if (running < 0.0f && score < 0.0f)
        return running < score ? running : score;
    return ToFloat(static_cast<double>(running) + score);
}

std::uint32_t BitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

// What the scoring derived from a pair of sums (compared bit for bit), for
// the few pairs met last in one scoring of a column.
class SumsMemo {
public:
    struct Entry {
        std::uint32_t homSum = 0;
        std::uint32_t hetSum = 0;
        bool estimated = false;         // EstimateFrequency's values are set
        float homRatio = 0.0f;          // e^homSum, e^hetSum as stored in the Source
        float hetRatio = 0.0f;
        float estimate = 0.0f;          // the frequency estimate
        bool called = false;            // CallGenotype's values are set
        float homPosterior = 0.0f;
        float hetPosterior = 0.0f;
        float reference = 0.0f;         // the posterior of genotype 0
    };

    // The entry of the pair, made (in place of the oldest when all are in
    // use) with nothing set when there is none.
    Entry& Of(float homSum, float hetSum)
    {
        const std::uint32_t hom = BitsOf(homSum);
        const std::uint32_t het = BitsOf(hetSum);
        for (int i = 0; i < used; ++i) {
            if (entries[i].homSum == hom && entries[i].hetSum == het)
                return entries[i];
        }
        Entry& entry = entries[next];
        next = (next + 1) % kEntries;
        if (used < kEntries)
            ++used;
        entry = Entry();
        entry.homSum = hom;
        entry.hetSum = het;
        return entry;
    }

private:
    static constexpr int kEntries = 8;
    Entry entries[kEntries];
    int used = 0;
    int next = 0;
};

float Source::EstimateFrequency()
{
    SumsMemo memo;
    return EstimateFrequency(memo);
}

float Source::EstimateFrequency(SumsMemo& memo)
{
    maxHom[0] = maxHom[1] = kNoScore;
    maxHet[0] = maxHet[1] = kNoScore;
    homBase[0] = homBase[1] = '\0';
    hetBase[0] = hetBase[1] = '\0';
    float homRunning[2] = {0.0f, 0.0f};
    float hetRunning[2] = {0.0f, 0.0f};
    for (Sequence* read : *this) {
        int strand = read->complemented ? 1 : 0;
        float het = 0.0f;
        float hom = 0.0f;
        read->GetSiteScores(het, hom);
        // The candidate allele is looked up once per read, when a maximum needs it.
        char candidate = '\0';
        bool looked = false;
        if (hom > maxHom[strand]) {
            maxHom[strand] = hom;
            candidate = read->GetVariantBase();
            looked = true;
            homBase[strand] = candidate;
        }
        homRunning[strand] = Combine(homRunning[strand], hom);
        if (het > maxHet[strand]) {
            maxHet[strand] = het;
            hetBase[strand] = looked ? candidate : read->GetVariantBase();
        }
        hetRunning[strand] = Combine(hetRunning[strand], het);
    }
    homSum = ToFloat(static_cast<double>(homRunning[0]) + homRunning[1]);
    hetSum = ToFloat(static_cast<double>(hetRunning[0]) + hetRunning[1]);
    SumsMemo::Entry& known = memo.Of(homSum, hetSum);
    if (!known.estimated) {
        known.homRatio = ToFloat(std::exp(static_cast<double>(homSum)));
        known.hetRatio = ToFloat(std::exp(static_cast<double>(hetSum)));
        float homTerm = ToFloat(kHomPrior * known.homRatio);
        float hetTerm = ToFloat(kHetPrior * known.hetRatio);
        float total = ToFloat(homTerm + kRefPrior + hetTerm);
        known.estimate = ToFloat((homTerm + kHetAlleleShare * hetTerm) / total);
        known.estimated = true;
    }
    homPosterior = known.homRatio;
    hetPosterior = known.hetRatio;
    return known.estimate;
}

int Source::CallGenotype(float& maxHomSum, float& maxHetSum, float p)
{
    SumsMemo memo;
    return CallGenotype(maxHomSum, maxHetSum, p, memo);
}

int Source::CallGenotype(float& maxHomSum, float& maxHetSum, float p, SumsMemo& memo)
{
    if (homSum > maxHomSum)
        maxHomSum = homSum;
    if (hetSum > maxHetSum)
        maxHetSum = hetSum;
    // The memo serves only Sources whose ratios came from it, under one p.
    SumsMemo::Entry& known = memo.Of(homSum, hetSum);
    if (!known.called) {
        float q = ToFloat(1.0 - p);
        double hom = static_cast<double>(p) * p * homPosterior;
        float het = ToFloat(2.0 * p * q * hetPosterior);
        double total = (hom + het) + static_cast<double>(q) * q;
        known.homPosterior = ToFloat(hom / total);
        known.hetPosterior = ToFloat(het / total);
        known.reference = ToFloat(1.0 - hom / total - het / total);
        known.called = true;
    }
    homPosterior = known.homPosterior;
    hetPosterior = known.hetPosterior;
    const float reference = known.reference;
    if (reference > homPosterior && reference > hetPosterior) {
        genotype = 0;
        bestPosterior = reference;
        base = '\0';
    } else if (homPosterior > hetPosterior) {
        genotype = 1;
        bestPosterior = homPosterior;
        base = maxHom[1] > maxHom[0] ? homBase[1] : homBase[0];
    } else {
        genotype = 2;
        bestPosterior = hetPosterior;
        base = maxHet[1] > maxHet[0] ? hetBase[1] : hetBase[0];
    }
    return genotype;
}

float Column::Score()
{
    if (empty())
        return 0.0f;
    SumsMemo memo;
    float sum = 0.0f;
    ForEachSource([&](Source* source) { sum = ToFloat(static_cast<double>(sum) + source->EstimateFrequency(memo)); });
    float p = ToFloat(static_cast<double>(sum) / static_cast<double>(size()));
    if (p < 0.05)
        p = kFrequencyFloor;

    // Every Source is called, so the maxima cover all samples whatever the
    // mask; the mask only decides whether some sample keeps the score alive.
    float maxHomSum = 0.0f;
    float maxHetSum = 0.0f;
    int kept = 0;
    for (Source* source : *this) {
        int genotype = source->CallGenotype(maxHomSum, maxHetSum, p, memo) & genotypeMask;
        if (genotype > kept)
            kept = genotype;
    }
    if (kept == 0)
        return 0.0f;
    if (hetOnly && maxHomSum > 4.6)
        maxHomSum = kHetOnlyHomCap;
    double odds = 1.0 + std::exp(maxHetSum - kHetOffset) + std::exp(maxHomSum - kHomOffset);
    float score = static_cast<float>(1.0 - 1.0 / odds);
    return std::isnan(score) ? 0.0f : score;
}

}  // namespace Tervalion
