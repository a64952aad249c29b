// The conversion run: resolves and checks the project's folders, lists the
// chromatograms, and turns each into the read's PHD file (".phd.1") and
// .poly file, skipping traces that cannot be read or lack qualities.
#pragma once

#include <cstdint>

#include "ConverterSettings.h"
#include "DateTime.h"
#include "String.h"

namespace Corvane {

using Tervalion::String;

class OutputFile;
class OutputText;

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
    // count as failures.
    [[nodiscard]] bool ConvertTraces();

    // The read name of a chromatogram's file name: without ".gz" and, when
    // strip is on, without an extension that occurs in " .abi .ab1 .scf ".
    static String ReadName(const String& fileName, bool strip);
    // A call's letter as the PHD and .poly files show it: 'N' for a byte that
    // is no visible character, which would break a line into the wrong words.
    static char ShownLetter(char letter);

private:
    // One list entry; false when one of its output files could not be written.
    [[nodiscard]] bool ConvertEntry(const String& fileName);
    // Writes the PHD file for path into a finished temporary file of file,
    // which ConvertEntry commits; false, after the message, when it could not
    // be written.
    [[nodiscard]] bool WritePhdFile(OutputFile& file, const String& path, const String& readName,
                                    const String& callMethod, std::uint32_t sampleCount,
                                    const String& letters, const String& qualityBytes,
                                    const long* peakArray);
    // Analyses the trace and writes polyPath + readName + ".poly" into a
    // finished temporary file of file, which ConvertEntry commits. channels are A, C, G, T with sampleCount samples each (the
    // run's own copies, changed in place); letters holds the n calls and
    // peakArray their n + 1 peak positions, the last one sampleCount. False,
    // after the message, when the file could not be written.
    [[nodiscard]] bool WritePolyFile(OutputFile& file, const String& readName,
                                     std::uint16_t* const channels[4],
                                     std::uint32_t sampleCount, const String& letters,
                                     const long* peakArray);
    // Whether calls 40 to 59 that are no 'N' carry a quality from 1 to 99.
    static bool PassesQualityGate(const String& letters, const String& qualityBytes);
    // Writes the whole text into a finished temporary file of file for path,
    // in one write; false, after the message, when that failed.
    [[nodiscard]] static bool WriteWhole(OutputFile& file, const String& path,
                                         const OutputText& text);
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
