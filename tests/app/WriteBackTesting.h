// Helpers of the ACE tag write-back and tag clearing tests: a project folder
// with a run context set up for it, the summaries the write-back receives,
// and the CT blocks the program writes.
#pragma once

#include <string>
#include <vector>

#include "../config/ConfigTesting.h"
#include "AnalysisRun.h"
#include "ContigSummary.h"
#include "TestSupport.h"

namespace WriteBackTesting {

// edit_dir/proj.ace.1 and phd_dir/ in a fresh folder, and a run context that
// names them as the path set-up would.
struct Project {
    TestSupport::TempDir dir;
    Tervalion::Options options = ConfigTesting::StartUpOptions();
    Tervalion::AnalysisRun run;
    std::string editDir = dir / "edit_dir";
    std::string phdDir = dir / "phd_dir";
    std::string acePath = editDir + "/proj.ace.1";

    explicit Project(const std::string& ace = "AS 0 0\n")
    {
        TestSupport::MakeDir(editDir);
        TestSupport::MakeDir(phdDir);
        TestSupport::WriteFile(acePath, ace);
        run.options = &options;
        run.aceDir = editDir + "/";
        run.aceFile = acePath;
        run.phdDir = Tervalion::String(phdDir + "/");
        run.tagStyle = "genotype";
        run.updateFiles = true;
    }

    std::string Ace() const { return TestSupport::ReadFile(acePath); }
    std::string PhdPath(const std::string& name) const { return phdDir + "/" + name; }
    // The date of the header lines this run writes.
    std::string Date() const { return run.startTime.Format(" %y%M%D:%h%m%s").data; }
    // The text with this run's header dates written as " @DATE@".
    std::string WithoutDates(std::string text) const
    {
        const std::string date = Date();
        for (std::size_t at = text.find(date); at != std::string::npos; at = text.find(date, at))
            text.replace(at, date.size(), " @DATE@");
        return text;
    }
    // Opens the ACE file as the run's index pass does before the write-back
    // or tag clearing read it (a file that does not open is theirs to report).
    void OpenAsIndexed() { static_cast<void>(run.aceInput.Open(acePath.c_str())); }
    // Runs the write-back on the file as it is now; the integer it threw, or -1 when none.
    int Update(const std::vector<Tervalion::ContigSummary>& summaries, std::string* err = nullptr)
    {
        OpenAsIndexed();
        return Thrown([&] { run.UpdateAceFile(summaries); }, err);
    }
    // Runs tag clearing on the file as it is now; the integer it threw, or -1 when none.
    int Clear(std::string* err = nullptr)
    {
        OpenAsIndexed();
        return Thrown([&] { run.ClearOwnTags(); }, err);
    }

private:
    // Runs work with standard error captured (into err when given); the
    // integer it threw, or -1 when none.
    template <class Work>
    static int Thrown(Work work, std::string* err)
    {
        ConfigTesting::CaptureErr capture;
        int thrown = -1;
        try {
            work();
        } catch (int status) {
            thrown = status;
        }
        if (err != nullptr)
            *err = capture.Text();
        return thrown;
    }
};

// One CT block as the program writes it, with the date " @DATE@".
inline std::string OwnBlock(const std::string& contig, const std::string& type, int start, int end,
                            const std::string& comment)
{
    return "\nCT{\n" + contig + " " + type + " terValion " + std::to_string(start) + " " +
           std::to_string(end) + " @DATE@\nCOMMENT{\n" + comment + "\nC}\n}\n";
}

// A called SNP site at padded position (from 0) with its score.
inline Tervalion::SnpSite CalledSite(int position, float score, bool called = true)
{
    Tervalion::SnpSite site(position);
    site.score = score;
    site.called = called;
    return site;
}

inline Tervalion::IndelSite Indel(int posn, int alignedPosn, int score, int length)
{
    Tervalion::IndelSite site;
    site.posn = posn;
    site.alignedPosn = alignedPosn;
    site.score = score;
    site.indelLen = length;
    return site;
}

}  // namespace WriteBackTesting
