// Helpers shared by the report and navigation file tests: a run context at a
// fixed moment, reports written into a text, and the XML parser check.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "AnalysisRun.h"
#include "Application.h"
#include "DateTime.h"
#include "Options.h"
#include "TestSupport.h"

namespace ReportTesting {

// A moment with a chosen time value and a chosen local time, independent of
// the machine's time zone.
class FixedDateTime : public Tervalion::DateTime {
public:
    FixedDateTime(std::time_t value, int year, int month, int day, int hour, int minute, int second)
    {
        now = value;
        local = std::tm{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        hasLocal = true;
    }
};

// The options and run context of a report test: start-up values, a fixed
// version, build stamp, moment and folders, as the path set-up leaves them.
struct ReportRun {
    ReportRun()
    {
        Tervalion::Application::AssignStartUpValues(options);
        options.version = "6.15";
        options.buildStamp = "Dec 21 2026 09:30:00";
        options.aceFile = "proj.ace.1";
        run.options = &options;
        static_cast<Tervalion::DateTime&>(run.startTime) =
            FixedDateTime(1797840000, 2026, 12, 21, 8, 5, 3);
        run.dateText = "21/12/26 08:05:03";
        run.currentDir = "/home/lab/proj/";
        run.baseDir = "/home/lab/proj/";
        run.tagStyle = options.tagType;
    }

    Tervalion::Options options;
    Tervalion::AnalysisRun run;
};

// Writes a report with the writer type W into a text: the header, the
// contigs the callback writes and the footer.
template <class W, class F>
std::string WriteReport(ReportRun& setup, F contigs)
{
    std::ostringstream out;
    out.setf(std::ios::left, std::ios::adjustfield);
    W writer(&out, &setup.options, &setup.run);
    writer.WriteHeader();
    contigs(writer);
    writer.WriteFooter();
    return out.str();
}

template <class W>
std::string WriteReport(ReportRun& setup)
{
    return WriteReport<W>(setup, [](W&) {});
}

// The expected output kept under tests/data/reports/.
inline std::string Golden(const std::string& name)
{
    return TestSupport::ReadFile(TestSupport::TestData() + "/reports/" + name);
}

inline bool HaveXmlParser()
{
    return access("/usr/bin/xmllint", X_OK) == 0;
}

// What the XML parser says about the document: empty when it is well-formed.
inline std::string XmlParserErrors(const std::string& document)
{
    TestSupport::TempDir folder;
    const std::string path = folder / "report.xml";
    TestSupport::WriteFile(path, document);
    const std::string errors = folder / "errors";
    const std::string command = "/usr/bin/xmllint --noout '" + path + "' 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    std::string said = TestSupport::ReadFile(errors);
    if (status != 0 && said.empty())
        said = "xmllint failed with status " + std::to_string(status);
    return said;
}

// Fails the test unless the document parses; skips when no parser is there.
#define EXPECT_WELL_FORMED(document)                                        \
    do {                                                                     \
        if (ReportTesting::HaveXmlParser()) {                                \
            EXPECT_EQ(ReportTesting::XmlParserErrors(document), "") << (document); \
        }                                                                    \
    } while (false)

}  // namespace ReportTesting
