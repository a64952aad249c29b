// AnalysisRun::SetUpPaths: from the options to the folders, files and
// outputs of the run.
#include <sys/stat.h>

#include <iostream>
#include <stdexcept>
#include <string>

#include "AceFileChoice.h"
#include "AnalysisRun.h"
#include "Directory.h"

namespace Tervalion {

namespace {

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// path when absolute, else folder followed by path.
String Resolve(const String& folder, const std::string& path)
{
    if (IsAbsolute(path))
        return String(path);
    return folder + path.c_str();
}

// Whether two paths name one file: the same file where both exist (links and
// "./" parts cannot hide it), else the same text.
bool SameFile(const std::string& first, const std::string& second)
{
    struct stat a;
    struct stat b;
    if (stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return first == second;
}

// An output written over the ACE file would destroy the assembly: refused
// before anything is written.
void RefuseAceFileAsOutput(bool on, const String& path, const std::string& aceFile,
                           const char* what)
{
    if (on && SameFile(path.data, aceFile))
        throw std::runtime_error(std::string("the ") + what + " " + path.data + " is the ACE file");
}

}  // namespace

void AnalysisRun::SetUpPaths()
{
    // Ranking replaces the score limit by the threshold of the rank; the
    // sixth rank has no threshold, so every score passes.
    rankIndex = options->rankLimit;
    if (rankIndex >= 1 && rankIndex <= 5)
        options->scoreLimit = static_cast<float>(ranks[rankIndex - 1]);
    else if (rankIndex == 6)
        options->scoreLimit = 0.0f;

    updateFiles = options->updateFiles;
    tagStyle = options->tagType;
    verbosity = options->verbosity;

    try {
        ResolveFolders();
        ResolveAceFile();
        outputPath = ResolveOutputName(options->outputFile, "ERROR: no output file specified in ");
        if (!options->outputToFile) {
            std::cerr << "Writing output to standard output.\n" << '\n';
            report = &std::cout;
        }
        navPath = ResolveOutputName(options->navFile, "ERROR: no nav file specified in ");
        navPath = EnsureSuffix(navPath.data, ".nav");
        indelNavPath = ResolveOutputName(options->indelNavFile,
                                         "ERROR: no indel nav file specified in ");
        indelNavPath = EnsureSuffix(indelNavPath.data, ".nav");
        if (!options->clearTags) {
            RefuseAceFileAsOutput(options->outputToFile, outputPath, aceFile, "report file");
            RefuseAceFileAsOutput(options->navOn, navPath, aceFile, "nav file");
            RefuseAceFileAsOutput(options->indelNavOn, indelNavPath, aceFile, "indel nav file");
        }
        tempPath = String(aceDir) + startTime.Format("temp%y%M%D%h%m%s");
        // Opened last, so that a failing set-up leaves an earlier report
        // alone; tag clearing writes no report and never opens it.
        if (options->outputToFile && !options->clearTags)
            OpenReport();
        if (report == &std::cout && !stdoutAlignment)
            stdoutAlignment = std::cout.flags() & std::ios::adjustfield;
        if (report != nullptr)
            report->setf(std::ios::left, std::ios::adjustfield);
    } catch (const Directory::Exception& error) {
        std::cerr << "ERROR: " << error.GetMessage() << ' ' << error.GetPath() << '\n';
        throw 1;
    } catch (const std::runtime_error& error) {
        std::cerr << "ERROR: " << error.what() << '\n';
        throw 1;
    }
}

void AnalysisRun::ResolveFolders()
{
    baseDir = Resolve(currentDir, options->workDir);

    // A work folder that is itself the ACE folder (the program started
    // inside "edit_dir/") becomes its parent; only a whole last folder name
    // counts, so "/data/myedit_dir/" stays as it is.
    const std::string& ace = options->aceDir;
    if (IsAbsolute(ace)) {
        aceDir = ace;
    } else {
        baseDir = Directory::WithoutLastFolder(baseDir, String(ace.c_str()));
        aceDir = std::string(baseDir.data) + ace;
    }
    Directory::Check(aceDir.c_str(), true, updateFiles);

    phdDir = Resolve(baseDir, options->phdDir);
    Directory::Check(phdDir.data, true, updateFiles);
    polyDir = Resolve(baseDir, options->polyDir);
    Directory::Check(polyDir.data, true, updateFiles);
}

void AnalysisRun::ResolveAceFile()
{
    const std::string& name = options->aceFile;
    if (!name.empty()) {
        aceFile = name;
        if (!IsAbsolute(name) && !CanRead(name) && CanRead(aceDir + name))
            aceFile = aceDir + name;
        return;
    }
    Directory listing(aceDir.c_str());
    std::string choice = ChooseAceFile(listing.files);
    if (choice.empty()) {
        std::cerr << "ERROR: no ACE file was found in " << aceDir;
        throw 2;
    }
    options->aceFile = choice;
    aceFile = aceDir + choice;
}

String AnalysisRun::ResolveOutputName(const std::string& name, const char* missingMessage)
{
    if (name.find('/') == std::string::npos)
        return String(aceDir + name);
    String path = Resolve(currentDir, name);
    if (path.data[path.length - 1] == '/') {
        std::cerr << missingMessage << path;
        throw 2;
    }
    String folder;
    folder.AssignFirst(path, path.LastIndexOf('/') + 1);
    Directory::Check(folder.data, false, true);
    return path;
}

void AnalysisRun::OpenReport()
{
    // The report goes to a temporary file beside its path; an earlier report
    // stays in place until the finished report is committed.
    if (!reportFile.Begin(outputPath))
        throw std::runtime_error(std::string("cannot open `") + outputPath.data + "' for writing");
    std::cerr << "Writing output to file " << outputPath << "\n" << '\n';
    report = &reportFile;
}

}  // namespace Tervalion
