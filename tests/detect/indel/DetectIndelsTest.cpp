// The whole indel search of an in-memory contig with the real likelihood
// scan: reads that carry a heterozygous deletion give one called locus at
// the deletion, under the weak second peaks of every base.
#include <gtest/gtest.h>

#include "IndelContigFixture.h"
#include "IndelDetector.h"

using namespace Tervalion;
using IndelTesting::AddRead;
using IndelTesting::AddSecondary;
using IndelTesting::Capture;
using IndelTesting::MakeContig;
using IndelTesting::MakeRead;
using IndelTesting::RandomBases;

namespace {

// A weak second peak under every call, 2% to 8% of its height, as real
// traces show them.
Sequence& WithShadowPeaks(Sequence& read)
{
    for (int k = 1; k <= read.length; ++k)
        AddSecondary(read, k, read.base[k] == 'C' ? 'T' : 'C', 0.02 + 0.06 * (k % 7) / 6.0);
    return read;
}

// The read's secondary peaks follow other (the second allele, in contig
// orientation) wherever it differs from the called base.
void FollowSecondAllele(Sequence& read, const std::string& other, int from)
{
    for (int k = from; k <= read.length && k <= static_cast<int>(other.size()); ++k)
        if (other[k - 1] != read.base[k])
            AddSecondary(read, k, other[k - 1], 0.8, 0.55);
}

}  // namespace

TEST(DetectIndelsTest, CarriersOfAHeterozygousDeletionGiveOneCalledLocus)
{
    const std::string bases = RandomBases(31, 500);
    // The second allele lacks bases 251 .. 253.
    const std::string deleted = bases.substr(0, 250) + bases.substr(253);
    auto contig = MakeContig(bases);
    for (int i = 0; i < 6; ++i)
        WithShadowPeaks(AddRead(*contig, MakeRead(bases, 0, i % 2 == 1), "plain" + std::to_string(i)));
    for (int i = 0; i < 3; ++i)
        FollowSecondAllele(WithShadowPeaks(AddRead(*contig, MakeRead(bases), "carrier" + std::to_string(i))),
                           deleted, 251);
    Sequence& unusable = WithShadowPeaks(AddRead(*contig, MakeRead(bases), "unusable"));
    FollowSecondAllele(unusable, deleted, 251);
    unusable.usable = false;

    IndelDetector detector(false, {});
    Capture err(std::cerr), out(std::cout);
    detector.DetectIndels(*contig);

    EXPECT_EQ(err.Text().rfind("Searching for indel sites with insertion/deletion lengths up to 15/15\n", 0), 0u);
    EXPECT_NE(err.Text().find("Analyzing 1 indel loci.\n"), std::string::npos);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(detector.readCalls.size(), 9u);
    EXPECT_EQ(detector.readCalls.count(String("unusable")), 0u);
    ASSERT_EQ(contig->indelSites.size(), 1u);
    const IndelSite& site = contig->indelSites[0];
    // Bases 251 .. 254 read GTCG: deleting 251 .. 253 or 252 .. 254 leaves the same allele.
    EXPECT_GE(site.posn, 251);
    EXPECT_LE(site.posn, 252);
    EXPECT_EQ(site.indelLen, 3);
    EXPECT_GE(site.score, 80);      // called at the default limit
    std::string codes;
    for (const auto& entry : contig->readIndelGenotypes[site.posn])
        codes += entry.second.code;
    // carrier0..2, plain0..5, unusable ('N': no statistics for it).
    EXPECT_EQ(codes.substr(0, 3), "HHH");
    EXPECT_EQ(codes.find('H', 3), std::string::npos);
    EXPECT_EQ(codes.back(), 'N');
    EXPECT_TRUE(contig->indelRepeats.empty());
}
