// Small contigs read and analysed on threads of their own: what the driver
// takes back (contigs, loads, manual tags, messages, errors, in that order)
// is what it would have read and analysed itself, contig after contig.
#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AceTesting.h"
#include "ContigPrefetch.h"
#include "ContigWorkers.h"
#include "ParseError.h"
#include "ReadAheadTesting.h"

namespace {

using AceTesting::ProjectRun;
using ReadAheadTesting::ByStart;
using ReadAheadTesting::Loaded;
using ReadAheadTesting::Tags;
using Tervalion::Contig;
using Tervalion::ContigPrefetch;
using Tervalion::ContigWorkers;
using Tervalion::Sequence;

// The analysis the tests give: every read loaded in start order, and what
// each load gave written to the contig's log.
void LoadEveryRead(Contig& contig)
{
    for (Sequence* read : ByStart(contig)) {
        read->run->LoadReadData(&contig, read);
        contig.Log() << "analysed " << Loaded(*read);
    }
}

class ContigWorkersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spec = ReadAheadTesting::Project();
        // More contigs than the workers may read ahead, one without reads.
        TestSupport::ProjectGenerator generator(11);
        for (int c = 0; c < 7; ++c) {
            TestSupport::ContigSpec contig;
            contig.name = "d" + std::to_string(c);
            contig.consensus = ReadAheadTesting::consensusB;
            for (int r = 0; r < c % 3; ++r) {
                contig.reads.push_back(generator.ReadFromConsensus(
                    contig.consensus, contig.name + "r" + std::to_string(r), 1 + r, 12, r % 2 == 1));
            }
            spec.contigs.push_back(contig);
        }
        TestSupport::ProjectGenerator::Write(spec, dir.Path());
        project.run.manualTags = {"manualGenotype"};
    }

    // Every contig in index order and what comes with it: its messages
    // (and its loads), its manual tags, and how the first error ended.
    std::string Run(int workers)
    {
        ConfigTesting::CaptureErr err;
        std::vector<Tervalion::ContigIndexEntry> index = project.Index();
        Tervalion::AceFileReader reader = project.Reader();
        reader.ReadContigIndex();
        std::string end = "end";
        std::ostringstream tags;
        try {
            if (workers == 0) {
                for (const Tervalion::ContigIndexEntry& entry : index) {
                    std::unique_ptr<Contig> contig = reader.ReadContig(entry);
                    if (!contig->empty())
                        LoadEveryRead(*contig);
                    tags << contig->consensus.name << ": " << contig->size() << " reads\n" << Tags(*contig);
                }
            } else {
                ContigPrefetch prefetch(project.run, reader, {});
                ContigWorkers contigs(project.run, reader, index, LoadEveryRead, workers);
                for (std::size_t c = 0; c < index.size(); ++c) {
                    std::unique_ptr<Contig> contig = contigs.Next();
                    EXPECT_EQ(contig->log, nullptr);
                    tags << contig->consensus.name << ": " << contig->size() << " reads\n" << Tags(*contig);
                }
            }
        } catch (int code) {
            end = "int " + std::to_string(code);
        } catch (const std::exception& error) {
            end = error.what();
        }
        return err.Text() + "| " + tags.str() + "| " + end;
    }

    TestSupport::TempDir dir;
    TestSupport::ProjectSpec spec;
    ProjectRun project{dir.Path()};
};

TEST_F(ContigWorkersTest, HandsBackWhatTheDriverWouldHaveReadAndAnalysed)
{
    for (int verbosity : {0, 3}) {
        project.options.verbosity = project.run.verbosity = verbosity;
        const std::string expected = Run(0);
        EXPECT_NE(expected.find("Unable to open file"), std::string::npos);
        EXPECT_NE(expected.find(" late 3 het"), std::string::npos);
        EXPECT_NE(expected.find("d0: 0 reads"), std::string::npos);
        for (int workers : {1, 3}) {
            EXPECT_EQ(Run(workers), expected) << workers << " workers, verbosity " << verbosity;
            EXPECT_EQ(project.run.prefetch, nullptr);
        }
    }
}

TEST_F(ContigWorkersTest, AnErrorComesAtItsContigsTurnAfterWhatCameBefore)
{
    // A load error in the first contig's second read, and a malformed AF
    // line in a later contig's pass.
    const std::string phd = dir / "phd_dir/missing.phd.1";
    TestSupport::WriteFile(phd, "BEGIN_SEQUENCE missing\nEND_DNA\n");
    const std::string expected = Run(0);
    EXPECT_NE(expected.find("ERROR: invalid PHD file " + phd), std::string::npos);
    EXPECT_EQ(expected.substr(expected.size() - 7), "| int 1");
    EXPECT_EQ(Run(3), expected);

    std::remove(phd.c_str());
    const std::string ace = dir / "edit_dir/project.ace";
    std::string text = TestSupport::ReadFile(ace);
    text.replace(text.find("AF d4r0 U"), 9, "AF d4r0 X");
    TestSupport::WriteFile(ace, text);
    const std::string parseError = Run(0);
    EXPECT_NE(parseError.find("invalid `AF' line"), std::string::npos);
    EXPECT_NE(parseError.find("d2: 2 reads"), std::string::npos);
    EXPECT_EQ(Run(3), parseError);
}

TEST_F(ContigWorkersTest, NoWorkersOnAMachineOfTwo)
{
    for (int processors : {1, 2, 3, 4}) {
        TestSupport::BoundToProcessors bound(processors);
        if (!bound.bound)
            continue;   // not that many processors here
        EXPECT_EQ(ContigWorkers::WorkersAvailable(), processors <= 2 ? 0 : processors - 1) << processors;
    }
}

}  // namespace
