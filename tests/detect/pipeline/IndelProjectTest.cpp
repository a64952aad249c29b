// The indel search on generated projects, through the read loader and both
// contig pipelines: a heterozygous 3-base deletion or 2-base insertion that
// about a third of the samples carry, found at its site under the weak
// second peaks that real traces show at every base, and the negative controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>

#include "../../model/files/AceTesting.h"
#include "../indel/IndelContigFixture.h"
#include "PlantedProjects.h"
#include "ProcessTesting.h"
#include "ReadWorkers.h"
#include "ProjectGenerator.h"
#include "TestSupport.h"

using namespace Tervalion;
using IndelTesting::Capture;
using TestSupport::ContigSpec;
using TestSupport::ProjectGenerator;
using TestSupport::ProjectSpec;
using TestSupport::ReadSpec;
using TestSupport::TraceModel;

namespace {

constexpr int kSite = TestSupport::PlantedIndels::kSite;
constexpr int kSamples = TestSupport::PlantedIndels::kSamples;

// What one run of a pipeline left.
struct Analysis {
    std::unique_ptr<Contig> contig;
    std::string out;
    std::string err;
    std::map<std::string, std::string> phdFiles;    // with updating: each read's PHD file afterwards
};

class IndelProjectTest : public testing::Test {
protected:
    std::string Deleted(int length) const { return planted.Deleted(length); }
    std::string Inserted(const std::string& bases) const { return planted.Inserted(bases); }
    ProjectSpec Project(const std::string& secondAllele, const std::set<int>& carriers)
    {
        return planted.Project(secondAllele, carriers);
    }
    // Writes the project and runs one pipeline over its contig with -indel 15.
    Analysis Run(const ProjectSpec& project, bool lowMemory = true, float indelScoreLimit = 80.0f,
                 bool samples = false, bool idat = false, bool update = false)
    {
        TestSupport::TempDir dir;
        ProjectGenerator::Write(project, dir.Path());
        AceTesting::ProjectRun run(dir.Path());
        run.options.indelOn = true;
        run.options.maxIndelLength = 15;
        run.options.indelScoreLimit = indelScoreLimit;
        run.options.lowMemory = lowMemory;
        run.options.updateFiles = update;
        run.run.tagStyle = "genotype";
        run.options.showIndelData = idat;
        if (samples) {
            run.options.sourceIdLength = 3;
            run.options.sourceIdStart = 0;
        }
        Analysis analysis;
        analysis.contig = run.Contig("contig1");
        Capture out(std::cout), err(std::cerr);
        analysis.contig->Process(run.options);
        analysis.out = out.Text();
        analysis.err = err.Text();
        if (update)
            for (const Sequence* read : *analysis.contig)
                analysis.phdFiles[read->name] = TestSupport::ReadFile(dir / ("phd_dir/" + read->name + ".phd.1"));
        return analysis;
    }
    // The genotype codes at the contig's first locus, by read name.
    static std::map<std::string, char> Codes(const Contig& contig)
    {
        std::map<std::string, char> codes;
        if (contig.indelSites.empty())
            return codes;
        for (const auto& entry : contig.readIndelGenotypes.at(contig.indelSites[0].posn))
            codes[entry.first.data] = entry.second.code;
        return codes;
    }

    // The site of a run's one locus: near the planted one, with its length
    // and a score of 80 to 91.
    static void ExpectOneLocus(const Analysis& a, int indelLen)
    {
        ASSERT_EQ(a.contig->indelSites.size(), 1u);
        const IndelSite& site = a.contig->indelSites[0];
        EXPECT_EQ(site.posn, kSite);
        EXPECT_EQ(site.indelLen, indelLen);
        EXPECT_GE(site.score, 80);
        EXPECT_LE(site.score, 91);
        EXPECT_EQ(a.contig->indelSiteReads.size(), 1u);
    }
    // Every read of a carrier sample 'H', every other one of others.
    void ExpectCodes(const Analysis& a, const std::string& others)
    {
        const std::map<std::string, char> codes = Codes(*a.contig);
        EXPECT_EQ(codes.size(), 2u * kSamples);
        for (const auto& [name, code] : codes) {
            const bool carrier = carriers.count(std::stoi(name.substr(1, 2))) > 0;
            if (carrier)
                EXPECT_EQ(code, 'H') << name;
            else
                EXPECT_NE(others.find(code), std::string::npos) << name << " " << code;
        }
    }

    TestSupport::PlantedIndels planted;
    std::string& consensus = planted.consensus;
    const std::set<int> carriers{1, 4, 7, 10};
};

}  // namespace

