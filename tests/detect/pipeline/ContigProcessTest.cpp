// The contig pipelines from the ACE reader to the recorded sites, on
// generated projects with planted variants: both pipelines, the PHD files,
// the -snp, -ms, -ref and -refcomp modes, column tags and the messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PlantedProjects.h"
#include "ProcessTesting.h"
#include "ReadWorkers.h"
#include "Vector.h"

using ProcessTesting::AnalysedProject;
using ProcessTesting::Calls;
using ProcessTesting::PrintedScore;
using ProcessTesting::Site;
using ProcessTesting::Sites;
using TestSupport::ConsensusTag;
using TestSupport::ContigSpec;
using TestSupport::ProjectGenerator;
using TestSupport::ProjectSpec;
using TestSupport::ReadSpec;
using TestSupport::TraceModel;
using TestSupport::OtherThan;
using TestSupport::ReadNamed;

namespace {

const char* const kSamples = "-source 1 3 ";

std::string Alleles(char a, char b)
{
    return a < b ? std::string{a, b} : std::string{b, a};
}

// The shared SNP project, with its two sites as the tests expect them.
struct Planted : TestSupport::PlantedSnps {
    using PlantedSnps::PlantedSnps;
    Site HetSite(int score) const { return Site{kHet, Alleles(hetRef, hetAlt), score, true}; }
    Site HomSite(int score) const { return Site{kHom, Alleles(homRef, homAlt), score, true}; }
};

// The sites of a contig, but every score taken as is when it reaches 70.
std::vector<Site> CalledSites(const Tervalion::Contig& contig)
{
    std::vector<Site> sites = Sites(contig);
    for (Site& site : sites) {
        if (site.score >= 70)
            site.score = 70;
    }
    return sites;
}

const Tervalion::SnpSite& SiteAt(const Tervalion::Contig& contig, int unpadded)
{
    for (const auto& entry : contig.snpSites) {
        if (entry.second.unpaddedPosition == unpadded)
            return entry.second;
    }
    throw std::invalid_argument("no site at " + std::to_string(unpadded));
}

// The contig's coverage runs: pairs of first position and samples, then the length.
std::vector<long> CoverageRuns(Tervalion::Contig& contig)
{
    Tervalion::Vector<long> runs;
    contig.GetCoverageRuns(runs);
    std::vector<long> values(static_cast<size_t>(2 * contig.paddedLength + 1));
    values.resize(static_cast<size_t>(runs.CopyTo(values.data(), static_cast<int>(values.size()))));
    return values;
}

// The program's own tags of a PHD file as "TYPE read-position".
std::vector<std::string> OwnTags(const std::string& phd)
{
    std::vector<std::string> tags;
    std::istringstream in(phd);
    std::string line, type, position;
    bool own = false;
    while (std::getline(in, line)) {
        if (line.rfind("TYPE: ", 0) == 0)
            type = line.substr(6);
        else if (line == "SOURCE: terValion")
            own = true;
        else if (line.rfind("UNPADDED_READ_POS: ", 0) == 0)
            position = line.substr(19);
        else if (line == "END_TAG") {
            if (own)
                tags.push_back(type + " " + position);
            own = false;
        }
    }
    return tags;
}

}  // namespace

