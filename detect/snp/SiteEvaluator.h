// The steps that both contig pipelines perform in the same way: the set-up
// of a contig's analysis, the consensus rebuild and the strand means at a
// position, the microsatellites and the repeat cap, the evaluation of one
// position (column filling, score, genotype call), the SNP-site record, the
// coverage and the reads' quality records. The pipelines decide the order
// of the steps and which reads they offer.
#pragma once

#include "MarkedSite.h"
#include "SiteMap.h"

namespace Tervalion {

class Column;
class Contig;
class Options;
class Sequence;

// Scores read at p and adds it to column when it has a usable base there
// (a base other than 'N' inside its clip); returns whether it did.
bool OfferToColumn(Column& column, Sequence& read, int p);

// Whether aligned positions, walked in increasing order, lie inside a
// microsatellite (start <= p < end). The cursor is the walk's place in the
// map; it only moves forward.
class RepeatCursor {
public:
    RepeatCursor(SiteMap<RepeatSite>& repeats, SiteMap<RepeatSite>::iterator& cursor);

    // Puts the cursor on the first repeat, once the map is filled; no
    // position is inside a repeat before the first Inside.
    void Start();
    // Brings the cursor up to p: repeats that end at or before p are passed
    // over, the first one that ends after p becomes the current repeat.
    bool Inside(int p);

private:
    SiteMap<RepeatSite>& repeats;
    SiteMap<RepeatSite>::iterator& cursor;
    int start = -1;             // the current repeat; none until the first one is taken
    int end = -1;
};

class SiteEvaluator {
public:
    // The common set-up: copies the -source, -indel length and -iscore
    // settings into the contig; decides reference mode (a mode is asked for
    // and the contig has a reference read) and points Contig::active at the
    // reference in it; configures the column; sizes the base counts and the
    // strand statistics to the padded length, all zero; the score limit is
    // the -score setting over 100. The walk keeps its place among the
    // microsatellites in repeatCursor.
    SiteEvaluator(Contig& contig, const Options& options, SiteMap<RepeatSite>::iterator& repeatCursor);

    float Limit() const { return limit; }
    bool ReferenceMode() const { return referenceMode; }

    // ---- Consensus and means ----
    // The base at p (which must hold a base, not a pad) becomes the arg-max
    // of the four counts in the order A, C, G, T; 'N' when all are 0.
    void RebuildConsensusAt(int p);
    // Where the consensus holds a called base at p: each strand mean that has
    // values becomes their sum over their count.
    void ComputeMeansAt(int p);
    // With -ms: the microsatellites of the consensus as it stands now, in
    // place of any found before; the repeat cursor starts at the first.
    void FindRepeats();
    // With -ms X, whether p lies inside a microsatellite; p only increases.
    bool InsideRepeat(int p) { return msMode == 2 && repeats.Inside(p); }

    // ---- One position ----
    // Empties the column and tells whether p is evaluated: the consensus
    // holds a called base there (consensusBase receives it; otherwise the
    // coverage at p becomes 0) and, in reference mode, the reference holds a
    // base (otherwise the coverage is left alone).
    bool Begin(int p, char& consensusBase);
    // The column score, lowered to the limit inside a repeat with -ms X.
    float Score(bool insideRepeat);
    // Whether the reference-complement inversion applies: -refcomp is in
    // force, score is below the limit and the reference has a called base at
    // p that differs from consensusBase.
    bool Inverts(int p, char consensusBase, float score);
    // The genotype call of a position that is always called: with the
    // inversion, score becomes 1 - score and every read gets a reference call
    // with consensusBase, which is returned; otherwise the column's calls are
    // written and its variant base is returned.
    char CallGenotypes(int p, char consensusBase, float& score);
    // Records a SNP site at p with its alleles, the called flag, the tag
    // marks and one genotype call per read of the column, by read name.
    void Record(int p, float score, char callBase, char consensusBase, bool columnTagged,
                ManualSite* columnIndelTag);
    // The coverage at p: the number of samples in the column.
    void SetCoverage(int p);

    // ---- Reads ----
    // Appends read's quality record (clip in read orientation, mean quality).
    void AppendSampleQuality(const Sequence& read);
    // Orders the quality records by read name, byte-wise.
    void SortSampleQuality();

private:
    Contig& contig;
    float limit;
    bool referenceMode;
    bool referenceComplement;
    int msMode;
    RepeatCursor repeats;
};

}  // namespace Tervalion
