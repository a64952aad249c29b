// The report header and command-line block in both layouts, and a run
// without contigs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NormalOutFile.h"
#include "ReportTesting.h"
#include "XMLOutFile.h"

using ReportTesting::Golden;
using ReportTesting::ReportRun;
using ReportTesting::WriteReport;
using Tervalion::NormalOutFile;
using Tervalion::XMLOutFile;

namespace {

// The lines between two marker lines of a text, each followed by '\n'.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    // The line feed is part of each search, so a marker counts only at the end of a line. The
    // check of end < start also keeps the length computed below from wrapping around.
    const std::size_t start = text.find(open + "\n");
    const std::size_t end = text.find(close + "\n");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(markers missing)";
    // The result starts after the opening line's line feed and stops right before the closing
    // marker. With the 18 characters of BEGIN_COMMAND_LINE at position 100, it starts at 119 and
    // has end - 119 characters. Adjacent markers give an empty text.
    return text.substr(start + open.size() + 1, end - start - open.size() - 1);
}

// Every setting switched on at once, in the values of all-settings.*.
void AllSettings(ReportRun& setup)
{
    // Some values are chosen so that their line appears at all: the SNP type is printed when
    // snpMode is 0, and the in-memory line when lowMemory is false. A rank index replaces the
    // score line, and 80.7 tells the plain report, which cuts off the fraction, from the XML
    // report, which keeps it.
    Tervalion::Options& o = setup.options;
    setup.run.rcPath = "/home/lab/.tervalionrc";
    o.snpMode = 0;
    o.snpType = "off";
    setup.run.rankIndex = 4;
    setup.run.tagStyle = "rank";
    o.sourceIdLength = 3;
    o.sourceIdStart = 4;
    o.indelOn = true;
    o.maxIndelLength = 15;
    o.indelScoreLimit = 80.7f;
    o.showIndelData = true;
    o.groupRegex = "^(A|B)_";
    o.refMode = 2;
    o.navOn = true;
    o.navFile = "snps.nav";
    o.lowMemory = false;
    o.msMode = 2;
}

}  // namespace

// WriteReport is called without a function that writes contigs, so the text is what the writer
// produces around them, from the start-up values of ReportRun.
TEST(ReportHeaderTest, RunWithoutContigs)
{
    ReportRun plain;
    EXPECT_EQ(WriteReport<NormalOutFile>(plain), Golden("empty-run.txt"));
    ReportRun xml;
    const std::string document = WriteReport<XMLOutFile>(xml);
    EXPECT_EQ(document, Golden("empty-run.xml"));
    EXPECT_WELL_FORMED(document);
}

// Comparing the whole text fixes the order of the lines as well as their content, which the cases
// below, changing one setting or two at a time, can't do for all settings together.
TEST(ReportHeaderTest, EverySettingInItsOrder)
{
    ReportRun plain;
    AllSettings(plain);
    EXPECT_EQ(WriteReport<NormalOutFile>(plain), Golden("all-settings.txt"));
    ReportRun xml;
    AllSettings(xml);
    const std::string document = WriteReport<XMLOutFile>(xml);
    EXPECT_EQ(document, Golden("all-settings.xml"));
    EXPECT_WELL_FORMED(document);
}