// The planted project, with one more read whose .poly file is missing.
TEST(ContigProcessTest, PlantedSitesAreFoundByBothPipelines)
{
    Planted planted;
    ReadSpec unusable = planted.Contig().reads.front();
    unusable.name = "S00.x";
    unusable.writePoly = false;
    planted.Contig().reads.push_back(unusable);
    std::vector<Site> streaming;
    for (const char* flags : {"", "-lomem OFF"}) {
        AnalysedProject analysed(planted.project, kSamples + std::string(flags));
        Tervalion::Contig& contig = *analysed.contig;
        EXPECT_EQ(CalledSites(contig), (std::vector<Site>{planted.HetSite(70), planted.HomSite(70)})) << flags;
        if (streaming.empty())
            streaming = Sites(contig);
        else
            EXPECT_EQ(Sites(contig), streaming);

        // One call per usable read, by name, with the sample's alleles.
        std::vector<std::string> het, hom;
        for (const ReadSpec& read : planted.Contig().reads) {
            if (read.name == unusable.name)
                continue;
            bool carrier = read.name.compare(0, 3, "S02") == 0;
            het.push_back(read.name + ":" +
                          (carrier ? Alleles(planted.hetRef, planted.hetAlt) : std::string(2, planted.hetRef)));
            carrier = read.name.compare(0, 3, "S04") == 0;
            hom.push_back(read.name + ":" + std::string(2, carrier ? planted.homAlt : planted.homRef));
        }
        EXPECT_EQ(Calls(contig, SiteAt(contig, Planted::kHet)), het) << flags;
        EXPECT_EQ(Calls(contig, SiteAt(contig, Planted::kHom)), hom) << flags;

        // Six samples cover every position; each usable read keeps its whole
        // clip; the quality records, the unusable read's among them, by name.
        EXPECT_EQ(CoverageRuns(contig), (std::vector<long>{1, 6, 400})) << flags;
        const std::vector<ReadSpec>& reads = planted.Contig().reads;
        ASSERT_EQ(contig.sampleQuality.size(), reads.size());
        const Tervalion::SampleQuality& first = contig.sampleQuality.front();
        EXPECT_EQ(contig.readNames[first.readIndex], unusable.name);
        EXPECT_EQ(first.clipStart, 1);
        EXPECT_EQ(first.clipEnd, 0);
        for (size_t i = 1; i < contig.sampleQuality.size(); ++i) {
            const Tervalion::SampleQuality& quality = contig.sampleQuality[i];
            const ReadSpec& read = reads[i - 1];
            EXPECT_EQ(contig.readNames[quality.readIndex], read.name);
            EXPECT_EQ(quality.clipStart, 1);
            EXPECT_EQ(quality.clipEnd, 400);
            long sum = 0;
            for (const TestSupport::TraceBase& base : read.trace)
                sum += base.quality;
            EXPECT_EQ(quality.meanQuality, sum / 400) << read.name;
        }
    }
}

// An 'N' of the ACE consensus at the homozygote: the streaming pipeline
// rebuilds it from the reads and finds the site, the in-memory one leaves it
// 'N' and never evaluates it.
TEST(ContigProcessTest, StreamingRebuildsAnNOfTheConsensus)
{
    Planted planted;
    planted.Contig().consensus[Planted::kHom - 1] = 'N';
    AnalysedProject streaming(planted.project, kSamples + std::string("-update OFF"));
    EXPECT_EQ(CalledSites(*streaming.contig), (std::vector<Site>{planted.HetSite(70), planted.HomSite(70)}));
    EXPECT_EQ(streaming.contig->consensus.bases[Planted::kHom], planted.homRef);
    AnalysedProject inMemory(planted.project, kSamples + std::string("-lomem OFF"));
    EXPECT_EQ(CalledSites(*inMemory.contig), (std::vector<Site>{planted.HetSite(70)}));
    EXPECT_EQ(inMemory.contig->consensus.bases[Planted::kHom], 'N');
    EXPECT_EQ(inMemory.contig->coverage[Planted::kHom - 1], 0);
    EXPECT_EQ(CoverageRuns(*inMemory.contig), (std::vector<long>{1, 6, 250, 0, 251, 6, 400}));
}

