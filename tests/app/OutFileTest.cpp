// Finishing a report: a write that failed, at any moment of the run, is an
// error naming the report, and the run ends with status 1; a report file
// takes the place of an earlier one only when it is complete.
#include "OutFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "../config/ConfigTesting.h"
#include "NormalOutFile.h"
#include "ReplacementStream.h"
#include "ReportTesting.h"
#include "XMLOutFile.h"

using ConfigTesting::CaptureErr;
using ReportTesting::ReportRun;
using Tervalion::NormalOutFile;
using Tervalion::ReplacementStream;
using Tervalion::XMLOutFile;
using TestSupport::Entries;
using TestSupport::ReadFile;

namespace {

using Names = std::vector<std::string>;

// Writes a whole report without contigs with writer type W to out and
// closes it; the integer thrown (-1 for none) and what went to standard error.
template <class W>
int WriteAndClose(ReportRun& setup, std::ostream& out, std::string& err)
{
    CaptureErr capture;
    W writer(&out, &setup.options, &setup.run);
    writer.WriteHeader();
    writer.WriteFooter();
    int thrown = -1;
    try {
        writer.Close();
    } catch (int status) {
        thrown = status;
    }
    err = capture.Text();
    return thrown;
}

}  // namespace

TEST(OutFileTest, ReportFileOnAFullDevice)
{
    if (!TestSupport::FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The plain header is flushed at once, the XML report only by Close.
    for (bool xml : {false, true}) {
        ReportRun setup;
        setup.run.outputPath = "/dev/full";
        ReplacementStream file;
        ASSERT_TRUE(file.Begin(setup.run.outputPath));
        std::string err;
        const int thrown = xml ? WriteAndClose<XMLOutFile>(setup, file, err)
                               : WriteAndClose<NormalOutFile>(setup, file, err);
        EXPECT_EQ(thrown, 1) << xml;
        EXPECT_EQ(err, "ERROR: could not write the report file /dev/full: No space left on device\n");
        EXPECT_FALSE(file.IsOpen());
    }
}

// A report file that a file size limit cuts short leaves the earlier report
// complete, with no temporary file beside it. The plain header's flush meets
// the limit; the XML report meets it only when it is closed.
TEST(OutFileTest, FailedWriteKeepsTheEarlierReport)
{
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml);
        TestSupport::TempDir folder;
        const std::string path = folder / "tervalion.out";
        const std::string earlier = "earlier report\n" + std::string(2000, 'e');
        TestSupport::WriteFile(path, earlier);
        ReportRun setup;
        setup.run.outputPath = path.c_str();
        ReplacementStream file;
        ASSERT_TRUE(file.Begin(setup.run.outputPath));
        std::string err;
        int thrown;
        {
            const TestSupport::FileSizeLimit limit(100);
            thrown = xml ? WriteAndClose<XMLOutFile>(setup, file, err)
                         : WriteAndClose<NormalOutFile>(setup, file, err);
        }
        EXPECT_EQ(thrown, 1);
        EXPECT_EQ(err, "ERROR: could not write the report file " + path + ": File too large\n");
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(ReadFile(path), earlier);
        EXPECT_EQ(Entries(folder.Path()), Names{"tervalion.out"});
    }
}

// A report file that cannot be put in place (a folder has taken its name)
// is an error too, and no temporary file stays.
TEST(OutFileTest, ReportThatCannotBePutInPlace)
{
    TestSupport::TempDir folder;
    const std::string path = folder / "tervalion.out";
    ReportRun setup;
    setup.run.outputPath = path.c_str();
    ReplacementStream file;
    ASSERT_TRUE(file.Begin(setup.run.outputPath));
    TestSupport::MakeDir(path);
    TestSupport::WriteFile(path + "/inside", "");
    std::string err;
    EXPECT_EQ(WriteAndClose<NormalOutFile>(setup, file, err), 1);
    EXPECT_EQ(err, "ERROR: could not write the report file " + path + ": Is a directory\n");
    EXPECT_EQ(Entries(folder.Path()), Names{"tervalion.out"});
    EXPECT_EQ(Entries(path), Names{"inside"});
}

TEST(OutFileTest, StandardOutputOnAFullDevice)
{
    if (!TestSupport::FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    std::filebuf full;
    ASSERT_NE(full.open("/dev/full", std::ios::out), nullptr);
    std::streambuf* old = std::cout.rdbuf(&full);
    ReportRun setup;
    std::string err;
    const int thrown = WriteAndClose<NormalOutFile>(setup, std::cout, err);
    std::cout.rdbuf(old);
    std::cout.clear();
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(err, "ERROR: could not write the report to standard output\n");
}

// A good report replaces the earlier one on its close, and gets the mode of
// a newly created file.
TEST(OutFileTest, GoodReportClosesQuietly)
{
    TestSupport::TempDir folder;
    const std::string path = folder / "tervalion.out";
    TestSupport::WriteFile(path, "earlier report\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const mode_t mask = umask(0);
    umask(mask);
    for (bool xml : {false, true}) {
        ReportRun setup;
        setup.run.outputPath = path.c_str();
        ReplacementStream file;
        ASSERT_TRUE(file.Begin(setup.run.outputPath));
        std::string err;
        const int thrown = xml ? WriteAndClose<XMLOutFile>(setup, file, err)
                               : WriteAndClose<NormalOutFile>(setup, file, err);
        EXPECT_EQ(thrown, -1);
        EXPECT_EQ(err, "");
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(TestSupport::ReadFile(path), ReportTesting::Golden(xml ? "empty-run.xml" : "empty-run.txt"));
        EXPECT_EQ(Entries(folder.Path()), Names{"tervalion.out"});
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
    }
    // A report into a text stream is flushed and stays open.
    ReportRun setup;
    std::ostringstream text;
    std::string err;
    EXPECT_EQ(WriteAndClose<NormalOutFile>(setup, text, err), -1);
    EXPECT_EQ(text.str(), ReportTesting::Golden("empty-run.txt"));
}
