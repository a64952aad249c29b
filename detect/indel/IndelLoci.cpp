// The locus analysis of a contig's indel search: the read calls' positions
// clustered into loci, each locus scored by the locus model from its best
// read and the share of covering reads that show it, the called ones handed
// to the genotyping; with -idat the per-read and the locus tables.
#include "IndelDetector.h"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "Contig.h"
#include "IndelDebugTables.h"
#include "ProgressMeter.h"
#include "RepeatFinders.h"
#include "ResultRecords.h"
#include "TextSequence.h"

namespace Tervalion {

namespace {

// Only read calls above this llr make a locus.
constexpr double kLocusPositionLlr = -1.0;
// The clustering's gap and maximum width.
constexpr int kLocusGap = 50;
constexpr int kLocusWidth = 50;
// Covering reads are counted over posn - 3 .. posn + 2.
constexpr int kCoverReach = 3;
// Keeps the fraction finite where no read covers the locus.
constexpr double kCoverOffset = 0.0001;
// The locus model's prior: the odds are taken against ln 0.3.
constexpr double kLogPrior = -1.2039728043259361;
// Below any read llr: the best read is the first above it.
constexpr double kNoLlr = -1e20;

bool InLocus(const IndelLocus& locus, const ReadIndelCall& call)
{
    return locus.start <= call.indelPosn && call.indelPosn <= locus.end;
}

}  // namespace

int IndelSitePosition(const ReadIndelCall& call, bool complemented)
{
    // The scan's breakpoint is where a read's trace, in read direction,
    // starts to show the second allele shifted against the first: for a read
    // in contig orientation at a deletion's first deleted base and, past an
    // insertion's bases, length positions after the base before which it
    // sits; for a complemented read, which meets the indel from its far
    // side, at a deletion's last deleted base and length + 1 positions below
    // the base before which an insertion sits.
    const int length = std::abs(call.indelLen);
    const bool insertion = call.indelLen < 0;
    if (!complemented)
        return insertion && call.indelPosn > 0 ? std::max(1, call.indelPosn - length) : call.indelPosn;
    if (call.indelPosn <= 0)
        return 1;
    return std::max(1, insertion ? call.indelPosn + length + 1 : call.indelPosn - length + 1);
}

double IndelLocusLlr(double s, double f)
{
    const double z = 0.060773 + 0.1379427 * s - 0.0047538 * s * s + 1.2477933 * f - 1.7787847 * f * f -
                     0.0364597 * s * f;
    return z - kLogPrior;
}

void IndelDetector::AnalyzeLoci(Contig& contig)
{
    // 1. Every call's breakpoint moved to the site of its indel; the
    // positions of the calls that show one.
    std::vector<int> positions;
    for (auto& entry : readCalls) {
        ReadIndelCall& call = entry.second;
        const Sequence* read = contig.FindSequence(entry.first);
        call.indelPosn = IndelSitePosition(call, read != nullptr && read->complemented);
        if (call.llr > kLocusPositionLlr)
            positions.push_back(call.indelPosn);
    }

    // 2. The per-read table, with the repeats found afresh.
    if (debug) {
        contig.indelRepeats = SiteMap<RepeatSite>();
        FindTandemRepeats(*contig.active, contig.indelRepeats, minRepeatCopies);
        ScopedAlignment aligned(std::cout, std::ios::right);
        WriteReadIndelHeader(std::cout);
        for (auto& entry : readCalls) {
            SetDebugMicrosatellite(contig, entry.second);
            std::cout << std::setw(30) << entry.first << ' ';
            WriteReadIndelCall(std::cout, entry.second);
        }
    }

    if (!positions.empty()) {
        // 3. The loci.
        std::vector<int> copy(positions);
        std::vector<IndelLocus> loci = ClusterLoci(copy, kLocusGap, kLocusWidth);
        contig.Log() << "Analyzing " << loci.size() << " indel loci." << std::endl;
        ProgressMeter meter(static_cast<int>(loci.size()), contig.Log());
        meter.Start();

        // 4. Each locus: its best read, its score and, when called, its genotypes.
        for (IndelLocus& locus : loci) {
            meter.Step();
            locus.seqllr = locus.llr = kNoLlr;
            locus.dbmsatPosn = -1;
            locus.cardinality = 0;
            IndelSiteRead siteRead;
            for (const auto& entry : readCalls) {
                const ReadIndelCall& call = entry.second;
                if (!InLocus(locus, call))
                    continue;
                if (locus.dbmsatPosn == -1 && call.dbmsatPosn != -1)
                    locus.dbmsatPosn = call.dbmsatPosn;
                ++locus.cardinality;
                if (call.llr > locus.seqllr) {
                    locus.seqllr = call.llr;
                    locus.posn = call.indelPosn;
                    locus.indelLen = call.indelLen;
                    locus.msatPosn = call.msatPosn;
                    siteRead.readName = entry.first;
                    siteRead.indelPosn = call.indelPosn;
                    siteRead.indelLen = call.indelLen;
                    siteRead.msatPosn = call.msatPosn;
                    siteRead.readScore = IndelSite::ScoreOfLlr(call.llr);
                }
            }
            if (locus.cardinality == 0)
                continue;
            const int covering = CountReadsNear(locus.posn, contig, kCoverReach);
            locus.fracNR = locus.cardinality / (covering + kCoverOffset);
            locus.llr = IndelLocusLlr(locus.seqllr, locus.fracNR);
            const int score = IndelSite::ScoreOfLlr(locus.llr);
            if (!(contig.indelScoreLimit <= score))
                continue;

            IndelSite site;
            site.posn = locus.posn;
            site.alignedPosn = contig.active->GetAlignedPosition(locus.posn);
            site.indelLen = locus.indelLen;
            site.score = score;
            site.start = locus.start;
            site.end = locus.end;
            site.msatPosn = locus.msatPosn;
            site.dbmsatPosn = locus.dbmsatPosn;
            site.flag = 0;
            site.llr = locus.llr;
            siteRead.siteScore = score;
            GenotypeLocus(contig, locus, site, siteRead);
        }

        // 5. Every locus, called or not.
        if (debug)
            WriteIndelLoci(std::cout, loci);
    }

    // 6.
    contig.indelRepeats = SiteMap<RepeatSite>();
}

// ---- The -idat tables ----

std::ostream& WriteReadIndelHeader(std::ostream& out)
{
    static const char* const names[] = {"start",     "end",       "msatPosn",  "dbmsatPosn",    "llr",
                                        "pIndel",    "pNonIndel", "pIndelIR",  "indelPosn",     "indelLen",
                                        "downstreamLen", "nSites", "htRatio",  "htDrop",        "nAlnReads",
                                        "upstreamQ", "complement", "upHtRatio", "nsallr"};
    ScopedAlignment aligned(out, std::ios::right);
    out << std::setw(30) << "seqName" << ' ';
    for (const char* name : names)
        out << std::setw(15) << name << ' ';
    return out << std::setw(15) << "msDist" << std::endl;
}

std::ostream& WriteReadIndelCall(std::ostream& out, const ReadIndelCall& c)
{
    ScopedAlignment aligned(out, std::ios::right);
    auto field = [&out](const auto& value) -> std::ostream& { return out << std::setw(15) << value; };
    field(c.start) << ' ';
    field(c.end) << ' ';
    field(c.msatPosn) << ' ';
    field(c.dbmsatPosn) << ' ';
    field(c.llr) << ' ';
    field(c.pIndel) << ' ';
    field(c.pNonIndel) << ' ';
    field(c.pIndelIR) << ' ';
    field(c.indelPosn) << ' ';
    field(c.indelLen) << ' ';
    field(c.downstreamLen) << ' ';
    field(c.nSites) << ' ';
    field(c.htRatio) << ' ';
    field(c.htDrop) << ' ';
    field(c.nAlnReads) << ' ';
    field(c.upstreamQ) << ' ';
    field(c.complement ? 1 : 0) << ' ';
    field(c.upHtRatio) << ' ';
    field(c.nsallr) << ' ';
    field(c.msDist);
    return out << std::endl;
}

std::ostream& WriteIndelLoci(std::ostream& out, const std::vector<IndelLocus>& loci)
{
    out << "posn indelLen msatPosn start end cardinality dbmsatPosn llr seqllr fracNR\n";
    for (const IndelLocus& l : loci)
        out << l.posn << ' ' << l.indelLen << ' ' << l.msatPosn << ' ' << l.start << ' ' << l.end << ' '
            << l.cardinality << ' ' << l.dbmsatPosn << ' ' << l.llr << ' ' << l.seqllr << ' ' << l.fracNR << '\n';
    return out;
}

}  // namespace Tervalion