TEST_F(IndelProjectTest, AHeterozygousDeletionIsCalledInBothPipelines)
{
    const ProjectSpec project = Project(Deleted(3), carriers);
    const Analysis streaming = Run(project, true, 80.0f, false, false, true);
    ExpectOneLocus(streaming, 3);
    ExpectCodes(streaming, "L");
    EXPECT_NE(streaming.err.find("Searching for indel sites with insertion/deletion lengths up to 15/15\n"),
              std::string::npos);
    EXPECT_NE(streaming.err.find("Analyzing 1 indel loci.\n"), std::string::npos);
    EXPECT_EQ(streaming.out, "");
    // The PHD files are rewritten after the analysis: the carriers' with
    // their heterozygous indel tag.
    for (const Sequence* read : *streaming.contig) {
        const bool carrier = carriers.count(std::stoi(read->name.substr(1, 2))) > 0;
        EXPECT_EQ(read->indelGenotyped, carrier) << read->name;
        EXPECT_EQ(streaming.phdFiles.at(read->name).find("TYPE: heterozygoteIndel") != std::string::npos, carrier)
            << read->name;
    }

    const Analysis inMemory = Run(project, false);
    ExpectOneLocus(inMemory, 3);
    ExpectCodes(inMemory, "L");
    EXPECT_EQ(inMemory.contig->indelSites[0].posn, streaming.contig->indelSites[0].posn);
    EXPECT_EQ(inMemory.contig->indelSites[0].score, streaming.contig->indelSites[0].score);
}

TEST_F(IndelProjectTest, WithSamplesOnlyTheirRepresentativesKeepAGenotype)
{
    const Analysis a = Run(Project(Deleted(3), carriers), true, 80.0f, true);
    ExpectOneLocus(a, 3);
    ExpectCodes(a, "Lw");
    const std::map<std::string, char> codes = Codes(*a.contig);
    EXPECT_EQ(std::count_if(codes.begin(), codes.end(), [](const auto& c) { return c.second == 'w'; }),
              kSamples - static_cast<int>(carriers.size()));
}

TEST_F(IndelProjectTest, AHeterozygousInsertionHasANegativeLength)
{
    const ProjectSpec project = Project(Inserted("GA"), carriers);
    for (bool lowMemory : {true, false}) {
        SCOPED_TRACE(lowMemory);
        const Analysis a = Run(project, lowMemory);
        ExpectOneLocus(a, -2);
        ExpectCodes(a, "S");
    }
}

TEST_F(IndelProjectTest, ShadowPeaksWithoutASecondAlleleMakeNoLocus)
{
    const Analysis a = Run(Project(consensus, {}));
    EXPECT_TRUE(a.contig->indelSites.empty());
    EXPECT_TRUE(a.contig->readIndelGenotypes.empty());
    EXPECT_EQ(a.err.find("Analyzing"), std::string::npos);
}

TEST_F(IndelProjectTest, ALocusEveryReadCarriesScoresAtMost78)
{
    std::set<int> all;
    for (int sample = 1; sample <= kSamples; ++sample)
        all.insert(sample);
    const ProjectSpec project = Project(Deleted(3), all);
    EXPECT_TRUE(Run(project).contig->indelSites.empty());
    const Analysis a = Run(project, true, 70.0f);
    ASSERT_EQ(a.contig->indelSites.size(), 1u);
    EXPECT_LE(a.contig->indelSites[0].score, 78);
    EXPECT_GE(a.contig->indelSites[0].score, 70);
    EXPECT_EQ(a.contig->indelSites[0].indelLen, 3);
}

TEST_F(IndelProjectTest, ARepeatBeforeTheSiteRejectsTheCallsOfReadsInContigOrientation)
{
    // Eight equal bases 30 to 23 bases before the site: reads in contig
    // orientation find the deletion only in the whole range, within 60 of
    // the repeat; complemented reads find it in their upstream segment.
    consensus.replace(kSite - 31, 8, std::string(8, consensus[kSite - 32] == 'A' ? 'C' : 'A'));
    consensus[kSite - 23] = consensus[kSite - 24] == 'G' ? 'T' : 'G';
    const Analysis a = Run(Project(Deleted(3), carriers), true, 80.0f, false, true);
    // The per-read table of -idat: name, then start, end, msatPosn,
    // dbmsatPosn, llr, pIndel, pNonIndel, pIndelIR, indelPosn, ...
    std::istringstream table(a.out);
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string name;
        double start, end, msatPosn, dbmsatPosn, llr, pIndel, pNonIndel, pIndelIR, indelPosn;
        if (!(row >> name >> start >> end >> msatPosn >> dbmsatPosn >> llr >> pIndel >> pNonIndel >> pIndelIR >>
              indelPosn) ||
            name.size() != 5 || !carriers.count(std::stoi(name.substr(1, 2))))
            continue;
        ++rows;
        if (name.back() == 'f') {
            EXPECT_EQ(llr, -7.0) << name;
            EXPECT_EQ(indelPosn, 0) << name;
        } else {
            EXPECT_GT(llr, -1.5) << name;
            EXPECT_NEAR(indelPosn, kSite, 3) << name;
            EXPECT_EQ(msatPosn, -1) << name;
        }
    }
    EXPECT_EQ(rows, 2 * static_cast<int>(carriers.size()));
}

