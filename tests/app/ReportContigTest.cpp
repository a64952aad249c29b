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
    // RichReferenceSettings starts from these two values too, so a change here changes what both
    // pairs of expected files, rich.* and rich-ref.*, must hold.
    setup.options.msMode = 1;
    setup.options.indelOn = true;
}

// The settings of rich-ref.*: a reference, ranking at rank 4, the indel data columns.
void RichReferenceSettings(ReportRun& setup)
{
    // The plain rich settings come first and the rest is added on top, so rich-ref.* differs from
    // rich.* only by the three settings below and the reference in the contig.
    RichSettings(setup);
    setup.options.refMode = 1;
    setup.options.showIndelData = true;
    setup.run.rankIndex = 4;
}

// Builds the filled contig and returns the whole report as text, header included. The caller names
// the writer class W, since it can't be deduced from the arguments.
template <class W>
std::string RichReport(ReportRun& setup, bool withReference)
{
    // The contig takes a pointer to the options of this same setup, so callers apply their
    // settings before calling. The lambda holds the contig by reference, which works because
    // WriteReport returns before the contig goes out of scope.
    Contig contig(&setup.options);
    FillRichContig(contig, withReference);
    return WriteReport<W>(setup, [&](W& writer) { writer.WriteContig(contig); });
}

// The contig part of a report: from the empty line before the contig to the
// end of its closing line.
std::string ContigPart(const std::string& report, bool xml)
{
    // The opening marker carries the line feed before it, so it matches only at the start of a
    // line. The closing marker is the first one in the report, which is enough for reports with a
    // single contig.
    const std::string open = xml ? "\n  <contig>\n" : "\nBEGIN_CONTIG\n";
    const std::string close = xml ? "  </contig>\n" : "END_CONTIG\n";
    const std::size_t start = report.find(open);
    const std::size_t end = report.find(close);
    if (start == std::string::npos || end == std::string::npos)
        return "(no contig)";
    // The result begins right after the matched line feed and ends with the line feed of the
    // closing line. With start 10, end 50 and the 11 characters of the plain closing line, it
    // takes 50 characters from 11, that is 11 to 60.
    return report.substr(start + 1, end + close.size() - start - 1);
}

// text without the lines from the one equal to first to the one equal to
// last, both included (first and last without their line feeds).
std::string WithoutLines(std::string text, const std::string& first, const std::string& last)
{
    // The line feeds on both sides make the search match whole lines only, indentation included. A
    // line at the very start of text has no line feed before it and is not found.
    const std::size_t start = text.find("\n" + first + "\n");
    const std::size_t end = text.find("\n" + last + "\n", start);
    if (start == std::string::npos || end == std::string::npos)
        return "(" + first + " missing)";
    // The line feed before first stays, as it ends the previous line, and the one after last goes.
    // In "a\nF\nx\nL\nb\n", start is 1 and end is 5, so 6 characters from position 2 are erased
    // and "a\nb\n" remains.
    return text.erase(start + 1, end + last.size() + 1 - start);
}

// text without a plain block: its empty line, BEGIN_ and END_ lines and
// the entries between.
std::string WithoutPlainBlock(std::string text, const std::string& block)
{
    // The line feed after the name keeps POLY from matching BEGIN_POLYINDEL, and BEGIN_ before it
    // keeps GENOTYPE from matching BEGIN_COLUMNGENOTYPE. The first of the two leading line feeds
    // ends the previous line, the second is the empty line.
    const std::size_t start = text.find("\n\nBEGIN_" + block + "\n");
    const std::string last = "\nEND_" + block + "\n";
    const std::size_t end = text.find(last, start);
    if (start == std::string::npos || end == std::string::npos)
        return "(" + block + " missing)";
    // Erasing from start + 1 keeps the previous line's own line feed and removes the empty line,
    // the block and the line feed after END_. What follows the block then joins up with no gap
    // left behind.
    return text.erase(start + 1, end + last.size() - start - 1);
}

}  // namespace