// Forty samples of 600-base reads spread along 3,000 bases: 80 reads, so the
// streaming pipeline needs several cycles.
TEST(ContigProcessTest, ManyReadsGiveTheSameSitesInBothPipelines)
{
    ProjectGenerator generator(11);
    const TraceModel model = ProjectGenerator::ConverterTraces();
    ProjectSpec project;
    project.contigs.push_back(generator.SampleContig("Contig1", 3000, 40, 600, model));
    ContigSpec& contig = project.contigs.front();
    // S10 covers columns 554 to 1153, S30 columns 1785 to 2384.
    const char hetRef = contig.consensus[799];
    const char hetAlt = OtherThan(hetRef, 'G');
    const char homRef = contig.consensus[1999];
    const char homAlt = OtherThan(homRef, 'T');
    for (const char* name : {"S10.f", "S10.r"})
        ProjectGenerator::PlantHeterozygote(ReadNamed(contig, name), 800, hetAlt, model);
    for (const char* name : {"S30.f", "S30.r"})
        generator.PlantHomozygote(ReadNamed(contig, name), 2000, homAlt);

    AnalysedProject streaming(project, kSamples + std::string("-v 3"));
    AnalysedProject inMemory(project, kSamples + std::string("-lomem OFF"));
    EXPECT_EQ(CalledSites(*streaming.contig),
              (std::vector<Site>{Site{800, Alleles(hetRef, hetAlt), 70, true}, Site{2000, Alleles(homRef, homAlt), 70, true}}));
    EXPECT_EQ(Sites(*streaming.contig), Sites(*inMemory.contig));
    for (int position : {800, 2000})
        EXPECT_EQ(Calls(*streaming.contig, SiteAt(*streaming.contig, position)),
                  Calls(*inMemory.contig, SiteAt(*inMemory.contig, position)));
    EXPECT_EQ(CoverageRuns(*streaming.contig), CoverageRuns(*inMemory.contig));

    size_t cycles = 0;
    for (size_t at = streaming.err.find("Building consensus for sites "); at != std::string::npos;
         at = streaming.err.find("Building consensus for sites ", at + 1))
        ++cycles;
    EXPECT_GT(cycles, 1u);
}

// A contig of more reads than the streaming pipeline analyses alone, on as
// many processors as the test may use and on one: the per-read steps that
// helper threads share out change nothing of the results, down to the order
// of the strand sums.
TEST(ContigProcessTest, LargeContigGivesTheSameResultsOnOneProcessorAsOnSeveral)
{
    if (Tervalion::ReadWorkers::HelpersAvailable() == 0)
        GTEST_SKIP() << "needs at least three processors to share the steps out";
    ProjectGenerator generator(23);
    const TraceModel model = ProjectGenerator::ConverterTraces();
    ProjectSpec project;
    // 220 reads; S52 covers columns 2725 to 3324, S85 columns 4360 to 4959.
    project.contigs.push_back(generator.SampleContig("Contig1", 6000, 110, 600, model));
    ContigSpec& contig = project.contigs.front();
    const char hetAlt = OtherThan(contig.consensus[2999], 'G');
    const char homAlt = OtherThan(contig.consensus[4499], 'T');
    for (const char* name : {"S52.f", "S52.r"})
        ProjectGenerator::PlantHeterozygote(ReadNamed(contig, name), 3000, hetAlt, model);
    for (const char* name : {"S85.f", "S85.r"})
        generator.PlantHomozygote(ReadNamed(contig, name), 4500, homAlt);
    ASSERT_GT(contig.reads.size(), 200u);

    AnalysedProject several(project, kSamples + std::string("-v 3"));
    std::unique_ptr<AnalysedProject> single;
    {
        const TestSupport::BoundToProcessors bound(1);
        ASSERT_TRUE(bound.bound);
        single = std::make_unique<AnalysedProject>(project, kSamples + std::string("-v 3"));
    }

    ASSERT_FALSE(Sites(*several.contig).empty());
    EXPECT_EQ(Sites(*several.contig), Sites(*single->contig));
    for (const auto& entry : several.contig->snpSites)
        EXPECT_EQ(Calls(*several.contig, entry.second),
                  Calls(*single->contig, SiteAt(*single->contig, entry.second.unpaddedPosition)));
    EXPECT_EQ(CoverageRuns(*several.contig), CoverageRuns(*single->contig));
    auto qualities = [](const Tervalion::Contig& analysed) {
        std::vector<std::vector<int>> values;
        for (const Tervalion::SampleQuality& q : analysed.sampleQuality)
            values.push_back({q.readIndex, q.clipStart, q.clipEnd, q.meanQuality});
        return values;
    };
    EXPECT_EQ(qualities(*several.contig), qualities(*single->contig));
    for (size_t i = 0; i < several.contig->strandStats.size(); ++i)
        EXPECT_EQ(several.contig->strandStats[i], single->contig->strandStats[i]) << "strand statistics " << i;
    for (const ReadSpec& read : contig.reads) {
        const std::string phd = "phd_dir/" + read.PhdFileName();
        EXPECT_EQ(OwnTags(several.File(phd)), OwnTags(single->File(phd))) << read.name;
    }
    // The messages, with the same folder name for both projects.
    auto messages = [](const AnalysedProject& analysed) {
        std::string text = analysed.err;
        for (size_t at = text.find(analysed.folder); at != std::string::npos; at = text.find(analysed.folder, at))
            text.replace(at, analysed.folder.size(), "PROJECT");
        return text;
    };
    EXPECT_EQ(messages(several), messages(*single));
}

