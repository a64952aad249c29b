// The SNP and indel navigation files: their layout byte for byte, the
// switches, and every failure to open or write them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "../config/ConfigTesting.h"
#include "AnalysisRun.h"
#include "Contig.h"
#include "ReportTesting.h"
#include "RichContig.h"

using ConfigTesting::CaptureErr;
using ReportTesting::FillRichContig;
using ReportTesting::Golden;
using ReportTesting::ReportRun;
using TestSupport::FileExists;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using Tervalion::Contig;

namespace {

// Runs the six operations as the driver does, over the given contigs, and
// returns what went to standard error.
std::string WriteNavigation(ReportRun& setup, const std::vector<Contig*>& contigs)
{
    CaptureErr capture;
    Tervalion::AnalysisRun& run = setup.run;
    run.OpenNavFile();
    run.OpenIndelNavFile();
    for (Contig* contig : contigs) {
        run.WriteNavRegions(*contig);
        run.WriteIndelNavRegions(*contig);
    }
    run.CloseNavFile();
    run.CloseIndelNavFile();
    return capture.Text();
}

void SwitchOn(ReportRun& setup, const TempDir& folder)
{
    setup.options.navOn = true;
    setup.options.indelNavOn = true;
    setup.run.navPath = (folder / "tervalion.nav").c_str();
    setup.run.indelNavPath = (folder / "indel.nav").c_str();
}

}  // namespace

// The rich contig, then one without reads (which adds nothing), then one
// without sites or loci.
TEST(NavigationFilesTest, RegionsOfEverySiteAndLocus)
{
    for (bool ranked : {false, true}) {
        TempDir folder;
        ReportRun setup;
        SwitchOn(setup, folder);
        if (ranked)
            setup.run.rankIndex = 1;
        Contig rich(&setup.options);
        FillRichContig(rich, false);
        Contig withoutReads(&setup.options);
        FillRichContig(withoutReads, false);
        withoutReads.consensus.SetPlacement(Tervalion::String("Contig8"), 0, false);
        withoutReads.DeleteAll();
        Contig quiet(&setup.options);
        quiet.consensus.SetPlacement(Tervalion::String("Contig9"), 0, false);
        quiet.SetConsensus("ACGT");
        ReportTesting::AddRead(quiet, "r");
        const std::string err = WriteNavigation(setup, {&rich, &withoutReads, &quiet});
        EXPECT_EQ(err, "Indel navigator file written to " + folder / "indel.nav" + "\n");
        EXPECT_EQ(ReadFile(folder / "tervalion.nav"), Golden(ranked ? "rich-ranked.nav" : "rich.nav"));
        EXPECT_EQ(ReadFile(folder / "indel.nav"), Golden("rich-indel.nav"));
    }
}

TEST(NavigationFilesTest, TitleOnlyWithoutFindings)
{
    TempDir folder;
    ReportRun setup;
    SwitchOn(setup, folder);
    EXPECT_EQ(WriteNavigation(setup, {}), "Indel navigator file written to " + folder / "indel.nav" + "\n");
    EXPECT_EQ(ReadFile(folder / "tervalion.nav"), "TITLE: TERVALION  12/21/26 08:05:03\n");
    EXPECT_EQ(ReadFile(folder / "indel.nav"), "TITLE: TERVALION  12/21/26 08:05:03\n");
}

TEST(NavigationFilesTest, SwitchedOffFilesAreNotTouched)
{
    TempDir folder;
    ReportRun setup;
    SwitchOn(setup, folder);
    setup.options.navOn = false;
    setup.options.indelNavOn = false;
    TestSupport::WriteFile(folder / "tervalion.nav", "earlier\n");
    Contig rich(&setup.options);
    FillRichContig(rich, false);
    EXPECT_EQ(WriteNavigation(setup, {&rich}), "");
    EXPECT_EQ(ReadFile(folder / "tervalion.nav"), "earlier\n");
    EXPECT_FALSE(FileExists(folder / "indel.nav"));
}

TEST(NavigationFilesTest, FilesThatCannotBeOpened)
{
    TempDir folder;
    ReportRun setup;
    SwitchOn(setup, folder);
    setup.run.navPath = (folder / "missing/tervalion.nav").c_str();
    try {
        setup.run.OpenNavFile();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open nav file " + folder / "missing/tervalion.nav" + " for writing");
    }
    setup.run.indelNavPath = (folder / "missing/indel.nav").c_str();
    try {
        setup.run.OpenIndelNavFile();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "unable to open indel navigator file " + folder / "missing/indel.nav");
    }
}

// A write that fails is found when the file is closed: the error names the
// file, the run ends with status 1 and the indel file is not reported written.
TEST(NavigationFilesTest, FilesOnAFullDevice)
{
    if (!FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    struct Case {
        bool indel;
        const char* message;
    };
    for (const Case c : {Case{false, "ERROR: could not write the nav file /dev/full\n"},
                         Case{true, "ERROR: could not write the indel navigator file /dev/full\n"}}) {
        TempDir folder;
        ReportRun setup;
        SwitchOn(setup, folder);
        (c.indel ? setup.run.indelNavPath : setup.run.navPath) = "/dev/full";
        Contig rich(&setup.options);
        FillRichContig(rich, false);
        CaptureErr capture;
        setup.run.OpenNavFile();
        setup.run.OpenIndelNavFile();
        setup.run.WriteNavRegions(rich);
        setup.run.WriteIndelNavRegions(rich);
        int thrown = -1;
        try {
            if (c.indel)
                setup.run.CloseIndelNavFile();
            else
                setup.run.CloseNavFile();
        } catch (int status) {
            thrown = status;
        }
        EXPECT_EQ(thrown, 1);
        EXPECT_EQ(capture.Text(), c.message);
    }
}
