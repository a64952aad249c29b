// The per-read statistics, the site scores and the PHD rewrite on reads that
// the loader read from real files: the example project converted by corvane,
// and a project of another assembler and base caller. The sample files are
// copied into a temporary folder before anything is rewritten.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../../model/files/AceTesting.h"
#include "../../model/files/PhdTesting.h"
#include "../DetectTesting.h"

namespace {

using namespace Tervalion;
using AceTesting::ProjectRun;
using PhdTesting::OwnTags;
using PhdTesting::Tag;
using PhdTesting::UpToEndDna;

// Sets the contig up as the pipelines do, prepares every read (loading it),
// normalises the usable ones, takes the per-position means and estimates the
// residual variances. Reads whose loading ends the run are named in failed.
void PrepareContig(Contig& contig, const Options& options, std::set<std::string>* failed = nullptr)
{
    const auto n = static_cast<std::size_t>(contig.paddedLength);
    for (auto* counts : {&contig.countA, &contig.countC, &contig.countG, &contig.countT})
        counts->assign(n, 0);
    for (auto& stats : contig.strandStats)
        stats.assign(n, 0.0);
    ConfigTesting::CaptureErr err;
    for (Sequence* read : contig) {
        try {
            read->PrepareForContig(&contig, options.qualityLimit, options.qualityWindow);
        } catch (int) {
            ASSERT_NE(failed, nullptr) << read->name;
            failed->insert(read->name);
            read->usable = false;
        }
    }
    for (Sequence* read : contig)
        read->NormalizePeaks();
    for (int p = 0; p < contig.paddedLength; ++p) {
        if (!contig.consensus.HasCalledBaseAt(p))
            continue;
        for (int i = 0; i < 4; ++i) {
            if (contig.strandStats[4 + i][p] != 0.0)
                contig.strandStats[8 + i][p] = contig.strandStats[i][p] / contig.strandStats[4 + i][p];
        }
    }
    for (Sequence* read : contig)
        read->EstimateResidualVariance();
}

// One line per read: its clip in read orientation, its mean quality, how
// many bases were replaced by (6), differ from a weak (8) consensus or lost
// their secondary to the neighbour test (16), and its largest scores.
std::string Summary(Contig& contig)
{
    std::string text;
    for (Sequence* read : contig) {
        int replaced = 0, weak = 0, rejected = 0;
        float het = -100.0f, hom = -100.0f;
        for (int k = 1; k <= read->length && read->usable; ++k) {
            replaced += read->flags[k] == 6;
            weak += (read->flags[k] & ~1) == 8;
            rejected += (read->flags[k] & 16) != 0;
        }
        for (int pos = read->firstAligned; pos < read->endAligned; ++pos) {
            if (!read->HasUsableBaseAt(pos))
                continue;
            read->ScoreSite(pos);
            EXPECT_TRUE(std::isfinite(read->hetScore) && std::isfinite(read->homScore)) << read->name << ' ' << pos;
            het = std::max(het, read->hetScore);
            hom = std::max(hom, read->homScore);
        }
        char line[256];
        std::snprintf(line, sizeof line, "%s clip %d..%d mean %d flags6 %d flags8 %d rejected %d het %.3f hom %.3f\n",
                      read->name.c_str(), read->GetClipStart(), read->GetClipEnd(), read->meanQuality, replaced,
                      weak, rejected, het, hom);
        text += line;
    }
    return text;
}

// The dataNeeded tags a read's clip asks for.
std::vector<Tag> DataNeeded(const Sequence& read)
{
    if (!read.usable)
        return {{"dataNeeded", 1, read.length, ""}};
    std::vector<Tag> tags;
    if (read.GetClipStart() > 2)
        tags.push_back({"dataNeeded", 1, read.GetClipStart() - 1, ""});
    if (read.GetClipEnd() < read.length)
        tags.push_back({"dataNeeded", read.GetClipEnd() + 1, read.length, ""});
    return tags;
}

// Rewrites every read's PHD file twice and checks what it holds: the old
// text up to END_DNA, the tags of its clip, END_SEQUENCE; the same both times.
void ExpectRewritten(ProjectRun& project, Contig& contig, const std::string& phdDir,
                     const std::set<std::string>& skipped)
{
    for (Sequence* read : contig) {
        if (skipped.count(read->name) != 0)
            continue;
        SCOPED_TRACE(read->name);
        const std::string path = phdDir + "/" + read->phdFile.data;
        const std::string before = TestSupport::ReadFile(path);
        project.run.UpdatePhdFile(contig, *read);
        const std::string once = TestSupport::ReadFile(path);
        EXPECT_EQ(UpToEndDna(once), UpToEndDna(before));
        EXPECT_EQ(OwnTags(once), DataNeeded(*read));
        EXPECT_EQ(once.substr(once.size() - 14), "\nEND_SEQUENCE\n");
        project.run.UpdatePhdFile(contig, *read);
        EXPECT_EQ(TestSupport::ReadFile(path), once);
    }
}

TEST(RealReads, TheExampleProjectConvertedByCorvane)
{
    const std::string shared = TestSupport::SharedData();
    if (shared.empty())
        GTEST_SKIP() << "no sample files";
    TestSupport::TempDir dir;
    TestSupport::CopyFolder(shared + "/projects/dmel/chromat_dir", dir / "chromat_dir");
    TestSupport::CopyFolder(shared + "/projects/dmel-example/edit_dir", dir / "edit_dir");
    TestSupport::MakeDir(dir / "phd_dir");
    TestSupport::MakeDir(dir / "poly_dir");
    TestSupport::RunOptions options;
    options.workDir = dir.Path();
    const TestSupport::RunResult converted = TestSupport::Run(CORVANE_PROGRAM, {"-nostrip"}, options);
    ASSERT_EQ(converted.status, 0) << converted.err;

    ProjectRun project(dir.Path(), "dmel.ace");
    std::unique_ptr<Contig> contig = project.Contig(project.Index().at(0).name);
    ASSERT_TRUE(contig);
    PrepareContig(*contig, project.options);
    for (Sequence* read : *contig)
        EXPECT_TRUE(read->usable) << read->name;
    EXPECT_EQ(Summary(*contig), TestSupport::ReadFile(TestSupport::TestData() + "/phd/dmel-example.prepared"));
    ExpectRewritten(project, *contig, dir / "phd_dir", {});
}

TEST(RealReads, AnotherAssemblersAndBaseCallersProject)
{
    const std::string shared = TestSupport::SharedData();
    if (shared.empty())
        GTEST_SKIP() << "no sample files";
    TestSupport::TempDir dir;
    for (const char* folder : {"edit_dir", "phd_dir", "poly_dir"})
        TestSupport::CopyFolder(shared + "/projects/dmel/" + folder, dir / folder);
    ProjectRun project(dir.Path(), "dmel.ace");
    std::unique_ptr<Contig> contig = project.Contig("dmel_c1");
    ASSERT_TRUE(contig);
    // The assembler edited two reads to one base less than their PHD files
    // hold: loading them ends the run, so they are left out here.
    std::set<std::string> failed;
    PrepareContig(*contig, project.options, &failed);
    EXPECT_EQ(failed, (std::set<std::string>{"Dmel_TDWGB557-10_1_F.ab1", "Dmel_TDWGB669-10_1_F.ab1"}));
    for (Sequence* read : *contig) {
        if (failed.count(read->name) == 0) {
            EXPECT_TRUE(read->usable) << read->name;
        }
    }
    ExpectRewritten(project, *contig, dir / "phd_dir", failed);
}

}  // namespace

