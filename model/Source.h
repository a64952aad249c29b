// One sample's reads at the position being scored: a non-owning list of the
// reads whose names carry the sample's source identifier, and the per-sample
// evidence that the column scoring computes from them. A column reuses its
// Sources from position to position (Restart), and a Source its list nodes.
#pragma once

#include <list>

#include "SList.h"
#include "Sequence.h"
#include "String.h"

namespace Tervalion {

class SumsMemo;

class Source : public SList<Sequence> {
public:
    // ---- Building (defined with the model) ----
    // A Source holding first, which is current. With a source-ID length or
    // separator other than 0 its identifier is first's GetSourceId(length,
    // start), which is empty when the name yields none; with 0 the identifier
    // stays empty, so no further read ever joins.
    Source(Sequence* first, char lengthOrSeparator, int start);
    // Frees the identifier and the list nodes; never touches the reads.
    ~Source() override = default;
    // Makes this Source what the constructor makes of the same arguments:
    // it holds first only, sourceId and sourceIdStart as described there,
    // every scoring field as in a new Source (sums, posteriors and maxima 0,
    // homBase and hetBase 'N', bestPosterior 0, genotype 0, base NUL). The
    // list nodes of the reads it held are kept for the next appends.
    void Restart(Sequence* first, char lengthOrSeparator, int start);
    // Whether read belongs to this sample; if so it has been appended (and is
    // current). Always false for an empty identifier.
    bool Accepts(Sequence* read);
    // Appends read, in a kept list node when there is one; read becomes current.
    void Append(Sequence* read) override;

    // ---- Scoring (defined with the column scoring) ----
    // The sample's allele-frequency estimate; sets the sums, the per-strand
    // maxima and bases and the two likelihood ratios.
    float EstimateFrequency();
    // The genotype (0 reference, 1 homozygous, 2 heterozygous) under allele
    // frequency p; raises maxHomSum and maxHetSum to this sample's sums and
    // sets the posteriors, bestPosterior, genotype and base.
    int CallGenotype(float& maxHomSum, float& maxHetSum, float p);
    // Writes the sample's call into each of its reads (SetGenotypeCall with
    // the consensus base); base and posterior receive base and bestPosterior;
    // returns genotype.
    int ApplyGenotype(char consensusBase, char& base, float& posterior);
    // Writes a reference call with base (genotype 0, bestPosterior) into each read.
    void SetReferenceCalls(char base);

    // ---- The record ----
    // A new Source has the values that Restart gives.
    String sourceId;                // the sample's identifier; empty: accepts no further read
    int sourceIdStart;              // 0-based start of the identifier; -1: separator form
    float homSum;                   // combined homozygous log-odds of both strands
    float hetSum;                   // combined heterozygous log-odds of both strands
    float homPosterior;             // e^homSum, then the posterior of genotype 1
    float hetPosterior;             // e^hetSum, then the posterior of genotype 2
    float maxHom[2];                // per strand (0 forward, 1 complemented): largest homozygous score
    float maxHet[2];                // per strand: largest heterozygous score
    char homBase[2];                // per strand: candidate allele of the read that set maxHom
    char hetBase[2];                // per strand: candidate allele of the read that set maxHet
    float bestPosterior;            // posterior of the chosen genotype
    int genotype;                   // 0 reference, 1 homozygous, 2 heterozygous
    char base;                      // the called allele; NUL for genotype 0

private:
    friend class Column;
    // EstimateFrequency and CallGenotype for one scoring of a column: what
    // they compute from the two sums alone is taken from memo when an earlier
    // Source of the scoring had the same sums, and put there otherwise.
    float EstimateFrequency(SumsMemo& memo);
    int CallGenotype(float& maxHomSum, float& maxHetSum, float p, SumsMemo& memo);

    std::list<Sequence*> spareNodes;    // list nodes of earlier reads, kept for the next appends
};

}  // namespace Tervalion
