// A project folder for black-box runs of the converter, and the texts of its
// messages.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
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

// Whether the process pid ends (or is a zombie waiting for its reaper)
// within two seconds.
inline bool EndsSoon(const std::string& pid)
{
    const std::string stat = "/proc/" + pid + "/stat";
    for (int wait = 0; wait < 200; ++wait) {
        std::ifstream file(stat);
        const std::string state((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (state.empty() || state.find(") Z") != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

}  // namespace ConverterProject
