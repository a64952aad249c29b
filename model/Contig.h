// One contig of the assembly and everything computed for it. The ACE reader
// builds it on the heap (consensus, selected reads, reference, CT-block tags);
// the pipelines fill its per-position arrays, site maps and records; the
// report, navigation and tag writers read them; the driver deletes it after
// its report block.
//
// The contig owns its reads through its base list (deleted in its destructor,
// from the last to the first), its column (whose Sources only point at the
// reads) and every site and record, all held by value.
#pragma once

#include <array>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AutoPtrList.h"
#include "Column.h"
#include "MarkedSite.h"
#include "ResultRecords.h"
#include "Sequence.h"
#include "SiteMap.h"
#include "String.h"
#include "TextSequence.h"
#include "Vector.h"

namespace Tervalion {

class Options;

class Contig : public AutoPtrList<Sequence> {
public:
    // ---- Life (defined with the model) ----
    // Keeps options (not owned); copies no setting out of it.
    explicit Contig(const Options* options);
    // Frees coverage, deletes every read once (last to first), then the members.
    ~Contig() override;

    // ---- Building (defined with the model) ----
    // Upper-cases a copy of the padded consensus and gives it to the
    // consensus; paddedLength = its length; coverage = that many zeros.
    void SetConsensus(const std::string& padded);
    // The selected read of that name (text up to the first NUL), or null.
    Sequence* FindSequence(const String& name) const;
    // Sorts the reads by name in byte order (stable); current keeps its read.
    void SortSequencesByName();
    // Where the analysis of the contig writes its messages: standard error,
    // or the stream that log names.
    std::ostream& Log() const;

    // ---- Results (defined with the model) ----
    // Appends the sample coverage as runs: per base of the active sequence
    // whose coverage differs from the last pair's, its unpadded position and
    // the coverage; then the active sequence's unpadded length.
    void GetCoverageRuns(Vector<long>& runs);

    // ---- Analysis (defined with the contig pipelines) ----
    // Prints "Processing the contig " and the name, runs the streaming or the
    // in-memory pipeline, then sorts the reads by name.
    void Process(const Options& options);
    // The streaming pipeline (-lomem on).
    void ProcessLowMemory(const Options& options);
    // The in-memory pipeline (-lomem off).
    void ProcessInMemory(const Options& options);
    // Records or marks the positions of columnSites after the in-memory site walk.
    void AddColumnTagSites();

    // ---- PHD files (defined with the PHD tag rewriting) ----
    // Rewrites every read's PHD file in list order, stepping a progress meter
    // when showProgress is set.
    void UpdateSequences(bool showProgress);

    // ---- The record ----
    const Options* options;                 // the run's settings; not owned
    std::vector<std::string> readNames;     // selected reads' names in AF order (Sequence::nameIndex)
    int maxNameLength = 0;                  // length of the longest of readNames
    TextSequence consensus;                 // the padded consensus; its name is the contig name
    TextSequence reference;                 // the reference read's bases, when the contig has one
    TextSequence* active;                   // the sequence positions are reported in (consensus or reference)
    int paddedLength = 0;                   // padded consensus positions (SetConsensus)
    std::vector<unsigned int> countA;       // per padded position: weighted reads showing A
    std::vector<unsigned int> countC;       // ... C
    std::vector<unsigned int> countG;       // ... G
    std::vector<unsigned int> countT;       // ... T
    // Per padded position, numbered 1 to 12 as strandStats[0] to [11]: 1, 2
    // forward primary and secondary log-amplitude sums, 3, 4 the complemented
    // ones, 5 to 8 their counts, 9 to 12 the means 1/5, 2/6, 3/7, 4/8.
    std::array<std::vector<double>, 12> strandStats;
    Column column;                          // the reads of the position being scored, by sample
    SiteMap<SnpSite> snpSites;              // SNP sites by aligned position
    SiteMap<ManualSite> verifiedSites;      // CT tags of a verifiedtag type, by aligned start
    SiteMap<ManualSite> columnSites;        // CT tags of a columntag type, one per start
    SiteMap<ManualSite> columnIndelSites;   // CT tags of a columnindeltag type, one per start
    SiteMap<ManualGenotype> manualGenotypes;    // manual PHD tags, by aligned position of the tagged base
    SiteMap<RepeatSite> microsatellites;    // tandem repeats of the consensus (-ms), by aligned start
    SiteMap<RepeatSite> indelRepeats;       // tandem repeats of the indel analysis, by aligned start
    std::unique_ptr<int[]> coverage;        // per padded position: Sources in the column (SetConsensus: 0)
    int maxIndelLength = 0;                 // longest indel searched (copied by the pipelines)
    bool indelOn = false;                   // -indel (copied by the in-memory pipeline)
    char sourceIdLength = 0;                // -source length or separator (copied by the pipelines)
    int sourceIdStart = 0;                  // -source start (copied by the pipelines)
    std::vector<IndelSite> indelSites;      // one per called indel locus
    // Per called locus position, each read's genotype there by read name (byte order).
    std::map<int, std::map<String, ReadIndelGenotype>> readIndelGenotypes;
    std::vector<IndelSiteRead> indelSiteReads;  // the best read of each called locus, parallel to indelSites
    float indelScoreLimit = 80.0f;          // -iscore (copied by the pipelines)
    std::vector<SampleQuality> sampleQuality;   // one per prepared read
    std::map<std::string, Sequence*> readsByName;   // every selected read by name (not owning; first of a name)
    // The messages of the contig's analysis go here instead of standard
    // error when set (a contig analysed on a thread of its own keeps them
    // until the driver reaches it); not owned.
    std::ostream* log = nullptr;
    // When set, the streaming pipeline leaves the rewriting of its reads' PHD
    // files to the driver (a contig analysed on a thread of its own): each
    // read that it lets go, with its calls, is listed with the length its log
    // had reached then, where the rewrite's messages belong; not owned.
    std::vector<std::pair<long long, Sequence*>>* deferredPhdRewrites = nullptr;
};

}  // namespace Tervalion
