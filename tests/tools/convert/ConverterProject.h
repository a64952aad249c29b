// A project folder for black-box runs of the converter, and the texts of its
// messages.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace ConverterProject {

using TestSupport::Entries;
using TestSupport::MakeDir;
using TestSupport::RunOptions;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

using Names = std::vector<std::string>;

const std::string kStart = "\nCORVANE   Version 6.15\n" + std::string(62, '-') + "\n";
const std::string kTerminating = "\n\nCORVANE is terminating.\n\n";

// A project folder with the three folders and a private TMPDIR, which must
// be empty after every run.
struct Project {
    Project()
    {
        for (const char* folder : {"chromat_dir", "phd_dir", "poly_dir", "tmp"}) MakeDir(dir / folder);
    }
    std::string Chromat(const std::string& name) const { return dir / ("chromat_dir/" + name); }
    std::string Phd(const std::string& read) const { return dir / ("phd_dir/" + read + ".phd.1"); }
    void Add(const std::string& name, const std::string& bytes) const { WriteFile(Chromat(name), bytes); }
    RunResult Convert(const std::vector<std::string>& args, RunOptions options = {}) const
    {
        if (options.workDir.empty()) options.workDir = dir.Path();
        options.env["TMPDIR"] = dir / "tmp";
        RunResult result = TestSupport::Run(CORVANE_PROGRAM, args, options);
        EXPECT_EQ(Entries(dir / "tmp"), Names{}) << "a temporary file remains";
        return result;
    }
    Names PhdFiles() const { return Entries(dir / "phd_dir"); }
    TempDir dir;
};

inline std::string InvalidTrace(const std::string& path)
{
    return "ERROR: invalid trace file " + path + " - skipping.\n";
}

inline std::string MissingQuality(const std::string& path)
{
    return "Warning: missing quality values in trace file " + path + " - skipping.\n";
}

// Writes the gunzip of a folder that a run puts first on its PATH: a shell
// script of the given lines, where "@WAIT@" stands for a command that waits
// for good, reading a FIFO of the folder that nothing is written to (a
// decompression that only the converter can end).
inline void WriteGunzip(const TempDir& tools, std::string lines)
{
    ASSERT_EQ(mkfifo((tools / "never").c_str(), 0600), 0);
    for (std::size_t at; (at = lines.find("@WAIT@")) != std::string::npos;)
        lines.replace(at, 6, "exec cat '" + tools / "never" + "'");
    WriteFile(tools / "gunzip", "#!/bin/sh\n" + lines);
    ASSERT_EQ(chmod((tools / "gunzip").c_str(), 0755), 0);
}

// Whether the process pid ends (a zombie waiting for its reaper counts, and
// so does one already gone), waited for through a pidfd: a minute at most,
// as a net against a process that never ends.
inline bool Ends(const std::string& pid)
{
    const int process = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(std::stol(pid)), 0));
    if (process < 0) return errno == ESRCH;
    struct pollfd ended = {process, POLLIN, 0};
    int ready;
    do
        ready = poll(&ended, 1, 60000);
    while (ready < 0 && errno == EINTR);
    close(process);
    return ready == 1;
}

}  // namespace ConverterProject
