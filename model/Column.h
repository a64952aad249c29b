// The reads that cover the position being scored, grouped by sample: the
// column owns one Source per sample, in the order the Sources were created;
// the reads themselves stay the contig's. The pipelines configure it once per
// contig and refill it at every position (DeleteAll, then Add per read).
//
// The column is refilled at every position with about as many Sources as the
// last time, so emptying it keeps the Sources and their list nodes for the
// next filling instead of freeing them and allocating them again.
#pragma once

#include <list>

#include "AutoPtrList.h"
#include "Source.h"

namespace Tervalion {

class Options;
class Sequence;

class Column : public AutoPtrList<Source> {
public:
    // ---- Building (defined with the model) ----
    // An empty column without a -source setting and with mask 0.
    Column() = default;
    // Deletes every Source, those kept for reuse included (never a read),
    // then frees the nodes.
    ~Column() override;
    // Takes the -source setting (Options::GetSourceIdSpec), the -snp
    // mode as genotype mask, and hetOnly = (mode 2); keeps the Sources.
    void Configure(const Options& options);
    // Puts read into the first Source that accepts it; without a -source
    // setting, or when none accepts it, into a new Source of its own,
    // which becomes last and current: one kept from an earlier filling when
    // there is one, restarted with read (Source::Restart).
    void Add(Sequence* read);
    // Empties the column: its Sources leave it with their list nodes and
    // wait for reuse by Add, the ones used last first; current becomes the
    // end. No read is touched.
    void DeleteAll() override;

    // ---- Scoring (defined with the column scoring) ----
    // The column's SNP score, 0 to 1; leaves every Source's genotype, base and
    // best posterior set. 0 for an empty column or when the mask keeps nothing.
    float Score();
    // After Score: writes each Source's call into its reads and returns the
    // base of the most probable variant Source, or consensusBase when none.
    char CallGenotypes(char consensusBase);
    // Writes a reference call with base into every read of every Source.
    void SetReferenceCalls(char base);

    // ---- The record ----
    char sourceIdLength = 0;        // 0: no -source setting; else the identifier length or the separator
    int sourceIdStart = 0;          // 0-based start of the identifier; -1: separator form
    unsigned char genotypeMask = 0; // the -snp mode: 1 homozygous, 2 heterozygous, 3 both
    bool hetOnly = false;           // -snp mode 2: the homozygous evidence is capped

private:
    // Runs step on each Source in order. The scoring and the call write-back
    // wait on memory for the reads of the Sources, so each step first asks
    // for the first read of the Source a few places ahead.
    template <class Step>
    void ForEachSource(Step step)
    {
        const_iterator ahead = begin();
        for (int i = 0; i < kLookahead && ahead != end(); ++i)
            ++ahead;
        for (Source* source : *this) {
            if (ahead != end()) {
                (*ahead)->front()->PrefetchWalkMembers();
                ++ahead;
            }
            step(source);
        }
    }

    static constexpr int kLookahead = 4;
    std::list<Source*> spare;       // owned Sources of earlier fillings, waiting for reuse
};

}  // namespace Tervalion
