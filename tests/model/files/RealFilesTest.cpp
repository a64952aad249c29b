// The ACE reader and the read loader on files written by other programs:
// two assemblers' ACE files, a whole project of another assembler and base
// caller, the example project converted by corvane, and mimetrace's files.
// The sample files are read in place and never changed; a test that needs
// to write copies them into a temporary folder first.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AceTesting.h"

namespace {

using AceTesting::Bases;
using AceTesting::ProjectRun;
using AceTesting::ReadNamed;
using Tervalion::Contig;
using Tervalion::ContigIndexEntry;
using Tervalion::Sequence;

char Complement(char base)
{
    return TestSupport::ProjectGenerator::Complement(base);
}

char Called(char letter)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return std::string("ACGT").find(upper) != std::string::npos ? upper : 'N';
}

// A run on an ACE file of the samples, with an empty PHD and poly folder.
class SampleRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestSupport::SharedData().empty())
            GTEST_SKIP() << "no sample files";
        TestSupport::MakeDir(empty / "phd_dir");
        TestSupport::MakeDir(empty / "poly_dir");
        project.run.phdDir = (empty / "phd_dir/").c_str();
        project.run.polyDir = (empty / "poly_dir/").c_str();
    }

    void UseAce(const std::string& sample) { project.run.aceFile = TestSupport::SharedData() + "/" + sample; }

    TestSupport::TempDir empty;
    ProjectRun project{empty.Path()};
};

TEST_F(SampleRun, ContigsOfOneAssembler)
{
    UseAce("ace/contig1.ace");
    project.run.verifiedTags = {"repeat"};
    std::vector<ContigIndexEntry> index = project.Index();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].name, "Contig1");
    EXPECT_EQ(index[0].line, 3);
    EXPECT_EQ(index[1].name, "Contig2");
    EXPECT_EQ(index[1].line, 133);

    std::unique_ptr<Contig> c1 = project.Contig("Contig1");
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->paddedLength, 856);
    EXPECT_EQ(c1->readNames, (std::vector<std::string>{"BL060c3-LR5.g.ab1", "BL060c3-LR0R.b.ab1"}));
    EXPECT_TRUE(ReadNamed(*c1, "BL060c3-LR5.g.ab1")->complemented);
    EXPECT_EQ(ReadNamed(*c1, "BL060c3-LR5.g.ab1")->alignedStart, -15);
    EXPECT_FALSE(ReadNamed(*c1, "BL060c3-LR0R.b.ab1")->complemented);
    // Its CT tag stands after the last contig; the unrelated contig's is dropped.
    // These blocks have no COMMENT{ line: their text is no comment.
    ASSERT_EQ(c1->verifiedSites.size(), 1u);
    EXPECT_EQ(c1->verifiedSites.begin()->first, 51);
    EXPECT_EQ(c1->verifiedSites.begin()->second.tagPosition, 52);
    EXPECT_EQ(c1->verifiedSites.begin()->second.comment.length, 0);

    // The reads have no DS lines: the bases load, the reads take no part.
    const std::string err = project.LoadAll(*c1);
    EXPECT_EQ(err, "    Warning: read BL060c3-LR5.g.ab1: `' is not a plain file name - skipping.\n"
                   "    Warning: read BL060c3-LR0R.b.ab1: `' is not a plain file name - skipping.\n");
    EXPECT_EQ(ReadNamed(*c1, "BL060c3-LR5.g.ab1")->paddedLength, 868);
    EXPECT_EQ(ReadNamed(*c1, "BL060c3-LR0R.b.ab1")->paddedLength, 856);
    EXPECT_EQ(ReadNamed(*c1, "BL060c3-LR0R.b.ab1")->clipStart, 7);

    std::unique_ptr<Contig> c2 = project.Contig("Contig2");
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->size(), 14u);
    EXPECT_EQ(c2->readNames[0], "BL060-c1-LR12.g.ab1");
    EXPECT_EQ(c2->readNames[13], "BL060c2-LR0R.b.ab1");
    int complemented = 0;
    for (Sequence* read : *c2)
        complemented += read->complemented ? 1 : 0;
    EXPECT_EQ(complemented, 6);
    ASSERT_EQ(c2->verifiedSites.size(), 1u);
    EXPECT_EQ(c2->verifiedSites.begin()->first, 41);

    // The name BL060-LR3R.b.ab1 stands twice: the first read gets the first
    // RD block (874 padded bases), the second none.
    project.LoadAll(*c2);
    Sequence* first = ReadNamed(*c2, "BL060-LR3R.b.ab1");
    EXPECT_EQ(first->paddedLength, 874);
    EXPECT_STREQ(first->phdFile.data, "BL060-LR3R.b.ab1.phd.1");
    int unplaced = 0;
    for (Sequence* read : *c2)
        unplaced += read->acePosition == 0 ? 1 : 0;
    EXPECT_EQ(unplaced, 1);
}

