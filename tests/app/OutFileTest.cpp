// Finishing a report: a write that failed, at any moment of the run, is an
// error naming the report, and the run ends with status 1.
#include "OutFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>

#include "../config/ConfigTesting.h"
#include "NormalOutFile.h"
#include "ReportTesting.h"
#include "XMLOutFile.h"

using ConfigTesting::CaptureErr;
using ReportTesting::ReportRun;
using Tervalion::NormalOutFile;
using Tervalion::XMLOutFile;

namespace {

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
        std::ofstream file("/dev/full");
        std::string err;
        const int thrown = xml ? WriteAndClose<XMLOutFile>(setup, file, err)
                               : WriteAndClose<NormalOutFile>(setup, file, err);
        EXPECT_EQ(thrown, 1) << xml;
        EXPECT_EQ(err, "ERROR: could not write the report file /dev/full\n");
        EXPECT_FALSE(file.is_open());
    }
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

TEST(OutFileTest, GoodReportClosesQuietly)
{
    TestSupport::TempDir folder;
    for (bool xml : {false, true}) {
        ReportRun setup;
        setup.run.outputPath = (folder / "tervalion.out").c_str();
        std::ofstream file(folder / "tervalion.out");
        std::string err;
        const int thrown = xml ? WriteAndClose<XMLOutFile>(setup, file, err)
                               : WriteAndClose<NormalOutFile>(setup, file, err);
        EXPECT_EQ(thrown, -1);
        EXPECT_EQ(err, "");
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(TestSupport::ReadFile(folder / "tervalion.out"),
                  ReportTesting::Golden(xml ? "empty-run.xml" : "empty-run.txt"));
    }
    // A report into a text stream is flushed and stays open.
    ReportRun setup;
    std::ostringstream text;
    std::string err;
    EXPECT_EQ(WriteAndClose<NormalOutFile>(setup, text, err), -1);
    EXPECT_EQ(text.str(), ReportTesting::Golden("empty-run.txt"));
}
