// Writes test projects: an ACE file in edit_dir/ and, for each read, its PHD
// file in phd_dir/ and its .poly file in poly_dir/, from a description of
// contigs and reads. Tests describe small fixtures by hand; the generator
// fills in the trace data (peaks, qualities, areas, amplitudes) from a
// TraceModel and makes large random contigs for benchmarks.
//
// Everything is deterministic: the one source of randomness is a seeded
// generator (SplitMix64), so the same seed and the same calls give the same
// files on every machine. No date, time or process id enters a file.
//
// Conventions of the description, as the files have them:
// - A read's padded bases are in contig orientation ('*' for a pad), as its
//   RD block holds them; its trace (PHD and .poly lines) is in read order,
//   so a complemented read's trace runs over the complemented bases from the
//   last one back.
// - Positions are those of the files: AF start, QA limits and CT start/end
//   count padded columns from 1; a PHD tag's positions count bases from 1 in
//   read order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// One base of a read as its PHD and .poly lines give it.
struct TraceBase {
    char base = 'N';            // the call (PHD word 1, .poly column 1)
    int quality = 40;           // PHD word 2
    int peak = 0;               // PHD word 3 and .poly column 2: the trace position of its peak
    double area = 0;            // .poly column 3: peak area of the call
    char secondBase = 'N';      // .poly column 5: the second base, 'N' for none
    int secondPeak = 0;         // column 6 (written as -1 with 'N' when the style asks)
    double secondArea = 0;      // column 7
    double amplitude[4] = {0, 0, 0, 0};     // columns 9 to 12: channels A, C, G, T
};

// A tag block of a PHD file.
struct PhdTag {
    std::string type;
    std::string source = "editor";          // the SOURCE word; "terValion" marks the analysis' own
    int start = 1;                          // UNPADDED_READ_POS, read order
    int end = 1;
    std::string date = "01/02/03 04:05:06";
    std::vector<std::string> comment;       // lines of a BEGIN_COMMENT block; none: no block
    bool beforeEndSequence = false;         // between END_DNA and END_SEQUENCE instead of after it
};

// A CT (consensus tag) block of the ACE file.
struct ConsensusTag {
    std::string contig;
    std::string type;
    std::string program = "editor";
    int start = 1;                          // padded consensus columns from 1, both included
    int end = 1;
    std::string date = "020202:121212";
    std::vector<std::string> comment;       // lines between COMMENT{ and C}; none: no comment part
};

// How the numbers of a .poly file are written.
enum class PolyStyle {
    Integers,       // as the converter writes them: integers, second peak 0 with 'N'
    Decimals,       // as another base caller writes them: "1493.500000", second peak -1 with 'N'
};

struct ReadSpec {
    std::string name;
    bool complemented = false;              // AF orientation C
    int afStart = 1;                        // AF start: the padded column of the read's first padded base
    std::string padded;                     // padded bases in contig orientation
    // QA line: quality clip and alignment clip, padded read positions from 1;
    // a value of 0 in qa[1] or qa[3] when wholeClip is set stands for the padded length.
    int qa[4] = {1, 0, 1, 0};
    bool wholeClip = true;                  // qa[1] and qa[3] become the padded length
    // The DS line; empty: "DS CHROMAT_FILE: <name> PHD_FILE: <phdFile> TIME: ..."; "-": none.
    std::string dsLine;
    std::string phdFile;                    // empty: <name>.phd.1
    std::vector<std::string> aceLinesAfterDs;   // further lines of the read's block (RT{ blocks, ...)
    std::vector<TraceBase> trace;           // read order; FillTrace makes it from the padded bases
    std::vector<PhdTag> phdTags;
    bool phdFinalNewline = true;            // false: "END_SEQUENCE" ends the file without a line end
    PolyStyle polyStyle = PolyStyle::Integers;
    std::string polyHeaderValues = "1 1 1 1 1";     // after the read name: normalisation and four factors
    int polyDataLines = -1;                 // data lines of the .poly file; -1: one per trace base
    bool writePhd = true;
    bool writePoly = true;

    // The PHD file name the project uses for this read.
    std::string PhdFileName() const { return phdFile.empty() ? name + ".phd.1" : phdFile; }
};

struct ContigSpec {
    std::string name;
    std::string consensus;                  // padded
    std::vector<ReadSpec> reads;            // AF lines and RD blocks in this order
    std::vector<ConsensusTag> tags;         // CT blocks written after the contig's reads
};

struct ProjectSpec {
    std::string aceName = "project.ace";
    std::vector<ContigSpec> contigs;
    std::vector<ConsensusTag> trailingTags; // CT blocks after the last contig, where assemblers put them
};

