// Finding and loading the rc file ".tervalionrc".
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "AnalysisRun.h"
#include "Directory.h"
#include "ParseError.h"

namespace Tervalion {

namespace {

const char* const rcName = ".tervalionrc";

// Words of one rc line: maximal runs of characters that are not white space.
class LineWords {
public:
    explicit LineWords(const std::string& line) : line(line), pos(0) {}

    // The next word, or false at the end of the line.
    bool Next(std::string& word)
    {
        // The cast matters: isspace is undefined for a negative char, which a byte above 127 can
        // be.
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
            ++pos;
        // word keeps its old content here, so callers must test the result.
        if (pos == line.size())
            return false;
        std::size_t start = pos;
        while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])))
            ++pos;
        word = line.substr(start, pos - start);
        return true;
    }

    // Everything after the last word read.
    std::string Rest() const { return line.substr(pos); }

private:
    // Held by reference, so the line must outlive this object.
    const std::string& line;
    // Never passes line.size(), so Rest() after the last word gives an empty string instead of
    // throwing.
    std::size_t pos;
};

// Whether word is a whole decimal number (an optional sign, then digits).
bool IsWholeNumber(const std::string& word)
{
    // word must not be empty, which Next guarantees. A lone "-" gives i = 1, equal to the size,
    // and is refused; "+7" passes.
    std::size_t i = (word[0] == '+' || word[0] == '-') ? 1 : 0;
    if (i == word.size())
        return false;
    for (; i < word.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

struct DateStyle {
    const char* word;
    const char* pattern;
};

// The words are in capitals because the argument is raised to capitals before the comparison.
const DateStyle dateStyles[] = {
    {"YYMD", "%Y/%M/%D %h:%m:%s"}, {"YMD", "%y/%M/%D %h:%m:%s"},
    {"MDYY", "%M/%D/%Y %h:%m:%s"}, {"MDY", "%M/%D/%y %h:%m:%s"},
    {"DMYY", "%D/%M/%Y %h:%m:%s"}, {"DMY", "%D/%M/%y %h:%m:%s"},
};

}  // namespace

// The first readable candidate wins and nothing is merged: a file named in the options, then the
// current folder, the home folder and $TERVALION_PATH. Finding none leaves the options as they
// were, but an unreadable named file, or a set variable that is reached and leads to no readable
// file, throws the integer 1. runOptions is kept as a pointer and written through later, so it
// must outlive those steps.
void AnalysisRun::ApplyRcFile(Options* runOptions)
{
    options = runOptions;
    std::string openPath;
    if (!options->rcFile.empty()) {
        if (!CanRead(options->rcFile)) {
            std::cerr << "Error: cannot open `" << options->rcFile << "' for reading\n";
            throw 1;
        }
        openPath = options->rcFile;
        rcPath = options->rcFile;
    } else if (CanRead(rcName)) {
        // Announced under the working folder, read from the file just probed.
        openPath = rcName;
        rcPath = currentDir + rcName;
    } else {
        std::string home = std::string(Directory::GetHomeDirectory().data) + rcName;
        const char* searchPath = std::getenv("TERVALION_PATH");
        if (CanRead(home)) {
            openPath = home;
        } else if (searchPath != nullptr && *searchPath != '\0') {
            std::string folder = searchPath;
            // Passing folder as both arguments only adds the slash: "/opt/t" leads to
            // "/opt/t/.tervalionrc".
            AssignDirectory(folder, folder);
            openPath = folder + rcName;
            if (!CanRead(openPath)) {
                std::cerr << "ERROR: $TERVALION_PATH is set, but I cannot open the .tervalionrc file:\n"
                          << openPath << '\n';
                throw 1;
            }
        } else {
            return;
        }
        rcPath = openPath;
    }

    try {
        // Only a ParseError ends the program here; the integer that ParseFlags throws for a bad
        // flag passes on to the caller.
        LoadRcFileAs(openPath, rcPath.data);
    } catch (const ParseError& error) {
        std::cerr << error.what() << '\n';
        std::exit(1);
    }
}

void AnalysisRun::LoadRcFile(const std::string& path)
{
    LoadRcFileAs(path, path);
}

void AnalysisRun::LoadRcFileAs(const std::string& openPath, const std::string& shownPath)
{
    std::ifstream in(openPath);
    if (!in.is_open())
        throw std::runtime_error("unable to open " + shownPath + " for reading");
    std::cerr << "Loading options from " << shownPath << '\n';

    // Every key takes effect as its line is read; the flag lines are
    // collected and parsed together at the end, so they come after every
    // other key of the file.
    String flags;
    std::string line;
    int lineNumber = 0;
    // When the file ends in a newline, the last pass reads an empty line, which ApplyRcLine
    // ignores; a last line without a newline is still applied.
    while (in.good()) {
        std::getline(in, line);
        ++lineNumber;
        try {
            ApplyRcLine(line, flags);
        } catch (const std::string& message) {
            // ApplyRcLine knows neither file nor line number, so its text messages get them here.
            // Settings of earlier lines stay in effect.
            throw ParseError(shownPath, lineNumber, message);
        }
    }
    in.close();

    if (flags.HasNonBlank())
        options->ParseFlags(String(shownPath), flags);
}

void AnalysisRun::ApplyRcLine(const std::string& line, String& flags)
{
    LineWords words(line);
    std::string key;
    if (!words.Next(key) || key[0] == '#')
        return;

    std::string word;
    if (key == "flag") {
        // The rest is taken untouched, so a '#' in it reaches the flag parser instead of starting
        // a comment.
        std::string rest = words.Rest();
        if (rest.find_first_not_of(" \t\n") == std::string::npos)
            throw std::string("`flag' requires one or more arguments");
        flags.AppendWord(String(rest));
        return;
    }
    if (key == "ranks") {
        const std::string message = "`ranks' requires exactly 5 values between 0 and 99";
        // Values are stored as they are read: "ranks 90 80 x" changes the first two entries and
        // then throws.
        for (int& rank : ranks) {
            if (!words.Next(word) || !IsWholeNumber(word))
                throw message;
            // strtol sets errno on overflow but never clears it, so an old ERANGE would make a
            // good value fail.
            errno = 0;
            long value = std::strtol(word.c_str(), nullptr, 10);
            if (errno == ERANGE || value < 0 || value > 99)
                throw message;
            rank = static_cast<int>(value);
        }
        if (words.Next(word))
            throw message;
        return;
    }
    if (key == "date") {
        const std::string message = "`date' requires a single argument";
        if (!words.Next(word))
            throw message;
        for (char& c : word)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const DateStyle* style = nullptr;
        for (const DateStyle& entry : dateStyles) {
            if (word == entry.word)
                style = &entry;
        }
        if (style == nullptr)
            throw std::string("invalid argument to `date' flag");
        dateText = startTime.Format(style->pattern).data;
        if (words.Next(word))
            throw message;
        return;
    }

    // The keys of one word.
    const std::string message = "`" + key + "' requires a single argument";
    // Called only inside a matching branch, so an unknown key is reported as unknown even without
    // an argument. The result refers to word, which the next read overwrites.
    auto value = [&]() -> const std::string& {
        if (!words.Next(word))
            throw message;
        return word;
    };
    // Repeating a key replaces its value, except for the four keys that insert, which collect one
    // tag per line.
    if (key == "acedir")
        AssignDirectory(options->aceDir, value());
    else if (key == "phddir")
        AssignDirectory(options->phdDir, value());
    else if (key == "polydir")
        AssignDirectory(options->polyDir, value());
    else if (key == "outputfile")
        options->outputFile = value();
    else if (key == "navfile")
        options->SetNavFile(value());
    else if (key == "refID")
        options->refId = value();
    else if (key == "columntag")
        columnTags.insert(value());
    else if (key == "columnindeltag")
        columnIndelTags.insert(value());
    else if (key == "verifiedtag")
        verifiedTags.insert(value());
    else if (key == "manualtag")
        manualTags.insert(value());
    else if (key == "indelhettag")
        indelHetTag = value();
    else
        throw "unknown option `" + key + "'";

    // One more word is an error, except a one-word comment after acedir.
    if (words.Next(word)) {
        // The value is already stored by now. "acedir edit_dir/ #main" passes, while "phddir
        // phd_dir/ #main" throws.
        if (key != "acedir" || word[0] != '#')
            throw message;
        if (words.Next(word))
            throw ParseError("", 0, "too many arguments to `" + word + "'");
    }
}

}  // namespace Tervalion
