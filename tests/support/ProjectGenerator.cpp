// The test-project generator: descriptions to ACE, PHD and .poly texts.
#include "ProjectGenerator.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace TestSupport {

namespace {

// The order of the letters is the channel number, which also indexes a base's amplitudes.
// ChannelOf must agree with it: G is 2 in both.
const char channels[] = "ACGT";

// Gives -1 for pads, N and ambiguity codes, so callers test the result before they index
// amplitudes with it.
int ChannelOf(char base)
{
    switch (base) {
    case 'A': case 'a': return 0;
    case 'C': case 'c': return 1;
    case 'G': case 'g': return 2;
    case 'T': case 't': return 3;
    default: return -1;
    }
}

// The unpadded bases of a padded text, in its own order.
std::string Unpadded(const std::string& padded)
{
    std::string bases;
    for (char c : padded) {
        if (c != '*')
            bases.push_back(c);
    }
    return bases;
}

// The bases of the read in read (trace) order.
std::string ReadOrderBases(const ReadSpec& read)
{
    std::string bases = Unpadded(read.padded);
    // The padded text stays in contig orientation even for a complemented read, while the trace
    // runs as sequenced: "AC*G" complemented gives "CGT".
    if (read.complemented) {
        std::reverse(bases.begin(), bases.end());
        for (char& c : bases)
            c = ProjectGenerator::Complement(c);
    }
    return bases;
}

// A sequence text in lines of width characters.
void AppendWrapped(std::string& out, const std::string& text, std::size_t width)
{
    // The last line may be shorter (120 characters at width 50 give 50, 50 and 20), and an empty
    // text adds no line. width must not be 0, or the loop would not advance.
    for (std::size_t i = 0; i < text.size(); i += width)
        out += text.substr(i, width) + "\n";
}

// Outside the Decimals style a value is cut down, not rounded: 12.7 becomes "12", where "%.0f"
// alone would print "13".
std::string Number(double value, PolyStyle style)
{
    char buffer[64];
    if (style == PolyStyle::Decimals)
        std::snprintf(buffer, sizeof buffer, "%f", value);
    else
        std::snprintf(buffer, sizeof buffer, "%.0f", std::floor(value));
    return buffer;
}

void AppendConsensusTag(std::string& out, const ConsensusTag& tag)
{
    out += "\nCT{\n" + tag.contig + " " + tag.type + " " + tag.program + " " + std::to_string(tag.start) + " " +
           std::to_string(tag.end) + " " + tag.date + "\n";
    if (!tag.comment.empty()) {
        out += "COMMENT{\n";
        for (const std::string& line : tag.comment)
            out += line + "\n";
        out += "C}\n";
    }
    out += "}\n";
}

void AppendPhdTag(std::string& out, const PhdTag& tag)
{
    out += "\nBEGIN_TAG\nTYPE: " + tag.type + "\nSOURCE: " + tag.source + "\nUNPADDED_READ_POS: " +
           std::to_string(tag.start) + " " + std::to_string(tag.end) + "\nDATE: " + tag.date + "\n";
    if (!tag.comment.empty()) {
        out += "BEGIN_COMMENT\n";
        for (const std::string& line : tag.comment)
            out += line + "\n";
        out += "END_COMMENT\n";
    }
    out += "END_TAG\n";
}

void MakeFolder(const std::string& path)
{
    // A folder that already exists is accepted, so a project can be written over an earlier one.
    // mkdir makes only the last part of the path; its parent must exist.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make the folder " + path);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes what is still buffered, so the test after it also catches a write that fails
    // only then, as well as a failed open.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

ProjectGenerator::ProjectGenerator(std::uint64_t seed) : state(seed) {}

// The SplitMix64 generator: the state advances by a fixed step modulo 2^64 and the result is a
// scramble of it. A project therefore depends on the seed and on the order of the draws; an added
// or moved draw changes what is generated after it.
std::uint64_t ProjectGenerator::Next()
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int ProjectGenerator::Uniform(int low, int high)
{
    // An empty or single-value range takes no draw, so the state stays as it is.
    if (high <= low)
        return low;
    // Both ends are included: -2 to 2 has span 5, and a remainder of 0 to 4 is added to -2. The
    // 64-bit arithmetic keeps the difference from overflowing for wide ranges.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<long long>(high) - low) + 1;
    return static_cast<int>(low + static_cast<long long>(Next() % span));
}

double ProjectGenerator::UniformReal()
{
    // The top 53 bits, as many as a double holds exactly, divided by 2^53: the result is at least
    // 0 and always below 1.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

std::string ProjectGenerator::RandomBases(int n)
{
    std::string bases;
    for (int i = 0; i < n; ++i)
        bases.push_back(channels[Next() % 4]);
    return bases;
}

char ProjectGenerator::Complement(char base)
{
    switch (base) {
    case 'A': return 'T';
    case 'T': return 'A';
    case 'C': return 'G';
    case 'G': return 'C';
    case 'a': return 't';
    case 't': return 'a';
    case 'c': return 'g';
    case 'g': return 'c';
    default: return base;
    }
}

// Builds the trace anew from the padded text and the orientation, so peaks planted earlier are
// lost; plant variants after this. Pads get no entry: entry t is the read's base t in sequencing
// direction.
void ProjectGenerator::FillTrace(ReadSpec& read, const TraceModel& model)
{
    const std::string bases = ReadOrderBases(read);
    read.trace.clear();
    int position = model.firstPeak;
    for (char letter : bases) {
        TraceBase base;
        base.base = letter;
        base.quality = Uniform(model.minQuality, model.maxQuality);
        // The jitter is around an even grid and does not add up along the read. Peaks keep rising
        // as long as twice the jitter is less than the spacing.
        base.peak = position + Uniform(-model.peakJitter, model.peakJitter);
        // Background goes to the four channels first; the call's channel, and that of a second
        // peak, are then overwritten.
        for (double& amplitude : base.amplitude)
            amplitude = std::floor(UniformReal() * model.background);
        const int channel = ChannelOf(letter);
        // The height varies evenly around the model's amplitude: 1000 with a spread of 0.2 gives
        // 800 to 1200. It is drawn even for a letter without a channel, which then keeps only
        // background.
        const double height =
            std::floor(model.amplitude * (1.0 + model.amplitudeSpread * (2.0 * UniformReal() - 1.0)));
        if (channel >= 0) {
            base.amplitude[channel] = height;
            base.area = std::floor(height * model.areaPerAmplitude);
        }
        if (channel >= 0 && UniformReal() < model.secondPeakRate) {
            // One to three steps around the four channels can't end on the call's own: from T (3),
            // two steps give 5 % 4 = 1, which is C.
            const int other = (channel + Uniform(1, 3)) % 4;
            base.secondBase = channels[other];
            base.secondPeak = base.peak + Uniform(-1, 1);
            base.amplitude[other] = std::floor(height * model.secondPeakRatio);
            base.secondArea = std::floor(base.amplitude[other] * model.areaPerAmplitude);
        }
        read.trace.push_back(base);
        position += model.peakSpacing;
    }
}

// Lays the second allele under a read's existing calls, which keep their letters. The trace must
// be filled first. A forward read is matched with the allele from the left end and a complemented
// one from the right end, so the two alleles agree up to an indel in sequencing direction and run
// out of step after it.
void ProjectGenerator::FollowSecondAllele(ReadSpec& read, const std::string& consensus,
                                          const std::string& secondAllele, double ratio, double primaryShare)
{
    const long long n = static_cast<long long>(read.trace.size());
    // The consensus' bases before each of its columns; its pad columns hold
    // no base of the second allele.
    std::vector<long long> bases(consensus.size() + 1, 0);
    // A running count: "AC**G" gives 0, 1, 2, 2, 2, 3, so the entry at a base's column is that
    // base's unpadded index.
    for (std::size_t c = 0; c < consensus.size(); ++c)
        bases[c + 1] = bases[c] + (consensus[c] == '*' ? 0 : 1);
    // The second allele's index of the consensus base at column c (0-based).
    const long long shift = read.complemented ? bases.back() - static_cast<long long>(secondAllele.size()) : 0;
    long long column = read.afStart - 1;
    long long j = 0;    // unpadded bases before the column, contig orientation
    for (char c : read.padded) {
        // A pad in the read takes up a column but has no trace entry, so j stays.
        if (c == '*') {
            ++column;
            continue;
        }
        const bool inConsensus = column >= 0 && column < static_cast<long long>(consensus.size());
        const bool onPad = inConsensus && consensus[static_cast<std::size_t>(column)] == '*';
        // With 700 consensus bases and a second allele of 697, a complemented read has shift 3:
        // consensus base 500 faces allele base 497, the same base right of the deletion. A forward
        // read has shift 0 and faces allele base 500. Outside the consensus the column itself
        // serves as the index.
        const long long q = (inConsensus ? bases[static_cast<std::size_t>(column)] : column) - shift;
        ++column;
        // A base the read has in a pad column of the consensus gets no second peak, but it has a
        // trace entry, so j must advance to keep later bases in step.
        if (onPad) {
            ++j;
            continue;
        }
        // The trace of a complemented read runs against the contig: with 450 bases, j = 0 is entry
        // 449.
        const long long t = read.complemented ? n - 1 - j : j;
        ++j;
        if (q < 0 || q >= static_cast<long long>(secondAllele.size()) || t < 0 || t >= n)
            continue;
        TraceBase& base = read.trace[static_cast<std::size_t>(t)];
        // The trace holds letters as sequenced, the allele those of the contig's strand.
        const char second = read.complemented ? Complement(secondAllele[q]) : secondAllele[q];
        const int channel = ChannelOf(base.base);
        const int other = ChannelOf(second);
        // Where both alleles have the same base, the call keeps its full height and whatever
        // second peak it had.
        if (channel < 0 || other < 0 || other == channel)
            continue;
        // The call is lowered first and the second peak taken from the lowered value: 1000 with a
        // share of 0.5 and a ratio of 0.5 gives 500 and 250. The areas follow the same order.
        base.amplitude[channel] = std::floor(base.amplitude[channel] * primaryShare);
        base.area = std::floor(base.area * primaryShare);
        base.secondBase = second;
        base.secondPeak = base.peak;
        base.amplitude[other] = std::floor(base.amplitude[channel] * ratio);
        base.secondArea = std::floor(base.area * ratio);
    }
}

ReadSpec ProjectGenerator::ReadFromConsensus(const std::string& consensus, const std::string& name, int afStart,
                                             int length, bool complemented, const TraceModel& model)
{
    ReadSpec read;
    read.name = name;
    read.complemented = complemented;
    read.afStart = afStart;
    const int first = std::max(afStart - 1, 0);
    // The read ends with the consensus: start 690 and length 20 on 700 columns give 11. The length
    // counts columns, so pads copied from the consensus make the trace shorter than the padded
    // text. A start past the end gives an empty read.
    const int last = std::min(afStart - 1 + length, static_cast<int>(consensus.size()));
    if (last > first)
        read.padded = consensus.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
    FillTrace(read, model);
    return read;
}

ContigSpec ProjectGenerator::RandomContig(const std::string& name, int consensusLength, int readCount,
                                          int readLength, const TraceModel& model)
{
    ContigSpec contig;
    contig.name = name;
    contig.consensus = RandomBases(consensusLength);
    const int room = std::max(consensusLength - readLength, 0);
    for (int k = 0; k < readCount; ++k) {
        // Spreads the starts evenly from the first column to the last where a whole read fits: 4
        // reads of 400 on 1000 bases start at offsets 0, 200, 400 and 600. A single read starts at
        // 0, which also avoids dividing by zero. Every second read is complemented.
        const int start = readCount > 1 ? static_cast<int>(static_cast<long long>(room) * k / (readCount - 1)) : 0;
        char number[16];
        std::snprintf(number, sizeof number, "%05d", k);
        contig.reads.push_back(
            ReadFromConsensus(contig.consensus, name + "_r" + number, start + 1, readLength, k % 2 == 1, model));
    }
    return contig;
}

std::string ProjectGenerator::AceText(const ProjectSpec& project)
{
    // The header line carries the number of reads over all contigs, so they are counted before
    // anything is written.
    std::size_t readTotal = 0;
    for (const ContigSpec& contig : project.contigs)
        readTotal += contig.reads.size();
    std::string out = "AS " + std::to_string(project.contigs.size()) + " " + std::to_string(readTotal) + "\n\n";
    for (const ContigSpec& contig : project.contigs) {
        out += "CO " + contig.name + " " + std::to_string(contig.consensus.size()) + " " +
               std::to_string(contig.reads.size()) + " 0 U\n";
        AppendWrapped(out, contig.consensus, 50);
        // Base qualities of the consensus, which the reader passes over.
        out += "\nBQ\n";
        std::string qualities;
        // Pads have no quality: "AC*G" gets three values, although the length in the CO line
        // counts four.
        for (char c : contig.consensus) {
            if (c != '*')
                qualities += " 30";
        }
        out += qualities + "\n\n";
        for (const ReadSpec& read : contig.reads)
            out += "AF " + read.name + (read.complemented ? " C " : " U ") + std::to_string(read.afStart) + "\n";
        for (const ReadSpec& read : contig.reads) {
            const int paddedLength = static_cast<int>(read.padded.size());
            out += "\nRD " + read.name + " " + std::to_string(paddedLength) + " 0 0\n";
            AppendWrapped(out, read.padded, 50);
            // Works on a copy, since the spec is const. With wholeClip, an end of 0 stands for the
            // padded length; ends that are set are kept.
            int qa[4] = {read.qa[0], read.qa[1], read.qa[2], read.qa[3]};
            if (read.wholeClip) {
                if (qa[1] == 0)
                    qa[1] = paddedLength;
                if (qa[3] == 0)
                    qa[3] = paddedLength;
            }
            out += "\nQA " + std::to_string(qa[0]) + " " + std::to_string(qa[1]) + " " + std::to_string(qa[2]) +
                   " " + std::to_string(qa[3]) + "\n";
            // An empty dsLine gives the default line, "-" leaves the line out, and other text is
            // written as it stands.
            if (read.dsLine.empty())
                out += "DS CHROMAT_FILE: " + read.name + " PHD_FILE: " + read.PhdFileName() +
                       " TIME: Thu Jan  1 00:00:00 2026\n";
            else if (read.dsLine != "-")
                out += read.dsLine + "\n";
            for (const std::string& line : read.aceLinesAfterDs)
                out += line + "\n";
        }
        for (const ConsensusTag& tag : contig.tags)
            AppendConsensusTag(out, tag);
        out += "\n";
    }
    for (const ConsensusTag& tag : project.trailingTags)
        AppendConsensusTag(out, tag);
    return out;
}

std::string ProjectGenerator::PhdText(const ReadSpec& read)
{
    // A read without bases has no last peak; 0 stands in, and the maximum index below becomes 10.
    const int lastPeak = read.trace.empty() ? 0 : read.trace.back().peak;
    std::string out = "BEGIN_SEQUENCE " + read.name + "\n\nBEGIN_COMMENT\n\nCHROMAT_FILE: " + read.name +
                      "\nABI_THUMBPRINT: 0\nPHRED_VERSION: generator\nCALL_METHOD: generator\n"
                      "QUALITY_LEVELS: 99\nTIME: Thu Jan  1 00:00:00 2026\nTRACE_ARRAY_MIN_INDEX: 0\n"
                      "TRACE_ARRAY_MAX_INDEX: " +
                      std::to_string(lastPeak + 10) + "\nCHEM: term\nDYE: big\n\nEND_COMMENT\n\nBEGIN_DNA\n";
    for (const TraceBase& base : read.trace) {
        // Appended on its own, because a char plus a string literal would be pointer arithmetic,
        // not text.
        out += base.base;
        out += " " + std::to_string(base.quality) + " " + std::to_string(base.peak) + "\n";
    }
    out += "END_DNA\n";
    for (const PhdTag& tag : read.phdTags) {
        if (tag.beforeEndSequence)
            AppendPhdTag(out, tag);
    }
    out += "\nEND_SEQUENCE";
    bool tagsAfter = false;
    for (const PhdTag& tag : read.phdTags)
        tagsAfter = tagsAfter || !tag.beforeEndSequence;
    // Tags after END_SEQUENCE need its line ended, whatever phdFinalNewline says. Without such
    // tags, a false phdFinalNewline leaves the text ending directly after END_SEQUENCE.
    if (read.phdFinalNewline || tagsAfter)
        out += "\n";
    for (const PhdTag& tag : read.phdTags) {
        if (!tag.beforeEndSequence)
            AppendPhdTag(out, tag);
    }
    return out;
}

std::string ProjectGenerator::PolyText(const ReadSpec& read)
{
    const PolyStyle style = read.polyStyle;
    std::string out = read.name + " " + read.polyHeaderValues + "\n";
    std::size_t lines = read.trace.size();
    // A negative polyDataLines means the whole trace, and one beyond the trace changes nothing;
    // 100 on a read of 450 bases keeps the first 100 lines.
    if (read.polyDataLines >= 0 && static_cast<std::size_t>(read.polyDataLines) < lines)
        lines = static_cast<std::size_t>(read.polyDataLines);
    for (std::size_t i = 0; i < lines; ++i) {
        const TraceBase& base = read.trace[i];
        const bool none = base.secondBase == 'N';
        // A missing second peak is written as the style has it: position -1 and area -1.000000
        // with Decimals, otherwise 0 for both.
        const int secondPeak = none ? (style == PolyStyle::Decimals ? -1 : 0) : base.secondPeak;
        const double secondArea = none ? (style == PolyStyle::Decimals ? -1 : 0) : base.secondArea;
        out += base.base;
        out += " " + std::to_string(base.peak) + " " + Number(base.area, style) + " 0 " + base.secondBase + " " +
               std::to_string(secondPeak) + " " + Number(secondArea, style) + " 0";
        for (double amplitude : base.amplitude)
            out += " " + Number(amplitude, style);
        out += "\n";
    }
    return out;
}

// Files of the same names are overwritten, but others already in the folders stay. Returns the
// path of the ACE file; the first step that fails throws and leaves what was written before it.
std::string ProjectGenerator::Write(const ProjectSpec& project, const std::string& folder)
{
    MakeFolder(folder);
    MakeFolder(folder + "/edit_dir");
    MakeFolder(folder + "/phd_dir");
    MakeFolder(folder + "/poly_dir");
    const std::string acePath = folder + "/edit_dir/" + project.aceName;
    WriteText(acePath, AceText(project));
    for (const ContigSpec& contig : project.contigs) {
        for (const ReadSpec& read : contig.reads) {
            // A read whose PHD or .poly file is turned off still appears in the ACE file, so a
            // project with missing files can be made.
            if (read.writePhd)
                WriteText(folder + "/phd_dir/" + read.PhdFileName(), PhdText(read));
            if (read.writePoly)
                WriteText(folder + "/poly_dir/" + read.name + ".poly", PolyText(read));
        }
    }
    return acePath;
}

}  // namespace TestSupport
