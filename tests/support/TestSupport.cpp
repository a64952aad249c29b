// Helpers shared by the test programs.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Runs programs, or functions standing in for them, in child processes with controlled
// surroundings, and gives tests their scratch folders, files and process limits. Run executes a
// program and exchanges data with it over pipes, while RunEntryInChild calls a function in a fork
// through RunInChild and collects its output from files; both use a scratch TempDir and fill a
// RunResult. The file helpers record trouble with ADD_FAILURE, which marks the test failed but
// lets it go on. The classes with destructors undo their effect at the end of their scope, and a
// file size limit or processor binding is inherited by children started meanwhile.
extern char** environ;

namespace TestSupport {

namespace {

std::string TempRoot() {
    const char* dir = getenv("TMPDIR");
    return (dir && *dir) ? dir : "/tmp";
}

// Waits for the child, so the tree has been dealt with by the time the caller goes on. The "--"
// keeps a path that begins with a dash from being read as an option.
void RemoveTree(const std::string& path) {
    // The tree is ours and small; a child rm keeps this free of recursion code.
    pid_t pid = fork();
    if (pid == 0) {
        execlp("rm", "rm", "-rf", "--", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

// The HOME of a run: the one given, or an empty folder made in scratch.
std::string HomeOf(const RunOptions& options, const TempDir& scratch) {
    if (!options.home.empty()) return options.home;
    MakeDir(scratch / "home");
    return scratch / "home";
}

// A path that cannot be resolved comes back unchanged. realpath allocates its result here, so it
// is copied and freed.
std::string Absolute(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string result(real);
    free(real);
    return result;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = TempRoot() + "/tervalion-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer with its own terminator.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        ADD_FAILURE() << "mkdtemp failed: " << strerror(errno);
        return;
    }
    // The resolved path stays valid after a chdir, even when TMPDIR is relative. After a failed
    // mkdtemp this line is not reached and the empty path tells the destructor to remove nothing.
    path = Absolute(buffer.data());
}

TempDir::~TempDir() {
    if (!path.empty()) RemoveTree(path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return "";
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Makes one level only, so the parent must exist. A name that is already there counts as success,
// which lets callers repeat the call.
void MakeDir(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        ADD_FAILURE() << "cannot make folder " << path;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives no particular order; sorting makes results comparable between machines. A
    // folder that cannot be opened gives an empty list without a test failure.
    std::sort(names.begin(), names.end());
    return names;
}

// Copies contents only, one level deep: each entry goes through ReadFile and WriteFile, so
// permissions are not carried over and files of the same name in the target are overwritten.
void CopyFolder(const std::string& from, const std::string& to) {
    MakeDir(to);
    for (const std::string& name : Entries(from)) WriteFile(to + "/" + name, ReadFile(from + "/" + name));
}

// A final line end adds no empty line, but empty lines within the text are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The marker lines themselves are left out. Several blocks of the same name are joined in order,
// and a block without its END line runs to the end of the report.
std::vector<std::string> ReportBlock(const std::string& report, const std::string& name) {
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : Lines(report)) {
        if (line == "END_" + name)
            inside = false;
        else if (inside)
            lines.push_back(line);
        else if (line == "BEGIN_" + name)
            inside = true;
    }
    return lines;
}

// The child leaves by _exit, so destructors of objects copied from the parent do not run there;
// otherwise a TempDir in the caller would be deleted under the parent. For the same reason
// buffered output is lost unless work flushes it. Changes work makes to captured variables stay in
// the child.
int RunInChild(const std::function<int()>& work, bool unprivileged) {
    const pid_t child = fork();
    if (child == 0) {
        // Groups go first and the user last, because after setuid the process no longer has the
        // right to change its groups.
        if (unprivileged && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 ||
                                               setuid(65534) != 0))
            _exit(126);
        try {
            _exit(work());
        } catch (...) {
            _exit(125);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    // Follows the shell's convention: a child killed by SIGKILL (9) gives 137. An exit status of
    // 125 can mean an escaped exception, 126 a failed change of user, and -1 that fork or waitpid
    // failed.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

bool RunningAsRoot() { return geteuid() == 0; }

// An absent folder gives an empty string and no test failure, so callers have to check for it.
std::string SharedData() {
    struct stat info;
    if (stat(SHARED_DATA_DIR, &info) == 0 && S_ISDIR(info.st_mode)) return SHARED_DATA_DIR;
    return "";
}

std::string TestData() { return TEST_DATA_DIR; }

std::string Examples() { return EXAMPLES_DIR; }

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
    RunResult result;
    TempDir scratch;  // holds the empty HOME when none is given
    const std::string home = HomeOf(options, scratch);
    std::string workDir = options.workDir.empty() ? scratch.Path() : options.workDir;

    std::vector<std::string> envText;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        std::string name = text.substr(0, text.find('='));
        // Names set by options.env are dropped here and appended below, so the inherited value
        // does not stand beside the new one. TERVALION_PATH reaches the program only when the test
        // sets it.
        if (name == "HOME" || name == "PWD" || name == "TERVALION_PATH" ||
            options.env.count(name))
            continue;
        envText.push_back(text);
    }
    envText.push_back("HOME=" + home);
    envText.push_back("PWD=" + workDir);
    for (const auto& [name, value] : options.env) envText.push_back(name + "=" + value);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The pointers refer into envText's strings, so envText must not grow once this list is built.
    std::vector<char*> envp;
    for (auto& text : envText) envp.push_back(const_cast<char*>(text.c_str()));
    envp.push_back(nullptr);

    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The child must also drop its copy of inPipe's write end, or it would never see the end
        // of its own standard input.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (chdir(workDir.c_str()) != 0) _exit(126);
        // Not inherited from a FileSizeLimit of the test: the program must
        // ignore SIGXFSZ itself.
        signal(SIGXFSZ, SIG_DFL);
        if (options.openFileLimit > 0) {
            struct rlimit limit;
            if (getrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
            limit.rlim_cur = static_cast<rlim_t>(options.openFileLimit);
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        }
        // No PATH search takes place, and a relative program path is resolved against workDir
        // because chdir has already happened.
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held the write ends of the output pipes, read would never report their end
    // and the loop below would not finish.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);

    // Feed standard input and drain both outputs together, so no pipe fills up.
    size_t written = 0;
    int inFd = inPipe[1];
    if (options.input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    // A program that exits without reading its input makes write fail with an error instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Starts out true when no signal is asked for, which also selects the long wait in ppoll. A
    // signalWhen condition takes precedence over signalAfterMs.
    bool signalled = options.signalAfterMs <= 0 && !options.signalWhen;
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    // Ends when both outputs are closed, not when the program exits, so a descendant that keeps
    // them open prolongs the run.
    while (outOpen || errOpen) {
        struct pollfd fds[3];
        int count = 0;
        if (outOpen) fds[count++] = {outPipe[0], POLLIN, 0};
        if (errOpen) fds[count++] = {errPipe[0], POLLIN, 0};
        if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
        const long waitUs = signalled ? 1000000 : options.signalCheckMicroseconds;
        // Splits microseconds into seconds and nanoseconds: 2500 gives 0 s and 2,500,000 ns.
        const struct timespec wait = {waitUs / 1000000, waitUs % 1000000 * 1000};
        ppoll(fds, static_cast<nfds_t>(count), &wait, nullptr);
        if (!signalled) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            // The nanosecond part may be negative and still add up: from 10.9 s to 12.1 s is 2000
            // - 800 = 1200 ms.
            long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (options.signalWhen ? options.signalWhen() : elapsed >= options.signalAfterMs) {
                kill(pid, options.signalNumber);
                signalled = true;
            }
        }
        for (int i = 0; i < count; ++i) {
            // Also lets through a hang-up without data; the read below then returns 0 and marks
            // that output as closed.
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t n = write(inFd, options.input.data() + written, options.input.size() - written);
                if (n > 0) written += static_cast<size_t>(n);
                if (n < 0 || written == options.input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == outPipe[0] ? result.out : result.err;
            if (n > 0) {
                target.append(buffer, static_cast<size_t>(n));
            } else {
                (fds[i].fd == outPipe[0] ? outOpen : errOpen) = false;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
    return result;
}

RunResult RunEntryInChild(const std::function<int(int argc, char** argv)>& entry,
                          const std::vector<std::string>& args, const RunOptions& options) {
    RunResult result;
    TempDir scratch;
    const std::string home = HomeOf(options, scratch);
    const std::string workDir = options.workDir.empty() ? scratch.Path() : options.workDir;
    const std::string outPath = scratch / "out";
    const std::string errPath = scratch / "err";
    // The child flushes its streams at the end: what the test had not yet
    // written must not be written a second time from the child's copy.
    std::cout.flush();
    std::cerr.flush();
    // Output travels through files in scratch because the child's memory is not shared; files also
    // cannot fill up and block the way an undrained pipe would.
    result.status = RunInChild([&] {
        setenv("HOME", home.c_str(), 1);
        setenv("PWD", workDir.c_str(), 1);
        unsetenv("TERVALION_PATH");
        for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (chdir(workDir.c_str()) != 0 || in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 ||
            dup2(out, 1) < 0 || dup2(err, 2) < 0)
            return 126;
        // As Run leaves it to the program to ignore SIGXFSZ.
        signal(SIGXFSZ, SIG_DFL);
        // Copied so that entry gets writable words. Unlike in Run, args must begin with the
        // program name, since nothing is put in front of it.
        std::vector<std::string> words = args;
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const int status = entry(static_cast<int>(words.size()), argv.data());
        std::cout.flush();
        std::cerr.flush();
        return status;
    });
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

// The descriptor kept here is also a writer, so after the line a reader finds the FIFO empty but
// not at its end until this object is destroyed.
WaitingFifo::WaitingFifo(const std::string& path, const std::string& line) {
    // Open for reading too, the FIFO opens without waiting for a reader, and
    // the program's open without waiting for a writer.
    if (mkfifo(path.c_str(), 0600) != 0 || (fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0 ||
        write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        ADD_FAILURE() << "cannot make the FIFO " << path << ": " << strerror(errno);
}

WaitingFifo::~WaitingFifo() {
    if (fd >= 0) close(fd);
}

// FIONREAD gives the number of bytes still waiting, so zero means a reader has taken the whole
// line.
bool WaitingFifo::LineRead() const {
    int unread = -1;
    return fd >= 0 && ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "cannot read the file size limit";
    savedLimit = limit.rlim_cur;
    // With the signal ignored, a write beyond the limit fails with EFBIG instead of ending the
    // process. It is set before the limit is lowered, and the destructor restores the two in the
    // opposite order.
    savedHandler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; the hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "cannot set the file size limit";
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(savedLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, savedHandler);
}

BoundToProcessors::BoundToProcessors(int count) {
    saved = sched_getaffinity(0, sizeof before, &before) == 0;
    if (!saved)
        return;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    // Takes the lowest processors already allowed: from {0, 2, 5} a count of 2 chooses {0, 2}. A
    // count of 4 finds only three, so bound is false and the affinity stays as it was.
    bound = taken == count && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

BoundToProcessors::~BoundToProcessors() {
    if (saved)
        sched_setaffinity(0, sizeof before, &before);
}

}  // namespace TestSupport
