/*
 * Builds the converter's options in layers, where a later one overrides an earlier one: the
 * defaults, the folder lines of the rc file, the flags gathered from its "flag" lines, and last
 * the command line, which the caller must parse after the rc file. Both sets of flags go through
 * ParseFlags and so follow the same rules. Folder texts are kept either empty or ending in '/'. A
 * ParseError undoes nothing that was already applied.
 */
#include "ConverterSettings.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "BuildStamp.h"
#include "Directory.h"
#include "FileReader.h"
#include "ParseError.h"
#include "StringScanner.h"
#include "Version.h"

namespace Corvane {

void EnsureTrailingSlash(String& folder)
{
    // The length is tested first because an empty text has no last character. Empty stays empty,
    // since a lone "/" would mean the root folder.
    if (folder.length > 0 && folder.data[folder.length - 1] != '/')
        folder.Append('/');
}

ConverterSettings::ConverterSettings()
    : version(Tervalion::kVersion),
      buildStamp(TERVALION_BUILD_STAMP),
      dataDir(""),
      chromatDir("chromat_dir/"),
      editDir("edit_dir/"),
      phdDir("phd_dir/"),
      polyDir("poly_dir/"),
      listFile(""),
      overwrite(false),
      strip(true)
{
    EnsureTrailingSlash(dataDir);
    EnsureTrailingSlash(chromatDir);
    EnsureTrailingSlash(editDir);
    EnsureTrailingSlash(phdDir);
    EnsureTrailingSlash(polyDir);
}

bool ConverterSettings::GetListFile(String& name) const
{
    // On false, name keeps whatever the caller had in it.
    if (listFile.length == 0)
        return false;
    name = listFile;
    return true;
}

void ConverterSettings::ReadRcFile()
{
    // The order is the priority: the search stops at the first file that opens, and the files
    // after it are not merged in.
    std::vector<String> candidates;
    candidates.push_back(Tervalion::Directory::GetWorkingDirectory() + ".corvanerc");
    candidates.push_back(Tervalion::Directory::GetHomeDirectory() + ".corvanerc");
    const char* toolPath = std::getenv("TERVALION_PATH");
    if (toolPath != nullptr && toolPath[0] != '\0') {
        String path(toolPath);
        EnsureTrailingSlash(path);
        path.Append(".corvanerc");
        candidates.push_back(path);
    }

    Tervalion::FileReader reader;
    // Points into candidates, which must not change while the file is being read.
    const String* found = nullptr;
    for (const String& candidate : candidates) {
        if (reader.Open(candidate)) {
            found = &candidate;
            break;
        }
    }
    if (found == nullptr)
        return;

    std::cerr << "Reading file " << *found << "\n";
    std::vector<String> flagWords;
    String line;
    int lineNumber = 0;
    while (reader.ReadLine(line)) {
        ++lineNumber;
        ApplyRcLine(line, *found, lineNumber, flagWords);
    }
    reader.Close();
    // Flags are applied only after the last line, as one list. A flag and its value may thus stand
    // on separate lines: "flag -d" and "flag data" give -d with the folder data.
    if (!flagWords.empty())
        ParseFlags(flagWords, ".corvanerc file");
}

void ConverterSettings::ApplyRcLine(const String& line, const String& path, int lineNumber,
                                    std::vector<String>& flagWords)
{
    Tervalion::StringScanner scanner(line);
    String key;
    // Blank lines are skipped but still counted, so line numbers in errors match the file.
    if (!scanner.NextWord(key))
        return;
    String word;
    if (std::string(key.data) == "flag") {
        while (scanner.NextWord(word))
            flagWords.push_back(word);
        return;
    }
    String* folder = nullptr;
    if (std::string(key.data) == "chromatdir")
        folder = &chromatDir;
    else if (std::string(key.data) == "phddir")
        folder = &phdDir;
    else if (std::string(key.data) == "polydir")
        folder = &polyDir;
    else
        throw Tervalion::ParseError(path.data, lineNumber,
                                    std::string("invalid option: ") + key.data);
    if (!scanner.NextWord(word))
        throw Tervalion::ParseError(path.data, lineNumber,
                                    std::string("`") + key.data + "' requires an argument");
    *folder = word;
    EnsureTrailingSlash(*folder);
}

void ConverterSettings::ParseFlags(const std::vector<String>& words, const char* source)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string flag = words[i].data;
        const bool takesFolder = flag == "-d" || flag == "-dir";
        const bool takesList = flag == "-l" || flag == "-list";
        if (takesFolder || takesList) {
            if (i + 1 == words.size())
                throw Tervalion::ParseError(source, 0,
                                            "`" + flag + "' requires an argument.");
            // The value is consumed whatever it looks like: in "-d -o" the folder is "-o/" and
            // overwrite stays unset.
            ++i;
            if (takesFolder) {
                dataDir = words[i];
                EnsureTrailingSlash(dataDir);
            } else {
                listFile = words[i];
            }
        } else if (flag == "-o" || flag == "-overwrite") {
            overwrite = true;
        } else if (flag == "-s" || flag == "-nostrip") {
            // No flag turns this back on, so "-s" in the rc file holds for the command line too.
            strip = false;
        } else if (flag != "-h" && flag != "-help" && flag != "--help" && flag != "-version" &&
                   flag != "--version") {
            // Help and version words pass without effect, because the caller handles them before
            // parsing.
            throw Tervalion::ParseError(source, 0, "invalid flag `" + flag + "'");
        }
    }
}

}  // namespace Corvane
