// The conversion run: resolves and checks the project's folders, lists the
// chromatograms, and turns each into the read's PHD file (".phd.1") and
// .poly file, skipping traces that cannot be read or lack qualities.
#pragma once

#include <cstdint>
#include <vector>

#include "ConverterSettings.h"
#include "DateTime.h"
#include "String.h"

namespace Corvane {

using Tervalion::String;

class OutputFile;
class OutputText;
struct TraceJob;

class TraceConverter {
public:
    // Notes the start time, the working folder and the time text of the PHD
    // files; the folders stay empty until SetUpDirectories.
    explicit TraceConverter(const ConverterSettings& settings);

    // Resolves the data, chromatogram, PHD and .poly folders; a folder that
    // fails its check prints "ERROR: <message> <path>" and throws the integer 1.
    void SetUpDirectories();
    // Converts every listed chromatogram. Throws the integer 1 when the list
    // file cannot be opened. False when some output file could not be written
    // (that trace's outputs removed, the run gone on); skipped traces do not
    // count as failures. Where the processors allow, helper threads read and
    // analyse the traces ahead; messages, progress lines and files come in
    // list order all the same, as one trace after another gives them.
    [[nodiscard]] bool ConvertTraces();

    // The read name of a chromatogram's file name: without ".gz" and, when
    // strip is on, without an extension that occurs in " .abi .ab1 .scf ".
    static String ReadName(const String& fileName, bool strip);
    // A call's letter as the PHD and .poly files show it: 'N' for a byte that
    // is no visible character, which would break a line into the wrong words.
    static char ShownLetter(char letter);

private:
    // Before the trace is read, in list order on the run's thread: the read
    // name, the skip rule, the trace file found and, for a compressed one,
    // its temporary file made. True when the trace is to be read.
    bool PrepareEntry(TraceJob& job) const;
    // Reads and analyses the trace and builds the texts of both files; on
    // any thread, touching nothing but job. Never throws: an exception is
    // kept in the job.
    void ReadEntry(TraceJob& job) const;
    // The entry's turn, in list order on the run's thread: its message, or
    // its two files written. othersFinished: entries before it were finished
    // since it was prepared. False when an output file could not be
    // written; throws the integer 1 when the system failed the reading and
    // rethrows an exception kept in the job.
    [[nodiscard]] bool FinishEntry(TraceJob& job, bool othersFinished) const;
    // Writes both files of a converted trace, each complete before either
    // replaces an older one; false, after the message, when one failed.
    [[nodiscard]] bool WriteOutputs(const TraceJob& job) const;
    // The PHD text of readName. letters holds the calls, qualityBytes their
    // qualities and peakArray their peak positions.
    void PhdText(OutputText& text, const String& readName, const String& callMethod,
                 std::uint32_t sampleCount, const String& letters, const String& qualityBytes,
                 const long* peakArray) const;
    // Analyses the trace and gives the .poly text of readName. channels are
    // A, C, G, T with sampleCount samples each (the run's own copies, changed
    // in place); letters holds the n calls and peakArray their n + 1 peak
    // positions, the last one sampleCount.
    static void PolyText(OutputText& text, const String& readName,
                         std::uint16_t* const channels[4], std::uint32_t sampleCount,
                         const String& letters, const long* peakArray);
    // Whether calls 40 to 59 that are no 'N' carry a quality from 1 to 99.
    static bool PassesQualityGate(const String& letters, const String& qualityBytes);
    // Writes the whole text into a finished temporary file of file for path,
    // in one write; false, after the message, when that failed.
    [[nodiscard]] static bool WriteWhole(OutputFile& file, const String& path,
                                         const OutputText& text);
    // The list entries: the list file's first words, or the chromatogram
    // folder's files.
    std::vector<String> ListEntries() const;
    String ResolveFolder(const String& folder, bool needWrite);

    String workPath;
    Tervalion::DateTime startTime;
    const ConverterSettings& settings;
    String currentDir;
    String dataPath;
    String chromatPath;
    String phdPath;
    String polyPath;
    String timeText;
};

}  // namespace Corvane