// One setting changed from the start-up values: the command-line block in
// both layouts.
TEST(ReportHeaderTest, EachSettingAndItsCondition)
{
    // The expected block is put together from pieces in printing order: base, score, limits. The
    // score line is a piece of its own because the -snp line goes before it and a rank limit takes
    // its place. The other optional lines follow the limits.
    const std::string base = " -dir      /home/lab/proj/\n -ace      proj.ace.1\n";
    const std::string limits = " -quality  25\n -window   20\n -tag      genotype\n";
    const std::string xmlBase = "    <work_dir>/home/lab/proj/</work_dir>\n    <ace_file>proj.ace.1</ace_file>\n";
    const std::string xmlLimits = "    <quality_limit>25</quality_limit>\n"
                                  "    <quality_window>20</quality_window>\n"
                                  "    <tag_type>genotype</tag_type>\n";
    const std::string score = " -score    70\n";
    const std::string xmlScore = "    <score_limit>70</score_limit>\n";
    // The function changes a whole ReportRun, not just the options, because the rank index lives
    // in setup.run. plain and xml hold the complete expected block, so an additional line fails
    // the case just as a lost one does.
    struct Case {
        const char* name;
        std::function<void(ReportRun&)> change;
        std::string plain;
        std::string xml;
    };
    // A source position is stored as a start counted from 0 and a length, but printed as first and
    // last position counted from 1: start 4 and length 3 give 4 + 1 = 5 and 4 + 3 = 7. A group
    // pattern of blanks and tabs counts as not set. The in-memory mode shows up only in the plain
    // report, so its XML text is the start-up one. Some XML elements are indented by six blanks
    // instead of four, and the comparison includes that.
    const std::vector<Case> cases = {
        {"start-up values", [](ReportRun&) {}, base + score + limits, xmlBase + xmlScore + xmlLimits},
        {"SNP search off", [](ReportRun& s) { s.options.snpMode = 0; s.options.snpType = "off"; },
         base + " -snp      off\n" + score + limits,
         xmlBase + "    <snp_type>off</snp_type>\n" + xmlScore + xmlLimits},
        {"SNP search on keeps its type out", [](ReportRun& s) { s.options.snpMode = 2; s.options.snpType = "het"; },
         base + score + limits, xmlBase + xmlScore + xmlLimits},
        {"score limit with a fraction", [](ReportRun& s) { s.options.scoreLimit = 72.5f; },
         base + " -score    72.5\n" + limits, xmlBase + "    <score_limit>72.5</score_limit>\n" + xmlLimits},
        {"ranking", [](ReportRun& s) { s.run.rankIndex = 6; },
         base + " -rank     6\n" + limits, xmlBase + "    <rank_limit>6</rank_limit>\n" + xmlLimits},
        {"source separator", [](ReportRun& s) { s.options.sourceIdLength = '_'; s.options.sourceIdStart = -1; },
         base + score + limits + " -source   /_\n",
         xmlBase + xmlScore + xmlLimits + "    <source_id>/_</source_id>\n"},
        {"source position", [](ReportRun& s) { s.options.sourceIdLength = 3; s.options.sourceIdStart = 4; },
         base + score + limits + " -source   5 7\n",
         xmlBase + xmlScore + xmlLimits + "    <source_id>5 7</source_id>\n"},
        {"indel search", [](ReportRun& s) { s.options.indelOn = true; s.options.indelScoreLimit = 80.0f; },
         base + score + limits + " -indel    15\n -iscore   80\n",
         xmlBase + xmlScore + xmlLimits + "      <indel_search_length>15</indel_search_length>\n"
                                          "      <indel_score>80</indel_score>\n"},
        {"indel limit truncated only in the plain report",
         [](ReportRun& s) { s.options.indelOn = true; s.options.maxIndelLength = 3; s.options.indelScoreLimit = 99.9f; },
         base + score + limits + " -indel    3\n -iscore   99\n",
         xmlBase + xmlScore + xmlLimits + "      <indel_search_length>3</indel_search_length>\n"
                                          "      <indel_score>99.9</indel_score>\n"},
        // The flag alone, with no field of blanks after it.
        {"indel data", [](ReportRun& s) { s.options.showIndelData = true; },
         base + score + limits + " -idat\n",
         xmlBase + xmlScore + xmlLimits + "      <show_indel_data>true</show_indel_data>\n"},
        {"group pattern", [](ReportRun& s) { s.options.groupRegex = "^r[0-9]+"; },
         base + score + limits + " -group    ^r[0-9]+\n",
         xmlBase + xmlScore + xmlLimits + "    <group_regex>^r[0-9]+</group_regex>\n"},
        {"blank group pattern", [](ReportRun& s) { s.options.groupRegex = " \t"; },
         base + score + limits, xmlBase + xmlScore + xmlLimits},
        {"reference", [](ReportRun& s) { s.options.refMode = 1; },
         base + score + limits + " -ref      .REF\n",
         xmlBase + xmlScore + xmlLimits + "    <ref_id>.REF</ref_id>\n"},
        {"complemented reference", [](ReportRun& s) { s.options.refMode = 2; s.options.refId = "_ref"; },
         base + score + limits + " -refcomp  _ref\n",
         xmlBase + xmlScore + xmlLimits + "    <refcomp>_ref</refcomp>\n"},
        {"navigation file", [](ReportRun& s) { s.options.navOn = true; },
         base + score + limits + " -nav      tervalion.nav\n",
         xmlBase + xmlScore + xmlLimits + "      <nav_file>tervalion.nav</nav_file>\n"},
        {"in-memory mode", [](ReportRun& s) { s.options.lowMemory = false; },
         base + score + limits + " -lomem    off\n", xmlBase + xmlScore + xmlLimits},
        {"microsatellites", [](ReportRun& s) { s.options.msMode = 1; },
         base + score + limits + " -ms       on\n",
         xmlBase + xmlScore + xmlLimits + "      <microsatellite>on</microsatellite>\n"},
        {"a long flag value", [](ReportRun& s) { s.options.aceFile = "a-very-long-name.ace"; },
         " -dir      /home/lab/proj/\n -ace      a-very-long-name.ace\n" + score + limits,
         "    <work_dir>/home/lab/proj/</work_dir>\n    <ace_file>a-very-long-name.ace</ace_file>\n"
             + xmlScore + xmlLimits},
    };
    // Each case starts from two new setups, so a change made for one case can't reach the next one
    // or the other layout. The case name is added to a failure, as the texts alone often look
    // alike.
    for (const Case& c : cases) {
        ReportRun plain;
        c.change(plain);
        EXPECT_EQ(Between(WriteReport<NormalOutFile>(plain), "BEGIN_COMMAND_LINE", "END_COMMAND_LINE"), c.plain)
            << c.name;
        ReportRun xml;
        c.change(xml);
        EXPECT_EQ(Between(WriteReport<XMLOutFile>(xml), "  <command_line>", "  </command_line>"), c.xml) << c.name;
    }
}

