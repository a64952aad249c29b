// The analysis steps shared by the streaming and the in-memory contig pipelines.
#include "SiteEvaluator.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Contig.h"
#include "Options.h"
#include "RepeatFinders.h"
#include "Sequence.h"

namespace Tervalion {

// A read without a usable base at p is neither scored nor added. ScoreSite runs here because
// Column::Score later takes each read's ratios through GetSiteScores, which has no position
// argument.
bool OfferToColumn(Column& column, Sequence& read, int p)
{
    if (!read.HasUsableBaseAt(p))
        return false;
    read.ScoreSite(p);
    column.Add(&read);
    return true;
}

// ---- RepeatCursor ----

RepeatCursor::RepeatCursor(SiteMap<RepeatSite>& repeats, SiteMap<RepeatSite>::iterator& cursor)
    : repeats(repeats), cursor(cursor)
{
    Start();
}

void RepeatCursor::Start()
{
    cursor = repeats.begin();
    // The range -1..-1 is empty, and the first Inside with p >= 0 finds p >= end and so takes the
    // first repeat.
    start = end = -1;
}

bool RepeatCursor::Inside(int p)
{
    // A repeat's end is the first base after it, so a repeat that ends at p
    // no longer covers p, and one that begins right there takes over.
    if (p >= end) {
        // With repeats 10..14 and 14..20, p = 14 skips the first (14 <= 14) and takes the second,
        // so p = 14 counts as inside.
        while (cursor != repeats.end() && cursor->second.end <= p)
            ++cursor;
        // Past the last repeat the old bounds stay; p is then at or beyond end, so the answer
        // remains false.
        if (cursor != repeats.end()) {
            start = cursor->second.position;
            end = cursor->second.end;
        }
    }
    // The current repeat may still lie ahead: one at 30..36 taken at p = 5 gives false until p
    // reaches 30.
    return start <= p && p < end;
}

// ---- Set-up ----

SiteEvaluator::SiteEvaluator(Contig& contig, const Options& options, SiteMap<RepeatSite>::iterator& repeatCursor)
    : contig(contig),
      limit(static_cast<float>(static_cast<double>(options.scoreLimit) / 100.0)),
      referenceMode(options.refMode != 0 && contig.reference.length > 0),
      referenceComplement(referenceMode && options.refMode == 2),
      msMode(options.msMode),
      repeats(contig.microsatellites, repeatCursor)
{
    contig.sourceIdLength = options.sourceIdLength;
    contig.sourceIdStart = options.sourceIdStart;
    contig.maxIndelLength = options.maxIndelLength;
    contig.indelScoreLimit = options.indelScoreLimit;
    contig.active = referenceMode ? &contig.reference : &contig.consensus;
    contig.column.Configure(options);
    // A negative length cast to size_t would become a huge size, so it counts as 0.
    const size_t positions = contig.paddedLength > 0 ? static_cast<size_t>(contig.paddedLength) : 0;
    // FinishPreparation adds to these vectors by position, so the evaluator must be constructed
    // before the reads are prepared; constructing it later would wipe their counts.
    for (std::vector<unsigned int>* counts : {&contig.countA, &contig.countC, &contig.countG, &contig.countT})
        counts->assign(positions, 0);
    for (std::vector<double>& statistic : contig.strandStats)
        statistic.assign(positions, 0.0);
}

// ---- Consensus and means ----

void SiteEvaluator::RebuildConsensusAt(int p)
{
    const unsigned int counts[4] = {contig.countA[p], contig.countC[p], contig.countG[p], contig.countT[p]};
    const char letters[4] = {'A', 'C', 'G', 'T'};
    unsigned int best = 0;
    char base = 'N';
    for (int i = 0; i < 4; ++i) {
        // Only a strictly larger count wins, so a tie keeps the earlier letter and a zero count
        // never replaces 'N'. Counts A 2, C 5, G 5, T 0 give 'C'.
        if (counts[i] > best) {
            best = counts[i];
            base = letters[i];
        }
    }
    TextSequence& consensus = contig.consensus;
    // p is an aligned position: less the offset it indexes map, whose entry is the index into
    // bases.
    consensus.bases[consensus.map[p - consensus.offset]] = base;
}

void SiteEvaluator::ComputeMeansAt(int p)
{
    if (!contig.consensus.HasCalledBaseAt(p))
        return;
    // Sums 1 to 4 over counts 5 to 8 give means 9 to 12.
    auto& stats = contig.strandStats;
    for (int i = 0; i < 4; ++i) {
        // A zero count leaves the mean at the constructor's 0.0 instead of dividing by zero; sum
        // 90 over count 3 gives 30.
        if (stats[4 + i][p] != 0.0)
            stats[8 + i][p] = stats[i][p] / stats[4 + i][p];
    }
}

void SiteEvaluator::FindRepeats()
{
    if (msMode != 1 && msMode != 2)
        return;
    contig.microsatellites.clear();
    FindMicrosatellites(contig.consensus, contig.microsatellites);
    // The constructor placed the cursor before these repeats were in the map, so it has to be
    // placed again after filling.
    repeats.Start();
}

// ---- One position ----

bool SiteEvaluator::Begin(int p, char& consensusBase)
{
    // Emptied before the test below, so that SetCoverage records 0 for a position without a called
    // base.
    contig.column.DeleteAll();
    TextSequence& consensus = contig.consensus;
    if (!consensus.HasCalledBaseAt(p)) {
        SetCoverage(p);
        return false;
    }
    // The index in current belongs to the HasCalledBaseAt(p) call just above.
    consensusBase = consensus.bases[consensus.current];
    return !referenceMode || contig.reference.IsBaseAt(p);
}

float SiteEvaluator::Score(bool insideRepeat)
{
    float score = contig.column.Score();
    // A capped score equals the limit, so Record still marks the site as called and Inverts still
    // declines: with limit 0.5, 0.9 becomes 0.5 and 0.3 stays.
    if (msMode == 2 && insideRepeat && score > limit)
        score = limit;
    return score;
}

bool SiteEvaluator::Inverts(int p, char consensusBase, float score)
{
    if (!referenceComplement || score >= limit)
        return false;
    TextSequence& reference = contig.reference;
    return reference.HasCalledBaseAt(p) && reference.bases[reference.current] != consensusBase;
}

// Score must have run on this column first, since it sets the genotypes and posteriors that either
// branch writes into the reads.
char SiteEvaluator::CallGenotypes(int p, char consensusBase, float& score)
{
    if (Inverts(p, consensusBase, score)) {
        // With limit 0.5, a score of 0.1 becomes 0.9 and is called; with limit 0.7, 0.4 becomes
        // only 0.6 and is not.
        score = static_cast<float>(1.0 - score);
        contig.column.SetReferenceCalls(consensusBase);
        return consensusBase;
    }
    return contig.column.CallGenotypes(consensusBase);
}

void SiteEvaluator::Record(int p, float score, char callBase, char consensusBase, bool columnTagged,
                           ManualSite* columnIndelTag)
{
    SnpSite site(p);
    site.unpaddedPosition = contig.consensus.GetUnpaddedPosition(p);
    // Outside reference mode a reference read is only another read: the
    // site has no reference position.
    if (referenceMode && contig.reference.IsBaseAt(p))
        site.refPosition = contig.reference.GetUnpaddedPosition(p);
    site.score = score;
    // Ordering the letters makes the pair independent of which one is the consensus: call G on
    // consensus A gives A, G.
    site.allele1 = std::min(callBase, consensusBase);
    site.allele2 = std::max(callBase, consensusBase);
    site.called = score >= limit;
    site.columnTagged = columnTagged;
    site.columnIndelTagged = columnIndelTag != nullptr;
    site.columnIndelTag = columnIndelTag;
    // Every read of the column has its base at p as its current base.
    for (Source* source : contig.column) {
        for (Sequence* read : *source) {
            GenotypeCall call;
            call.readIndex = read->nameIndex;
            call.readPosition = read->GetCurrentReadPosition();
            read->GetCalledBases(call.allele1, call.allele2);
            call.score = read->GetCallScore();
            site.calls.push_back(call);
        }
    }
    const std::vector<std::string>& names = contig.readNames;
    // Calls were gathered sample by sample; the stable sort keeps that order among equal names.
    std::stable_sort(site.calls.begin(), site.calls.end(),
                     [&names](const GenotypeCall& a, const GenotypeCall& b) {
                         return names[a.readIndex] < names[b.readIndex];
                     });
    contig.snpSites.Add(site);
}

void SiteEvaluator::SetCoverage(int p)
{
    // The column's size counts Sources, not reads, so three reads from two samples give 2.
    contig.coverage[p] = static_cast<int>(contig.column.size());
}

// ---- Reads ----

void SiteEvaluator::AppendSampleQuality(const Sequence& read)
{
    SampleQuality record;
    record.readIndex = read.nameIndex;
    record.clipStart = read.GetClipStart();
    record.clipEnd = read.GetClipEnd();
    // FinishPreparation sets this only for a read that passes trimming; an invalid one keeps its
    // earlier value beside an empty clip.
    record.meanQuality = read.meanQuality;
    contig.sampleQuality.push_back(record);
}

void SiteEvaluator::SortSampleQuality()
{
    const std::vector<std::string>& names = contig.readNames;
    std::stable_sort(contig.sampleQuality.begin(), contig.sampleQuality.end(),
                     [&names](const SampleQuality& a, const SampleQuality& b) {
                         return names[a.readIndex] < names[b.readIndex];
                     });
}

}  // namespace Tervalion
