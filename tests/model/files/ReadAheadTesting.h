// Shared by the tests of the read-ahead and of the contig workers: a
// project of three contigs and the texts of what loading its reads gives.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "AceTesting.h"
#include "ContigPrefetch.h"

namespace ReadAheadTesting {

using Tervalion::Contig;
using Tervalion::ContigPrefetch;
using Tervalion::Sequence;
using TestSupport::ProjectGenerator;
using TestSupport::ReadSpec;

inline const char* const consensusA = "ACGTTGCA*ACGGATCCATTGACCATGGA";
inline const char* const consensusB = "GGCCAATTGCATGCAT";

// Three contigs: the first with forward and complemented reads listed out
// of start order, a manual PHD tag and a read whose PHD file is missing;
// the second with more reads than the thread loads ahead; the third with one.
inline TestSupport::ProjectSpec Project()
{
    ProjectGenerator generator(7);
    TestSupport::ProjectSpec project;

    TestSupport::ContigSpec a;
    a.name = "a";
    a.consensus = consensusA;
    ReadSpec late = generator.ReadFromConsensus(a.consensus, "late", 12, 16, false);
    late.padded[2] = 'R';   // an ambiguity code, kept beside the read's bases
    TestSupport::PhdTag manual;
    manual.type = "manualGenotype";
    manual.start = manual.end = 3;
    manual.comment = {"het"};
    late.phdTags = {manual};
    a.reads.push_back(late);
    a.reads.push_back(generator.ReadFromConsensus(a.consensus, "first", 1, 14, true));
    ReadSpec missing = generator.ReadFromConsensus(a.consensus, "missing", 5, 12, false);
    missing.writePhd = false;
    a.reads.push_back(missing);
    a.reads.push_back(generator.ReadFromConsensus(a.consensus, "mid", 8, 15, true));
    project.contigs.push_back(a);

    TestSupport::ContigSpec b;
    b.name = "b";
    b.consensus = consensusB;
    // More reads than the thread loads ahead.
    for (int i = 0; i < static_cast<int>(ContigPrefetch::kAhead) + 6; ++i) {
        b.reads.push_back(generator.ReadFromConsensus(b.consensus, "b" + std::to_string(i), 1 + i % 5, 10,
                                                      i % 2 == 1));
    }
    project.contigs.push_back(b);

    TestSupport::ContigSpec c;
    c.name = "c";
    c.consensus = consensusB;
    c.reads.push_back(generator.ReadFromConsensus(c.consensus, "c1", 2, 12, false));
    project.contigs.push_back(c);
    return project;
}

// Everything a load sets in a read, as a text.
inline std::string Loaded(const Sequence& read)
{
    std::ostringstream text;
    text << read.name << " usable " << read.usable << " phd " << read.phdLoaded << " refused " << read.filesRejected
         << " " << read.phdFile.data
         << " n " << read.length << " padded " << read.paddedLength << " clip " << read.clipStart << ".."
         << read.clipEnd << " ambiguity codes";
    for (int k : read.ambiguityCodes)
        text << ' ' << k;
    text << "\n";
    for (int i = 0; i < read.paddedLength; ++i)
        text << read.paddedToUnpadded[i] << ' ';
    text << "\n";
    if (read.phdPeak == nullptr)
        return text.str();
    for (int k = 0; k <= read.length + 1; ++k) {
        text << static_cast<int>(read.phdBase[k]) << ' ' << static_cast<int>(read.phdQuality[k]) << ' '
             << read.phdPeak[k] << ' ' << static_cast<int>(read.quality[k]) << ' '
             << static_cast<int>(read.rawSecondBase[k]) << "\n";
    }
    for (int k = 1; k <= read.length; ++k) {
        text << read.base[k] << read.secondBase[k] << ' ' << read.ampA[k] << ' ' << read.ampC[k] << ' '
             << read.ampG[k] << ' ' << read.ampT[k] << ' ' << read.baseAmp[k] << ' ' << read.secondAmp[k] << ' '
             << read.ampRatio[k] << ' ' << read.flags[k] << ' ' << read.logBase[k] << "\n";
    }
    return text.str();
}

inline std::string Tags(const Contig& contig)
{
    std::ostringstream text;
    for (const auto& entry : contig.manualGenotypes) {
        text << entry.first << ' ' << entry.second.readName.data << ' ' << entry.second.tagPosition << ' '
             << entry.second.comment.data << "\n";
    }
    return text.str();
}

// The reads of the contig by start, as the streaming pipeline loads them.
inline std::vector<Sequence*> ByStart(Contig& contig)
{
    std::vector<Sequence*> order(contig.begin(), contig.end());
    std::stable_sort(order.begin(), order.end(), Sequence::CompareByStart);
    return order;
}

}  // namespace ReadAheadTesting
