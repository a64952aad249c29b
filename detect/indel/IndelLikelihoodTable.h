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

// ---- The tables by small numbers, for the scan's inner loops ----
// Letters A, C, G, T, N are 0 to 4 (every other character reads as N, 4); a
// quality bin 5 (b + 1) is b; an observed code of letters x and y is 5 x + y.
constexpr int kIndelLetterCount = 5;
constexpr int kIndelObservedIndexCount = kIndelLetterCount * kIndelLetterCount;
int IndelLetterIndex(char letter);
inline int IndelObservedIndex(char called, char second)
{
    return kIndelLetterCount * IndelLetterIndex(called) + IndelLetterIndex(second);
}
// The bin index of a quality bin (5, 10, ..., 60); -1 for any other number.
int IndelBinIndex(int qualityBin);
// The mixed-allele code index of IndelGenotypeCode and IndelGapCode of letter indices.
int MixedGenotypeIndexOf(int first, int second);
int MixedGapIndexOf(int letter);

// Both tables as flat arrays: mixed[bin][genotype code][observed code] and
// single[bin][reference letter][observed code] (the single-allele code of a
// reference letter x is x followed by N). What the maps lack reads as 0.0, as
// their insert-if-absent lookup gives it.
struct IndelTableRows {
    double mixed[kQualityBinCount][kMixedGenotypeCount][kIndelObservedIndexCount];
    double single[kQualityBinCount][kIndelLetterCount][kIndelObservedIndexCount];

    // The values of the maps as they stand.
    void Load(const IndelLikelihoodTable& mixedTable, const IndelLikelihoodTable& singleTable);
};

}  // namespace Tervalion