TEST_F(SampleRun, ContigOfAnotherAssembler)
{
    UseAce("ace/seq.cap.ace");
    std::unique_ptr<Contig> contig = project.Contig("Contig1");
    ASSERT_TRUE(contig);
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"R3", "R1", "R2", "R5", "R4", "R6"}));
    const std::map<std::string, std::pair<bool, int>> placement = {
        {"R3", {false, -54}}, {"R1", {false, -11}}, {"R2", {false, -54}},
        {"R5", {true, 319}},  {"R4", {true, 423}},  {"R6", {true, 516}}};
    for (Sequence* read : *contig) {
        EXPECT_EQ(read->complemented, placement.at(read->name).first) << read->name;
        EXPECT_EQ(read->alignedStart, placement.at(read->name).second) << read->name;
    }
    // Empty DS lines name no PHD file.
    std::string err = project.LoadAll(*contig);
    EXPECT_NE(err.find("    Warning: read R6: `' is not a plain file name - skipping.\n"), std::string::npos);
    EXPECT_EQ(ReadNamed(*contig, "R2")->paddedLength, 1026);
    EXPECT_EQ(ReadNamed(*contig, "R2")->clipStart, 55);
    for (Sequence* read : *contig)
        EXPECT_FALSE(read->usable);
}

// Every PHD DNA line and every .poly line of the read, checked against what the loader stored.
void ExpectFilesLoaded(const Sequence& read, const std::string& phdPath, const std::string& polyPath)
{
    std::istringstream phd(TestSupport::ReadFile(phdPath));
    std::string line;
    while (std::getline(phd, line) && line.rfind("BEGIN_DNA", 0) != 0) {
    }
    int position = 0;
    std::map<int, int> positionOfPeak;
    while (std::getline(phd, line) && line.rfind("END_DNA", 0) != 0) {
        std::istringstream words(line);
        std::string base;
        int quality = 0, peak = 0;
        words >> base >> quality >> peak;
        ++position;
        ASSERT_LE(position, read.length) << phdPath;
        EXPECT_EQ(read.phdBase[position], base[0]);
        EXPECT_EQ(read.phdQuality[position], quality);
        EXPECT_EQ(read.phdPeak[position], peak);
        const int index = read.complemented ? read.length - position + 1 : position;
        EXPECT_EQ(read.quality[index], quality <= 59 ? quality : (quality <= 90 ? 59 : 0));
        positionOfPeak[peak] = position;
    }
    ASSERT_GT(position, 0) << phdPath;

    std::istringstream poly(TestSupport::ReadFile(polyPath));
    std::getline(poly, line);   // the header: factors 1
    int matched = 0;
    while (std::getline(poly, line)) {
        std::istringstream words(line);
        std::string base, second;
        double area = 0, skip = 0, amplitude[4] = {0, 0, 0, 0};
        int peak = 0, secondPeak = 0;
        words >> base >> peak >> area >> skip >> second >> secondPeak >> skip >> skip;
        for (double& value : amplitude)
            words >> value;
        auto at = positionOfPeak.find(peak);
        if (at == positionOfPeak.end())
            continue;
        ++matched;
        const int p = at->second;
        const int index = read.complemented ? read.length - p + 1 : p;
        const int channels[4] = {read.ampA[index], read.ampC[index], read.ampG[index], read.ampT[index]};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(channels[read.complemented ? 3 - k : k], static_cast<int>(amplitude[k])) << polyPath << " " << peak;
    }
    EXPECT_EQ(matched, position) << polyPath;
}