// Without a reference (rich.*); with a reference, ranking and the indel data
// columns (rich-ref.*).
TEST(ReportContigTest, RichContigInBothLayouts)
{
    // A plain function pointer is enough for the settings, as both candidates are ordinary
    // functions that change the setup passed to them.
    struct Case {
        void (*settings)(ReportRun&);
        bool withReference;
        const char* golden;
    };
    // Each layout gets a fresh ReportRun with the same settings, so nothing the plain run leaves
    // in its setup can reach the XML run. The XML text is first compared with its expected file
    // and then checked for being well-formed.
    for (const Case& c : {Case{RichSettings, false, "rich"}, Case{RichReferenceSettings, true, "rich-ref"}}) {
        ReportRun plain;
        c.settings(plain);
        EXPECT_EQ(RichReport<NormalOutFile>(plain, c.withReference), Golden(c.golden + std::string(".txt")));
        ReportRun xml;
        c.settings(xml);
        const std::string document = RichReport<XMLOutFile>(xml, c.withReference);
        EXPECT_EQ(document, Golden(c.golden + std::string(".xml")));
        EXPECT_WELL_FORMED(document);
    }
}

// With a reference mode but no reference read in the contig: the reference
// line says None, and everything else is as without a reference mode.
TEST(ReportContigTest, ReferenceModeWithoutReference)
{
    // Both modes share one expectation, derived from the rich.* files instead of stored in files
    // of its own. Only the contig part is compared, because the command-line block does change
    // with refMode.
    for (int mode : {1, 2}) {
        ReportRun plain;
        RichSettings(plain);
        plain.options.refMode = mode;
        std::string expected = ContigPart(Golden("rich.txt"), false);
        // "Contig7\n" is 8 characters long, so adding 8 to its position lands at the start of the
        // line below the contig name, where the reference line belongs.
        expected.insert(expected.find("Contig7\n") + 8, "REFERENCE  None\n");
        EXPECT_EQ(ContigPart(RichReport<NormalOutFile>(plain, false), false), expected);

        ReportRun xml;
        RichSettings(xml);
        xml.options.refMode = mode;
        expected = ContigPart(Golden("rich.xml"), true);
        const std::string name = "    <contig_name>Contig7</contig_name>\n";
        // The same step as for the plain text, with the length taken from the searched line. The
        // inserted element has the indentation of the contig name.
        expected.insert(expected.find(name) + name.size(), "    <reference_name>None</reference_name>\n");
        EXPECT_EQ(ContigPart(RichReport<XMLOutFile>(xml, false), true), expected);
    }
}

// Each switch turned off leaves out its blocks and nothing else.
TEST(ReportContigTest, BlockSwitches)
{
    using Tervalion::Options;
    // The off function runs after RichSettings and so can undo what that switched on, as the
    // "-indel off" and "-ms off" cases do. The two lists are separate because one switch may cover
    // a different number of blocks in each layout.
    struct Case {
        const char* name;
        std::function<void(Options&)> off;
        std::vector<std::string> plainBlocks;   // left out of the plain report
        std::vector<std::string> xmlBlocks;     // left out of the XML report
    };
    // blockIndel and indelOn each suffice to drop the indel blocks: two in the plain report,
    // INDELPOLY and INDELGENOTYPE, but the single marked_indel in the XML report. The POLYINDEL
    // and COLUMNINDEL blocks do not depend on indelOn, so they stay in the "-indel off"
    // expectation.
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
        // Blocks are cut one after the other from the same text. If one isn't there, the text
        // becomes a "missing" note, so the comparison fails and shows the block's name.
        for (const std::string& block : c.plainBlocks)
            expected = WithoutPlainBlock(expected, block);
        EXPECT_EQ(ContigPart(RichReport<NormalOutFile>(plain, false), false), expected) << c.name;

        ReportRun xml;
        RichSettings(xml);
        c.off(xml.options);
        expected = ContigPart(Golden("rich.xml"), true);
        // The four blanks are part of the lines searched for, as WithoutLines compares whole
        // lines. XML blocks have no empty line before them, so WithoutPlainBlock would not fit
        // here.
        for (const std::string& block : c.xmlBlocks)
            expected = WithoutLines(expected, "    <block-" + block + ">", "    </block-" + block + ">");
        EXPECT_EQ(ContigPart(RichReport<XMLOutFile>(xml, false), true), expected) << c.name;
    }
}

