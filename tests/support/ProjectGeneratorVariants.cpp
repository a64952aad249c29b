// The test-project generator: samples with forward and reverse reads, traces
// with converter-like amplitudes, and planted heterozygous and homozygous
// variants, so that the analysis has fixtures with a known answer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "ProjectGenerator.h"

namespace TestSupport {

namespace {

// Sets the figures for generated traces, lays forward and reverse reads over a consensus, and
// plants variants of known kind in finished reads. SampleContig gets each read from
// ReadFromConsensus; the planting methods then alter one base in place, which they find through
// TraceAtColumn. Columns and alleles are given in contig orientation, but trace bases and channels
// run in the read's own direction, so for complemented reads both index and letter are converted.
// An allele or column that cannot be used throws before the read is changed.
int ChannelOf(char base)
{
    switch (base) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return -1;
    }
}

const char kChannels[] = "ACGT";

// The letter of a contig-orientation base in the read's trace.
char InReadOrder(const ReadSpec& read, char base)
{
    return read.complemented ? ProjectGenerator::Complement(base) : base;
}

// Second channels below this are dropped by the analysis; planted clean
// bases keep their other channels under it.
const double kQuietChannel = 250;
// The two peaks of a heterozygote against a homozygous peak.
const double kHetMajor = 0.5;
const double kHetMinor = 0.45;

}  // namespace

TraceModel ProjectGenerator::ConverterTraces()
{
    TraceModel model;
    model.peakJitter = 2;
    model.minQuality = 30;
    model.maxQuality = 55;
    model.amplitude = 25000;
    model.amplitudeSpread = 0.35;
    model.background = 1500;
    model.areaPerAmplitude = 16;
    return model;
}

TraceModel ProjectGenerator::FlatTraces()
{
    TraceModel model;
    model.minQuality = 59;
    model.maxQuality = 59;
    model.amplitude = 60000;
    model.amplitudeSpread = 0;
    model.background = 0;
    model.areaPerAmplitude = 5;
    return model;
}

ContigSpec ProjectGenerator::SampleContig(const std::string& name, int consensusLength, int samples,
                                          int readLength, const TraceModel& model)
{
    return SampleContig(name, RandomBases(consensusLength), samples, readLength, model);
}

ContigSpec ProjectGenerator::SampleContig(const std::string& name, const std::string& consensus, int samples,
                                          int readLength, const TraceModel& model)
{
    ContigSpec contig;
    contig.name = name;
    contig.consensus = consensus;
    // Clamped to 0, so reads as long as the consensus or longer all start at its first column.
    const int room = std::max(static_cast<int>(consensus.size()) - readLength, 0);
    for (int s = 0; s < samples; ++s) {
        // Spreads the samples evenly from the first column to the last possible start: a consensus
        // of 1000, reads of 400 and 4 samples give offsets 0, 200, 400 and 600. A single sample
        // would divide by zero, hence the test; the product is taken in long long so that it
        // cannot overflow int.
        const int start = samples > 1 ? static_cast<int>(static_cast<long long>(room) * s / (samples - 1)) : 0;
        char sample[16];
        std::snprintf(sample, sizeof sample, "S%02d", s + 1);
        // Both reads of a sample cover the same columns, named for example S01.f and S01.r.
        for (bool complemented : {false, true}) {
            const std::string read = std::string(sample) + (complemented ? ".r" : ".f");
            contig.reads.push_back(
                ReadFromConsensus(contig.consensus, read, start + 1, readLength, complemented, model));
        }
    }
    return contig;
}

TraceBase& ProjectGenerator::TraceAtColumn(ReadSpec& read, int column)
{
    const int index = column - read.afStart;
    if (index < 0 || index >= static_cast<int>(read.padded.size()) || read.padded[index] == '*')
        throw std::invalid_argument("read " + read.name + " has no base at column " + std::to_string(column));
    // Counts bases up to and including the column in k and all bases in n, skipping pads, as the
    // trace has no entry for a pad.
    int k = 0;      // the base's unpadded index in contig orientation
    int n = 0;
    for (int i = 0; i < static_cast<int>(read.padded.size()); ++i) {
        if (read.padded[i] != '*') {
            ++n;
            if (i <= index)
                ++k;
        }
    }
    // For padded "AC*GT" and index 3, k is 3 and n is 4: a forward read takes trace entry 2, a
    // complemented one entry 1, since its trace starts at the contig's right end.
    return read.trace.at(static_cast<std::size_t>(read.complemented ? n - k : k - 1));
}

void ProjectGenerator::PlantHeterozygote(ReadSpec& read, int column, char allele, const TraceModel& model)
{
    TraceBase& base = TraceAtColumn(read, column);
    const int call = ChannelOf(base.base);
    const int second = ChannelOf(InReadOrder(read, allele));
    if (call < 0 || second < 0 || call == second)
        throw std::invalid_argument("no heterozygote of " + std::string(1, allele) + " in " + read.name);
    // The called base keeps the higher peak, so neither the call nor the padded sequence changes.
    // An amplitude of 25000 gives peaks of 12500 and 11250.
    base.amplitude[call] = std::floor(kHetMajor * model.amplitude);
    base.area = std::floor(base.amplitude[call] * model.areaPerAmplitude);
    base.secondBase = kChannels[second];
    base.secondPeak = base.peak;
    base.amplitude[second] = std::floor(kHetMinor * model.amplitude);
    base.secondArea = std::floor(base.amplitude[second] * model.areaPerAmplitude);
}

void ProjectGenerator::PlantHomozygote(ReadSpec& read, int column, char allele)
{
    TraceBase& base = TraceAtColumn(read, column);
    const int call = ChannelOf(base.base);
    const int variant = ChannelOf(InReadOrder(read, allele));
    if (call < 0 || variant < 0)
        throw std::invalid_argument("no homozygote of " + std::string(1, allele) + " in " + read.name);
    // Saved first, because the loop below overwrites all four channels, the called one included.
    const double height = base.amplitude[call];
    for (int channel = 0; channel < 4; ++channel)
        base.amplitude[channel] = std::floor(UniformReal() * kQuietChannel);
    base.amplitude[variant] = height;
    base.base = kChannels[variant];
    base.secondBase = 'N';
    base.secondPeak = 0;
    base.secondArea = 0;
    // The padded sequence is in contig orientation and takes the allele as given, while the trace
    // got the read-order letter: allele A in a complemented read is T in its trace.
    read.padded[static_cast<std::size_t>(column - read.afStart)] = allele;
}

}  // namespace TestSupport
