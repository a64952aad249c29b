// One list entry on its way through the conversion: what the run decided
// about it before reading, what reading and analysing the trace gave, and
// the texts of its two output files, kept until the entry's turn comes to
// print its message and write its files in list order.
#pragma once

#include <cstddef>
#include <exception>

#include "OutputText.h"
#include "String.h"
#include "TraceReader.h"

namespace Corvane {

using Tervalion::String;

struct TraceJob {
    enum class Outcome {
        kToRead,             // prepared; the trace is still to be read
        kSkipped,            // its PHD file exists and overwriting is off: no message
        kBadName,            // the file name makes no plain read name
        kInvalidTrace,       // the trace could not be read
        kSystemFailure,      // the system failed the reading (reader.systemError)
        kMissingQualities,   // no calls, no real qualities, or a call of 40 to 59 without one
        kConverted,          // phdText and polyText are to be written
        kFailed,             // an exception, kept in error
    };

    explicit TraceJob(const String& name) : fileName(name) {}

    String fileName;    // the list entry as listed
    String readName;    // names the output files
    String phdFile;     // phdPath + readName + ".phd.1"
    String tracePath;   // chromatPath + fileName, as the reader left it (no ".gz")
    TraceReader reader;
    Outcome outcome = Outcome::kToRead;
    OutputText phdText{0};
    OutputText polyText{0};
    std::exception_ptr error;
    std::size_t finishedBefore = 0;   // entries of the list finished when this one was prepared
    // The reading is over: set under the TraceWorkers' lock for a job handed
    // in to them, at once for one that is not to be read.
    bool worked = false;
};

}  // namespace Corvane
