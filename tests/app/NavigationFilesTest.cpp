// The SNP and indel navigation files: their layout byte for byte, the
// switches, and every failure to open or write them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../config/ConfigTesting.h"
#include "AnalysisRun.h"
#include "Contig.h"
#include "ReportTesting.h"
#include "RichContig.h"

using ConfigTesting::CaptureErr;
using ReportTesting::FillRichContig;
using ReportTesting::Golden;
using ReportTesting::ReportRun;
using TestSupport::Entries;
using TestSupport::FileExists;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using Tervalion::Contig;

namespace {

using Names = std::vector<std::string>;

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

// Opens both files, writes the contig's regions, runs beforeClose and closes
// the indel file or the SNP file; the integer thrown, -1 for none.
int CloseOneAfterWriting(ReportRun& setup, Contig& contig, bool indel,
                         const std::function<void()>& beforeClose = [] {})
{
    setup.run.OpenNavFile();
    setup.run.OpenIndelNavFile();
    setup.run.WriteNavRegions(contig);
    setup.run.WriteIndelNavRegions(contig);
    beforeClose();
    try {
        if (indel)
            setup.run.CloseIndelNavFile();
        else
            setup.run.CloseNavFile();
    } catch (int status) {
        return status;
    }
    return -1;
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

// The files of an earlier run are replaced on the close, and the new files
// get the mode of a newly created file.
TEST(NavigationFilesTest, TitleOnlyWithoutFindings)
{
    TempDir folder;
    ReportRun setup;
    SwitchOn(setup, folder);
    for (const char* name : {"tervalion.nav", "indel.nav"}) {
        TestSupport::WriteFile(folder / name, "earlier\n");
        ASSERT_EQ(chmod((folder / name).c_str(), 0600), 0);
    }
    EXPECT_EQ(WriteNavigation(setup, {}), "Indel navigator file written to " + folder / "indel.nav" + "\n");
    EXPECT_EQ(ReadFile(folder / "tervalion.nav"), "TITLE: TERVALION  12/21/26 08:05:03\n");
    EXPECT_EQ(ReadFile(folder / "indel.nav"), "TITLE: TERVALION  12/21/26 08:05:03\n");
    EXPECT_EQ(Entries(folder.Path()), (Names{"indel.nav", "tervalion.nav"}));
    const mode_t mask = umask(0);
    umask(mask);
    for (const char* name : {"tervalion.nav", "indel.nav"}) {
        struct stat info;
        ASSERT_EQ(stat((folder / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << name;
    }
}

// Until their close, the files of an earlier run stay as they were: a run
// that ends before it (an exception, here the run context's end) leaves them
// and no temporary file.
TEST(NavigationFilesTest, RunEndingBeforeTheCloseKeepsTheEarlierFiles)
{
    TempDir folder;
    for (const char* name : {"tervalion.nav", "indel.nav"})
        TestSupport::WriteFile(folder / name, std::string("earlier ") + name + "\n");
    {
        ReportRun setup;
        SwitchOn(setup, folder);
        Contig rich(&setup.options);
        FillRichContig(rich, false);
        setup.run.OpenNavFile();
        setup.run.OpenIndelNavFile();
        setup.run.WriteNavRegions(rich);
        setup.run.WriteIndelNavRegions(rich);
        EXPECT_EQ(ReadFile(folder / "tervalion.nav"), "earlier tervalion.nav\n");
        EXPECT_EQ(Entries(folder.Path()).size(), 4u);
    }
    EXPECT_EQ(ReadFile(folder / "tervalion.nav"), "earlier tervalion.nav\n");
    EXPECT_EQ(ReadFile(folder / "indel.nav"), "earlier indel.nav\n");
    EXPECT_EQ(Entries(folder.Path()), (Names{"indel.nav", "tervalion.nav"}));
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
    for (const Case c : {Case{false, "ERROR: could not write the nav file /dev/full: No space left on device\n"},
                         Case{true, "ERROR: could not write the indel navigator file /dev/full: No space left on device\n"}}) {
        TempDir folder;
        ReportRun setup;
        SwitchOn(setup, folder);
        (c.indel ? setup.run.indelNavPath : setup.run.navPath) = "/dev/full";
        Contig rich(&setup.options);
        FillRichContig(rich, false);
        CaptureErr capture;
        EXPECT_EQ(CloseOneAfterWriting(setup, rich, c.indel), 1);
        EXPECT_EQ(capture.Text(), c.message);
    }
}

// A write that a file size limit stops, or a file that cannot be put in place
// (a folder has taken its name), is an error naming the file; the earlier
// file stays complete, no temporary file stays, and the indel file is not
// reported written.
TEST(NavigationFilesTest, FailedFilesKeepTheEarlierOnes)
{
    struct Case {
        bool indel;
        bool folderInTheWay;    // else a file size limit
        const char* what;
    };
    for (const Case c : {Case{false, false, "the nav file "}, Case{true, false, "the indel navigator file "},
                         Case{false, true, "the nav file "}, Case{true, true, "the indel navigator file "}}) {
        SCOPED_TRACE(std::string(c.what) + (c.folderInTheWay ? "folder" : "limit"));
        TempDir folder;
        ReportRun setup;
        SwitchOn(setup, folder);
        const std::string name = c.indel ? "indel.nav" : "tervalion.nav";
        const std::string path = folder / name;
        const std::string earlier = "earlier\n" + std::string(1000, 'e');
        TestSupport::WriteFile(path, earlier);
        Contig rich(&setup.options);
        FillRichContig(rich, false);
        CaptureErr capture;
        int thrown;
        if (c.folderInTheWay) {
            thrown = CloseOneAfterWriting(setup, rich, c.indel, [&path] {
                rename(path.c_str(), (path + ".moved").c_str());
                TestSupport::MakeDir(path);
                TestSupport::WriteFile(path + "/inside", "");
            });
        } else {
            const TestSupport::FileSizeLimit limit(100);
            thrown = CloseOneAfterWriting(setup, rich, c.indel);
        }
        EXPECT_EQ(thrown, 1);
        EXPECT_EQ(capture.Text(), "ERROR: could not write " + std::string(c.what) + path + ": " +
                                      (c.folderInTheWay ? "Is a directory" : "File too large") + "\n");
        if (c.folderInTheWay) {
            EXPECT_EQ(ReadFile(path + ".moved"), earlier);
            EXPECT_EQ(Entries(path), Names{"inside"});
        } else {
            EXPECT_EQ(ReadFile(path), earlier);
        }
        // The other file is still open: its temporary file is the only one left.
        Names files;
        int temporaries = 0;
        for (const std::string& entry : Entries(folder.Path())) {
            if (entry.rfind(".tmp", 0) == 0)
                ++temporaries;
            else
                files.push_back(entry);
        }
        EXPECT_EQ(temporaries, 1);
        EXPECT_EQ(files, c.folderInTheWay ? (Names{name, name + ".moved"}) : Names{name});
    }
}
