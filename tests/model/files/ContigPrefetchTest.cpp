// The contigs and reads read ahead on a thread of their own: what the
// analysis is handed (contigs, read data, manual tags, messages, errors) is
// what it would have read itself at that moment, whatever order it asks in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AceTesting.h"
#include "ContigPrefetch.h"
#include "ReadAheadTesting.h"

namespace {

using AceTesting::ProjectRun;
using AceTesting::ReadNamed;
using ReadAheadTesting::ByStart;
using ReadAheadTesting::Loaded;
using ReadAheadTesting::Project;
using ReadAheadTesting::Tags;
using Tervalion::Contig;
using Tervalion::ContigPrefetch;
using Tervalion::Sequence;
using TestSupport::ProjectGenerator;
using TestSupport::ReadSpec;

// A project run's index and ACE reader and, when reading ahead, its read-ahead;
// the contigs are taken in index order.
class Session {
public:
    Session(ProjectRun& project, bool readAhead) : index(project.Index()), reader(project.Reader())
    {
        if (readAhead)
            prefetch = std::make_unique<ContigPrefetch>(project.run, reader, index);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::unique_ptr<Contig> NextContig()
    {
        return prefetch ? prefetch->NextContig() : reader.ReadContig(index[taken++]);
    }
    std::size_t Contigs() const { return index.size(); }
    const ContigPrefetch* Prefetch() const { return prefetch.get(); }

private:
    const std::vector<Tervalion::ContigIndexEntry> index;
    const Tervalion::AceFileReader reader;
    std::unique_ptr<ContigPrefetch> prefetch;    // last: it reads the index and the reader
    std::size_t taken = 0;
};

class ContigPrefetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spec = Project();
        ProjectGenerator::Write(spec, dir.Path());
        for (ProjectRun* run : {&plain, &ahead})
            run->run.manualTags = {"manualGenotype"};
    }

    // What loading the reads of each contig in the given order gives, with
    // the messages of the contig passes and loads, read ahead or not.
    // With release, each read is let go after it is loaded, as the streaming
    // pipeline lets it go, with its released arrays scribbled over first.
    std::string Run(ProjectRun& project, bool readAhead,
                    const std::function<std::vector<Sequence*>(Contig&)>& order = ByStart, bool release = false)
    {
        Session session(project, readAhead);
        EXPECT_EQ(project.run.prefetch, session.Prefetch());
        std::ostringstream text;
        ConfigTesting::CaptureErr err;
        for (std::size_t c = 0; c < session.Contigs(); ++c) {
            std::unique_ptr<Contig> contig = session.NextContig();
            for (Sequence* read : order(*contig)) {
                project.run.LoadReadData(contig.get(), read);
                text << Loaded(*read);
                if (release && read->phdPeak != nullptr) {
                    for (Tervalion::OffsetArray<int>* array : read->ReleasedIntArrays())
                        std::fill(array->data.begin(), array->data.end(), 4321);
                    for (Tervalion::OffsetArray<float>* array : read->ReleasedFloatArrays())
                        std::fill(array->data.begin(), array->data.end(), 0.25f);
                    read->ReleaseBaseData();
                }
            }
            text << Tags(*contig);
        }
        return text.str() + "messages:\n" + err.Text();
    }

    TestSupport::TempDir dir;
    TestSupport::ProjectSpec spec;
    ProjectRun plain{dir.Path()};
    ProjectRun ahead{dir.Path()};
};

TEST_F(ContigPrefetchTest, HandsOverWhatTheAnalysisWouldHaveRead)
{
    for (bool streaming : {true, false}) {
        for (int verbosity : {0, 3}) {
            for (ProjectRun* run : {&plain, &ahead}) {
                run->options.lowMemory = streaming;
                run->options.verbosity = run->run.verbosity = verbosity;
            }
            const std::string expected = Run(plain, false);
            EXPECT_NE(expected.find("Unable to open file"), std::string::npos);
            EXPECT_NE(expected.find(" late 3 het"), std::string::npos);
            EXPECT_EQ(Run(ahead, true), expected) << "streaming " << streaming << ", verbosity " << verbosity;
        }
    }
    EXPECT_EQ(ahead.run.prefetch, nullptr);
}

// The reads let go give their arrays' storage back to the read-ahead, and
// the next loads fill it: with reads of other lengths, and with the values
// of the reads before in it, what they are handed is as from fresh storage.
TEST_F(ContigPrefetchTest, LoadsIntoTheStorageOfReadsLetGoAreAsFresh)
{
    for (ProjectRun* run : {&plain, &ahead})
        run->options.updateFiles = run->run.updateFiles = false;
    const std::string expected = Run(plain, false, ByStart, true);
    EXPECT_EQ(Run(ahead, true, ByStart, true), expected);
    EXPECT_EQ(Run(ahead, true), expected);
}

