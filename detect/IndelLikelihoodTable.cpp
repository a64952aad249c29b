// The keys of the indel likelihood tables and their loading.
#include "IndelLikelihoodTable.h"

#include <algorithm>
#include <utility>

namespace Tervalion {

// Turns a flat array of values into the nested likelihood map and builds the string keys that look
// values up in it. The loader and the key builders must agree: the arrays here fix the order in
// which values are read, and every code that IndelGenotypeCode or IndelGapCode returns is an entry
// of kMixedGenotypeCodes, so MixedGenotypeIndex finds it.
const char* const kObservedCodes[kObservedCodeCount] = {
    "AC", "AG", "AN", "AT", "CA", "CG", "CN", "CT", "GA",
    "GC", "GN", "GT", "NN", "TA", "TC", "TG", "TN"};
const char* const kMixedGenotypeCodes[kMixedGenotypeCount] = {
    "AB", "AC", "AG", "AN", "AT", "CB", "CG", "CN", "CT", "GB", "GN", "GT", "NN", "NT", "TB"};
const char* const kSingleGenotypeCodes[kSingleGenotypeCount] = {"AN", "CN", "GN", "NN", "TN"};

void LoadIndelLikelihoodTable(IndelLikelihoodTable& table, const double* values,
                              const char* const* genotypeCodes, int count) {
    for (int bin = 0; bin < kQualityBinCount; ++bin) {
        auto& genotypes = table[5 * (bin + 1)];
        for (int g = 0; g < count; ++g) {
            auto& observed = genotypes[genotypeCodes[g]];
            // With 15 genotype codes, bin 1, g 2 and o 3 read values[(15 + 2) x 17 + 3], which is
            // values[292].
            for (int o = 0; o < kObservedCodeCount; ++o)
                observed[kObservedCodes[o]] = values[(bin * count + g) * kObservedCodeCount + o];
        }
    }
}

int IndelQualityBin(int quality) {
    if (quality <= 5)
        return 5;
    return 5 * ((quality + 4) / 5);
}

char IndelLetter(char letter) {
    switch (letter) {
    case 'A': case 'C': case 'G': case 'T': case 'N':
        return letter;
    default:
        return 'N';
    }
}

std::string IndelGenotypeCode(char first, char second) {
    first = IndelLetter(first);
    second = IndelLetter(second);
    // Equal letters are changed before the sort, so T with T becomes NT, not TN; N with N stays
    // NN.
    if (first == second)
        second = 'N';
    if (second < first)
        std::swap(first, second);
    return std::string{first, second};
}

std::string IndelGapCode(char letter) {
    letter = IndelLetter(letter);
    // The letter stays first even where B would sort before it, as in TB, to match the stored
    // keys.
    return letter == 'N' ? std::string("NN") : std::string{letter, 'B'};
}

int MixedGenotypeIndex(const std::string& code) {
    const char* const* end = kMixedGenotypeCodes + kMixedGenotypeCount;
    const char* const* found =
        std::find_if(kMixedGenotypeCodes, end, [&](const char* c) { return code == c; });
    return found == end ? -1 : static_cast<int>(found - kMixedGenotypeCodes);
}

}  // namespace Tervalion
