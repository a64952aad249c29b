// Helpers shared by the tests of the ACE reader and the read loader: a run
// context set up for a project folder, and the contig and reads read from it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../config/ConfigTesting.h"
#include "AceFileReader.h"
#include "AnalysisRun.h"
#include "Contig.h"
#include "FileReader.h"
#include "ProjectGenerator.h"
#include "Sequence.h"
#include "StringPredicate.h"
#include "TestSupport.h"

namespace AceTesting {

// A run of the analysis on one project folder: the start-up options, a run
// context whose folders name the project's, and a reader that selects every read.
class ProjectRun {
public:
    explicit ProjectRun(const std::string& folder, const std::string& aceName = "project.ace")
        : options(ConfigTesting::StartUpOptions())
    {
        run.options = &options;
        SetFolder(folder, aceName);
    }

    void SetFolder(const std::string& folder, const std::string& aceName)
    {
        run.aceFile = folder + "/edit_dir/" + aceName;
        run.phdDir = (folder + "/phd_dir/").c_str();
        run.polyDir = (folder + "/poly_dir/").c_str();
    }

    Tervalion::AceFileReader Reader() { return Tervalion::AceFileReader(run.aceFile, &options, &run, selector.get()); }

    // Opens the ACE file for the passes after the index pass, as that pass
    // does, where a test reads contigs without it.
    void OpenAsIndexed() { static_cast<void>(run.aceInput.Open(run.aceFile.c_str())); }

    // The index, with what the pass writes to standard error dropped.
    std::vector<Tervalion::ContigIndexEntry> Index()
    {
        ConfigTesting::CaptureErr err;
        return Reader().ReadContigIndex();
    }

    // The contig of that name; null (and a test failure) when the index has none.
    std::unique_ptr<Tervalion::Contig> Contig(const std::string& name)
    {
        for (const Tervalion::ContigIndexEntry& entry : Index()) {
            if (entry.name == name) {
                ConfigTesting::CaptureErr err;
                return Reader().ReadContig(entry);
            }
        }
        ADD_FAILURE() << "no contig " << name;
        return nullptr;
    }

    // Loads every read of the contig; returns what the loader wrote to standard error.
    std::string LoadAll(Tervalion::Contig& contig)
    {
        ConfigTesting::CaptureErr err;
        for (Tervalion::Sequence* read : contig)
            run.LoadReadData(&contig, read);
        return err.Text();
    }

    // Loads one read; returns what the loader wrote to standard error.
    std::string Load(Tervalion::Contig& contig, Tervalion::Sequence& read)
    {
        ConfigTesting::CaptureErr err;
        run.LoadReadData(&contig, &read);
        return err.Text();
    }

    Tervalion::Options options;
    Tervalion::AnalysisRun run;
    std::unique_ptr<Tervalion::StringPredicate> selector{new Tervalion::StringTrue};
};

// The line of the file that starts at byte offset; "" (and a test failure) when none does.
inline std::string LineAt(const std::string& path, long long offset)
{
    Tervalion::FileReader reader(64);
    Tervalion::String line;
    if (!reader.OpenAt(path.c_str(), offset) || !reader.ReadLine(line)) {
        ADD_FAILURE() << "no line at " << offset << " in " << path;
        return "";
    }
    return std::string(line.data, static_cast<std::size_t>(line.length));
}

// The read of that name in the contig's list (the first when two share it).
inline Tervalion::Sequence* ReadNamed(Tervalion::Contig& contig, const std::string& name)
{
    for (Tervalion::Sequence* read : contig) {
        if (read->name == name)
            return read;
    }
    return nullptr;
}

// The read's bases (contig orientation) as a text.
inline std::string Bases(const Tervalion::Sequence& read)
{
    std::string text;
    for (int k = 1; k <= read.length; ++k)
        text.push_back(read.base[k]);
    return text;
}

}  // namespace AceTesting
