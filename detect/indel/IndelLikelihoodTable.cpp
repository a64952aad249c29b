// The keys of the indel likelihood tables and their loading.
#include "IndelLikelihoodTable.h"

#include <algorithm>
#include <utility>

namespace Tervalion {

// Fixes the spelling and order of the keys of both likelihood tables and converts between two
// forms of them: nested maps keyed by strings and flat arrays indexed by small integers.
// LoadIndelLikelihoodTable fills a map from a packed array, and IndelTableRows::Load copies two
// such maps into the arrays. The string builders and the index functions have to agree on key
// spelling and letter order, or values land in the wrong cells.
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
            // With count 15, bin 1, g 2 and o 3 read values[(15 + 2) * 17 + 3], that is
            // values[292], so the order of a code list is part of the data layout.
            for (int o = 0; o < kObservedCodeCount; ++o)
                observed[kObservedCodes[o]] = values[(bin * count + g) * kObservedCodeCount + o];
        }
    }
}

int IndelQualityBin(int quality) {
    // Zero and negative qualities need this floor: the formula below would turn 0 into bin 0,
    // which the tables do not have.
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
    // TT becomes TN here and NT after the swap; NN stays as it is.
    if (first == second)
        second = 'N';
    if (second < first)
        std::swap(first, second);
    // Braces make a string of the two characters; parentheses would select the count-and-character
    // constructor.
    return std::string{first, second};
}

std::string IndelGapCode(char letter) {
    letter = IndelLetter(letter);
    return letter == 'N' ? std::string("NN") : std::string{letter, 'B'};
}

int MixedGenotypeIndex(const std::string& code) {
    const char* const* end = kMixedGenotypeCodes + kMixedGenotypeCount;
    const char* const* found =
        std::find_if(kMixedGenotypeCodes, end, [&](const char* c) { return code == c; });
    return found == end ? -1 : static_cast<int>(found - kMixedGenotypeCodes);
}

int IndelLetterIndex(char letter)
{
    switch (letter) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return 4;
    }
}

int IndelBinIndex(int qualityBin)
{
    // Without the multiple-of-5 test, 7 would divide down to index 0. 60 gives 11, the last row,
    // and 65 gives -1.
    return qualityBin >= 5 && qualityBin <= 5 * kQualityBinCount && qualityBin % 5 == 0 ? qualityBin / 5 - 1 : -1;
}

namespace {

// Has to list the letters in the order in which IndelLetterIndex numbers them.
const char kLetterOfIndex[kIndelLetterCount] = {'A', 'C', 'G', 'T', 'N'};

// A map's two-letter key by index: the observed code 5 x + y, or -1.
int ObservedIndexOf(const std::string& code)
{
    if (code.size() != 2)
        return -1;
    for (int x = 0; x < kIndelLetterCount; ++x)
        for (int y = 0; y < kIndelLetterCount; ++y)
            if (code[0] == kLetterOfIndex[x] && code[1] == kLetterOfIndex[y])
                return kIndelLetterCount * x + y;
    return -1;
}

// Sets every value of rows (count codes per bin) from the map, keyed by
// codeIndex; keys that no index stands for are passed over.
template <int Codes, class CodeIndex>
void LoadRows(double (&rows)[kQualityBinCount][Codes][kIndelObservedIndexCount], const IndelLikelihoodTable& table,
              CodeIndex codeIndex)
{
    // Clearing first gives absent keys their 0.0 and drops the values of an earlier Load.
    for (auto& bin : rows)
        for (auto& code : bin)
            for (double& value : code)
                value = 0.0;
    for (const auto& [qualityBin, codes] : table) {
        const int b = IndelBinIndex(qualityBin);
        if (b < 0)
            continue;
        for (const auto& [code, observed] : codes) {
            const int c = codeIndex(code);
            if (c < 0)
                continue;
            for (const auto& [key, value] : observed) {
                const int o = ObservedIndexOf(key);
                if (o >= 0)
                    rows[b][c][o] = value;
            }
        }
    }
}

}  // namespace

int MixedGenotypeIndexOf(int first, int second)
{
    // Both indices must lie in 0 to 4. Each such pair has a mixed code, so -1 cannot result: 3 and
    // 3 give TT, then NT, index 13.
    return MixedGenotypeIndex(IndelGenotypeCode(kLetterOfIndex[first], kLetterOfIndex[second]));
}

int MixedGapIndexOf(int letter)
{
    return MixedGenotypeIndex(IndelGapCode(kLetterOfIndex[letter]));
}

void IndelTableRows::Load(const IndelLikelihoodTable& mixedTable, const IndelLikelihoodTable& singleTable)
{
    LoadRows(mixed, mixedTable, [](const std::string& code) { return MixedGenotypeIndex(code); });
    // The single-allele code of a reference letter is the letter and N.
    LoadRows(single, singleTable, [](const std::string& code) {
        // N has index 4, so a code ending in N leaves remainder 4: TN is 19 and goes to row 3.
        const int o = ObservedIndexOf(code);
        return o >= 0 && o % kIndelLetterCount == 4 ? o / kIndelLetterCount : -1;
    });
}

}  // namespace Tervalion