// An empty path and one of blanks only must both count as no path, so neither may leave a label
// with nothing behind it.
TEST(ReportHeaderTest, RcFileLineOnlyForANonBlankPath)
{
    for (const char* path : {"", "  ", "/etc/tervalionrc"}) {
        ReportRun plain;
        plain.run.rcPath = path;
        const std::string text = WriteReport<NormalOutFile>(plain);
        ReportRun xml;
        xml.run.rcPath = path;
        const std::string document = WriteReport<XMLOutFile>(xml);
        // Wrapping path in a std::string compares the characters, where == on two char pointers
        // would compare addresses.
        const bool shown = std::string(path) == "/etc/tervalionrc";
        // The search text spans the neighbouring lines, so it also fixes the place of the line:
        // directly after the current directory and last in the header.
        EXPECT_EQ(text.find("CURRENT_DIRECTORY     /home/lab/proj/\nRC_FILE               /etc/tervalionrc\n"
                            "END_HEADER\n")
                      != std::string::npos,
                  shown)
            << text;
        // This separate search for the label alone is needed for the blank paths, where the longer
        // text above would be absent even if an empty RC_FILE line had been written.
        EXPECT_EQ(text.find("RC_FILE") != std::string::npos, shown);
        EXPECT_EQ(document.find("    <rc_file>/etc/tervalionrc</rc_file>\n  </header>\n") != std::string::npos, shown);
        // As in the plain report, the element name must be absent altogether for a blank path,
        // which also rules out an empty element.
        EXPECT_EQ(document.find("rc_file") != std::string::npos, shown);
    }
}