namespace {

// Reads whose PHD file the loader did not read (a name that is no plain file
// name, a file that is missing) are skipped at rewrite time with a warning;
// the other reads of the contig are rewritten.
TEST(GeneratedReads, ReadsWithoutALoadedPhdFileAreSkippedAtRewriteTime)
{
    TestSupport::TempDir dir;
    TestSupport::ProjectGenerator generator(13);
    TestSupport::ProjectSpec spec;
    TestSupport::ContigSpec contigSpec;
    contigSpec.name = "c1";
    contigSpec.consensus = generator.RandomBases(120);
    TestSupport::TraceModel clean;
    clean.minQuality = clean.maxQuality = 40;
    for (const char* name : {"good", "escape", "missing"})
        contigSpec.reads.push_back(generator.ReadFromConsensus(contigSpec.consensus, name, 1, 120, false, clean));
    contigSpec.reads[1].phdFile = "../escape.phd.1";
    contigSpec.reads[2].writePhd = false;
    spec.contigs.push_back(contigSpec);
    TestSupport::ProjectGenerator::Write(spec, dir.Path());
    TestSupport::WriteFile(dir / "escape.phd.1", "outside the PHD folder\n");  // where "../" leads

    ProjectRun project(dir.Path());
    std::unique_ptr<Contig> contig = project.Contig("c1");
    ASSERT_TRUE(contig);
    PrepareContig(*contig, project.options);
    ConfigTesting::CaptureErr err;
    for (Sequence* read : *contig)
        project.run.UpdatePhdFile(*contig, *read);
    EXPECT_EQ(err.Text(), "Warning: no PHD file was read for escape - its tags are not written.\n"
                          "Warning: no PHD file was read for missing - its tags are not written.\n");
    EXPECT_EQ(TestSupport::ReadFile(dir / "escape.phd.1"), "outside the PHD folder\n");
    EXPECT_EQ(TestSupport::Entries(dir / "phd_dir"), std::vector<std::string>{"good.phd.1"});
    EXPECT_EQ(OwnTags(TestSupport::ReadFile(dir / "phd_dir/good.phd.1")), DataNeeded(*AceTesting::ReadNamed(*contig, "good")));
}

}  // namespace
