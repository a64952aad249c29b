/*
 * Writes the report as XML to the stream held by the base class, with the same options choosing
 * the blocks as in the plain layout. WriteHeader opens the report element, WriteContig adds one
 * contig element per call and WriteFooter closes the root, so the document is well formed only
 * when they run in that order. Block writes the tags of a block, and an Entry object writes one
 * line in it, opening its element when made and closing it when destroyed. Values and texts pass
 * through WriteXmlText, while element names are written as they are.
 */
#include "XMLOutFile.h"

#include <ostream>
#include <string>

#include "ContigView.h"
#include "Contig.h"
#include "Options.h"
#include "XmlText.h"

namespace Tervalion {

namespace {

// One element of text on its own line: indent blanks, the start tag, the
// escaped text and the end tag.
void TextElement(std::ostream& out, int indent, const char* name, const std::string& text)
{
    // The name goes out unescaped in both tags, so it must already be a valid element name.
    out << std::string(indent, ' ') << '<' << name << '>';
    WriteXmlText(out, text);
    out << "</" << name << ">\n";
}

// One entry line of a block: values separated by single blanks, each escaped.
class Entry {
public:
    // Writes the start tag at once. The object's lifetime is the extent of the element, so one
    // Entry must end before the next is made on the same stream. The name is kept as a pointer and
    // has to outlive the object.
    Entry(std::ostream& out, const char* name) : out(out), name(name)
    {
        out << "      <" << name << '>';
    }
    // The end tag is written when the scope ends, so callers have no closing call to make.
    ~Entry() { out << "</" << name << ">\n"; }
    // A copy would write the end tag a second time.
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // The next value, after one blank unless it is the first.
    Entry& operator<<(const std::string& value)
    {
        // An empty value still gets its separating blank, so an empty flank shows as two blanks in
        // a row.
        if (!first)
            out << ' ';
        first = false;
        WriteXmlText(out, value);
        return *this;
    }
    Entry& operator<<(const String& value) { return *this << std::string(value.data); }
    // An int converts equally well to long and to char, which makes the call ambiguous; this is
    // why callers cast their int values to long.
    Entry& operator<<(long value) { return *this << std::to_string(value); }
    // Keeps an allele a letter instead of its character code.
    Entry& operator<<(char value) { return *this << std::string(1, value); }
    // Text written straight after the last value, without a blank.
    void Append(const std::string& text) { WriteXmlText(out, text); }

private:
    // Held by reference, so the stream must outlive the entry.
    std::ostream& out;
    const char* name;
    bool first = true;
};

// The consensus position of p, then its reference position when the contig
// has a reference.
void Positions(Entry& entry, const ContigView& view, int p)
{
    entry << static_cast<long>(view.ConsensusPosition(p));
    if (view.HasReference())
        entry << static_cast<long>(view.ReferencePosition(p));
}

// A block element: its start tag, what body writes and its end tag.
template <class F>
void Block(std::ostream& out, const char* name, F body)
{
    // The block's element name gets the prefix "block-", which keeps it apart from entries of the
    // same name: "block-coverage" holds "coverage" elements.
    out << "    <block-" << name << ">\n";
    body();
    out << "    </block-" << name << ">\n";
}

// An entry's record: the site of a map entry, or the element itself.
template <class K, class V>
const V& RecordOf(const std::pair<const K, V>& item)
{
    return item.second;
}

// For a map entry both overloads match and the pair version wins as the more specialised one;
// elements of a plain sequence come here. This lets EntryBlock take either kind of container.
template <class T>
const T& RecordOf(const T& item)
{
    return item;
}

// A block element with one entry element per item, which fill fills.
template <class Items, class F>
void EntryBlock(std::ostream& out, const char* block, const char* name, const Items& items, F fill)
{
    Block(out, block, [&] {
        for (const auto& item : items) {
            // Made inside the loop, so its end tag is written before the next item's start tag.
            Entry entry(out, name);
            fill(entry, RecordOf(item));
        }
    });
}

// The column-indel tags that SNP sites link to, in the order of the sites.
void IndelSiteEntries(std::ostream& out, const ContigView& view)
{
    String left;
    String right;
    // Goes through the SNP sites and not through columnIndelSites as the plain report does, so a
    // tag that no site links to is not written, and one linked from two sites is written twice.
    for (const auto& item : view.contig.snpSites) {
        // Has to come before the dereference below, since a site without a tag has nothing to
        // point to.
        if (!ContigView::HasColumnIndelTag(item.second))
            continue;
        const ManualSite& tag = *item.second.columnIndelTag;
        Entry entry(out, "indel_site");
        Positions(entry, view, tag.position);
        view.GetFlanks(tag.position, tag.tagPosition, left, right);
        entry << left << view.BasesBetween(tag.position, tag.tagPosition) << right;
        // Appended and not streamed, because the comment field brings its own three blanks and an
        // empty one must add nothing.
        entry.Append(CommentField(tag.comment));
    }
}

}  // namespace

void XMLOutFile::WriteHeader()
{
    std::ostream& out = *report;
    out << "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
        << "<report program=\"Tervalion\" version=\"";
    // The last argument is true for text inside an attribute, here and for the build; element
    // content is written without it.
    WriteXmlText(out, options->version, true);
    out << "\" build=\"";
    WriteXmlText(out, options->buildStamp, true);
    out << "\">\n"
        << "  <header>\n";
    TextElement(out, 4, "thumbprint", std::to_string(static_cast<long long>(run->startTime.GetTimeValue())));
    TextElement(out, 4, "time", run->dateText);
    TextElement(out, 4, "current_dir", run->currentDir.data);
    // Leaves the element out instead of writing an empty one when there is no path.
    if (run->rcPath.HasNonBlank())
        TextElement(out, 4, "rc_file", run->rcPath.data);
    out << "  </header>\n"
        << "  <command_line>\n";
    for (const ReportSetting& setting : ReportSettings(*options, *run)) {
        // A setting without an element name exists only in the plain report, as "-lomem" does. The
        // others use xmlValue, which may differ from the plain value.
        if (setting.element != nullptr)
            TextElement(out, setting.indent, setting.element, setting.xmlValue);
    }
    out << "  </command_line>\n";
}

void XMLOutFile::WriteContig(Contig& contig)
{
    // Returns before the start tag, so a contig without reads leaves no empty element.
    if (contig.empty())
        return;
    std::ostream& out = *report;
    const ContigView view(contig, *options);
    // Shared by the calls of the snp_site lambda below, which captures them by reference;
    // EntryBlock runs it before returning.
    String left;
    String right;

    out << "\n  <contig>\n";
    TextElement(out, 4, "contig_name", contig.consensus.name);
    // The name depends on refMode, the reference positions in the entries on the view's
    // HasReference.
    if (options->refMode != 0)
        TextElement(out, 4, "reference_name", view.ReferenceName());
    if (options->blockPoly) {
        EntryBlock(out, "snp_site", "snp_site", contig.snpSites, [&](Entry& entry, const SnpSite& site) {
            Positions(entry, view, site.position);
            view.GetFlanks(site.position, site.position, left, right);
            entry << left << site.allele1 << site.allele2 << right << static_cast<long>(PrintedScore(site, *run));
        });
    }
    if (options->blockGenotype)
        WriteGenotypeBlock(contig, false);
    if (options->blockColumnGenotype)
        WriteGenotypeBlock(contig, true);
    if (options->blockIndel && options->indelOn)
        Block(out, "marked_indel", [] {});
    if (options->blockPolyIndel)
        Block(out, "indel_site", [&] { IndelSiteEntries(out, view); });
    if (options->blockColumnIndel) {
        Block(out, "manual_indel", [&] {
            // The filter guarantees the tag that the callback follows. Each call gets its own
            // entry, closed when the callback returns.
            view.ForEachCall(ContigView::HasColumnIndelTag, [&](const SnpSite& site, const GenotypeCall& call) {
                Entry entry(out, "indel_genotype");
                Positions(entry, view, site.columnIndelTag->position);
                entry << static_cast<long>(call.readPosition) << view.ReadName(call.readIndex)
                      << site.columnIndelTag->tagType;
            });
        });
    }
    if (options->blockManualGenotype) {
        // The container is a map, so RecordOf hands the lambda the mapped tag without its key.
        EntryBlock(out, "manual_genotype", "manual_genotype", contig.manualGenotypes,
                   [&](Entry& entry, const ManualGenotype& tag) {
                       Positions(entry, view, tag.position);
                       entry << static_cast<long>(tag.tagPosition) << tag.readName << tag.tagType;
                       entry.Append(CommentField(tag.comment));
                   });
    }
    if (options->blockVerified) {
        EntryBlock(out, "verified_site", "verified_site", contig.verifiedSites,
                   [&](Entry& entry, const ManualSite& tag) {
                       Positions(entry, view, tag.position);
                       entry << tag.tagType;
                       entry.Append(CommentField(tag.comment));
                   });
    }
    if (options->blockMicrosatellite && (options->msMode == 1 || options->msMode == 2)) {
        EntryBlock(out, "microsatellite", "microsatellite", contig.microsatellites,
                   [&](Entry& entry, const RepeatSite& repeat) {
                       Positions(entry, view, repeat.position);
                       // Append adds two blanks and the next value brings its separator, so three
                       // blanks stand between the positions and the length.
                       entry.Append("  ");
                       // The length is a difference of consensus positions: 100 to 112 gives 12.
                       entry << static_cast<long>(view.ConsensusPosition(repeat.end)
                                                  - view.ConsensusPosition(repeat.position))
                             << static_cast<long>(repeat.count);
                   });
    }
    if (options->blockSample)
        WriteSampleBlock(contig);
    if (options->blockCoverage) {
        // Inside this lambda run is the coverage run and not the member of that name. The runs
        // returned by CoverageRunsOf live until the EntryBlock call ends, so passing them directly
        // is valid.
        EntryBlock(out, "coverage", "coverage", CoverageRunsOf(contig), [](Entry& entry, const CoverageRun& run) {
            entry << run.first << run.last << run.coverage;
        });
    }
    out << "  </contig>\n";
}

void XMLOutFile::WriteGenotypeBlock(Contig& contig, bool column)
{
    std::ostream& out = *report;
    const ContigView view(contig, *options);
    // The column argument picks the mark that selects a site; a site with both marks is written in
    // both blocks.
    auto selected = [column](const SnpSite& site) { return column ? site.columnTagged : site.called; };
    // The entries are named snp_genotype in both cases, so only the enclosing block element tells
    // a reader which kind of site they belong to.
    Block(out, column ? "manual_snp" : "snp_genotype", [&] {
        view.ForEachCall(selected, [&](const SnpSite& site, const GenotypeCall& call) {
            Entry entry(out, "snp_genotype");
            entry << static_cast<long>(site.unpaddedPosition);
            if (view.HasReference())
                entry << static_cast<long>(site.refPosition);
            // The alleles are streamed as characters and the score is replaced by its rank, as in
            // the plain report.
            entry << static_cast<long>(call.readPosition) << view.ReadName(call.readIndex) << call.allele1
                  << call.allele2 << static_cast<long>(run->GetRankOfScore(call.score, false));
        });
    });
}

void XMLOutFile::WriteSampleBlock(Contig& contig)
{
    std::ostream& out = *report;
    const ContigView view(contig, *options);
    // The entries follow the order of contig.sampleQuality, with names looked up by read index.
    EntryBlock(out, "sample_quality", "sample_quality", contig.sampleQuality,
               [&](Entry& entry, const SampleQuality& sample) {
                   entry << view.ReadName(sample.readIndex) << static_cast<long>(sample.clipStart)
                         << static_cast<long>(sample.clipEnd) << static_cast<long>(sample.meanQuality);
               });
}

// Closes the root element that WriteHeader left open; flushing and the error check are left to
// Close.
void XMLOutFile::WriteFooter()
{
    *report << "</report>\n";
}

}  // namespace Tervalion