TEST(ContigProcessTest, StreamingRewritesThePhdFilesAndInMemoryLeavesThem)
{
    Planted planted;
    const std::string hetType = "heterozygote" + Alleles(planted.hetRef, planted.hetAlt);
    const std::string homType = "homozygote" + std::string(2, planted.homAlt);
    {
        AnalysedProject analysed(planted.project, kSamples);
        for (const ReadSpec& read : planted.Contig().reads) {
            // Read positions count from the read's own start.
            const int het = read.complemented ? 401 - Planted::kHet : Planted::kHet;
            const int hom = read.complemented ? 401 - Planted::kHom : Planted::kHom;
            const bool hetCarrier = read.name.compare(0, 3, "S02") == 0;
            const bool homCarrier = read.name.compare(0, 3, "S04") == 0;
            std::vector<std::string> expected{
                (hetCarrier ? hetType : "homozygote" + std::string(2, planted.hetRef)) + " " +
                    std::to_string(het) + " " + std::to_string(het),
                (homCarrier ? homType : "homozygote" + std::string(2, planted.homRef)) + " " +
                    std::to_string(hom) + " " + std::to_string(hom)};
            if (read.complemented)
                std::swap(expected[0], expected[1]);
            std::vector<std::string> tags = OwnTags(analysed.File("phd_dir/" + read.PhdFileName()));
            std::sort(tags.begin(), tags.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(tags, expected) << read.name;
        }
        EXPECT_NE(analysed.err.find("Updated the PHD files."), std::string::npos);
    }
    // In memory, and streaming without updating: every file as it was written.
    for (const char* flags : {"-lomem OFF", "-update OFF"}) {
        AnalysedProject analysed(planted.project, kSamples + std::string(flags));
        std::map<std::string, std::string> expected;
        expected["edit_dir/project.ace"] = ProjectGenerator::AceText(planted.project);
        for (const ReadSpec& read : planted.Contig().reads) {
            expected["phd_dir/" + read.PhdFileName()] = ProjectGenerator::PhdText(read);
            expected["poly_dir/" + read.name + ".poly"] = ProjectGenerator::PolyText(read);
        }
        EXPECT_EQ(ProcessTesting::ProjectFiles(analysed.folder), expected) << flags;
        EXPECT_EQ(CalledSites(*analysed.contig), (std::vector<Site>{planted.HetSite(70), planted.HomSite(70)}));
    }
    AnalysedProject notUpdating(planted.project, kSamples + std::string("-update OFF"));
    EXPECT_NE(notUpdating.err.find("Not updating the PHD files."), std::string::npos);
}

TEST(ContigProcessTest, SnpModeChoosesTheKindsOfSite)
{
    Planted planted;
    struct Case {
        const char* flags;
        std::vector<Site> sites;
    };
    const Case cases[] = {
        {"-snp HOM", {planted.HomSite(70)}},
        {"-snp HET", {planted.HetSite(70)}},
        {"-snp OFF", {}},
        {"-snp ON", {planted.HetSite(70), planted.HomSite(70)}},
    };
    for (const Case& c : cases) {
        for (const char* pipeline : {"", " -lomem OFF"}) {
            AnalysedProject analysed(planted.project, kSamples + std::string(c.flags) + pipeline);
            EXPECT_EQ(CalledSites(*analysed.contig), c.sites) << c.flags << pipeline;
        }
    }
}

// A random consensus of 400 bases with run from column first on, a C before
// it and a G after it.
std::string ConsensusWithRun(std::uint64_t seed, int first, const std::string& run)
{
    ProjectGenerator bases(seed);
    std::string consensus = bases.RandomBases(400);
    consensus.replace(static_cast<size_t>(first - 1), run.size(), run);
    consensus[static_cast<size_t>(first - 2)] = 'C';
    consensus[static_cast<size_t>(first - 1) + run.size()] = 'G';
    return consensus;
}

// A run of ten A at columns 200 to 209 is a microsatellite from aligned 199
// to 209 (the first base after it); S04 is homozygous inside it at 205 and
// right after it at 210.
TEST(ContigProcessTest, MicrosatelliteCapsScoresInsideItOnly)
{
    Planted planted(ProjectGenerator::ConverterTraces(), 7, ConsensusWithRun(3, 200, "AAAAAAAAAA"));
    for (const char* name : {"S04.f", "S04.r"}) {
        planted.generator.PlantHomozygote(ReadNamed(planted.Contig(), name), 205, 'C');
        planted.generator.PlantHomozygote(ReadNamed(planted.Contig(), name), 210, 'T');
    }
    const Site inside{205, "AC", 99, true};
    const Site after{210, "GT", 99, true};
    for (const char* pipeline : {"", " -lomem OFF"}) {
        AnalysedProject capped(planted.project, kSamples + std::string("-ms X") + pipeline);
        std::vector<Site> sites = Sites(*capped.contig);
        // The limit 0.7 as a float prints 69.
        EXPECT_EQ(sites, (std::vector<Site>{planted.HetSite(sites.at(0).score), Site{205, "AC", 69, true}, after,
                                            planted.HomSite(99)}))
            << pipeline;
        EXPECT_FLOAT_EQ(SiteAt(*capped.contig, 205).score, 0.7f);
        ASSERT_EQ(capped.contig->microsatellites.count(199), 1u);
        EXPECT_EQ(capped.contig->microsatellites.find(199)->second.end, 209);

        AnalysedProject found(planted.project, kSamples + std::string("-ms") + pipeline);
        sites = Sites(*found.contig);
        EXPECT_EQ(sites, (std::vector<Site>{planted.HetSite(sites.at(0).score), inside, after, planted.HomSite(99)}))
            << pipeline;
        EXPECT_EQ(found.contig->microsatellites.count(199), 1u);
    }
}

// The streaming pipeline finds the microsatellites in the consensus as the
// ACE file gives it, the in-memory pipeline in the consensus rebuilt from
// the reads.
TEST(ContigProcessTest, MicrosatellitesOfTheGivenOrTheRebuiltConsensus)
{
    Planted planted(ProjectGenerator::ConverterTraces(), 7, ConsensusWithRun(5, 300, "AAAAGAAAAA"));
    planted.Contig().consensus[303] = 'A';     // the reads all show G there
    AnalysedProject streaming(planted.project, kSamples + std::string("-ms"));
    EXPECT_EQ(streaming.contig->microsatellites.count(299), 1u);
    AnalysedProject inMemory(planted.project, kSamples + std::string("-ms -lomem OFF"));
    EXPECT_EQ(inMemory.contig->microsatellites.count(299), 0u);
    EXPECT_EQ(inMemory.contig->consensus.bases[304], 'G');
}

namespace {

// The planted project with a reference read: the consensus with another
// base at column 320, and with a pad at column 330 when padAt330 is set.
ReadSpec Reference(const std::string& consensus, bool padAt330 = false)
{
    ReadSpec reference;
    reference.name = "Ref1.REF";
    reference.padded = consensus;
    reference.padded[319] = OtherThan(consensus[319], 'A');
    if (padAt330)
        reference.padded[329] = '*';
    reference.writePhd = false;
    reference.writePoly = false;
    return reference;
}

}  // namespace

TEST(ContigProcessTest, ReferenceComplementModeInvertsWhereTheReferenceDiffers)
{
    Planted planted;
    const char base = planted.Contig().consensus[319];
    planted.Contig().reads.push_back(Reference(planted.Contig().consensus));
    for (const char* pipeline : {"", " -lomem OFF"}) {
        AnalysedProject inverted(planted.project, kSamples + std::string("-refcomp") + pipeline);
        EXPECT_EQ(CalledSites(*inverted.contig),
                  (std::vector<Site>{planted.HetSite(70), planted.HomSite(70), Site{320, std::string(2, base), 70, true}}))
            << pipeline;
        const Tervalion::SnpSite& site = SiteAt(*inverted.contig, 320);
        EXPECT_EQ(PrintedScore(site.score), 99);
        EXPECT_EQ(site.refPosition, 320);
        for (const std::string& call : Calls(*inverted.contig, site))
            EXPECT_EQ(call.substr(call.size() - 2), std::string(2, base)) << call;
        EXPECT_NE(inverted.err.find("Using sequence Ref1.REF as reference sequence."), std::string::npos);

        AnalysedProject plain(planted.project, kSamples + std::string("-ref") + pipeline);
        EXPECT_EQ(CalledSites(*plain.contig), (std::vector<Site>{planted.HetSite(70), planted.HomSite(70)}))
            << pipeline;
        EXPECT_EQ(SiteAt(*plain.contig, Planted::kHom).refPosition, Planted::kHom) << pipeline;

        // Without a reference mode the reference read gives no positions.
        AnalysedProject noMode(planted.project, kSamples + std::string(pipeline));
        for (const auto& entry : noMode.contig->snpSites)
            EXPECT_EQ(entry.second.refPosition, 0) << entry.second.unpaddedPosition << pipeline;
        EXPECT_FALSE(noMode.contig->snpSites.empty());
    }
}

TEST(ContigProcessTest, ReferenceModeWithoutAReferenceReadUsesTheConsensus)
{
    Planted planted;
    for (const char* pipeline : {"", " -lomem OFF"}) {
        AnalysedProject without(planted.project, kSamples + std::string(pipeline));
        for (const char* mode : {"-ref", "-refcomp"}) {
            AnalysedProject with(planted.project, kSamples + std::string(mode) + pipeline);
            EXPECT_EQ(Sites(*with.contig), Sites(*without.contig)) << mode << pipeline;
            for (int position : {Planted::kHet, Planted::kHom})
                EXPECT_EQ(Calls(*with.contig, SiteAt(*with.contig, position)),
                          Calls(*without.contig, SiteAt(*without.contig, position)));
            EXPECT_EQ(CoverageRuns(*with.contig), CoverageRuns(*without.contig));
            EXPECT_EQ(with.contig->active, &with.contig->consensus);
            EXPECT_NE(with.err.find("Warning: ref sequence requested, but no sequence containing `.REF' found"),
                      std::string::npos);
        }
    }
}

namespace {

ConsensusTag Tag(const std::string& type, int column)
{
    ConsensusTag tag;
    tag.contig = "Contig1";
    tag.type = type;
    tag.start = tag.end = column;
    return tag;
}

}  // namespace

// Column tags at column 100 (nothing there), at the heterozygote (150) and
// at a consensus pad (column 351); column-indel tags at 120 and 150.
TEST(ContigProcessTest, ColumnTagSitesInBothPipelines)
{
    Planted planted;
    ContigSpec& contig = planted.Contig();
    contig.consensus[350] = '*';
    for (ReadSpec& read : contig.reads)
        read.padded[350] = '*';
    for (ReadSpec& read : contig.reads)
        planted.generator.FillTrace(read, ProjectGenerator::ConverterTraces());
    for (const char* name : {"S02.f", "S02.r"})
        ProjectGenerator::PlantHeterozygote(ReadNamed(contig, name), Planted::kHet, planted.hetAlt,
                                            ProjectGenerator::ConverterTraces());
    for (const char* name : {"S04.f", "S04.r"})
        planted.generator.PlantHomozygote(ReadNamed(contig, name), Planted::kHom, planted.homAlt);
    contig.tags = {Tag("polymorphism", 100), Tag("polymorphism", 150), Tag("polymorphism", 351),
                   Tag("indelTag", 120), Tag("indelTag", 150)};
    const std::set<std::string> column{"polymorphism"};
    const std::set<std::string> columnIndel{"indelTag"};

    AnalysedProject streaming(planted.project, kSamples, column, columnIndel);
    Tervalion::Contig& walked = *streaming.contig;
    ASSERT_EQ(walked.snpSites.size(), 4u);
    const Tervalion::SnpSite& quiet = walked.snpSites.find(99)->second;
    EXPECT_FALSE(quiet.called);
    EXPECT_TRUE(quiet.columnTagged);
    EXPECT_FALSE(quiet.columnIndelTagged);
    EXPECT_EQ(quiet.calls.size(), 12u);
    const Tervalion::SnpSite& het = walked.snpSites.find(149)->second;
    EXPECT_TRUE(het.called);
    EXPECT_TRUE(het.columnTagged);
    EXPECT_TRUE(het.columnIndelTagged);
    EXPECT_EQ(het.columnIndelTag, &walked.columnIndelSites.find(149)->second);
    const Tervalion::SnpSite& indel = walked.snpSites.find(119)->second;
    EXPECT_FALSE(indel.called);
    EXPECT_FALSE(indel.columnTagged);
    EXPECT_TRUE(indel.columnIndelTagged);
    EXPECT_EQ(indel.columnIndelTag, &walked.columnIndelSites.find(119)->second);
    EXPECT_EQ(indel.calls.size(), 12u);
    EXPECT_EQ(walked.snpSites.count(350), 0u);

    AnalysedProject inMemory(planted.project, kSamples + std::string("-lomem OFF"), column, columnIndel);
    Tervalion::Contig& added = *inMemory.contig;
    ASSERT_EQ(added.snpSites.size(), 3u);
    const Tervalion::SnpSite& addedQuiet = added.snpSites.find(99)->second;
    EXPECT_FALSE(addedQuiet.called);
    EXPECT_TRUE(addedQuiet.columnTagged);
    EXPECT_TRUE(addedQuiet.calls.empty());
    EXPECT_FLOAT_EQ(addedQuiet.score, quiet.score);
    const Tervalion::SnpSite& addedHet = added.snpSites.find(149)->second;
    EXPECT_TRUE(addedHet.called);
    EXPECT_TRUE(addedHet.columnTagged);
    EXPECT_FALSE(addedHet.columnIndelTagged);
    EXPECT_EQ(addedHet.calls.size(), 12u);
    EXPECT_EQ(added.snpSites.count(119), 0u);
    EXPECT_EQ(added.snpSites.count(350), 0u);
}

// The column-tag sites of the in-memory pipeline are scored as the column
// stands: in reference mode a tag where the reference has a pad still gets a
// site, and inside a microsatellite its score is not capped.
TEST(ContigProcessTest, ColumnTagSitesIgnoreTheRepeatCapAndTheReference)
{
    Planted planted(ProjectGenerator::ConverterTraces(), 7, ConsensusWithRun(3, 325, "AAAAAAAAAA"));
    ContigSpec& contig = planted.Contig();
    for (const char* name : {"S04.f", "S04.r"})
        planted.generator.PlantHomozygote(ReadNamed(contig, name), 330, 'C');
    contig.reads.push_back(Reference(contig.consensus, true));
    contig.tags = {Tag("polymorphism", 330)};
    for (const char* mode : {"-ref", "-refcomp"}) {
        AnalysedProject inMemory(planted.project, kSamples + std::string(mode) + " -ms X -lomem OFF",
                                 {"polymorphism"});
        auto tagged = inMemory.contig->snpSites.find(329);
        ASSERT_NE(tagged, inMemory.contig->snpSites.end()) << mode;
        EXPECT_EQ(PrintedScore(tagged->second.score), 99) << mode;
        EXPECT_EQ(tagged->second.allele1, 'A');
        EXPECT_EQ(tagged->second.allele2, 'C');
        EXPECT_FALSE(tagged->second.called);
        EXPECT_TRUE(tagged->second.columnTagged);
        // The walk itself skips the position: the reference has no base there.
        AnalysedProject streaming(planted.project, kSamples + std::string(mode) + " -ms X", {"polymorphism"});
        EXPECT_EQ(streaming.contig->snpSites.count(329), 0u) << mode;
    }
}

TEST(ContigProcessTest, VerbosityThreeDetailsTheStreamingWalk)
{
    Planted planted;
    AnalysedProject streaming(planted.project, kSamples + std::string("-v 3"));
    const std::string& err = streaming.err;
    EXPECT_NE(err.find("Processing the contig Contig1\n"), std::string::npos);
    EXPECT_NE(err.find("Building consensus for sites 0 - 400\n"), std::string::npos);
    EXPECT_NE(err.find("Processing sites 0 - 400\n"), std::string::npos);
    // Twelve reads are one cycle.
    EXPECT_EQ(err.find("Building consensus for sites ", err.find("Building consensus for sites ") + 1),
              std::string::npos);
    std::ostringstream het;
    het << "Phase4: posn 149 12 sequences. score " << static_cast<double>(SiteAt(*streaming.contig, 150).score)
        << "\n";
    EXPECT_NE(err.find(het.str()), std::string::npos);
    size_t phase4 = 0;
    for (size_t at = err.find("Phase4: posn "); at != std::string::npos; at = err.find("Phase4: posn ", at + 1))
        ++phase4;
    EXPECT_EQ(phase4, 400u);
    for (const ReadSpec& read : planted.Contig().reads)
        EXPECT_NE(err.find("Releasing sequence " + read.name + "\n"), std::string::npos);
    EXPECT_NE(err.find("\n\nUpdated the PHD files.\n"), std::string::npos);

    for (const char* flags : {"-v 2", "-v 3 -lomem OFF"}) {
        AnalysedProject quiet(planted.project, kSamples + std::string(flags));
        for (const char* detail : {"Building consensus", "Processing sites", "Phase4", "Releasing sequence"})
            EXPECT_EQ(quiet.err.find(detail), std::string::npos) << flags << " " << detail;
    }
    AnalysedProject inMemory(planted.project, kSamples + std::string("-lomem OFF"));
    EXPECT_NE(inMemory.err.find("Searching for SNPs\n"), std::string::npos);
    EXPECT_EQ(inMemory.err.find("PHD files"), std::string::npos);
}

// Reads as the synthetic generator writes them carry no evidence: their flat
// amplitudes normalise to nothing, planted variants included.
TEST(ContigProcessTest, FlatAmplitudesGiveNoSite)
{
    Planted flat(ProjectGenerator::FlatTraces());
    for (const char* pipeline : {"", " -lomem OFF"}) {
        AnalysedProject analysed(flat.project, kSamples + std::string(pipeline));
        EXPECT_TRUE(analysed.contig->snpSites.empty()) << pipeline;
    }
}

// Four forward reads, each its own sample, of one quality q throughout; one
// of them homozygous for another base at column 40 (no second peak, the
// consensus channel below 300). Its evidence has a closed form: hom =
// -5.3315 + 0.58 q - 0.00877 q^2 + 0.27 q - 0.00888 q^2 + 0.0001446 q^3
// and het 2.4816, so the score is 1 - 1 / (1 + e^(2.4816 - 7.5811) + e^(hom - 8.5685)).
TEST(ContigProcessTest, HomozygousDifferenceHasItsClosedFormScore)
{
    struct Case {
        int quality;
        int printed;    // -1: no site
    };
    for (const Case& c : {Case{40, 75}, Case{59, 98}, Case{35, -1}}) {
        ProjectGenerator generator(13);
        TraceModel model = ProjectGenerator::ConverterTraces();
        model.minQuality = model.maxQuality = c.quality;
        ProjectSpec project;
        ContigSpec contig;
        contig.name = "Contig1";
        contig.consensus = generator.RandomBases(80);
        for (int i = 0; i < 4; ++i)
            contig.reads.push_back(generator.ReadFromConsensus(contig.consensus, "R" + std::to_string(i), 1, 80,
                                                               false, model));
        const char variant = OtherThan(contig.consensus[39], 'G');
        generator.PlantHomozygote(contig.reads[2], 40, variant);
        project.contigs.push_back(contig);
        for (const char* pipeline : {"", "-lomem OFF"}) {
            AnalysedProject analysed(project, pipeline);
            std::vector<Site> expected;
            if (c.printed >= 0)
                expected.push_back(Site{40, Alleles(contig.consensus[39], variant), c.printed, true});
            EXPECT_EQ(Sites(*analysed.contig), expected) << "q " << c.quality << " " << pipeline;
        }
    }
}
