// The per-read genotypes at a called indel locus: which reads carry the indel
// (from each read's own evidence, or per sample from a posterior with a
// re-estimated frequency), and for the others whether their alignment shows
// the indel, by the gap model or, when too few reads show gaps, the spacing
// model. The locus's records enter the contig only when some read carries it.
#include "IndelDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Contig.h"
#include "ResultRecords.h"
#include "Sequence.h"
#include "TextSequence.h"

namespace Tervalion {

namespace {

// Locus reads and window statistics keep this far from the sequence's ends.
constexpr int kEndMargin = 10;
// Locus reads are those with a called base within this many positions.
constexpr int kLocusReach = 10;
// The window of the statistics: 6 positions per indel base and 50 more, at most 120.
constexpr int kWindowPerBase = 6;
constexpr int kWindowBase = 50;
constexpr int kWindowLimit = 120;
// Without samples a read carries the indel when llr + 0.5 >= 0.
constexpr double kCarrierOffset = 0.5;
// With samples: the starting frequency, its floor and the carrier posterior.
constexpr double kStartFrequency = 0.05;
constexpr double kCarrierPosterior = 0.5;
constexpr int kFrequencyRounds = 2;
// The llr of a read without a call in the locus.
constexpr double kNoCallLlr = -7.0;
// A model score above this shows the indel in a read's alignment.
constexpr double kModelPositive = 0.2;
// Gap mode needs at least this many gap positives.
constexpr int kGapModeReads = 2;
constexpr double kNoModelScore = -100.0;
// The spacing ratio counts at most this much.
constexpr double kSpacingRatioLimit = 0.9;
// The read position a genotype without a called base shows.
constexpr int kNoBaseReadPosition = 10;

// The homozygous code of a read that does not carry the indel: 'L' (both
// alleles with the extra bases) or 'S' (both without them), from whether its
// window shows the indel (a model score above 0.2). The gap model shows
// extra read bases against the active sequence. The spacing model shows
// breaks in the alignment: at a deletion the pads of a read without the
// deleted bases; at an insertion, whose bases the active sequence holds as
// pads or not at all, a read's extra bases.
char HomozygousCode(bool gapMode, bool insertion, bool shows)
{
    if (gapMode || insertion)
        return shows ? 'L' : 'S';
    return shows ? 'S' : 'L';
}

// Whether read covers the site at aligned: its base there is called, or
// called with an ambiguity code (which the read's base holds as 'N'; base
// callers write them where the two alleles' peaks are about equal, as they
// are just after a heterozygous indel). At a deletion a read whose own
// deletion puts a pad at the site covers it too: the pad counts as the
// base before it.
bool CoversSite(Sequence& read, int aligned, bool deletion)
{
    if (deletion ? read.SpansPosition(aligned) : read.HasCalledBaseAt(aligned))
        return true;
    // The lookup left the base that stands for the site current (at a pad
    // of an insertion, none).
    return read.GetUnpaddedIndex(aligned) >= 1 && read.currentIndex >= 1 &&
           read.IsAmbiguityCode(read.currentIndex);
}

struct LocusRead {
    char state = 'a';       // 'a' covers, 'p' carries, 'z' no genotype, 'w' not a representative
    String sampleId;
};

struct IndelEvidence {
    double probability = 0.0;
    int percent = 0;
};

struct IndelPlacement {
    int position = 0;
    int length = 0;
};

struct SampleBestCall {
    double llr = 0.0;
    String readName;
    const ReadIndelCall* call = nullptr;    // the record the llr came from; null for none
};

struct ReadModelScores {
    double gapScore = kNoModelScore;
    double spacingScore = kNoModelScore;
};

struct SampleRepresentative {
    int value = 0;
    String readName;
};

using Representatives = std::map<String, SampleRepresentative>;

IndelEvidence EvidenceOf(double probability)
{
    return {probability, static_cast<int>(100 * probability)};
}

// The sample's representative becomes name when it has none or value is higher.
void Offer(Representatives& representatives, const String& sample, int value, const String& name)
{
    auto found = representatives.find(sample);
    if (found == representatives.end())
        representatives.emplace(sample, SampleRepresentative{value, name});
    else if (value > found->second.value)
        found->second = {value, name};
}

bool Same(const String& a, const String& b)
{
    return std::strcmp(a.data, b.data) == 0;
}

bool IsRepresentative(const Representatives& representatives, const String& sample, const String& name)
{
    auto found = representatives.find(sample);
    return found != representatives.end() && Same(found->second.readName, name);
}

}  // namespace

double IndelGapScore(int a, int b, int indelLength)
{
    const double m = std::abs(b) == indelLength ? 1.0 : 0.0;
    const int ab = a * b;
    return -0.0385576993420154 + 0.00272437450100015 * a + 0.00854006152856924 * b - 0.281148848138874 * m -
           0.000172154501403896 * ab + 0.0187640495225078 * a * m + 0.0288422749313078 * b * m - 0.25;
}

double IndelSpacingScore(const SpacingStats& stats, int indelLength)
{
    const int q1 = stats.gapQuality;
    const int q2 = stats.meanQuality;
    const int k = stats.gapCount;
    const double v = std::min(std::max(stats.spacingRatio, 0.0), kSpacingRatioLimit);
    const double e = std::abs(k) == indelLength ? 1.0 : 0.0;
    const int d = std::abs(k - indelLength);
    const int q1q2 = q1 * q2;
    const int q2k = q2 * k;
    const int q1k = q1 * k;
    return 0.0506030245420493 - 0.00156758524951692 * q2 + 0.00113618396912132 * q1 - 0.203681459025255 * v -
           0.0212198670471427 * k - 0.486202252566915 * e + 0.000708493021432151 * d +
           6.53748071090512e-05 * q1q2 + 0.000954681944173997 * q2k + 0.0137668025870029 * q2 * e -
           3.53178205337549e-05 * q2 * d - 0.000430013497653583 * q1k + 0.00801777130628981 * q1 * e -
           7.81197469274188e-05 * q1 * d + 0.022937829431908 * v * k + 0.119481352342635 * v * e +
           0.00455517543391641 * v * d + 0.00831485687223078 * e * k - 9.7597660122546e-05 * d * k - 0.25;
}

void IndelDetector::GenotypeLocus(Contig& contig, const IndelLocus& locus, const IndelSite& site,
                                  const IndelSiteRead& siteRead)
{
    const TextSequence& active = *contig.active;
    const int n = active.length;
    const bool samples = contig.sourceIdLength != 0;
    auto inLocus = [&locus](const ReadIndelCall& call) {
        return locus.start <= call.indelPosn && call.indelPosn <= locus.end;
    };

    // 1. The reads with a called base near the locus.
    std::map<String, LocusRead> locusReads;
    const int lo = std::max(locus.posn - kLocusReach, kEndMargin);
    const int hi = std::min(locus.posn + kLocusReach, n - kEndMargin);
    for (Sequence* read : contig) {
        if (!read->HasCalledBaseIn(lo, hi, active))
            continue;
        LocusRead& entry = locusReads[String(read->name.c_str())];
        entry.state = 'a';
        if (samples)
            entry.sampleId = read->GetSourceId(contig.sourceIdLength, contig.sourceIdStart);
    }

    std::map<String, IndelEvidence> evidence;
    std::map<String, IndelPlacement> placements;
    bool carrier = false;
    if (!samples) {
        // 2. Each read by its own call.
        for (const auto& entry : readCalls) {
            const ReadIndelCall& call = entry.second;
            if (!inLocus(call))
                continue;
            const double x = call.llr + kCarrierOffset;
            evidence[entry.first] = EvidenceOf(std::exp(x) / (1 + std::exp(x)));
            if (x >= 0.0) {
                placements[entry.first] = {call.indelPosn, call.indelLen};
                locusReads[entry.first].state = 'p';
                carrier = true;
            } else {
                placements[entry.first] = {0, 0};
            }
        }
    } else {
        // 3.1. Each sample's read with the highest llr in the locus.
        std::map<String, SampleBestCall> best;
        for (const auto& entry : locusReads) {
            // The last of the read's records in the locus decides.
            SampleBestCall candidate{kNoCallLlr, entry.first, nullptr};
            auto records = readCalls.equal_range(entry.first);
            for (auto record = records.first; record != records.second; ++record)
                if (inLocus(record->second)) {
                    candidate.llr = record->second.llr;
                    candidate.call = &record->second;
                }
            auto found = best.find(entry.second.sampleId);
            if (found == best.end())
                best.emplace(entry.second.sampleId, candidate);
            else if (candidate.llr > found->second.llr)
                found->second = candidate;
        }
        // 3.2. The posteriors, with the frequency estimated once over the samples.
        std::map<String, double> posteriors;
        double f = kStartFrequency;
        for (int round = 0; round < kFrequencyRounds; ++round) {
            double sum = 0.0;
            for (const auto& sample : best) {
                const double odds = f / (1 - f) * std::exp(sample.second.llr);
                sum += posteriors[sample.first] = odds / (1 + odds);
            }
            const double mean = best.empty() ? 0.0 : sum / best.size();
            f = mean > kStartFrequency ? mean : kStartFrequency;
        }
        // 3.3 and 3.4. Every read of a carrier sample carries its best read's indel.
        for (const auto& sample : posteriors) {
            const SampleBestCall& bestCall = best[sample.first];
            const bool carries = sample.second >= kCarrierPosterior && bestCall.call != nullptr;
            for (auto& entry : locusReads) {
                if (entry.second.state != 'a' || !Same(entry.second.sampleId, sample.first))
                    continue;
                evidence[entry.first] = EvidenceOf(sample.second);
                if (carries) {
                    entry.second.state = 'p';
                    placements[entry.first] = {bestCall.call->indelPosn, bestCall.call->indelLen};
                    carrier = true;
                } else {
                    placements[entry.first] = {0, 0};
                }
            }
        }
    }

    // 4 and 5.
    if (!carrier)
        return;
    contig.indelSites.push_back(site);
    contig.indelSiteReads.push_back(siteRead);

    // 6. Window statistics of the reads that do not carry the indel.
    const int indelLength = std::abs(locus.indelLen);
    const int half = std::min(kWindowPerBase * indelLength + kWindowBase, kWindowLimit) / 2;
    const int glo = std::max(locus.posn - half, kEndMargin);
    const int ghi = std::min(locus.posn + half, n - kEndMargin);
    std::map<String, ReadModelScores> scores;
    for (const auto& entry : locusReads)
        if (entry.second.state == 'a')
            scores[entry.first] = ReadModelScores();
    Representatives byModel;
    Representatives byQuality;
    int gapPositives = 0;
    for (auto& entry : scores) {
        LocusRead& locusRead = locusReads[entry.first];
        const Sequence* read = contig.FindSequence(entry.first);
        if (read == nullptr || !read->usable) {
            locusRead.state = 'z';
            continue;
        }
        const GapStats gs = read->ComputeGapStats(glo, ghi - glo, active);
        entry.second.gapScore = IndelGapScore(gs.insertionQuality, gs.netInsertions, indelLength);
        if (!gs.valid)
            locusRead.state = 'z';
        if (samples) {
            Offer(byModel, locusRead.sampleId, gs.insertionQuality, entry.first);
            Offer(byQuality, locusRead.sampleId, gs.meanQuality, entry.first);
        }
        if (gs.valid && entry.second.gapScore > kModelPositive)
            ++gapPositives;
    }
    const bool gapMode = gapPositives >= kGapModeReads;
    if (!gapMode) {
        byModel.clear();
        for (auto& entry : scores) {
            LocusRead& locusRead = locusReads[entry.first];
            if (locusRead.state == 'z')
                continue;
            const SpacingStats ss = contig.FindSequence(entry.first)->ComputeSpacingStats(glo, ghi - glo, active);
            entry.second.spacingScore = IndelSpacingScore(ss, indelLength);
            if (samples)
                Offer(byModel, locusRead.sampleId, ss.gapQuality, entry.first);
        }
    }
    auto modelScore = [&](const String& name) {
        const ReadModelScores& s = scores[name];
        return gapMode ? s.gapScore : s.spacingScore;
    };

    // 7. With samples only each sample's representatives keep a genotype.
    if (samples)
        for (auto& entry : locusReads) {
            if (entry.second.state != 'a')
                continue;
            const String& sample = entry.second.sampleId;
            const bool keep = (IsRepresentative(byModel, sample, entry.first) && modelScore(entry.first) > kModelPositive) ||
                              IsRepresentative(byQuality, sample, entry.first);
            if (!keep)
                entry.second.state = 'w';
        }

    // 8. The genotypes.
    const int aligned = active.GetAlignedPosition(locus.posn);
    const bool insertion = locus.indelLen < 0;
    const bool deletion = locus.indelLen > 0;
    std::map<String, ReadIndelGenotype> genotypes;
    for (const auto& entry : locusReads) {
        Sequence* read = contig.FindSequence(entry.first);
        ReadIndelGenotype genotype;
        genotype.posn = locus.posn;
        genotype.msatPosn = locus.msatPosn;
        auto found = evidence.find(entry.first);
        const IndelEvidence own = found != evidence.end() ? found->second : IndelEvidence();
        switch (entry.second.state) {
        case 'z':
            genotype.code = 'N';
            break;
        case 'p': {
            genotype.code = 'H';
            const IndelPlacement& placement = placements[entry.first];
            genotype.secondPosition = placement.position;
            genotype.length = placement.length;
            if (read != nullptr)
                read->indelGenotyped = true;
            break;
        }
        case 'w':
            genotype.code = 'w';
            break;
        default:
            genotype.code = HomozygousCode(gapMode, insertion, modelScore(entry.first) > kModelPositive);
            break;
        }
        if (genotype.code == 'N' || genotype.code == 'w') {
            genotype.score = -1;
            genotype.value = 0.0;
        } else {
            genotype.score = own.percent;
            genotype.value = own.probability;
        }
        if (read == nullptr || !CoversSite(*read, aligned, deletion)) {
            genotype.code = 'X';
            genotype.readPosition = kNoBaseReadPosition;
        } else {
            genotype.readPosition = read->GetReadPosition(aligned);
        }
        genotypes.emplace(entry.first, genotype);
    }

    // 9. A second locus at the same position leaves the first's genotypes.
    contig.readIndelGenotypes.emplace(locus.posn, std::move(genotypes));
}

}  // namespace Tervalion
