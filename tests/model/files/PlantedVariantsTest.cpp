// The generator's planted variants as the read loader sees them: on both
// strands, the alleles and peaks land on the contig-orientation base of the
// planted column.
#include <gtest/gtest.h>

#include <string>

#include "AceTesting.h"
#include "ProjectGenerator.h"

using TestSupport::ContigSpec;
using TestSupport::ProjectGenerator;
using TestSupport::ProjectSpec;
using TestSupport::ReadSpec;
using TestSupport::TraceModel;

namespace {

// Picks the channel array by base letter. Any letter other than A, C or G, an 'N' or a pad
// included, reads the T channel, so callers pass only real bases.
int Amplitude(const Tervalion::Sequence& read, int k, char base)
{
    switch (base) {
    case 'A': return read.ampA[k];
    case 'C': return read.ampC[k];
    case 'G': return read.ampG[k];
    default: return read.ampT[k];
    }
}

// The read's unpadded index of padded consensus column (from 1).
int IndexAt(const Tervalion::Sequence& read, int column)
{
    // GetUnpaddedIndex takes a padded position from 0, while its result indexes per-base arrays
    // whose first base is at 1.
    return read.GetUnpaddedIndex(column - 1);
}

}  // namespace

TEST(PlantedVariantsTest, AllelesLandOnTheirColumnOnBothStrands)
{
    ProjectGenerator generator(3);
    const TraceModel model = ProjectGenerator::ConverterTraces();
    ProjectSpec project;
    // A pad before both planted columns, so that columns and indices differ.
    std::string consensus = generator.RandomBases(120);
    // Index 20 is column 21, so in a read starting at column 1, column 50 is base 49 and column 80
    // is base 79.
    consensus[20] = '*';
    project.contigs.push_back(generator.SampleContig("Contig1", consensus, 1, 120, model));
    ContigSpec& contig = project.contigs.front();
    // Stops the test here, because the code below indexes the reads and expects one per strand.
    ASSERT_EQ(contig.reads.size(), 2u);
    const int het = 50;
    const int hom = 80;
    // The allele must differ from the consensus base, or PlantHeterozygote throws, as checked
    // below.
    const char hetAllele = consensus[het - 1] == 'G' ? 'T' : 'G';
    const char homAllele = consensus[hom - 1] == 'C' ? 'A' : 'C';
    for (ReadSpec& read : contig.reads) {
        // Both reads hold their bases in contig orientation, so one column and one allele serve
        // either strand.
        EXPECT_EQ(read.padded, consensus);
        ProjectGenerator::PlantHeterozygote(read, het, hetAllele, model);
        generator.PlantHomozygote(read, hom, homAllele);
        EXPECT_EQ(read.padded[hom - 1], homAllele);
    }
    // Column 21 is the pad, which has no trace of its own.
    EXPECT_THROW(ProjectGenerator::TraceAtColumn(contig.reads[0], 21), std::invalid_argument);
    EXPECT_THROW(ProjectGenerator::PlantHeterozygote(contig.reads[0], het, consensus[het - 1], model),
                 std::invalid_argument);

    // Declared before the run, so the folder outlives it: locals are destroyed in reverse order.
    TestSupport::TempDir dir;
    ProjectGenerator::Write(project, dir.Path());
    AceTesting::ProjectRun run(dir.Path());
    std::unique_ptr<Tervalion::Contig> loaded = run.Contig("Contig1");
    run.LoadAll(*loaded);
    for (const char* name : {"S01.f", "S01.r"}) {
        Tervalion::Sequence* read = AceTesting::ReadNamed(*loaded, name);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->usable) << name;
        EXPECT_EQ(read->complemented, name[4] == 'r');

        int k = IndexAt(*read, het);
        EXPECT_EQ(read->base[k], consensus[het - 1]) << name;
        EXPECT_EQ(read->secondBase[k], hetAllele) << name;
        // The two peaks get 0.5 and 0.45 of the model's amplitude, hence the ratio 0.45 / 0.5 =
        // 0.9 below.
        EXPECT_EQ(Amplitude(*read, k, consensus[het - 1]), static_cast<int>(0.5 * model.amplitude));
        EXPECT_EQ(Amplitude(*read, k, hetAllele), static_cast<int>(0.45 * model.amplitude));
        EXPECT_FLOAT_EQ(read->ampRatio[k], 0.9f);

        k = IndexAt(*read, hom);
        EXPECT_EQ(read->base[k], homAllele) << name;
        // A homozygote replaces the called base itself, so no second base may be reported.
        EXPECT_EQ(read->secondBase[k], 'N') << name;
        for (char other : {'A', 'C', 'G', 'T'}) {
            if (other != homAllele) {
                EXPECT_LT(Amplitude(*read, k, other), 250) << name << " " << other;
            }
        }
        EXPECT_GT(Amplitude(*read, k, homAllele), 1000) << name;
    }
}

TEST(PlantedVariantsTest, FlatTracesHaveOneChannelPerBase)
{
    ProjectGenerator generator(5);
    ReadSpec read = generator.ReadFromConsensus("ACGTN", "flat", 1, 5, false, ProjectGenerator::FlatTraces());
    // Base i of "ACGT" belongs to channel i: for G, i = 2, channel 2 holds 60000 and the others 0.
    // The final N is not checked.
    for (size_t i = 0; i < 4; ++i) {
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(read.trace[i].amplitude[channel], channel == static_cast<int>(i) ? 60000 : 0);
        EXPECT_EQ(read.trace[i].quality, 59);
    }
}
