// AnalysisRun::SetUpPaths: from the options to the folders, files and
// outputs of the run.
#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "AceFileChoice.h"
#include "AnalysisRun.h"
#include "Directory.h"
#include "TemporaryFiles.h"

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

// The name of the lock file in the ACE folder: hidden, so that the choice of
// the ACE file never lists it.
const char kLockName[] = ".tervalion.lock";

// The project's folder of chromatograms, in the work folder, from which the
// PHD and .poly files were made.
const char kChromatogramFolder[] = "chromat_dir/";

bool SameNode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether two paths name one file: the same file where both exist (links and
// "./" parts cannot hide it), else the same name in the same folder.
bool SameFile(const String& first, const String& second)
{
    struct stat a;
    struct stat b;
    if (stat(first.data, &a) == 0 && stat(second.data, &b) == 0)
        return SameNode(a, b);
    const String firstFolder = Directory::GetDirPart(first);
    const String secondFolder = Directory::GetDirPart(second);
    return std::string(Directory::GetBaseName(first).data) == Directory::GetBaseName(second).data &&
           stat(firstFolder.data, &a) == 0 && stat(secondFolder.data, &b) == 0 && SameNode(a, b);
}

// Whether a file of any kind stands at path in folder.
bool IsFileIn(const String& path, const String& folder)
{
    struct stat file;
    struct stat a;
    struct stat b;
    return lstat(path.data, &file) == 0 && stat(Directory::GetDirPart(path).data, &a) == 0 &&
           stat(folder.data, &b) == 0 && SameNode(a, b);
}

// One output of the run that is switched on.
struct Output {
    const String& path;
    const char* what;
};

}  // namespace

void AnalysisRun::RefuseOutputsOverInputs() const
{
    // An output written over a file that the run reads, or over another
    // output, would lose it: refused before anything is written.
    std::vector<Output> outputs;
    if (options->outputToFile)
        outputs.push_back({outputPath, "report file"});
    if (options->navOn)
        outputs.push_back({navPath, "nav file"});
    if (options->indelNavOn)
        outputs.push_back({indelNavPath, "indel nav file"});
    const String ace(aceFile);
    const String lock = LockPath();
    const String chromatograms = baseDir + kChromatogramFolder;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output& output = outputs[i];
        std::string refused;
        if (SameFile(output.path, ace))
            refused = "the ACE file";
        else if (rcPath.length != 0 && SameFile(output.path, rcPath))
            refused = "the rc file that the run loaded";
        else if (SameFile(output.path, lock))
            refused = "the lock file of the project";
        else if (IsFileIn(output.path, phdDir))
            refused = "a file of the PHD folder " + std::string(phdDir.data);
        else if (IsFileIn(output.path, polyDir))
            refused = "a file of the .poly folder " + std::string(polyDir.data);
        else if (IsFileIn(output.path, chromatograms))
            refused = "a file of the chromatogram folder " + std::string(chromatograms.data);
        for (std::size_t j = 0; j < i && refused.empty(); ++j) {
            if (SameFile(output.path, outputs[j].path))
                refused = std::string("also the ") + outputs[j].what;
        }
        if (!refused.empty())
            throw std::runtime_error(std::string("the ") + output.what + " " + output.path.data + " is " +
                                     refused);
    }
}

String AnalysisRun::LockPath() const
{
    return String(aceDir + kLockName);
}

void AnalysisRun::LockProject()
{
    const String path = LockPath();
    switch (projectLock.Take(path)) {
    case RunLock::Outcome::kTaken:
        break;
    case RunLock::Outcome::kHeld:
        std::cerr << "ERROR: another run of tervalion holds the lock " << path << " on this project (process id ";
        if (projectLock.Holder() > 0)
            std::cerr << projectLock.Holder();
        else
            std::cerr << "unknown";
        std::cerr << "); nothing was changed\n";
        throw 1;
    case RunLock::Outcome::kFailed:
        std::cerr << "ERROR: can not take the lock " << path << " on this project: "
                  << std::strerror(projectLock.Error()) << '\n';
        throw 1;
    }
    // Held alone now: what killed runs left in the folders this run rewrites
    // can go.
    RemoveDeadFiles(aceDir);
    if (aceDir != phdDir.data)
        RemoveDeadFiles(phdDir.data);
}

void AnalysisRun::RemoveDeadFiles(const std::string& folder) const
{
    const TemporaryFiles::Leftovers leftovers = TemporaryFiles::RemoveDeadFiles(folder);
    for (const std::string& restored : leftovers.restored)
        std::cerr << "Put back " << restored << ", which an ended run had moved aside\n";
    if (leftovers.removed > 0)
        std::cerr << "Removed " << leftovers.removed << " temporary file" << (leftovers.removed == 1 ? "" : "s")
                  << " of ended runs from " << folder << '\n';
    for (const TemporaryFiles::Leftovers::Failure& failed : leftovers.failed)
        std::cerr << "Warning: could not remove " << failed.path << ", a temporary file of an ended run: "
                  << std::strerror(failed.error) << '\n';
}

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
        if (!options->clearTags)
            RefuseOutputsOverInputs();
        tempPath = String(aceDir) + startTime.Format("temp%y%M%D%h%m%s");
        // A run that rewrites project files has the project to itself from
        // here, before it reads any of them.
        if (updateFiles || options->clearTags)
            LockProject();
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
    if (!reportFile.Begin(outputPath)) {
        throw std::runtime_error(std::string("cannot open `") + outputPath.data + "' for writing: " +
                                 std::strerror(reportFile.Error()));
    }
    std::cerr << "Writing output to file " << outputPath << "\n" << '\n';
    report = &reportFile;
}

}  // namespace Tervalion
