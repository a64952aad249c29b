/*
 * Writes the plain text report to the stream held by the base class, as blocks between keyword
 * lines. WriteHeader opens the message and echoes the settings, WriteContig adds the blocks of one
 * contig that the options ask for, and WriteFooter closes the message, so they have to run in that
 * order. The helpers whose names end in Lines write the entries of one block from the contig or a
 * ContigView of it, and Block puts the keywords around them. Stream errors are not looked at here;
 * the base class's Close finds them at the end.
 */
#include "NormalOutFile.h"

#include <ostream>
#include <string>

#include "ContigView.h"
#include "Contig.h"
#include "Options.h"

namespace Tervalion {

namespace {

const std::string rule(57, '-');

// The value followed by blanks up to width characters; a longer value whole.
void Field(std::ostream& out, const std::string& value, std::size_t width)
{
    out << value;
    // The test also keeps the unsigned subtraction from wrapping round. "123" in a field of 10
    // gets 7 blanks; a value of 10 or more characters gets none, and the next column follows it
    // directly.
    if (value.size() < width)
        out << std::string(width - value.size(), ' ');
}

void Field(std::ostream& out, long value, std::size_t width)
{
    Field(out, std::to_string(value), width);
}

// The consensus position of p in a field of 10, then the reference position
// of p in another when the contig has a reference.
void Positions(std::ostream& out, const ContigView& view, int p)
{
    Field(out, view.ConsensusPosition(p), 10);
    if (view.HasReference())
        Field(out, view.ReferencePosition(p), 10);
}

// The block's two keyword lines around what body writes.
template <class F>
void Block(std::ostream& out, const char* name, F body)
{
    // The line feed in front leaves an empty line before each block. The body runs at once,
    // between the two keywords, so a lambda passed here may capture the caller's locals by
    // reference.
    out << "\nBEGIN_" << name << '\n';
    body();
    out << "END_" << name << '\n';
}

// ---- The entry lines of the contig blocks ----

std::size_t FlankWidth(const ContigView& view)
{
    // Two blanks remain after a flank of full length: a flanking length of 10 gives a field of 12.
    return static_cast<std::size_t>(view.FlankingLength()) + 2;
}

// The longest read name plus extra blanks.
std::size_t NameWidth(const Contig& contig, int extra)
{
    // A name of maxNameLength characters is followed by exactly extra blanks: a length of 20 and
    // an extra of 3 give a field of 23.
    return static_cast<std::size_t>(contig.maxNameLength + extra);
}

void SiteLines(std::ostream& out, const ContigView& view, const AnalysisRun& run)
{
    String left;
    String right;
    for (const auto& entry : view.contig.snpSites) {
        const SnpSite& site = entry.second;
        Positions(out, view, site.position);
        // A SNP site is a single position, so it serves as both ends of the stretch whose flanks
        // are wanted.
        view.GetFlanks(site.position, site.position, left, right);
        Field(out, left.data, FlankWidth(view));
        Field(out, std::string(1, site.allele1), 3);
        Field(out, std::string(1, site.allele2), 3);
        Field(out, right.data, FlankWidth(view));
        out << PrintedScore(site, run) << '\n';
    }
}

void IndelSiteLines(std::ostream& out, const Contig& contig, bool showData)
{
    for (const IndelSite& site : contig.indelSites) {
        // Only sites whose flag is 0 are reported; the others leave no line.
        if (site.flag != 0)
            continue;
        Field(out, site.posn, 10);
        Field(out, site.start, 10);
        Field(out, site.end, 10);
        Field(out, site.indelLen, 5);
        Field(out, site.score, 5);
        if (showData) {
            // The floating value has no fixed width, just one blank after it, so the column behind
            // it does not line up from line to line.
            out << FloatText(site.llr) << ' ';
            Field(out, site.dbmsatPosn, 10);
        }
        out << '\n';
    }
}

// The genotype mark of an INDELGENOTYPE line.
const char* IndelMark(char code)
{
    switch (code) {
    case 'H':
        return " +- ";
    case 'L':
        return " ++ ";
    case 'S':
        return " -- ";
    default:
        return " NN ";
    }
}

// Walks a map of maps: the outer entries are loci and the inner ones are keyed by read name. The
// outer key is not printed, since each genotype carries its own position.
void IndelGenotypeLines(std::ostream& out, const Contig& contig, bool showData)
{
    for (const auto& locus : contig.readIndelGenotypes) {
        for (const auto& entry : locus.second) {
            const ReadIndelGenotype& genotype = entry.second;
            Field(out, genotype.posn, 10);
            // Only an 'H' genotype has a second position of its own to show; for other codes the
            // first position is repeated, so the number of columns stays the same.
            Field(out, genotype.code == 'H' ? genotype.secondPosition : genotype.posn, 10);
            Field(out, genotype.length, 5);
            // The read name is the key of the inner map, not a member of the genotype.
            Field(out, entry.first.data, NameWidth(contig, 7));
            Field(out, genotype.score, 5);
            if (showData) {
                out << FloatText(genotype.value) << ' ';
                Field(out, genotype.msatPosn, 10);
            }
            out << IndelMark(genotype.code) << '\n';
        }
    }
}

void ColumnIndelTagLines(std::ostream& out, const ContigView& view)
{
    String left;
    String right;
    for (const auto& entry : view.contig.columnIndelSites) {
        const ManualSite& tag = entry.second;
        Positions(out, view, tag.position);
        // The tag covers a stretch, so the flanks are taken outside its two ends, and the bases
        // between those ends are written as the middle column.
        view.GetFlanks(tag.position, tag.tagPosition, left, right);
        Field(out, left.data, FlankWidth(view));
        // The right flank is not padded, because it is followed only by the comment field, which
        // brings its own three blanks or is empty.
        out << view.BasesBetween(tag.position, tag.tagPosition) << "  " << right << CommentField(tag.comment)
            << '\n';
    }
}

void ColumnIndelCallLines(std::ostream& out, const ContigView& view)
{
    // The filter admits only sites that have a column-indel tag, which is what makes it valid to
    // follow columnIndelTag in the callback. One line is written per call, so the tag's position
    // and type repeat for each read.
    view.ForEachCall(ContigView::HasColumnIndelTag, [&](const SnpSite& site, const GenotypeCall& call) {
        Positions(out, view, site.columnIndelTag->position);
        Field(out, call.readPosition, 10);
        Field(out, view.ReadName(call.readIndex), NameWidth(view.contig, 0));
        out << site.columnIndelTag->tagType << '\n';
    });
}

void ManualGenotypeLines(std::ostream& out, const ContigView& view)
{
    for (const auto& entry : view.contig.manualGenotypes) {
        const ManualGenotype& tag = entry.second;
        Positions(out, view, tag.position);
        Field(out, tag.tagPosition, 10);
        Field(out, tag.readName.data, NameWidth(view.contig, 3));
        out << tag.tagType << CommentField(tag.comment) << '\n';
    }
}

void VerifiedLines(std::ostream& out, const ContigView& view)
{
    for (const auto& entry : view.contig.verifiedSites) {
        const ManualSite& tag = entry.second;
        Positions(out, view, tag.position);
        out << tag.tagType << CommentField(tag.comment) << '\n';
    }
}

void MicrosatelliteLines(std::ostream& out, const ContigView& view)
{
    for (const auto& entry : view.contig.microsatellites) {
        const RepeatSite& repeat = entry.second;
        Positions(out, view, repeat.position);
        out << "  ";
        // The length is the difference of two consensus positions, not of the stored ones: a
        // repeat from consensus position 100 to 112 is written as 12.
        Field(out, view.ConsensusPosition(repeat.end) - view.ConsensusPosition(repeat.position), 5);
        out << ' ' << repeat.count << '\n';
    }
}

void CoverageLines(std::ostream& out, Contig& contig)
{
    // Each line stands for a run of positions that share one coverage value, given by its first
    // and last position.
    for (const CoverageRun& run : CoverageRunsOf(contig)) {
        Field(out, run.first, 10);
        Field(out, run.last, 10);
        out << run.coverage << '\n';
    }
}

}  // namespace

void NormalOutFile::WriteHeader()
{
    std::ostream& out = *report;
    out << "BEGIN_MESSAGE\n"
        << '\n'
        << "BEGIN_HEADER\n"
        << rule << '\n'
        << "TERVALION Version " << options->version << "    Build " << options->buildStamp << '\n'
        << rule << '\n';
    // The header's keywords share a field of 22, so their values start in the same column; the
    // longest, TERVALION_THUMBPRINT, has 20 characters and keeps two blanks.
    Field(out, "TERVALION_THUMBPRINT", 22);
    out << static_cast<long long>(run->startTime.GetTimeValue()) << '\n';
    Field(out, "TIME", 22);
    out << run->dateText << '\n';
    Field(out, "CURRENT_DIRECTORY", 22);
    out << run->currentDir.data << '\n';
    // The line is left out altogether when no settings file path is known, rather than written
    // with an empty value.
    if (run->rcPath.HasNonBlank()) {
        Field(out, "RC_FILE", 22);
        out << run->rcPath.data << '\n';
    }
    out << "END_HEADER\n"
        << '\n'
        << "BEGIN_COMMAND_LINE\n";
    for (const ReportSetting& setting : ReportSettings(*options, *run)) {
        out << ' ';
        // A bare setting is a switch without a value, so its flag is not padded and the line has
        // no trailing blanks.
        if (setting.bare) {
            out << setting.flag;
        } else {
            // With the leading blank, values start in column 12: "-dir" is followed by 6 blanks,
            // "-quality" by 2.
            Field(out, setting.flag, 10);
            out << setting.value;
        }
        out << '\n';
    }
    out << "END_COMMAND_LINE\n";
    // Pushes the header out before the first contig is written.
    out.flush();
}

void NormalOutFile::WriteContig(Contig& contig)
{
    // This test comes before anything is written, so a contig without reads leaves not even an
    // empty BEGIN_CONTIG block.
    if (contig.empty())
        return;
    std::ostream& out = *report;
    const ContigView view(contig, *options);

    out << "\nBEGIN_CONTIG\n" << contig.consensus.name << '\n';
    // This line depends on refMode alone, while the reference column of the entry lines depends on
    // the view's HasReference.
    if (options->refMode != 0)
        out << "REFERENCE  " << view.ReferenceName() << '\n';
    if (options->blockPoly)
        Block(out, "POLY", [&] { SiteLines(out, view, *run); });
    if (options->blockGenotype)
        WriteGenotypeBlock(contig, false);
    if (options->blockColumnGenotype)
        WriteGenotypeBlock(contig, true);
    // Both conditions are needed: the block must be asked for and the indel search must be on. The
    // two indel blocks then appear together.
    if (options->indelOn && options->blockIndel) {
        Block(out, "INDELPOLY", [&] { IndelSiteLines(out, contig, options->showIndelData); });
        Block(out, "INDELGENOTYPE", [&] { IndelGenotypeLines(out, contig, options->showIndelData); });
    }
    if (options->blockPolyIndel)
        Block(out, "POLYINDEL", [&] { ColumnIndelTagLines(out, view); });
    if (options->blockColumnIndel)
        Block(out, "COLUMNINDEL", [&] { ColumnIndelCallLines(out, view); });
    if (options->blockManualGenotype)
        Block(out, "MANUALGENOTYPE", [&] { ManualGenotypeLines(out, view); });
    if (options->blockVerified)
        Block(out, "VERIFIED", [&] { VerifiedLines(out, view); });
    // The same two modes make ReportSettings list "-ms", so the block appears only in a report
    // whose settings name it.
    if (options->blockMicrosatellite && (options->msMode == 1 || options->msMode == 2))
        Block(out, "MICROSATELLITE", [&] { MicrosatelliteLines(out, view); });
    if (options->blockSample)
        WriteSampleBlock(contig);
    if (options->blockCoverage)
        Block(out, "COVERAGE", [&] { CoverageLines(out, contig); });
    out << "END_CONTIG\n";
}

void NormalOutFile::WriteGenotypeBlock(Contig& contig, bool column)
{
    std::ostream& out = *report;
    // The method gets only the contig, so it makes its own view instead of sharing the one in
    // WriteContig.
    const ContigView view(contig, *options);
    // One predicate serves both blocks; column alone decides which mark of the site is tested, and
    // a site with both marks appears in both blocks.
    auto selected = [column](const SnpSite& site) { return column ? site.columnTagged : site.called; };
    Block(out, column ? "COLUMNGENOTYPE" : "GENOTYPE", [&] {
        view.ForEachCall(selected, [&](const SnpSite& site, const GenotypeCall& call) {
            // The positions come straight from the site, without the conversion that Positions
            // makes through the view.
            Field(out, site.unpaddedPosition, 10);
            if (view.HasReference())
                Field(out, site.refPosition, 10);
            Field(out, call.readPosition, 10);
            Field(out, view.ReadName(call.readIndex), NameWidth(contig, 3));
            Field(out, std::string(1, call.allele1), 3);
            Field(out, std::string(1, call.allele2), 3);
            // What is printed is the rank of the call's score, not the score itself.
            out << run->GetRankOfScore(call.score, false) << '\n';
            // Flushes after every genotype line, unlike the other blocks, at the cost of one flush
            // per call.
            out.flush();
        });
    });
}

void NormalOutFile::WriteSampleBlock(Contig& contig)
{
    std::ostream& out = *report;
    const ContigView view(contig, *options);
    Block(out, "SAMPLE", [&] {
        // Samples keep the order of contig.sampleQuality. The name is looked up through the read
        // index, and the mean quality comes last, unpadded.
        for (const SampleQuality& sample : contig.sampleQuality) {
            Field(out, view.ReadName(sample.readIndex), NameWidth(contig, 3));
            Field(out, sample.clipStart, 10);
            Field(out, sample.clipEnd, 10);
            out << sample.meanQuality << '\n';
        }
    });
}

// Closes the message opened by WriteHeader. It does not flush; Close does that and checks the
// result.
void NormalOutFile::WriteFooter()
{
    *report << "END_MESSAGE\n";
}

}  // namespace Tervalion