// The checks of the index pass let every ACE file that an assembler wrote
// through, also with CRLF line ends: consensus lines of several widths,
// several contigs, AF lines in another order than the RD blocks, two reads
// of one name, BS lines, RT, WA and CT blocks between the records.
TEST(RealAceFiles, PassTheIndexChecksAsWrittenAndWithCrlfLineEnds)
{
    std::vector<std::string> files = {TestSupport::Examples() + "/dmel/edit_dir/dmel.ace"};
    if (!TestSupport::SharedData().empty()) {
        for (const char* sample : {"ace/contig1.ace", "ace/seq.cap.ace", "projects/dmel/edit_dir/dmel.ace",
                                   "projects/dmel-example/edit_dir/dmel.ace"})
            files.push_back(TestSupport::SharedData() + "/" + sample);
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        TestSupport::TempDir dir;
        TestSupport::MakeDir(dir / "edit_dir");
        std::string crlf;
        for (char c : TestSupport::ReadFile(file))
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        TestSupport::WriteFile(dir / "edit_dir/crlf.ace", crlf);
        ProjectRun asWritten(dir.Path());
        asWritten.run.aceFile = file;
        ProjectRun withCrlf(dir.Path(), "crlf.ace");
        std::vector<ContigIndexEntry> index;
        std::vector<ContigIndexEntry> crlfIndex;
        ASSERT_NO_THROW(index = asWritten.Index());
        ASSERT_NO_THROW(crlfIndex = withCrlf.Index());
        ASSERT_FALSE(index.empty());
        ASSERT_EQ(crlfIndex.size(), index.size());
        for (std::size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(crlfIndex[i].name, index[i].name);
            EXPECT_EQ(crlfIndex[i].line, index[i].line);
            EXPECT_EQ(crlfIndex[i].placements, index[i].placements);
        }
    }
}

TEST(RealProject, AnotherAssemblerAndBaseCaller)
{
    if (TestSupport::SharedData().empty())
        GTEST_SKIP() << "no sample files";
    const std::string folder = TestSupport::SharedData() + "/projects/dmel";
    ProjectRun project(folder, "dmel.ace");
    std::unique_ptr<Contig> contig = project.Contig("dmel_c1");
    ASSERT_TRUE(contig);
    ASSERT_EQ(contig->size(), 10u);
    // The assembler edited two reads, each by one base less than its PHD
    // file holds: a PHD file longer than the read ends the run. Every other
    // read loads whole.
    const std::set<std::string> edited = {"Dmel_TDWGB669-10_1_F.ab1", "Dmel_TDWGB557-10_1_F.ab1"};
    for (Sequence* read : *contig) {
        const std::string phd = folder + "/phd_dir/" + read->name + ".phd.1";
        ConfigTesting::CaptureErr err;
        if (edited.count(read->name) != 0) {
            EXPECT_THROW(project.run.LoadReadData(contig.get(), read), int);
            const int line = 19 + read->length + 1;     // BEGIN_DNA is line 19; the first DNA line beyond the bases
            EXPECT_EQ(err.Text(), "ERROR: sequence in PHD file " + phd + " is longer than in ACE file.\nERROR: invalid PHD file " +
                                      phd + ", line " + std::to_string(line) + "\n");
            continue;
        }
        project.run.LoadReadData(contig.get(), read);
        EXPECT_EQ(err.Text(), "");
        EXPECT_TRUE(read->usable) << read->name;
        EXPECT_TRUE(read->phdLoaded) << read->name;
        EXPECT_GT(read->clipEnd, read->clipStart) << read->name;
        ExpectFilesLoaded(*read, phd, folder + "/poly_dir/" + read->name + ".poly");
    }
    // The first read's clip, and the decimal .poly numbers of its first trace base.
    Sequence* read = ReadNamed(*contig, "Dmel_PHDIP946-11_1_F.ab1");
    EXPECT_EQ(read->clipStart, 1);
    EXPECT_EQ(read->clipEnd, 703);          // padded 706
    const int n = read->length;
    EXPECT_EQ(read->phdPeak[1], 7);
    EXPECT_EQ(read->ampT[n], 91);
    EXPECT_EQ(read->ampG[n], 32);
    EXPECT_EQ(read->ampC[n], 15);
    EXPECT_EQ(read->ampA[n], 45);
    EXPECT_EQ(read->secondBase[n], 'N');
}

