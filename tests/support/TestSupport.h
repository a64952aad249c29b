// Helpers shared by the test programs: temporary folders, file fixtures and
// running a built program as a user would (fresh folder, empty HOME).
#pragma once

#include <sched.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    // Path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

// Whole-file helpers; they fail the current test (and return empty) on error.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
bool FileExists(const std::string& path);
void MakeDir(const std::string& path);
// The names in a folder, hidden ones included, without "." and "..", sorted.
std::vector<std::string> Entries(const std::string& folder);
// Copies every file of the folder from into the folder to, which it makes.
void CopyFolder(const std::string& from, const std::string& to);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// The lines between "BEGIN_name" and "END_name" of every such block of a
// report, in order.
std::vector<std::string> ReportBlock(const std::string& report, const std::string& name);

// Runs work in a forked child and gives its exit status (work's result), or
// 128 + the signal number when a signal ended the child. With unprivileged
// and the tests running as root, the child first takes the user and group
// "nobody" (65534), so that file permissions bind it as they bind any user.
int RunInChild(const std::function<int()>& work, bool unprivileged = false);
// Whether the tests run with root's rights, which no file permission stops.
bool RunningAsRoot();

// The real-world sample files beside the project, or "" when they are absent.
// Tests that need them call GTEST_SKIP() when this is empty.
std::string SharedData();
std::string TestData();
// The example projects of the checkout (examples/), which are always there.
std::string Examples();

struct RunResult {
    int status = -1;        // exit status, or 128 + signal number
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error
};

struct RunOptions {
    std::string workDir;                       // becomes the current folder and PWD
    std::string home;                          // HOME; an empty folder is made when unset
    std::string input;                         // standard input
    std::map<std::string, std::string> env;    // further variables (TERVALION_PATH, ...)
    int signalAfterMs = 0;                     // send signalNumber after this many ms
    std::function<bool()> signalWhen;          // or as soon as this holds
    int signalNumber = 0;
    // How often signalAfterMs or signalWhen is checked while the program
    // runs (and whenever it writes); short for moments that last only a few
    // milliseconds.
    int signalCheckMicroseconds = 10000;
    // The program's limit of open files (RLIMIT_NOFILE, the soft one), so
    // that opening a file fails with EMFILE; 0 leaves the test's.
    int openFileLimit = 0;
};

// Runs program with args in a clean environment: HOME set to an empty folder,
// TERVALION_PATH unset, PWD equal to the working folder.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options);

// Runs a program's entry point in a forked child of the test, with args as
// its command line (args[0] the program's name), set up as Run sets up the
// program: the working folder, HOME, TERVALION_PATH, PWD and options.env as
// there, standard input empty, and what it writes to standard output and
// error given back. The status as RunInChild gives it. For tests that stand
// in for some of the program's calls in the child (FileCalls, hooks): entry
// sets them up and runs the program. The signals and the limit of open
// files of options are not used here.
RunResult RunEntryInChild(const std::function<int(int argc, char** argv)>& entry,
                          const std::vector<std::string>& args, const RunOptions& options);

// A FIFO for a program to read as one of its files (an rc file, a list)
// that never ends: made at path and held open by the test for writing (so
// that the program's open returns at once), with line in it. Once the
// program has read the line, it waits in its next read for as long as the
// FIFO is held, so that the moment is the program's to keep, however slow
// the machine. Let go (not removed) on destruction.
class WaitingFifo {
public:
    WaitingFifo(const std::string& path, const std::string& line);
    ~WaitingFifo();
    WaitingFifo(const WaitingFifo&) = delete;
    WaitingFifo& operator=(const WaitingFifo&) = delete;

    // Whether the program has read the line (never waits itself).
    bool LineRead() const;

private:
    int fd = -1;
};

// For writes of the test process itself: while it lives, files of at most
// bytes bytes, and SIGXFSZ ignored as the programs ignore it, so that a write
// beyond the limit fails instead of ending the process. The earlier limit and
// handler come back on destruction. A program that Run starts meanwhile
// inherits the limit but not the ignored signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long savedLimit;      // the soft limit before
    void (*savedHandler)(int);          // the SIGXFSZ handler before
};

// While it lives, the calling thread (and every thread and program it
// starts) runs on the first count of the processors it may use; bound
// tells whether there are that many. The earlier set comes back on
// destruction.
class BoundToProcessors {
public:
    explicit BoundToProcessors(int count);
    ~BoundToProcessors();
    BoundToProcessors(const BoundToProcessors&) = delete;
    BoundToProcessors& operator=(const BoundToProcessors&) = delete;

    bool bound = false;

private:
    bool saved = false;
    cpu_set_t before;
};

}  // namespace TestSupport
