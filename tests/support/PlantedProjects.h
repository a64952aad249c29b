// Generated projects with planted variants, shared by the pipeline tests and
// the tests of the whole program: a SNP project (a heterozygote and a
// homozygote in six samples) and an indel project (a heterozygous indel that
// a third of twelve samples carry).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProjectGenerator.h"

namespace TestSupport {

// A base other than the consensus base, for a planted variant.
inline char OtherThan(char base, char preferred)
{
    return base == preferred ? (preferred == 'A' ? 'C' : 'A') : preferred;
}

inline ReadSpec& ReadNamed(ContigSpec& contig, const std::string& name)
{
    for (ReadSpec& read : contig.reads) {
        if (read.name == name)
            return read;
    }
    throw std::invalid_argument("no read " + name);
}

// Six samples with a forward and a reverse read each over a 400-base
// consensus ("Contig1"): S02 heterozygous at column 150, S04 homozygous at
// column 250, every other read a clean homozygote of the consensus there.
// "-source 1 3" groups the reads by sample.
struct PlantedSnps {
    static constexpr int kHet = 150;
    static constexpr int kHom = 250;

    explicit PlantedSnps(const TraceModel& model = ProjectGenerator::ConverterTraces(), std::uint64_t seed = 7,
                         const std::string& consensus = "")
        : generator(seed)
    {
        const std::string bases = consensus.empty() ? generator.RandomBases(400) : consensus;
        project.contigs.push_back(generator.SampleContig("Contig1", bases, 6, 400, model));
        ContigSpec& contig = Contig();
        hetRef = contig.consensus[kHet - 1];
        hetAlt = OtherThan(hetRef, 'G');
        homRef = contig.consensus[kHom - 1];
        homAlt = OtherThan(homRef, 'T');
        for (const char* name : {"S02.f", "S02.r"})
            ProjectGenerator::PlantHeterozygote(ReadNamed(contig, name), kHet, hetAlt, model);
        for (const char* name : {"S04.f", "S04.r"})
            generator.PlantHomozygote(ReadNamed(contig, name), kHom, homAlt);
    }

    ContigSpec& Contig() { return project.contigs.front(); }

    ProjectGenerator generator;
    ProjectSpec project;
    char hetRef, hetAlt, homRef, homAlt;
};

// Twelve samples over a 700-base consensus without runs of more than three
// equal bases ("contig1"), two reads each ("s01.f" in contig orientation,
// "s01.r" complemented) of 450 bases over column 351 with more than 150
// bases on both sides; the carriers' reads show a second allele under their
// calls, such as the consensus with bases deleted or inserted at column 351.
// As in real traces every other base shows a weak second peak.
class PlantedIndels {
public:
    static constexpr int kConsensusLength = 700;
    static constexpr int kSite = 351;          // consensus column of the first deleted or inserted base
    static constexpr int kSamples = 12;
    static constexpr int kReadLength = 450;

    explicit PlantedIndels(std::uint64_t seed = 20240611) : generator(seed), consensus(NonRepetitive(kConsensusLength)) {}

    // Random bases without a run of more than three equal bases.
    std::string NonRepetitive(int n)
    {
        std::string bases;
        while (static_cast<int>(bases.size()) < n) {
            const char next = generator.RandomBases(1)[0];
            const std::size_t size = bases.size();
            if (size >= 3 && bases[size - 1] == next && bases[size - 2] == next && bases[size - 3] == next)
                continue;
            bases += next;
        }
        return bases;
    }
    std::string Deleted(int length) const
    {
        return consensus.substr(0, kSite - 1) + consensus.substr(kSite - 1 + length);
    }
    std::string Inserted(const std::string& bases) const
    {
        return consensus.substr(0, kSite - 1) + bases + consensus.substr(kSite - 1);
    }
    // The project of kSamples samples (or of samples), those of carriers
    // showing secondAllele.
    ProjectSpec Project(const std::string& secondAllele, const std::set<int>& carriers, int samples = kSamples)
    {
        return ProjectOnIndelAllele(secondAllele, carriers, {}, {}, samples);
    }