TEST_F(ContigPrefetchTest, ReadsAskedForInAnotherOrderOrNotAtAllLoadAsUsual)
{
    // The reads of the first contig backwards, none of the second, the third as planned.
    int contigNumber = 0;
    auto order = [&contigNumber](Contig& contig) {
        std::vector<Sequence*> reads = ByStart(contig);
        switch (contigNumber++) {
        case 0: std::reverse(reads.begin(), reads.end()); break;
        case 1: reads.clear(); break;
        default: break;
        }
        return reads;
    };
    const std::string expected = Run(plain, false, order);
    contigNumber = 0;
    EXPECT_EQ(Run(ahead, true, order), expected);
}

TEST_F(ContigPrefetchTest, ALoadErrorIsThrownAtItsReadWithItsMessage)
{
    // The second read by start ("missing" at 5) now has a PHD file without BEGIN_DNA.
    TestSupport::WriteFile(dir / "phd_dir/missing.phd.1", "BEGIN_SEQUENCE missing\nEND_DNA\n");
    const std::string invalid = "ERROR: invalid PHD file " + dir.Path() + "/phd_dir/missing.phd.1";
    for (ProjectRun* run : {&plain, &ahead}) {
        Session session(*run, run == &ahead);
        ConfigTesting::CaptureErr err;
        std::unique_ptr<Contig> contig = session.NextContig();
        const std::vector<Sequence*> order = ByStart(*contig);
        run->run.LoadReadData(contig.get(), order[0]);
        EXPECT_TRUE(order[0]->phdLoaded);
        int thrown = 0;
        try {
            run->run.LoadReadData(contig.get(), order[1]);
        } catch (int code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, 1);
        EXPECT_EQ(err.Text(), "Reading contig `a'\n" + invalid + "\n" + invalid + ", line 2\n");
        // The prefetch ends without waiting for reads nobody asks for.
    }
}

TEST_F(ContigPrefetchTest, AceErrorsOfALaterReadAreThoseOfALoadOfItsOwn)
{
    // The second read's RD block is malformed; the loads seek in one open
    // ACE file, and the line of an error is still counted from the start.
    const std::string head = "AS 1 2\n\nCO c 4 2 0 U\nACGT\n\nAF r U 1\nAF s U 1\n\n"
                             "RD r 4 0 0\nACGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1 TIME: x\n\n"
                             "RD s 4 0 0\n";
    const std::string phd = "BEGIN_SEQUENCE r\n\nBEGIN_DNA\nA 30 10\nC 30 20\nG 30 30\nT 30 40\nEND_DNA\n\n"
                            "END_SEQUENCE\n";
    TestSupport::WriteFile(dir / "phd_dir/r.phd.1", phd);
    TestSupport::WriteFile(dir / "poly_dir/r.poly", "r 1 1 1 1 1\n");
    const std::string ace = dir / "edit_dir/error.ace";
    const std::string blocks[] = {
        "ACGT\nQA",                                      // nothing after the word QA
        "ACGT\n\nQA 1 x 1 4\nDS PHD_FILE: r.phd.1\n",   // a quality limit that is no number
        "ACGT\n\nQA 1 4 1 4\n\n\n",                     // nothing after the QA line
    };
    for (const std::string& block : blocks) {
        TestSupport::WriteFile(ace, head + block);
        std::string outcomes[2];
        for (ProjectRun* run : {&plain, &ahead}) {
            run->SetFolder(dir.Path(), "error.ace");
            Session session(*run, run == &ahead);
            ConfigTesting::CaptureErr err;
            std::unique_ptr<Contig> contig = session.NextContig();
            std::string thrown = "nothing";
            try {
                for (Sequence* read : ByStart(*contig))
                    run->run.LoadReadData(contig.get(), read);
            } catch (int code) {
                thrown = "int " + std::to_string(code);
            } catch (const std::exception& error) {
                thrown = error.what();
            }
            outcomes[run == &ahead] = err.Text() + "| " + thrown;
        }
        EXPECT_NE(outcomes[0].find("| int 1"), std::string::npos) << outcomes[0];
        EXPECT_EQ(outcomes[1], outcomes[0]);
    }
}

TEST_F(ContigPrefetchTest, ReadsThatNameOnePhdFileAreBothRefused)
{
    // "mid" names the PHD file of "first": neither reads it (nor, with
    // updating, rewrites it), read ahead or not.
    spec.contigs[0].reads[3].phdFile = "first.phd.1";
    spec.contigs[0].reads[3].writePhd = false;
    ProjectGenerator::Write(spec, dir.Path());
    std::string outcomes[2];
    for (ProjectRun* run : {&plain, &ahead}) {
        run->run.updateFiles = true;
        outcomes[run == &ahead] = Run(*run, run == &ahead);
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
    const std::string path = dir.Path() + "/phd_dir/first.phd.1";
    EXPECT_NE(outcomes[0].find("first usable 0 phd 0 refused 1"), std::string::npos);
    EXPECT_NE(outcomes[0].find("mid usable 0 phd 0 refused 1"), std::string::npos);
    EXPECT_NE(outcomes[0].find("    Warning: read first: PHD file " + path + " is named by read mid too - skipping.\n"),
              std::string::npos);
    EXPECT_NE(outcomes[0].find("    Warning: read mid: PHD file " + path + " is named by read first too - skipping.\n"),
              std::string::npos);
}

}  // namespace
