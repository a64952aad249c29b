// The table lookups of the indel likelihood search.
#include "IndelShiftSearch.h"

#include <algorithm>
#include <limits>

namespace Tervalion {

// Scores one read's observations under the reference and mixed-allele models and refines where an
// insertion sits. Observations and letters are held by reference, so they must outlive the search.
// ScoreReference fills the running sums that PlaceInsertion reads, so Run has to come first; the
// lookup cache stays valid across shifts because it is keyed by observation and code alone.
IndelShiftSearch::IndelShiftSearch(IndelLikelihoodTable& mixedAlleleTable,
                                   IndelLikelihoodTable& singleAlleleTable,
                                   const std::vector<IndelObservation>& observations,
                                   const std::string& letters, int maxInsertion, int maxDeletion)
    : mixedTable(mixedAlleleTable), singleTable(singleAlleleTable), observations(observations),
      letters(letters), maxInsertion(maxInsertion), maxDeletion(maxDeletion),
      n(static_cast<int>(observations.size())),
      cache(observations.size() * kMixedGenotypeCount, std::numeric_limits<double>::quiet_NaN()),
      genotype(observations.size()) {}

char IndelShiftSearch::Letter(int index) const {
    if (index < 0 || index >= static_cast<int>(letters.size()))
        return 'N';
    return letters[index];
}

double IndelShiftSearch::Mixed(int i, int code) {
    double& value = cache[static_cast<std::size_t>(i) * kMixedGenotypeCount + code];
    // NaN marks a value not yet looked up; 0.0 could not, since a missing key reads as 0.0.
    if (std::isnan(value)) {
        const IndelObservation& o = observations[i];
        value = mixedTable[o.qualityBin][kMixedGenotypeCodes[code]][o.observed];
    }
    return value;
}

void IndelShiftSearch::ScoreReference(ReadIndelCall& call) {
    cumulative.resize(observations.size());
    for (int i = 0; i < n; ++i) {
        const IndelObservation& o = observations[i];
        call.pNonIndel += singleTable[o.qualityBin][o.reference][o.observed];
        // The sum starts from the value already in call.pNonIndel, so each entry includes it.
        cumulative[i] = call.pNonIndel;
    }
}

void IndelShiftSearch::SetGenotypes(int shift) {
    // Observation i lines up with letter i + maxInsertion: with maxInsertion 3 and shift -2,
    // observation 4 combines letters 7 and 5.
    for (int i = 0; i < n; ++i)
        genotype[i] = MixedGenotypeIndex(
            IndelGenotypeCode(Letter(i + maxInsertion), Letter(i + maxInsertion + shift)));
}

double IndelShiftSearch::InsertedStretch(int bp, int length) {
    double sum = 0.0;
    for (int k = 0; k < length; ++k)
        sum += Mixed(bp - 1 - k, MixedGenotypeIndex(IndelGapCode(Letter(bp + maxInsertion - 1 - k))));
    return sum;
}

int IndelShiftSearch::PlaceInsertion(int bp, int length)
{
    // Run leaves the codes of its last shift behind, so those for this length are set again.
    SetGenotypes(-length);
    // Every candidate scores the same observations, up to the last one that
    // the latest candidate pairs: the reference model before the inserted
    // stretch, the gap codes over it, the shifted codes after it.
    const int first = std::max(length + 1, bp - length - 1);
    // For length 2, bp 10 and n 50, b runs from 7 to 13; b = 7 adds cumulative[4], the gap codes
    // of observations 6 and 5, and the shifted codes of 7 to 13. Starting no lower than length + 1
    // keeps the cumulative index from going negative.
    const int last = std::min(n - 1, bp + length + 1);
    int placed = bp;
    double best = -std::numeric_limits<double>::infinity();
    for (int b = first; b <= last; ++b) {
        double score = cumulative[b - length - 1] + InsertedStretch(b, length);
        for (int k = b; k <= last; ++k)
            score += Mixed(k, genotype[k]);
        if (score > best) {
            best = score;
            placed = b;
        }
    }
    return observations[placed].referencePosition;
}

}  // namespace Tervalion