    // The project of Project with the reads of the carriers in onIndelAllele
    // placed as an assembler places a heterozygous read whose calls follow
    // its indel allele: their calls follow secondAllele and their second
    // peaks the consensus; at a deletion they carry pads over the deleted
    // bases, at an insertion their inserted bases stand in pad columns that
    // the consensus then has before kSite (where the other reads have pads).
    // The reads of the samples in homozygous show secondAllele alone, placed
    // on it likewise.
    ProjectSpec ProjectOnIndelAllele(const std::string& secondAllele, const std::set<int>& carriers,
                                     const std::set<int>& onIndelAllele, const std::set<int>& homozygous = {},
                                     int samples = kSamples)
    {
        const int deleted = static_cast<int>(consensus.size()) - static_cast<int>(secondAllele.size());
        const std::string pads(static_cast<std::size_t>(std::abs(deleted)), '*');
        const std::size_t site = kSite - 1;
        // Both alleles in the contig's columns; pad columns only for reads on
        // an insertion allele.
        const bool padColumns = deleted < 0 && !(onIndelAllele.empty() && homozygous.empty());
        const std::string padded = padColumns ? consensus.substr(0, site) + pads + consensus.substr(site) : consensus;
        const std::string allele =
            deleted > 0 ? secondAllele.substr(0, site) + pads + secondAllele.substr(site) : secondAllele;
        TraceModel model;
        model.minQuality = 40;
        ContigSpec contig;
        contig.name = "contig1";
        contig.consensus = padded;
        for (int sample = 1; sample <= samples; ++sample) {
            for (bool complemented : {false, true}) {
                char name[16];
                std::snprintf(name, sizeof name, "s%02d.%c", sample, complemented ? 'r' : 'f');
                const int start = (complemented ? 130 : 110) + generator.Uniform(0, 40);
                const bool carrier = carriers.count(sample) > 0;
                const bool both = homozygous.count(sample) > 0;
                const bool onAllele = both || (carrier && onIndelAllele.count(sample) > 0);
                ReadSpec read = generator.ReadFromConsensus(onAllele ? allele : padded, name, start, kReadLength,
                                                            complemented, model);
                AddShadowPeaks(read);
                if (onAllele && !both)
                    ProjectGenerator::FollowSecondAllele(read, allele, consensus);
                else if (carrier && !both)
                    ProjectGenerator::FollowSecondAllele(read, padded, secondAllele);
                contig.reads.push_back(read);
            }
        }
        ProjectSpec project;
        project.contigs.push_back(contig);
        return project;
    }

    // Writes ambiguity codes as base callers write them where a read's two
    // alleles' peaks are about equal, as they are just after a heterozygous
    // indel: at the bases of the read (counted in read direction from the
    // first) whose second peak is at least half as high as the call, the call
    // becomes the code of both bases, in the ACE file (on the contig's
    // strand) and the PHD file, and the .poly file gives it no area and no
    // second base.
    static void WriteAmbiguityCodes(ReadSpec& read, const std::set<int>& which)
    {
        // Trace positions (read order) of the read's bases in padded order.
        std::vector<std::size_t> padIndex;
        for (std::size_t i = 0; i < read.padded.size(); ++i)
            if (read.padded[i] != '*')
                padIndex.push_back(i);
        const std::size_t n = read.trace.size();
        int mixed = 0;
        for (std::size_t t = 0; t < n; ++t) {
            TraceBase& base = read.trace[t];
            if (base.secondBase == 'N' || base.secondArea < 0.5 * base.area || which.count(mixed++) == 0)
                continue;
            const char code = AmbiguityCode(base.base, base.secondBase);
            base.base = code;
            base.area = 0;
            base.secondBase = 'N';
            base.secondPeak = 0;
            base.secondArea = 0;
            const std::size_t j = read.complemented ? n - 1 - t : t;
            read.padded[padIndex[j]] = read.complemented ? ComplementCode(code) : code;
        }
    }
    // The code of two different bases (R for A and G, ...).
    static char AmbiguityCode(char a, char b)
    {
        const std::string pair = a < b ? std::string{a, b} : std::string{b, a};
        const char* const pairs[] = {"AG", "CT", "CG", "AT", "GT", "AC"};
        const char codes[] = "RYSWKM";
        for (int i = 0; i < 6; ++i)
            if (pair == pairs[i])
                return codes[i];
        throw std::invalid_argument("no ambiguity code for " + pair);
    }
    // The code of the complementary bases.
    static char ComplementCode(char code)
    {
        switch (code) {
        case 'R': return 'Y';
        case 'Y': return 'R';
        case 'K': return 'M';
        case 'M': return 'K';
        default: return code;     // S and W are their own
        }
    }

    // Real traces show a second peak under nearly every call: a shadow in
    // another channel of a few percent of the call's height (4.4% in the
    // median on the real reads of ../shared/data/projects/dmel). Every base
    // gets one, its height 2% to 10% of the call's (evenly on a log scale).
    void AddShadowPeaks(ReadSpec& read)
    {
        static const std::string letters = "ACGT";
        for (TraceBase& base : read.trace) {
            const std::size_t channel = letters.find(base.base);
            if (channel == std::string::npos)
                continue;
            const std::size_t other = (channel + static_cast<std::size_t>(generator.Uniform(1, 3))) % 4;
            const double ratio = 0.02 * std::pow(5.0, generator.UniformReal());
            base.secondBase = letters[other];
            base.secondPeak = base.peak;
            base.amplitude[other] = std::floor(base.amplitude[channel] * ratio);
            base.secondArea = std::floor(base.area * ratio);
        }
    }

    ProjectGenerator generator;
    std::string consensus;
};

}  // namespace TestSupport
