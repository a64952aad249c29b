// The read loader on a small project: two contigs, a reference read,
// forward and complemented reads, CT blocks of the three rc types, an RT
// block, foreign and own PHD tags, a PHD file without a final newline, a
// short .poly file and .poly files in both number styles.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "AceTesting.h"

namespace {

using AceTesting::Bases;
using AceTesting::ProjectRun;
using AceTesting::ReadNamed;
using Tervalion::Contig;
using Tervalion::ManualGenotype;
using Tervalion::Sequence;
using TestSupport::ProjectGenerator;
using TestSupport::ReadSpec;
using TestSupport::TraceBase;

const char* const consensus1 = "ACGTTGCA*ACGGATCCAT";

TestSupport::ProjectSpec FixtureProject()
{
    ProjectGenerator generator(12);
    TestSupport::ProjectSpec project;

    TestSupport::ContigSpec c1;
    c1.name = "c1";
    c1.consensus = consensus1;

    ReadSpec reference = generator.ReadFromConsensus(c1.consensus, "c1.REF", 1, 19, false);
    reference.writePhd = reference.writePoly = false;
    c1.reads.push_back(reference);

    // Forward read over columns 1 to 13 (one pad), clip 2 to 12; base 3 has a
    // second peak; a manual tag before END_SEQUENCE, an own tag, another tag.
    ReadSpec fwd = generator.ReadFromConsensus(c1.consensus, "fwd", 1, 13, false);
    fwd.qa[0] = 2;
    fwd.qa[1] = 12;
    fwd.trace[2].secondBase = 'a';
    fwd.trace[2].secondPeak = fwd.trace[2].peak + 1;
    fwd.trace[2].area = 200;
    fwd.trace[2].secondArea = 100;
    TestSupport::PhdTag manual;
    manual.type = "manualGenotype";
    manual.start = 4;
    manual.end = 4;
    manual.comment = {"het", "A/G"};
    manual.beforeEndSequence = true;
    TestSupport::PhdTag own;
    own.type = "manualGenotype";
    own.source = "terValion";
    own.start = own.end = 5;
    TestSupport::PhdTag other;
    other.type = "comment";
    other.start = other.end = 6;
    fwd.phdTags = {manual, own, other};
    fwd.aceLinesAfterDs = {"", "RT{", "fwd matchElsewhereHighQual assembler 2 5 040217:110357", "}"};
    c1.reads.push_back(fwd);

    // Complemented read over columns 6 to 18, its .poly numbers in the
    // decimal style; its first trace base has a second peak; a manual tag
    // at read position 2, after END_SEQUENCE.
    ReadSpec rev = generator.ReadFromConsensus(c1.consensus, "rev", 6, 13, true);
    rev.polyStyle = TestSupport::PolyStyle::Decimals;
    rev.polyHeaderValues = "1.0 1.0 1.0 1.0 1.0";
    rev.trace[0].secondBase = 'A';
    rev.trace[0].secondPeak = rev.trace[0].peak - 1;
    rev.trace[0].secondArea = 77;
    manual.start = manual.end = 2;
    manual.comment = {"second"};
    manual.beforeEndSequence = false;
    rev.phdTags = {manual};
    c1.reads.push_back(rev);

    // A PHD file without a final newline, a .poly file of three lines
    // whose header scales the channels by 1, 1, 2 and 0.5.
    ReadSpec nonl = generator.ReadFromConsensus(c1.consensus, "nonl", 3, 10, false);
    nonl.phdFinalNewline = false;
    nonl.polyDataLines = 3;
    nonl.polyHeaderValues = "2 2 0 4 1";
    c1.reads.push_back(nonl);

    TestSupport::ConsensusTag verified{"c1", "verifiedSNP", "editor", 3, 3, "020202:121212", {"checked"}};
    TestSupport::ConsensusTag column{"c1", "columnSNP", "editor", 5, 6, "020202:121212", {}};
    TestSupport::ConsensusTag columnIndel{"c1", "columnIndel", "editor", 9, 10, "020202:121212", {"ins", "del"}};
    c1.tags = {verified};
    project.contigs.push_back(c1);

    TestSupport::ContigSpec c2;
    c2.name = "c2";
    c2.consensus = "GGCCAATT";
    ReadSpec lone = generator.ReadFromConsensus(c2.consensus, "lone", 1, 8, false);
    lone.dsLine = "DS CHROMAT_FILE: lone TIME: x";     // names no PHD file
    c2.reads.push_back(lone);
    c2.reads.push_back(generator.ReadFromConsensus(c2.consensus, "other", 2, 6, true));
    project.contigs.push_back(c2);
    project.trailingTags = {column, columnIndel};
    return project;
}

class ReadLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spec = FixtureProject();
        ProjectGenerator::Write(spec, dir.Path());
        project.run.verifiedTags = {"verifiedSNP"};
        project.run.columnTags = {"columnSNP"};
        project.run.columnIndelTags = {"columnIndel"};
        project.run.manualTags = {"manualGenotype"};
    }

    const ReadSpec& Spec(const std::string& name) const
    {
        for (const auto& contig : spec.contigs) {
            for (const ReadSpec& read : contig.reads) {
                if (read.name == name)
                    return read;
            }
        }
        throw std::runtime_error("no read " + name);
    }

    // Reads the contig and loads its read of that name, which must give no message.
    Sequence* LoadRead(const std::string& contigName, const std::string& name)
    {
        contig = project.Contig(contigName);
        Sequence* read = contig ? ReadNamed(*contig, name) : nullptr;
        if (read == nullptr) {
            ADD_FAILURE() << "no read " << name;
            return nullptr;
        }
        EXPECT_EQ(project.Load(*contig, *read), "");
        return read;
    }

    TestSupport::TempDir dir;
    TestSupport::ProjectSpec spec;
    ProjectRun project{dir.Path()};
    std::unique_ptr<Contig> contig;
};