// The contig is filled first and emptied afterwards, so the test covers a contig that once held
// data, not merely a new one.
TEST(ReportContigTest, ContigWithoutReadsWritesNothing)
{
    ReportRun plain;
    RichSettings(plain);
    ReportRun xml;
    RichSettings(xml);
    // The writer parameter is generic so that one lambda serves both report classes. It builds its
    // own contig on each call, bound to the options of the setup it is given.
    auto withoutReads = [](ReportRun& setup, auto& writer) {
        Contig contig(&setup.options);
        FillRichContig(contig, false);
        contig.DeleteAll();
        writer.WriteContig(contig);
    };
    const std::string text = WriteReport<NormalOutFile>(plain, [&](NormalOutFile& w) { withoutReads(plain, w); });
    // The bare word covers the opening and the closing line at once. The next check adds that the
    // end of the command-line block is followed directly by the end of the report, without even an
    // empty line.
    EXPECT_EQ(text.find("CONTIG"), std::string::npos);
    EXPECT_NE(text.find("END_COMMAND_LINE\nEND_MESSAGE\n"), std::string::npos);
    const std::string document = WriteReport<XMLOutFile>(xml, [&](XMLOutFile& w) { withoutReads(xml, w); });
    EXPECT_NE(document.find("  </command_line>\n</report>\n"), std::string::npos);
}

// A flanking length of 0 leaves flank fields of two blanks in the plain
// report and empty values in the XML report.
TEST(ReportContigTest, FlankingLengths)
{
    // The consensus is ACGT and the site lies on aligned position 1, printed as base 2. Length 1
    // gives the flanks A and G. Length 4 runs past both ends, so the left flank is filled up on
    // its outer side to ---A and the right one to GT--.
    struct Case {
        int length;
        const char* plain;
        const char* xml;
    };
    const Case cases[] = {
        {0, "2           C  T    50\n", "      <snp_site>2  C T  50</snp_site>\n"},
        {1, "2         A  C  T  G  50\n", "      <snp_site>2 A C T G 50</snp_site>\n"},
        {4, "2         ---A  C  T  GT--  50\n", "      <snp_site>2 ---A C T GT-- 50</snp_site>\n"},
    };
    for (const Case& c : cases) {
        ReportRun setup;
        setup.options.flankingLength = c.length;
        // Called once per writer, so each report is made from a newly built contig with the same
        // content.
        auto write = [&setup](auto& writer) {
            Contig contig(&setup.options);
            contig.consensus.SetPlacement(Tervalion::String("c"), 0, false);
            contig.SetConsensus("ACGT");
            ReportTesting::AddRead(contig, "r");
            contig.snpSites.Add(ReportTesting::Site(1, 2, 0, 0.5f, 'C', 'T', true));
            writer.WriteContig(contig);
        };
        // The line is searched together with the block's first and last lines, which also proves
        // that it is the only entry.
        EXPECT_NE(WriteReport<NormalOutFile>(setup, write).find("BEGIN_POLY\n" + std::string(c.plain) + "END_POLY\n"),
                  std::string::npos)
            << c.length;
        EXPECT_NE(WriteReport<XMLOutFile>(setup, write).find(c.xml), std::string::npos) << c.length;
    }
}

