// Helpers of the contig analysis tests: a generated project written to a
// fresh folder, read and analysed as the driver does it (start-up options,
// command-line flags, the run's path set-up, the ACE reader, Contig::Process),
// and the findings in a form that tests compare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../config/ConfigTesting.h"
#include "../../model/files/AceTesting.h"
#include "Contig.h"
#include "ProjectGenerator.h"
#include "TestSupport.h"

namespace ProcessTesting {

// The score as the report prints it: 100 times the score, at most 99.9,
// truncated.
inline int PrintedScore(float score)
{
    double percent = 100.0 * static_cast<double>(score);
    return static_cast<int>(std::min(percent, 99.9));
}

// A site as the tests compare it: unpadded position, alleles, printed score, called.
struct Site {
    int position;
    std::string alleles;
    int score;
    bool called;
    bool operator==(const Site& other) const
    {
        return position == other.position && alleles == other.alleles && score == other.score &&
               called == other.called;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Site& site)
{
    return out << "{" << site.position << " " << site.alleles << " " << site.score << (site.called ? " called}" : "}");
}

// The contig's sites by unpadded position.
inline std::vector<Site> Sites(const Tervalion::Contig& contig)
{
    std::vector<Site> sites;
    for (const auto& entry : contig.snpSites) {
        const Tervalion::SnpSite& site = entry.second;
        sites.push_back(Site{site.unpaddedPosition, std::string{site.allele1, site.allele2},
                             PrintedScore(site.score), site.called});
    }
    return sites;
}

// Each genotype call of a site as "read:alleles".
inline std::vector<std::string> Calls(const Tervalion::Contig& contig, const Tervalion::SnpSite& site)
{
    std::vector<std::string> calls;
    for (const Tervalion::GenotypeCall& call : site.calls)
        calls.push_back(contig.readNames[call.readIndex] + ":" + call.allele1 + call.allele2);
    return calls;
}

// One analysed project: written to a fresh folder, set up as the driver sets
// up a run (with the given command-line flags), its first contig read and
// processed. What the analysis wrote to standard error is kept.
class AnalysedProject {
public:
    // columnTags and columnIndelTags stand for the rc file's columntag and
    // columnindeltag lines.
    AnalysedProject(const TestSupport::ProjectSpec& project, const std::string& flags,
                    const std::set<std::string>& columnTags = {}, const std::set<std::string>& columnIndelTags = {})
        : folder(Write(project, dir)), run(folder)
    {
        ConfigTesting::CaptureErr capture;
        run.options.ParseFlags(Tervalion::String("COMMAND LINE "), Tervalion::String((flags + " ").c_str()));
        run.run.currentDir = Tervalion::String((folder + "/").c_str());
        run.run.columnTags = columnTags;
        run.run.columnIndelTags = columnIndelTags;
        run.run.SetUpPaths();
        std::vector<Tervalion::ContigIndexEntry> index = run.Reader().ReadContigIndex();
        contig = run.Reader().ReadContig(index.at(0));
        contig->Process(run.options);
        err = capture.Text();
    }

    // The text of a file of the project, by its path inside the folder.
    std::string File(const std::string& name) const { return TestSupport::ReadFile(folder + "/" + name); }

    TestSupport::TempDir dir;
    std::string folder;
    AceTesting::ProjectRun run;
    std::unique_ptr<Tervalion::Contig> contig;
    std::string err;

private:
    static std::string Write(const TestSupport::ProjectSpec& project, const TestSupport::TempDir& dir)
    {
        std::string folder = dir / "project";
        TestSupport::ProjectGenerator::Write(project, folder);
        return folder;
    }
};

// Every file of the project's three folders with its text.
inline std::map<std::string, std::string> ProjectFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const char* sub : {"edit_dir", "phd_dir", "poly_dir"}) {
        for (const std::string& name : TestSupport::Entries(folder + "/" + sub)) {
            // The lock that the run (still alive) holds on the project.
            if (name != ".tervalion.lock")
                files[std::string(sub) + "/" + name] = TestSupport::ReadFile(folder + "/" + sub + "/" + name);
        }
    }
    return files;
}

}  // namespace ProcessTesting
