// The write-back of a column's genotypes into its reads: each Source's call
// (or a reference call) is stored at every read's current base, and the
// column's variant base is the base of its most probable variant sample.
#include "Column.h"
#include "Sequence.h"
#include "Source.h"

namespace Tervalion {

int Source::ApplyGenotype(char consensusBase, char& calledBase, float& posterior)
{
    for (Sequence* read : *this)
        read->SetGenotypeCall(consensusBase, base, genotype, bestPosterior);
    calledBase = base;
    posterior = bestPosterior;
    return genotype;
}

void Source::SetReferenceCalls(char referenceBase)
{
    for (Sequence* read : *this)
        read->SetGenotypeCall(referenceBase, referenceBase, 0, bestPosterior);
}

char Column::CallGenotypes(char consensusBase)
{
    char best = consensusBase;
    float bestPosterior = 0.0f;
    ForEachSource([&](Source* source) {
        char base = '\0';
        float posterior = 0.0f;
        if (source->ApplyGenotype(consensusBase, base, posterior) != 0 && posterior > bestPosterior) {
            best = base;
            bestPosterior = posterior;
        }
    });
    return best;
}

void Column::SetReferenceCalls(char base)
{
    for (Source* source : *this)
        source->SetReferenceCalls(base);
}

}  // namespace Tervalion
