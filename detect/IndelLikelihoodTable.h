// The likelihood tables of indel detection and the codes that key them: how
// likely a read base of a quality bin shows a called and a secondary base
// (the observed code) when its position carries given alleles (the genotype code).
#pragma once

#include <map>
#include <string>

namespace Tervalion {

// Quality bin -> genotype code -> observed code -> natural-log probability.
// Looked up insert-if-absent (operator[]): a missing key reads as 0.0 and
// stays in the table with that value.
using IndelLikelihoodTable = std::map<int, std::map<std::string, std::map<std::string, double>>>;

// The keys in stored order.
constexpr int kQualityBinCount = 12;              // 5, 10, ..., 60
constexpr int kObservedCodeCount = 17;
constexpr int kMixedGenotypeCount = 15;
constexpr int kSingleGenotypeCount = 5;
extern const char* const kObservedCodes[kObservedCodeCount];
extern const char* const kMixedGenotypeCodes[kMixedGenotypeCount];
extern const char* const kSingleGenotypeCodes[kSingleGenotypeCount];

// Fills table with count codes x 17 observed codes per quality bin from values,
// bin outermost, observed code innermost.
void LoadIndelLikelihoodTable(IndelLikelihoodTable& table, const double* values,
                              const char* const* genotypeCodes, int count);

// max(5, 5 x ceil(q / 5)): 0 to 5 give 5, 6 to 10 give 10, 59 gives 60.
int IndelQualityBin(int quality);

// A, C, G, T and N stay; every other character reads as 'N'.
char IndelLetter(char letter);

// Two letters (after IndelLetter) in one code: the second becomes 'N' when both
// are equal, then the two are sorted by character code (AC, AN, NT, NN, ...).
std::string IndelGenotypeCode(char first, char second);

// A letter against a base of an inserted stretch: the letter and 'B' (AB, CB,
// GB, TB); "NN" for 'N'.
std::string IndelGapCode(char letter);

// The mixed-allele genotype codes by index (the order of kMixedGenotypeCodes),
// so a scan can cache one value per observation and code.
int MixedGenotypeIndex(const std::string& code);

}  // namespace Tervalion