// Positions of a complemented reference fall along the contig: each run
// ends at the next run's first position plus 1, the last one at position 1.
TEST(ReportContigTest, CoverageRuns)
{
    // Each entry of lines holds first position, last position and coverage, separated by single
    // blanks. The test turns it into the form of each layout.
    struct Case {
        const char* name;
        bool complemented;
        const char* consensus;
        std::vector<int> coverage;
        std::vector<std::string> lines;
    };
    // In the complemented case the runs start at 8, 6 and 3, so the first ends at 6 + 1 = 7, the
    // second at 3 + 1 = 4 and the last at 1. In AC*GT the 7 on the pad column makes no run and
    // does not split the run of 4 around it, which gives 4 to 2, then 1 to 1 for the last base.
    const std::vector<Case> cases = {
        {"forward", false, "ACGTACGT", {1, 1, 2, 2, 2, 3, 3, 3}, {"1 2 1", "3 5 2", "6 8 3"}},
        {"complemented", true, "ACGTACGT", {1, 1, 2, 2, 2, 3, 3, 3}, {"8 7 1", "6 4 2", "3 1 3"}},
        {"complemented, change at the last base", true, "AC*GT", {4, 4, 7, 4, 5}, {"4 2 4", "1 1 5"}},
        {"constant", false, "ACGT", {2, 2, 2, 2}, {"1 4 2"}},
        {"complemented and constant", true, "ACGT", {2, 2, 2, 2}, {"4 1 2"}},
        {"no bases", false, "", {}, {}},
    };
    for (const Case& c : cases) {
        ReportRun setup;
        // The mode is 2 even for the forward cases. What differs between the cases is the
        // complemented flag passed to the reference's SetPlacement.
        setup.options.refMode = 2;
        auto write = [&](auto& writer) {
            Contig contig(&setup.options);
            contig.consensus.SetPlacement(Tervalion::String("c"), 0, false);
            contig.SetConsensus(c.consensus);
            contig.reference.SetPlacement(Tervalion::String("ref"), 0, c.complemented);
            // The reference gets the consensus bases, pads included, from the same start, so their
            // columns match one to one and the expected positions can be read off the consensus.
            contig.reference.SetBases(std::string(c.consensus));
            // This points into the contig itself, so it holds only while this contig object lives
            // and stays in place.
            contig.active = &contig.reference;
            // The values are set per aligned column, so a pad column has one too. The case without
            // bases skips the loop and expects a block with no entries.
            for (std::size_t p = 0; p < c.coverage.size(); ++p)
                contig.coverage[p] = c.coverage[p];
            ReportTesting::AddRead(contig, "r");
            writer.WriteContig(contig);
        };
        std::string plain = "BEGIN_COVERAGE\n";
        std::string xml = "    <block-coverage>\n";
        for (const std::string& line : c.lines) {
            std::string fields = line;
            const std::size_t first = fields.find(' ');
            const std::size_t second = fields.find(' ', first + 1);
            std::string a = fields.substr(0, first);
            std::string b = fields.substr(first + 1, second - first - 1);
            // Both positions are filled with blanks to ten characters, so "8 7 1" becomes 8, nine
            // blanks, 7, nine blanks, 1. A position longer than ten characters would make the
            // unsigned subtraction wrap around.
            plain += a + std::string(10 - a.size(), ' ') + b + std::string(10 - b.size(), ' ')
                     + fields.substr(second + 1) + "\n";
            xml += "      <coverage>" + line + "</coverage>\n";
        }
        plain += "END_COVERAGE\n";
        xml += "    </block-coverage>\n";
        EXPECT_NE(WriteReport<NormalOutFile>(setup, write).find(plain), std::string::npos) << c.name << "\n" << plain;
        EXPECT_NE(WriteReport<XMLOutFile>(setup, write).find(xml), std::string::npos) << c.name << "\n" << xml;
    }
}

