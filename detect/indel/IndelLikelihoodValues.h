// The constants behind the indel detector's two likelihood tables, generated
// by detect/indel/tables/make_indel_likelihoods.py (which documents their model).
#pragma once

namespace Tervalion {

// 12 quality bins x 15 genotype codes x 17 observed codes of the mixed-allele
// table, then 12 x 5 x 17 of the single-allele table; natural logarithms.
constexpr int kMixedAlleleValueCount = 3060;
constexpr int kSingleAlleleValueCount = 1020;
constexpr int kIndelLikelihoodValueCount = kMixedAlleleValueCount + kSingleAlleleValueCount;

extern const double kIndelLikelihoodValues[kIndelLikelihoodValueCount];

}  // namespace Tervalion
