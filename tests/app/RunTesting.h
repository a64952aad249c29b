// Helpers shared by the tests that run tervalion on generated projects: a
// project in a fresh folder with runs of the program in it, and the hidden
// temporary files that replacements leave in its folders.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Application.h"
#include "ProjectGenerator.h"
#include "TestSupport.h"

namespace RunTesting {

inline const std::string terminating = "\n\nTERVALION is terminating.\n\n";

// tervalion's entry (Application::Run) with args, in a forked child set up
// as TestSupport::Run sets up the program in workDir; prepare first puts in
// what the test stands in for (the file calls, the application's hooks).
inline TestSupport::RunResult RunEntry(const std::string& workDir, const std::vector<std::string>& args,
                                       const std::function<void(Tervalion::Application&)>& prepare)
{
    TestSupport::RunOptions options;
    options.workDir = workDir;
    std::vector<std::string> command = {"tervalion"};
    command.insert(command.end(), args.begin(), args.end());
    return TestSupport::RunEntryInChild(
        [&](int argc, char** argv) {
            Tervalion::Application application;
            prepare(application);
            return application.Run(argc, argv);
        },
        command, options);
}

// A generated project in a fresh folder, and runs of tervalion in it.
class Project {
public:
    explicit Project(const TestSupport::ProjectSpec& spec) : spec(spec)
    {
        acePath = TestSupport::ProjectGenerator::Write(spec, dir.Path());
    }

    std::string Path(const std::string& name = "") const { return dir.Path() + "/" + name; }

    TestSupport::RunResult Run(const std::vector<std::string>& args,
                               TestSupport::RunOptions options = TestSupport::RunOptions()) const
    {
        options.workDir = dir.Path();
        return TestSupport::Run(TERVALION_PROGRAM, args, options);
    }

    // A run of the program's entry in a child process of the test (RunEntry).
    TestSupport::RunResult RunEntry(const std::vector<std::string>& args,
                                    const std::function<void(Tervalion::Application&)>& prepare) const
    {
        return RunTesting::RunEntry(dir.Path(), args, prepare);
    }

    // Every file of the project's folders with its contents.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const char* folder : {"edit_dir", "phd_dir", "poly_dir"}) {
            for (const std::string& name : TestSupport::Entries(Path(folder)))
                files[std::string(folder) + "/" + name] = TestSupport::ReadFile(Path(folder) + "/" + name);
        }
        return files;
    }

    std::string Phd(const std::string& read) const
    {
        return TestSupport::ReadFile(Path("phd_dir/" + read + ".phd.1"));
    }

    TestSupport::ProjectSpec spec;
    TestSupport::TempDir dir;
    std::string acePath;
};

// Adds count foreign CT blocks (of some 120 bytes each) after the contigs of
// a project whose first contig is "Contig1" of 400 columns or more: a large
// ACE file whose analysis stays small.
inline void AddForeignTags(TestSupport::ProjectSpec& spec, int count)
{
    for (int i = 0; i < count; ++i) {
        TestSupport::ConsensusTag tag;
        tag.contig = "Contig1";
        tag.type = "comment";
        tag.start = tag.end = 1 + i % 400;
        tag.comment = {"a note from an earlier editing session, kept as it was written"};
        spec.trailingTags.push_back(tag);
    }
}

inline int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A line without its date or time, so that runs made apart compare equal:
// the report's time and thumbprint, the navigation files' titles, the
// dates of the program's PHD tags and of its ACE tags.
inline std::string WithoutTime(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(' ');
    for (const char* timed : {"TIME ", "TERVALION_THUMBPRINT ", "<time>", "<thumbprint>", "TITLE: ", "DATE: "}) {
        if (first != std::string::npos && line.compare(first, std::strlen(timed), timed) == 0)
            return timed;
    }
    if (line.find(" terValion ") != std::string::npos)
        return line.substr(0, line.rfind(' '));
    return line;
}

// Every line of text without its date or time.
inline std::string WithoutTimes(const std::string& text)
{
    std::string kept;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        kept += WithoutTime(text.substr(start, end - start)) + text.substr(end, 1);
        start = end + 1;
    }
    return kept;
}

inline bool IsTemporaryName(const std::string& name)
{
    return name.rfind(".tmp", 0) == 0;
}

inline bool HasTemporaryFile(const std::string& folder)
{
    const std::vector<std::string> names = TestSupport::Entries(folder);
    return std::any_of(names.begin(), names.end(), IsTemporaryName);
}

// The temporary files of replacements in the project's folders.
inline std::vector<std::string> TemporaryFiles(const Project& project)
{
    std::vector<std::string> found;
    for (const char* folder : {"edit_dir", "phd_dir", "poly_dir"}) {
        for (const std::string& name : TestSupport::Entries(project.Path(folder))) {
            if (IsTemporaryName(name))
                found.push_back(std::string(folder) + "/" + name);
        }
    }
    return found;
}

}  // namespace RunTesting