// Names, paths, patterns, tag types and comments holding markup characters,
// controls and Latin-1 bytes: the XML report escapes them and still parses;
// the plain report writes them as they are.
TEST(ReportContigTest, TextsFromTheInputInTheXmlReport)
{
    // Sets the texts of the header and command-line block, while the write lambda below supplies
    // those of the contig. The source separator is a character stored in sourceIdLength, and a
    // start of -1 marks it as such, so '<' is printed as "/<".
    auto hostile = [](ReportRun& setup) {
        setup.options.buildStamp = "Dec \"21\" <2026> & \x01";
        setup.options.groupRegex = "^(a|b)&<\"x\">\x1f";
        setup.options.aceFile = "caf\xe9.ace";
        setup.run.currentDir = "/tmp/d\xe9j\xe0 vu & <co>/";
        setup.run.rcPath = "/tmp/rc\"&\"";
        setup.options.refMode = 1;
        setup.options.sourceIdLength = '<';
        setup.options.sourceIdStart = -1;
    };
    auto write = [](ReportRun& setup, auto& writer) {
        Contig contig(&setup.options);
        contig.consensus.SetPlacement(Tervalion::String("C<1>&\"2\""), 0, false);
        contig.SetConsensus("ACGTACGT");
        contig.reference.SetPlacement(Tervalion::String("ref\xff<"), 0, false);
        contig.reference.SetBases(std::string("ACGTACGT"));
        // The literal is split after \xe9 because a hex escape takes every hex digit that follows,
        // and the "ad" of the name would otherwise become part of it.
        ReportTesting::AddRead(contig, "r\xe9" "ad&1<2>");
        Tervalion::SnpSite site = ReportTesting::Site(3, 4, 4, 0.9f, 'T', 'C', true);
        site.columnTagged = true;
        site.calls = {ReportTesting::Call(0, 4, 'T', 'C', 90)};
        // The comment holds a line feed: the expected indel_site entry stops before it, so "2nd"
        // must not appear there.
        contig.columnIndelSites.Add(ReportTesting::Tag(3, 4, "ty<p>e&", "com\x02ment <&> \xfc\n2nd"));
        site.columnIndelTagged = true;
        // The tag has to be in the contig before its address can be taken, and the pointer refers
        // to the contig's own entry. This relies on it being the only tag, as begin() picks the
        // first.
        site.columnIndelTag = &contig.columnIndelSites.begin()->second;
        contig.snpSites.Add(site);
        // \xc3\xa9 is a valid UTF-8 sequence and is expected unchanged, as is \x7f, whereas a lone
        // \xe9 elsewhere turns into &#xE9;.
        contig.verifiedSites.Add(ReportTesting::Tag(2, 2, "v&", "\"quoted\" \x7f\xc3\xa9"));
        Tervalion::ManualGenotype manual(1);
        manual.readName = "r\xe9" "ad&1<2>";
        manual.tagType = "m>";
        manual.comment = "a\x1b[0mb";
        contig.manualGenotypes.Add(manual);
        Tervalion::SampleQuality quality;
        contig.sampleQuality.push_back(quality);
        writer.WriteContig(contig);
    };

    ReportRun xml;
    hostile(xml);
    const std::string document = WriteReport<XMLOutFile>(xml, [&](XMLOutFile& w) { write(xml, w); });
    // Markup characters become entities and low control characters a question mark. Double quotes
    // are replaced only in the build attribute and stay as they are in element text. The indel
    // entry shows 3 bases on each side of TA, filled up to 10 with dashes.
    const std::vector<std::string> escaped = {
        "build=\"Dec &quot;21&quot; &lt;2026&gt; &amp; ?\">",
        "<current_dir>/tmp/d&#xE9;j&#xE0; vu &amp; &lt;co&gt;/</current_dir>",
        "<rc_file>/tmp/rc\"&amp;\"</rc_file>",
        "<ace_file>caf&#xE9;.ace</ace_file>",
        "<source_id>/&lt;</source_id>",
        "<group_regex>^(a|b)&amp;&lt;\"x\"&gt;?</group_regex>",
        "<contig_name>C&lt;1&gt;&amp;\"2\"</contig_name>",
        "<reference_name>ref&#xFF;&lt;</reference_name>",
        "<snp_genotype>4 4 4 r&#xE9;ad&amp;1&lt;2&gt; T C 90</snp_genotype>",
        "<indel_site>4 4 -------ACG TA CGT-------   com?ment &lt;&amp;&gt; &#xFC;</indel_site>",
        "<indel_genotype>4 4 4 r&#xE9;ad&amp;1&lt;2&gt; ty&lt;p&gt;e&amp;</indel_genotype>",
        "<manual_genotype>2 2 0 r&#xE9;ad&amp;1&lt;2&gt; m&gt;   a?[0mb</manual_genotype>",
        "<verified_site>3 3 v&amp;   \"quoted\" \x7f\xc3\xa9</verified_site>",
        "<sample_quality>r&#xE9;ad&amp;1&lt;2&gt; 0 0 0</sample_quality>",
    };
    for (const std::string& text : escaped)
        EXPECT_NE(document.find(text), std::string::npos) << text << "\n" << document;

    ReportRun plain;
    hostile(plain);
    const std::string text = WriteReport<NormalOutFile>(plain, [&](NormalOutFile& w) { write(plain, w); });
    EXPECT_NE(text.find("\nC<1>&\"2\"\nREFERENCE  ref\xff<\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" -group    ^(a|b)&<\"x\">\x1f\n"), std::string::npos);
    EXPECT_NE(text.find("4         4         -------ACG  TA  CGT-------   com\x02ment <&> \xfc\n"), std::string::npos) << text;

    // GTEST_SKIP leaves the test function, so this stands after the text comparisons, which thus
    // run even on a machine without the parser.
    if (!ReportTesting::HaveXmlParser())
        GTEST_SKIP() << "no XML parser (/usr/bin/xmllint)";
    EXPECT_EQ(ReportTesting::XmlParserErrors(document), "") << document;
}