TEST(RealProject, ConvertedByCorvane)
{
    if (TestSupport::SharedData().empty())
        GTEST_SKIP() << "no sample files";
    TestSupport::TempDir dir;
    const std::string traces = TestSupport::SharedData() + "/projects/dmel/chromat_dir";
    for (const char* folder : {"chromat_dir", "edit_dir", "phd_dir", "poly_dir"})
        TestSupport::MakeDir(dir / folder);
    for (const std::string& name : TestSupport::Entries(traces))
        TestSupport::WriteFile(dir / ("chromat_dir/" + name), TestSupport::ReadFile(traces + "/" + name));
    TestSupport::WriteFile(dir / "edit_dir/dmel.ace",
                           TestSupport::ReadFile(TestSupport::SharedData() + "/projects/dmel-example/edit_dir/dmel.ace"));
    TestSupport::RunOptions options;
    options.workDir = dir.Path();
    TestSupport::RunResult result = TestSupport::Run(CORVANE_PROGRAM, {"-nostrip"}, options);
    ASSERT_EQ(result.status, 0) << result.err;

    ProjectRun project(dir.Path(), "dmel.ace");
    std::vector<ContigIndexEntry> index = project.Index();
    ASSERT_EQ(index.size(), 1u);
    std::unique_ptr<Contig> contig = project.Contig(index[0].name);
    ASSERT_EQ(contig->size(), 9u);
    EXPECT_EQ(project.LoadAll(*contig), "");
    for (Sequence* read : *contig) {
        EXPECT_TRUE(read->usable) << read->name;
        EXPECT_TRUE(read->phdLoaded) << read->name;
        ExpectFilesLoaded(*read, dir / ("phd_dir/" + read->name + ".phd.1"), dir / ("poly_dir/" + read->name + ".poly"));
        // The calls agree with the read's bases, base for base.
        std::string calls;
        for (int p = 1; p <= read->length; ++p) {
            const char call = Called(read->phdBase[p]);
            calls.push_back(read->complemented ? Complement(call) : call);
        }
        if (read->complemented)
            calls.assign(calls.rbegin(), calls.rend());
        EXPECT_EQ(calls, Bases(*read)) << read->name;
    }
}

TEST(RealProject, WrittenByMimetrace)
{
    // mimetrace's PHD file lacks its final newline and its .poly lines have double blanks.
    TestSupport::TempDir dir;
    for (const char* folder : {"chromat_dir", "edit_dir", "phd_dir", "poly_dir"})
        TestSupport::MakeDir(dir / folder);
    const std::string bases = "ACGTTAGCNAGT";
    TestSupport::WriteFile(dir / "in.fasta", ">synth\n" + bases + "\n");
    TestSupport::RunOptions options;
    options.workDir = dir.Path();
    TestSupport::RunResult result = TestSupport::Run(MIMETRACE_PROGRAM, {"in.fasta", "-q", "45"}, options);
    ASSERT_EQ(result.status, 0) << result.err;

    TestSupport::ProjectSpec spec;
    TestSupport::ContigSpec contigSpec;
    contigSpec.name = "c";
    contigSpec.consensus = "ACGTT*AGCNAGT";
    TestSupport::ReadSpec read;
    read.name = "synth";
    read.padded = "ACGTT*AGCNAGT";
    read.writePhd = read.writePoly = false;
    contigSpec.reads.push_back(read);
    spec.contigs.push_back(contigSpec);
    TestSupport::WriteFile(dir / "edit_dir/project.ace", TestSupport::ProjectGenerator::AceText(spec));

    ProjectRun project(dir.Path());
    std::unique_ptr<Contig> contig = project.Contig("c");
    EXPECT_EQ(project.LoadAll(*contig), "");
    Sequence& loaded = *contig->front();
    EXPECT_TRUE(loaded.usable);
    EXPECT_TRUE(loaded.phdLoaded);
    ExpectFilesLoaded(loaded, dir / "phd_dir/synth.phd.1", dir / "poly_dir/synth.poly");
    for (int i = 1; i <= loaded.length; ++i) {
        EXPECT_EQ(loaded.phdPeak[i], 12 * i);
        EXPECT_EQ(loaded.quality[i], 45);
        EXPECT_EQ(loaded.secondBase[i], 'N');
        EXPECT_EQ(loaded.baseAmp[i], loaded.base[i] == 'N' ? 0 : 60000);
    }
}

}  // namespace
