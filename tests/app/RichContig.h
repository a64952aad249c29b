// A hand-built contig that holds something for every block of the report:
// sites at both ends of the consensus and on a pad column, genotype calls,
// column and column-indel tags, verified tags, manual genotypes, repeats,
// indel loci with their read genotypes and best reads, sample qualities and
// coverage changes (one at the last base). With a reference it also carries
// a reference read placed at aligned position 2.
#pragma once

#include <memory>
#include <string>

#include "Contig.h"
#include "Options.h"
#include "Sequence.h"

namespace ReportTesting {

// Aligned positions 0 to 29; pads at 5 and 19, so the 28 bases are
// unpadded 1-5, 6-18 and 19-28.
const char richConsensus[] = "ACGTA*CGTACGTACGTAC*GTACGTACGT";
// The reference read at aligned 2 to 27: unpadded 1 to 25 when forward.
const char richReference[] = "GTAACGTTCGTACGTAC*GTACGTAC";

inline void AddRead(Tervalion::Contig& contig, const std::string& name)
{
    auto read = std::make_unique<Tervalion::Sequence>(contig.options);
    read->SetPlacement(Tervalion::String(name), 0, false, nullptr);
    contig.readNames.push_back(name);
    if (static_cast<int>(name.size()) > contig.maxNameLength)
        contig.maxNameLength = static_cast<int>(name.size());
    std::unique_ptr<Tervalion::Sequence> holder(std::move(read));
    contig.Append(holder);
}

inline Tervalion::ManualSite Tag(int start, int end, const char* type, const char* comment)
{
    Tervalion::ManualSite tag(start);
    tag.tagPosition = end;
    tag.tagType = type;
    tag.comment = comment;
    return tag;
}

inline Tervalion::GenotypeCall Call(int readIndex, int readPosition, char allele1, char allele2, int score)
{
    Tervalion::GenotypeCall call;
    call.readIndex = readIndex;
    call.readPosition = readPosition;
    call.allele1 = allele1;
    call.allele2 = allele2;
    call.score = score;
    return call;
}

inline Tervalion::SnpSite Site(int position, int unpadded, int refPosition, float score, char a1, char a2, bool called)
{
    Tervalion::SnpSite site(position);
    site.unpaddedPosition = unpadded;
    site.refPosition = refPosition;
    site.score = score;
    site.allele1 = a1;
    site.allele2 = a2;
    site.called = called;
    return site;
}

inline Tervalion::ReadIndelGenotype IndelGenotype(char code, int posn, int second, int length, int score,
                                                  int msat, double value)
{
    Tervalion::ReadIndelGenotype genotype;
    genotype.code = code;
    genotype.posn = posn;
    genotype.readPosition = posn + 100;
    genotype.secondPosition = second;
    genotype.length = length;
    genotype.score = score;
    genotype.msatPosn = msat;
    genotype.value = value;
    return genotype;
}

inline Tervalion::IndelSite Locus(int posn, int start, int end, int length, int score, unsigned char flag,
                                  double llr, int dbmsat)
{
    Tervalion::IndelSite site;
    site.posn = posn;
    site.start = start;
    site.end = end;
    site.indelLen = length;
    site.score = score;
    site.flag = flag;
    site.llr = llr;
    site.msatPosn = dbmsat;
    site.dbmsatPosn = dbmsat;
    return site;
}

// Fills contig (made with the test's options) as the analysis would leave
// it. withReference adds the reference read and makes it the active sequence.
inline void FillRichContig(Tervalion::Contig& contig, bool withReference)
{
    using namespace Tervalion;
    contig.consensus.SetPlacement(String("Contig7"), 0, false);
    contig.SetConsensus(richConsensus);
    if (withReference) {
        contig.reference.SetPlacement(String("chr2L_ref.REF"), 2, false);
        contig.reference.SetBases(std::string(richReference));
        contig.active = &contig.reference;
    }
    AddRead(contig, "r1.b1");
    AddRead(contig, "sample2_read.g1");
    AddRead(contig, "x");

    // Coverage: 1 over the first five bases, 2 from base 6 (the pad's 9
    // counts nothing), 3 from base 14, 2 again at the last base.
    const int coverage[30] = {1, 1, 1, 1, 1, 9, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                              3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2};
    for (int p = 0; p < 30; ++p)
        contig.coverage[p] = coverage[p];

    // Consensus tags first, so that sites can point at them.
    contig.columnIndelSites.Add(Tag(12, 14, "indelTag", "het deletion\nsecond line\n"));
    contig.columnIndelSites.Add(Tag(17, 19, "indelTag2", "\nonly a second line\n"));
    contig.columnSites.Add(Tag(5, 5, "columnTag", ""));
    contig.verifiedSites.Add(Tag(3, 3, "verified", "checked by hand\n"));
    contig.verifiedSites.Add(Tag(3, 4, "verified", ""));
    contig.verifiedSites.Add(Tag(20, 20, "polymorphism", "\n"));

    SnpSite first = Site(1, 2, 0, 1.0f, 'C', 'T', true);
    first.calls = {Call(0, 2, 'C', 'T', 87), Call(1, 410, 'C', 'C', 99), Call(2, 7, 'T', 'T', 40)};
    contig.snpSites.Add(first);
    SnpSite onPad = Site(5, 5, withReference ? 3 : 0, 0.7f, 'A', 'G', false);
    onPad.columnTagged = true;
    onPad.calls = {Call(1, 405, 'A', 'G', 69)};
    contig.snpSites.Add(onPad);
    SnpSite tagged = Site(12, 12, withReference ? 11 : 0, 0.999f, 'G', 'T', true);
    tagged.columnIndelTagged = true;
    tagged.columnIndelTag = &contig.columnIndelSites.begin()->second;
    tagged.calls = {Call(0, 12, 'G', 'T', 95), Call(2, 18, 'G', 'G', 50)};
    contig.snpSites.Add(tagged);
    contig.snpSites.Add(Site(29, 28, 0, 0.4f, 'G', 'T', false));

    ManualGenotype het(8);
    het.tagPosition = 120;
    het.readName = "sample2_read.g1";
    het.tagType = "manualHet";
    het.comment = "AG from the trace";
    contig.manualGenotypes.Add(het);
    ManualGenotype hom(8);
    hom.tagPosition = 9;
    hom.readName = "r1.b1";
    hom.tagType = "manualHom";
    contig.manualGenotypes.Add(hom);

    // Unit 2 from base 7 to base 12; a merged entry whose start lies one
    // below its key, from base 20 up to base 27.
    contig.microsatellites.Add(RepeatSite(6, 12, 2));
    RepeatSite merged(22, 28, 1);
    contig.microsatellites.emplace(22, merged)->second.position = 21;

    contig.indelSites = {Locus(10, 9, 11, 2, 91, 0, 2.31, -1), Locus(15, 15, 15, 1, 85, 1, 1.75, -1),
                         Locus(22, 22, 23, 1, 80, 0, 1.3862944, 20)};
    contig.readIndelGenotypes[10].emplace(String("x"), IndelGenotype('X', 10, 0, 0, 0, -1, 0.0));
    contig.readIndelGenotypes[10].emplace(String("r1.b1"), IndelGenotype('H', 10, 11, 2, 95, -1, 0.93));
    contig.readIndelGenotypes[10].emplace(String("sample2_read.g1"), IndelGenotype('L', 10, 0, 0, 88, -1, 0.125));
    contig.readIndelGenotypes[22].emplace(String("x"), IndelGenotype('S', 22, 0, 0, 77, 20, 1.5e-05));
    contig.readIndelGenotypes[22].emplace(String("r1.b1"), IndelGenotype('N', 22, 0, 0, -1, 20, 0.0));
    contig.readIndelGenotypes[22].emplace(String("sample2_read.g1"), IndelGenotype('w', 22, 0, 0, -1, 20, 0.0));

    IndelSiteRead best;
    best.readName = "r1.b1";
    best.siteScore = 91;
    best.readScore = 97;
    best.indelPosn = 10;
    best.indelLen = 2;
    best.msatPosn = -1;
    contig.indelSiteReads.push_back(best);
    best.readName = "x";
    best.siteScore = 80;
    best.readScore = 75;
    best.indelPosn = 22;
    best.indelLen = 1;
    best.msatPosn = 20;
    contig.indelSiteReads.push_back(best);

    SampleQuality quality;
    quality.readIndex = 0;
    quality.clipStart = 12;
    quality.clipEnd = 480;
    quality.meanQuality = 38;
    contig.sampleQuality.push_back(quality);
    quality.readIndex = 1;
    quality.clipStart = 1;
    quality.clipEnd = 512;
    quality.meanQuality = 41;
    contig.sampleQuality.push_back(quality);
    quality.readIndex = 2;
    quality.clipStart = 30;
    quality.clipEnd = 300;
    quality.meanQuality = 20;
    contig.sampleQuality.push_back(quality);
}

}  // namespace ReportTesting
