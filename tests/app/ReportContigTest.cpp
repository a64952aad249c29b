// The contig blocks of both report layouts, byte for byte, on a hand-built
// contig that fills every block; the block switches; the texts the XML
// report escapes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Contig.h"
#include "NormalOutFile.h"
#include "ReportTesting.h"
#include "RichContig.h"
#include "XMLOutFile.h"

using ReportTesting::FillRichContig;
using ReportTesting::Golden;
using ReportTesting::ReportRun;
using ReportTesting::WriteReport;
using Tervalion::Contig;
using Tervalion::NormalOutFile;
using Tervalion::XMLOutFile;

namespace {

// The settings of rich.*: microsatellites and indels on.
void RichSettings(ReportRun& setup)
{
    setup.options.msMode = 1;
    setup.options.indelOn = true;
}

// The settings of rich-ref.*: a reference, ranking at rank 4, the indel data columns.
void RichReferenceSettings(ReportRun& setup)
{
    RichSettings(setup);
    setup.options.refMode = 1;
    setup.options.showIndelData = true;
    setup.run.rankIndex = 4;
}

template <class W>
std::string RichReport(ReportRun& setup, bool withReference)
{
    Contig contig(&setup.options);
    FillRichContig(contig, withReference);
    return WriteReport<W>(setup, [&](W& writer) { writer.WriteContig(contig); });
}

// The contig part of a report: from the empty line before the contig to the
// end of its closing line.
std::string ContigPart(const std::string& report, bool xml)
{
    const std::string open = xml ? "\n  <contig>\n" : "\nBEGIN_CONTIG\n";
    const std::string close = xml ? "  </contig>\n" : "END_CONTIG\n";
    const std::size_t start = report.find(open);
    const std::size_t end = report.find(close);
    if (start == std::string::npos || end == std::string::npos)
        return "(no contig)";
    return report.substr(start + 1, end + close.size() - start - 1);
}

// text without the lines from the one equal to first to the one equal to
// last, both included (first and last without their line feeds).
std::string WithoutLines(std::string text, const std::string& first, const std::string& last)
{
    const std::size_t start = text.find("\n" + first + "\n");
    const std::size_t end = text.find("\n" + last + "\n", start);
    if (start == std::string::npos || end == std::string::npos)
        return "(" + first + " missing)";
    return text.erase(start + 1, end + last.size() + 1 - start);
}

// text without a plain block: its empty line, BEGIN_ and END_ lines and
// the entries between.
std::string WithoutPlainBlock(std::string text, const std::string& block)
{
    const std::size_t start = text.find("\n\nBEGIN_" + block + "\n");
    const std::string last = "\nEND_" + block + "\n";
    const std::size_t end = text.find(last, start);
    if (start == std::string::npos || end == std::string::npos)
        return "(" + block + " missing)";
    return text.erase(start + 1, end + last.size() - start - 1);
}

}  // namespace

TEST(ReportContigTest, RichContigInBothLayouts)
{
    ReportRun plain;
    RichSettings(plain);
    EXPECT_EQ(RichReport<NormalOutFile>(plain, false), Golden("rich.txt"));
    ReportRun xml;
    RichSettings(xml);
    const std::string document = RichReport<XMLOutFile>(xml, false);
    EXPECT_EQ(document, Golden("rich.xml"));
    EXPECT_WELL_FORMED(document);
}

TEST(ReportContigTest, RichContigWithReferenceRanksAndIndelData)
{
    ReportRun plain;
    RichReferenceSettings(plain);
    EXPECT_EQ(RichReport<NormalOutFile>(plain, true), Golden("rich-ref.txt"));
    ReportRun xml;
    RichReferenceSettings(xml);
    const std::string document = RichReport<XMLOutFile>(xml, true);
    EXPECT_EQ(document, Golden("rich-ref.xml"));
    EXPECT_WELL_FORMED(document);
}