TEST_F(ReadLoaderTest, TheContigsOfTheProject)
{
    std::unique_ptr<Contig> c1 = project.Contig("c1");
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->readNames, (std::vector<std::string>{"fwd", "rev", "nonl"}));
    EXPECT_EQ(c1->reference.name, "c1.REF");
    EXPECT_STREQ(c1->reference.GetBases(), "ACGTTGCAACGGATCCAT");
    ASSERT_EQ(c1->verifiedSites.size(), 1u);
    EXPECT_EQ(c1->verifiedSites.begin()->first, 2);
    EXPECT_STREQ(c1->verifiedSites.begin()->second.comment.data, "checked\n");
    ASSERT_EQ(c1->columnSites.size(), 1u);
    EXPECT_EQ(c1->columnSites.begin()->first, 4);
    EXPECT_EQ(c1->columnSites.begin()->second.tagPosition, 5);
    ASSERT_EQ(c1->columnIndelSites.size(), 1u);
    EXPECT_STREQ(c1->columnIndelSites.begin()->second.comment.data, "ins\ndel\n");

    std::unique_ptr<Contig> c2 = project.Contig("c2");
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->readNames, (std::vector<std::string>{"lone", "other"}));
    EXPECT_TRUE(c2->verifiedSites.empty());
    EXPECT_TRUE(c2->columnSites.empty());
}

