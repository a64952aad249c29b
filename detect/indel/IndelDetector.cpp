// The indel detector's construction: its two likelihood tables.
#include "IndelDetector.h"

#include "IndelLikelihoodValues.h"

namespace Tervalion {

IndelDetector::IndelDetector(bool debug, const std::vector<int>& minRepeatCopies)
    : minRepeatCopies(minRepeatCopies), debug(debug) {
    LoadIndelLikelihoodTable(mixedAlleleTable, kIndelLikelihoodValues, kMixedGenotypeCodes,
                             kMixedGenotypeCount);
    // Both models share one constant array: the mixed-allele values come first, so the
    // single-allele values start kMixedAlleleValueCount entries in.
    LoadIndelLikelihoodTable(singleAlleleTable, kIndelLikelihoodValues + kMixedAlleleValueCount,
                             kSingleGenotypeCodes, kSingleGenotypeCount);
}

const IndelTableRows& IndelDetector::TableRows()
{
    // Nothing locks this test and build, so the first call must finish before reads are scanned
    // concurrently; later calls only read the pointer.
    if (!tableRows) {
        tableRows = std::make_unique<IndelTableRows>();
        tableRows->Load(mixedAlleleTable, singleAlleleTable);
    }
    return *tableRows;
}

}  // namespace Tervalion