TEST_F(IndelProjectTest, AmbiguityCodesJustAfterTheIndelLeaveItAtItsSite)
{
    // Every carrier read with ambiguity codes at its first and third
    // two-allele base after the indel in read direction, as base callers
    // write them there: the first stands at the site itself in some reads.
    struct Case {
        std::string allele;
        int indelLen;
        const char* others;
    } cases[] = {{Deleted(3), 3, "L"}, {Inserted("GA"), -2, "S"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indelLen);
        ProjectSpec project = Project(c.allele, carriers);
        for (ReadSpec& read : project.contigs[0].reads)
            if (carriers.count(std::stoi(read.name.substr(1, 2))) > 0)
                TestSupport::PlantedIndels::WriteAmbiguityCodes(read, {0, 2});
        for (bool lowMemory : {true, false}) {
            SCOPED_TRACE(lowMemory ? "streaming" : "in memory");
            const Analysis a = Run(project, lowMemory);
            ExpectOneLocus(a, c.indelLen);
            ExpectCodes(a, c.others);
        }
    }
}

TEST_F(IndelProjectTest, ReadsPlacedOnTheirIndelAlleleGiveTheIndelOfTheReferenceFrame)
{
    // The reads of carriers 1 and 7 placed on the indel allele (pads over
    // the deleted bases, or the inserted bases in the consensus' pad
    // columns), those of 4 and 10 in the reference frame, with ambiguity
    // codes after the indel in some; sample 12 homozygous for the indel and
    // placed on it, as now: no carrier, its genotype by the window models.
    struct Case {
        std::string allele;
        int indelLen;
        const char* others;
        char homozygous;
    } cases[] = {{Deleted(3), 3, "L", 'S'}, {Inserted("GA"), -2, "S", 'L'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indelLen);
        for (bool codes : {false, true}) {
            SCOPED_TRACE(codes ? "with ambiguity codes" : "without ambiguity codes");
            ProjectSpec project = planted.ProjectOnIndelAllele(c.allele, carriers, {1, 7}, {12});
            for (ReadSpec& read : project.contigs[0].reads)
                if (codes && (read.name == "s01.f" || read.name == "s07.r" || read.name == "s04.r"))
                    TestSupport::PlantedIndels::WriteAmbiguityCodes(read, {0, 2});
            for (bool lowMemory : {true, false}) {
                SCOPED_TRACE(lowMemory ? "streaming" : "in memory");
                const Analysis a = Run(project, lowMemory);
                ExpectOneLocus(a, c.indelLen);
                const std::map<std::string, char> found = Codes(*a.contig);
                for (const char* name : {"s12.f", "s12.r"})
                    EXPECT_EQ(found.at(name), c.homozygous) << name;
                std::map<std::string, char> rest = found;
                rest.erase("s12.f");
                rest.erase("s12.r");
                for (const auto& [name, code] : rest) {
                    const bool carrier = carriers.count(std::stoi(name.substr(1, 2))) > 0;
                    EXPECT_EQ(code, carrier ? 'H' : c.others[0]) << name;
                }
            }
        }
    }
}

TEST_F(IndelProjectTest, ReadsScannedSideBySideGiveWhatOneProcessorGives)
{
    // 110 samples, 220 reads: more than the helpers' threshold of 200. The
    // -idat tables show every read's scan; the sites and genotypes what
    // the analysis made of them; the PHD files the genotypes' tags.
    if (ReadWorkers::HelpersAvailable() == 0)
        GTEST_SKIP() << "needs at least three processors to share the scans out";
    std::set<int> many;
    for (int sample = 1; sample <= 110; sample += 3)
        many.insert(sample);
    const ProjectSpec project = planted.Project(Deleted(3), many, 110);
    for (bool lowMemory : {true, false}) {
        SCOPED_TRACE(lowMemory ? "streaming" : "in memory");
        const Analysis shared = Run(project, lowMemory, 80.0f, false, true, true);
        Analysis alone;
        {
            const TestSupport::BoundToProcessors bound(1);
            ASSERT_TRUE(bound.bound);
            alone = Run(project, lowMemory, 80.0f, false, true, true);
        }
        ASSERT_EQ(shared.contig->indelSites.size(), 1u);
        EXPECT_EQ(shared.contig->indelSites[0].posn, kSite);
        EXPECT_EQ(shared.out, alone.out);
        EXPECT_EQ(shared.err, alone.err);
        // The PHD files as they are, but for the dates of their tags.
        auto undated = [](const std::map<std::string, std::string>& files) {
            std::map<std::string, std::string> texts;
            for (const auto& [name, text] : files)
                for (const std::string& line : TestSupport::Lines(text))
                    if (line.rfind("DATE:", 0) != 0)
                        texts[name] += line + "\n";
            return texts;
        };
        EXPECT_EQ(undated(shared.phdFiles), undated(alone.phdFiles));
        ASSERT_EQ(alone.contig->indelSites.size(), 1u);
        EXPECT_EQ(shared.contig->indelSites[0].llr, alone.contig->indelSites[0].llr);
        EXPECT_EQ(shared.contig->indelSites[0].score, alone.contig->indelSites[0].score);
        EXPECT_EQ(Codes(*shared.contig), Codes(*alone.contig));
    }
}