TEST_F(ReadLoaderTest, AForwardReadLoadsItsBasesClipPhdAndPolyData)
{
    Sequence* read = LoadRead("c1", "fwd");
    ASSERT_TRUE(read);
    const ReadSpec& spec = Spec("fwd");

    EXPECT_EQ(Bases(*read), "ACGTTGCAACGG");
    EXPECT_EQ(read->paddedLength, 13);
    EXPECT_EQ(read->clipStart, 2);
    EXPECT_EQ(read->clipEnd, 11);           // padded 12 is base 11
    EXPECT_TRUE(read->usable);
    EXPECT_TRUE(read->phdLoaded);
    EXPECT_STREQ(read->phdFile.data, "fwd.phd.1");
    ASSERT_EQ(read->length, static_cast<int>(spec.trace.size()));
    for (int i = 1; i <= read->length; ++i) {
        const TraceBase& base = spec.trace[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(read->phdBase[i], base.base);
        EXPECT_EQ(read->phdPeak[i], base.peak);
        EXPECT_EQ(read->phdQuality[i], base.quality);
        EXPECT_EQ(read->quality[i], std::min(base.quality, 59));
        EXPECT_EQ(read->ampA[i], static_cast<int>(base.amplitude[0]));
        EXPECT_EQ(read->ampT[i], static_cast<int>(base.amplitude[3]));
        EXPECT_EQ(read->baseAmp[i], static_cast<int>(base.amplitude[std::string("ACGT").find(base.base)]));
        EXPECT_EQ(read->secondBase[i], i == 3 ? 'A' : 'N') << i;   // "a" upper-cased
    }
    EXPECT_FLOAT_EQ(read->ampRatio[3], 0.5f);
    EXPECT_EQ(read->phdPeak[read->length + 1], INT_MAX);

    // Only the foreign tag of a manual type is kept: at the base's aligned
    // position, with its read position and its comment lines joined.
    ASSERT_EQ(contig->manualGenotypes.size(), 1u);
    const ManualGenotype& tag = contig->manualGenotypes.begin()->second;
    EXPECT_EQ(contig->manualGenotypes.begin()->first, 3);
    EXPECT_EQ(tag.position, 3);
    EXPECT_EQ(tag.tagPosition, 4);
    EXPECT_STREQ(tag.comment.data, "hetA/G");
    EXPECT_STREQ(tag.readName.data, "fwd");
    EXPECT_STREQ(tag.tagType.data, "manualGenotype");
}

TEST_F(ReadLoaderTest, AComplementedReadTurnsItsTraceIntoContigOrientation)
{
    Sequence* read = LoadRead("c1", "rev");
    ASSERT_TRUE(read);
    const ReadSpec& spec = Spec("rev");
    const int n = read->length;
    ASSERT_EQ(n, 12);
    EXPECT_EQ(Bases(*read), "GCAACGGATCCA");
    for (int position = 1; position <= n; ++position) {
        // Read position p is unpadded index n - p + 1.
        const TraceBase& base = spec.trace[static_cast<std::size_t>(position - 1)];
        const int index = n - position + 1;
        EXPECT_EQ(read->phdPeak[position], base.peak);
        EXPECT_EQ(read->quality[index], std::min(base.quality, 59));
        EXPECT_EQ(read->ampT[index], static_cast<int>(base.amplitude[0]));   // the A column
        EXPECT_EQ(read->ampG[index], static_cast<int>(base.amplitude[1]));
        EXPECT_EQ(read->ampC[index], static_cast<int>(base.amplitude[2]));
        EXPECT_EQ(read->ampA[index], static_cast<int>(base.amplitude[3]));
    }
    // The trace's second base A of the first trace base is T on the contig's strand.
    EXPECT_EQ(read->secondBase[n], 'T');
    EXPECT_FLOAT_EQ(read->ampRatio[n], static_cast<float>(77 / spec.trace[0].area));
    EXPECT_EQ(read->secondAmp[n], read->ampT[n]);

    ASSERT_EQ(contig->manualGenotypes.size(), 1u);
    const ManualGenotype& tag = contig->manualGenotypes.begin()->second;
    EXPECT_EQ(tag.position, read->GetAlignedPosition(n - 2 + 1));
    EXPECT_EQ(tag.position, 5 + 11);         // unpadded 11 lies behind the pad
    EXPECT_EQ(tag.tagPosition, 2);          // as written, in read order
    EXPECT_STREQ(tag.comment.data, "second");
}

TEST_F(ReadLoaderTest, APhdFileWithoutFinalNewlineAndAShortPolyFile)
{
    Sequence* read = LoadRead("c1", "nonl");
    ASSERT_TRUE(read);
    const ReadSpec& spec = Spec("nonl");
    EXPECT_TRUE(read->phdLoaded);
    ASSERT_EQ(read->length, 9);
    EXPECT_EQ(read->phdPeak[9], spec.trace[8].peak);
    // Factors 2/2, 0/2 (taken as 1), 4/2 and 1/2 scale the three lines; the
    // bases that no line gives get the default record.
    for (int i = 1; i <= 3; ++i) {
        const TraceBase& base = spec.trace[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(read->ampA[i], static_cast<int>(base.amplitude[0]));
        EXPECT_EQ(read->ampC[i], static_cast<int>(base.amplitude[1]));
        EXPECT_EQ(read->ampG[i], static_cast<int>(base.amplitude[2] * 2));
        EXPECT_EQ(read->ampT[i], static_cast<int>(base.amplitude[3] * 0.5));
    }
    for (int i = 4; i <= 9; ++i) {
        EXPECT_EQ(read->ampA[i] + read->ampC[i] + read->ampG[i] + read->ampT[i], 0) << i;
        EXPECT_EQ(read->secondBase[i], 'N');
    }
}

TEST_F(ReadLoaderTest, EveryReadOfTheProjectLoads)
{
    std::unique_ptr<Contig> c1 = project.Contig("c1");
    EXPECT_EQ(project.LoadAll(*c1), "");
    for (Sequence* read : *c1) {
        EXPECT_TRUE(read->usable) << read->name;
        EXPECT_TRUE(read->phdLoaded) << read->name;
    }
    EXPECT_EQ(c1->manualGenotypes.size(), 2u);

    // A DS line that names no PHD file: the read takes no part.
    std::unique_ptr<Contig> c2 = project.Contig("c2");
    EXPECT_EQ(project.LoadAll(*c2), "    Warning: read lone: `' is not a plain file name - skipping.\n");
    EXPECT_FALSE(ReadNamed(*c2, "lone")->usable);
    EXPECT_FALSE(ReadNamed(*c2, "lone")->phdLoaded);
    EXPECT_EQ(Bases(*ReadNamed(*c2, "lone")), "GGCCAATT");
    EXPECT_TRUE(ReadNamed(*c2, "other")->usable);
}

TEST_F(ReadLoaderTest, VerboseLoadsNameTheirFiles)
{
    project.options.verbosity = 2;
    project.run.verbosity = 2;
    std::unique_ptr<Contig> contig = project.Contig("c1");
    Sequence* read = ReadNamed(*contig, "fwd");
    EXPECT_EQ(project.Load(*contig, *read), "    Reading sequence fwd from ACE file\n"
                                            "    Reading file " + dir.Path() + "/phd_dir/fwd.phd.1\n"
                                            "    Reading file " + dir.Path() + "/poly_dir/fwd.poly\n");
}

}  // namespace