// With a reference mode but no reference read in the contig: the reference
// line says None, and everything else is as without a reference mode.
TEST(ReportContigTest, ReferenceModeWithoutReference)
{
    for (int mode : {1, 2}) {
        ReportRun plain;
        RichSettings(plain);
        plain.options.refMode = mode;
        std::string expected = ContigPart(Golden("rich.txt"), false);
        expected.insert(expected.find("Contig7\n") + 8, "REFERENCE  None\n");
        EXPECT_EQ(ContigPart(RichReport<NormalOutFile>(plain, false), false), expected);

        ReportRun xml;
        RichSettings(xml);
        xml.options.refMode = mode;
        expected = ContigPart(Golden("rich.xml"), true);
        const std::string name = "    <contig_name>Contig7</contig_name>\n";
        expected.insert(expected.find(name) + name.size(), "    <reference_name>None</reference_name>\n");
        EXPECT_EQ(ContigPart(RichReport<XMLOutFile>(xml, false), true), expected);
    }
}

// Each switch turned off leaves out its blocks and nothing else.
TEST(ReportContigTest, BlockSwitches)
{
    using Tervalion::Options;
    struct Case {
        const char* name;
        std::function<void(Options&)> off;
        std::vector<std::string> plainBlocks;   // left out of the plain report
        std::vector<std::string> xmlBlocks;     // left out of the XML report
    };
    const std::vector<Case> cases = {
        {"POLY", [](Options& o) { o.blockPoly = false; }, {"POLY"}, {"snp_site"}},
        {"GENOTYPE", [](Options& o) { o.blockGenotype = false; }, {"GENOTYPE"}, {"snp_genotype"}},
        {"COLUMNGENOTYPE", [](Options& o) { o.blockColumnGenotype = false; }, {"COLUMNGENOTYPE"}, {"manual_snp"}},
        {"INDEL", [](Options& o) { o.blockIndel = false; }, {"INDELPOLY", "INDELGENOTYPE"}, {"marked_indel"}},
        {"-indel off", [](Options& o) { o.indelOn = false; }, {"INDELPOLY", "INDELGENOTYPE"}, {"marked_indel"}},
        {"POLYINDEL", [](Options& o) { o.blockPolyIndel = false; }, {"POLYINDEL"}, {"indel_site"}},
        {"COLUMNINDEL", [](Options& o) { o.blockColumnIndel = false; }, {"COLUMNINDEL"}, {"manual_indel"}},
        {"MANUALGENOTYPE", [](Options& o) { o.blockManualGenotype = false; }, {"MANUALGENOTYPE"},
         {"manual_genotype"}},
        {"VERIFIED", [](Options& o) { o.blockVerified = false; }, {"VERIFIED"}, {"verified_site"}},
        {"MICROSATELLITE", [](Options& o) { o.blockMicrosatellite = false; }, {"MICROSATELLITE"},
         {"microsatellite"}},
        {"-ms off", [](Options& o) { o.msMode = 0; }, {"MICROSATELLITE"}, {"microsatellite"}},
        {"SAMPLE", [](Options& o) { o.blockSample = false; }, {"SAMPLE"}, {"sample_quality"}},
        {"COVERAGE", [](Options& o) { o.blockCoverage = false; }, {"COVERAGE"}, {"coverage"}},
    };
    for (const Case& c : cases) {
        ReportRun plain;
        RichSettings(plain);
        c.off(plain.options);
        std::string expected = ContigPart(Golden("rich.txt"), false);
        for (const std::string& block : c.plainBlocks)
            expected = WithoutPlainBlock(expected, block);
        EXPECT_EQ(ContigPart(RichReport<NormalOutFile>(plain, false), false), expected) << c.name;

        ReportRun xml;
        RichSettings(xml);
        c.off(xml.options);
        expected = ContigPart(Golden("rich.xml"), true);
        for (const std::string& block : c.xmlBlocks)
            expected = WithoutLines(expected, "    <block-" + block + ">", "    </block-" + block + ">");
        EXPECT_EQ(ContigPart(RichReport<XMLOutFile>(xml, false), true), expected) << c.name;
    }
}
