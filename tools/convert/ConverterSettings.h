// The converter's settings: built-in defaults, changed by the rc file
// ".corvanerc" and by the command-line flags, then only read by the run.
#pragma once

#include <vector>

#include "String.h"

namespace Corvane {

using Tervalion::String;

// Appends '/' unless the text is empty or already ends with one.
void EnsureTrailingSlash(String& folder);

class ConverterSettings {
public:
    // The defaults: no data folder, "chromat_dir/", "edit_dir/", "phd_dir/",
    // "poly_dir/", no list file, no overwriting, extensions stripped.
    ConverterSettings();

    // False when no list file is set; otherwise name receives it.
    [[nodiscard]] bool GetListFile(String& name) const;

    // Finds the first ".corvanerc" that opens (working folder, home folder,
    // $TERVALION_PATH) and applies it; nothing when there is none. Throws
    // Tervalion::ParseError for a malformed line or flag.
    void ReadRcFile();
    // Applies the flags in order; source names them in error messages.
    // Throws Tervalion::ParseError for an unknown flag or a missing value.
    void ParseFlags(const std::vector<String>& words, const char* source);

    String version;
    String buildStamp;
    String dataDir;
    String chromatDir;
    String editDir;
    String phdDir;
    String polyDir;
    String listFile;
    bool overwrite;
    bool strip;

private:
    void ApplyRcLine(const String& line, const String& path, int lineNumber,
                     std::vector<String>& flagWords);
};

}  // namespace Corvane