// A column-indel tag that starts or ends on a pad column: the pad adds no
// base to the bases between; a pad counts as the base after it for the flanks.
TEST(ReportContigTest, ColumnIndelTagsOnPads)
{
    // With ACGTA*CGT and tag 5 to 7, the bases between are CG, with GTA before and T-- after. With
    // 3 to 5 they are TA, and the flank after starts at G, since the pad at 5 stands for the C
    // behind it. With 5 to 5 nothing lies between, and that C appears in neither flank.
    struct Case {
        int start;
        int end;
        const char* plain;
        const char* xml;
    };
    // Consensus ACGTA*CGT: aligned 5 is a pad between bases 5 and 6.
    const Case cases[] = {
        {5, 7, "5         GTA  CG  T--\n", "      <indel_site>5 GTA CG T--</indel_site>\n"},
        {3, 5, "4         ACG  TA  GT-\n", "      <indel_site>4 ACG TA GT-</indel_site>\n"},
        {5, 5, "5         GTA    GT-\n", "      <indel_site>5 GTA  GT-</indel_site>\n"},
    };
    for (const Case& c : cases) {
        ReportRun setup;
        setup.options.flankingLength = 3;
        auto write = [&](auto& writer) {
            Contig contig(&setup.options);
            contig.consensus.SetPlacement(Tervalion::String("c"), 0, false);
            contig.SetConsensus("ACGTA*CGT");
            ReportTesting::AddRead(contig, "r");
            contig.columnIndelSites.Add(ReportTesting::Tag(c.start, c.end, "indel", ""));
            // The site sits on the tag's start column and is linked to the tag below, which is
            // what brings the tag into the POLYINDEL block checked here.
            Tervalion::SnpSite site = ReportTesting::Site(c.start, 1, 0, 0.5f, 'A', 'C', true);
            site.columnIndelTagged = true;
            site.columnIndelTag = &contig.columnIndelSites.begin()->second;
            contig.snpSites.Add(site);
            writer.WriteContig(contig);
        };
        EXPECT_NE(WriteReport<NormalOutFile>(setup, write).find("BEGIN_POLYINDEL\n" + std::string(c.plain)),
                  std::string::npos)
            << c.start << "-" << c.end;
        EXPECT_NE(WriteReport<XMLOutFile>(setup, write).find(c.xml), std::string::npos) << c.start << "-" << c.end;
    }
}
