// The report writers' common base: where the report goes, the settings and the
// run context it reads. The driver creates one writer (XMLOutFile or
// NormalOutFile), calls WriteHeader once, WriteContig for every processed
// contig and WriteFooter once; then Close, which is the one place that finds
// out whether the report was written.
#pragma once

#include <ostream>
#include <string>

#include "AnalysisRun.h"
#include "ReplacementStream.h"
#include "ReportFields.h"

namespace Tervalion {

class Contig;
class Options;

template <class charT, class traits = std::char_traits<charT>>
class OutFile {
public:
    using Stream = std::basic_ostream<charT, traits>;

    // Stores the three pointers; writes nothing.
    OutFile(Stream* report, const Options* options, const AnalysisRun* run)
        : report(report), options(options), run(run)
    {
    }
    // Writes, flushes and closes nothing.
    virtual ~OutFile() = 0;

    // ---- Writing; none of them looks at the stream's state ----
    // The header and the settings of the run, once before any contig.
    virtual void WriteHeader() = 0;
    // The block of one contig; a contig without reads writes nothing.
    virtual void WriteContig(Contig& contig) = 0;
    // The end of the report, once after the last contig.
    virtual void WriteFooter() = 0;

    // ---- Finishing ----
    // Flushes the report; a report file (a ReplacementStream) is closed and
    // put in place of an earlier one, standard output stays open. When any
    // byte of the report failed to reach it, now or earlier, or the file
    // could not be put in place, prints "ERROR: could not write the report
    // file " and the path (or "ERROR: could not write the report to standard
    // output") and throws the integer 1, so that the run ends with status 1;
    // an earlier report file then stays as it was.
    void Close();

protected:
    Stream* report;             // not owned
    const Options* options;     // not owned
    const AnalysisRun* run;     // not owned
};

template <class charT, class traits>
OutFile<charT, traits>::~OutFile() = default;

template <class charT, class traits>
void OutFile<charT, traits>::Close()
{
    auto* file = dynamic_cast<ReplacementStream*>(report);
    if (file != nullptr) {
        if (!file->Commit())
            ThrowWriteFailure("the report file ", run->outputPath.data, file->Error());
        return;
    }
    report->flush();
    if (report->fail())
        ThrowWriteFailure("the report to standard output", "");
}

}  // namespace Tervalion