// What FillTrace makes of a read's bases. The defaults give clean traces:
// evenly spaced peaks, one strong channel per base, no second peaks.
struct TraceModel {
    int firstPeak = 10;                     // trace position of the first peak
    int peakSpacing = 12;                   // between neighbouring peaks
    int peakJitter = 0;                     // each peak moves by up to this much (less than half the spacing)
    int minQuality = 20;                    // qualities drawn evenly from this range
    int maxQuality = 60;
    double amplitude = 1000;                // height of the called channel
    double amplitudeSpread = 0.2;           // relative spread of that height
    double background = 20;                 // largest height of the other channels
    double areaPerAmplitude = 8;            // area of the call per unit of height
    double secondPeakRate = 0;              // share of bases that get a second peak
    double secondPeakRatio = 0.3;           // its height against the call's
};

class ProjectGenerator {
public:
    explicit ProjectGenerator(std::uint64_t seed);

    // ---- Randomness (SplitMix64) ----
    std::uint64_t Next();
    // A whole number from low to high, both included.
    int Uniform(int low, int high);
    // A number in [0, 1).
    double UniformReal();
    // n random letters of ACGT.
    std::string RandomBases(int n);

    // ---- Building descriptions ----
    // Fills read.trace, one base per base of read.padded in read order, by the model.
    void FillTrace(ReadSpec& read, const TraceModel& model = TraceModel());
    // A read that copies the consensus from padded column afStart on for
    // length padded columns (cut at the consensus' end), its trace filled.
    ReadSpec ReadFromConsensus(const std::string& consensus, const std::string& name, int afStart, int length,
                               bool complemented, const TraceModel& model = TraceModel());
    // A contig of readCount reads of readLength bases over a random consensus
    // of consensusLength bases (no pads); the reads are spread evenly from
    // end to end and every second one is complemented. Read names are the
    // contig name, "_r" and a five-digit number.
    ContigSpec RandomContig(const std::string& name, int consensusLength, int readCount, int readLength,
                            const TraceModel& model = TraceModel());

    // ---- Samples with planted variants ----
    // Traces with amplitudes as the converter measures them: the called
    // channel about 25,000 (spread 35%), the other channels up to 1,500, so
    // that most bases have a weak second channel; areas 16 times the height;
    // qualities 30 to 55; peaks moved by up to 2.
    static TraceModel ConverterTraces();
    // Traces as the synthetic read generator writes them: every call 60,000,
    // every other channel 0. Normalisation leaves such reads no evidence.
    static TraceModel FlatTraces();
    // A contig over a random consensus of consensusLength bases with a
    // forward and a reverse read of readLength bases for each of the samples
    // S01, S02, ...: reads S01.f and S01.r ("-source 1 3" groups them),
    // both over the same stretch; the stretches are spread evenly from end
    // to end (all of them the whole consensus when readLength is that long).
    ContigSpec SampleContig(const std::string& name, int consensusLength, int samples, int readLength,
                            const TraceModel& model);
    // The same over a given consensus (padded; reads copy its pads).
    ContigSpec SampleContig(const std::string& name, const std::string& consensus, int samples, int readLength,
                            const TraceModel& model);
    // The trace entry of read's base at the padded consensus column (from 1),
    // which must hold a base of the read.
    static TraceBase& TraceAtColumn(ReadSpec& read, int column);
    // A heterozygote in read at column: the call stays with a peak of 55% of
    // the model's height, and allele (contig orientation) gets a clean second
    // peak of 45% at the same place.
    static void PlantHeterozygote(ReadSpec& read, int column, char allele, const TraceModel& model);
    // A homozygous difference in read at column: the read's base becomes
    // allele (its RD bases and its call), its channel takes the call's
    // height and the other channels drop to noise below 250, so the base has
    // no second peak.
    void PlantHomozygote(ReadSpec& read, int column, char allele);

    // ---- The files ----
    static std::string AceText(const ProjectSpec& project);
    static std::string PhdText(const ReadSpec& read);
    static std::string PolyText(const ReadSpec& read);
    // Writes folder/edit_dir/<aceName>, folder/phd_dir/ and folder/poly_dir/
    // (making the folders) and returns the ACE file's path. Throws
    // std::runtime_error when a file cannot be written.
    static std::string Write(const ProjectSpec& project, const std::string& folder);

    // The base on the other strand (A-T, C-G; anything else unchanged).
    static char Complement(char base);

    // ---- Heterozygous reads ----
    // Makes a read with a filled trace show a second allele under its
    // calls: wherever the second allele's base differs from the call, a
    // second peak of ratio times the call's height, the call keeping
    // primaryShare of its own. secondAllele is the other allele's sequence
    // (no pads) against the consensus' bases (the consensus may have pad
    // columns, of which the allele has no base): for a read in contig
    // orientation its first base stands at the consensus' first base, for a
    // complemented read its last base at the consensus' last base, as a
    // heterozygous indel reads from either end; so an indel in the second
    // allele mixes the trace from the indel on, in read direction. Read
    // bases in the consensus' pad columns get no second peak.
    static void FollowSecondAllele(ReadSpec& read, const std::string& consensus, const std::string& secondAllele,
                                   double ratio = 0.8, double primaryShare = 0.55);

private:
    std::uint64_t state;
};

}  // namespace TestSupport
