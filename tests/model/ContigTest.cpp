// The contig: its initial state, its consensus, finding and ordering its
// reads, the coverage runs, a read's candidate allele against the consensus,
// and the destruction of everything it owns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Contig.h"
#include "ModelTesting.h"

#if defined(__SANITIZE_ADDRESS__)
#define MODEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MODEL_TEST_ASAN 1
#endif
#endif
#ifdef MODEL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using ModelTesting::MakeRead;
using Tervalion::Contig;
using Tervalion::Sequence;
using Tervalion::Source;
using Tervalion::String;
using Tervalion::Vector;

namespace {

void AddRead(Contig& contig, std::unique_ptr<Sequence> read)
{
    contig.readNames.push_back(read->name);
    contig.readsByName.emplace(read->name, read.get());
    contig.Append(read);
}

std::vector<std::string> Names(const Contig& contig)
{
    std::vector<std::string> names;
    for (const Sequence* read : contig)
        names.push_back(read->name);
    return names;
}

std::vector<long> Runs(Contig& contig)
{
    Vector<long> runs;
    contig.GetCoverageRuns(runs);
    std::vector<long> values(64);
    values.resize(static_cast<std::size_t>(runs.CopyTo(values.data(), 64)));
    return values;
}

TEST(Contig, StartsEmptyWithItsDefaults)
{
    Contig contig(nullptr);
    EXPECT_TRUE(contig.empty());
    EXPECT_EQ(contig.active, &contig.consensus);
    EXPECT_EQ(contig.paddedLength, 0);
    EXPECT_EQ(contig.maxNameLength, 0);
    EXPECT_EQ(contig.coverage, nullptr);
    EXPECT_EQ(contig.maxIndelLength, 0);
    EXPECT_FALSE(contig.indelOn);
    EXPECT_EQ(contig.sourceIdLength, 0);
    EXPECT_EQ(contig.sourceIdStart, 0);
    EXPECT_EQ(contig.indelScoreLimit, 80.0f);
    EXPECT_EQ(contig.snpSites.cursor, contig.snpSites.end());
    EXPECT_EQ(contig.microsatellites.cursor, contig.microsatellites.end());
    EXPECT_EQ(contig.column.genotypeMask, 0);
    // An empty consensus has only the closing value.
    EXPECT_EQ(Runs(contig), (std::vector<long>{0}));
}

TEST(Contig, SetConsensusUpperCasesAndClearsCoverage)
{
    Contig contig(nullptr);
    contig.consensus.SetPlacement(String("Contig1"), 0, false);
    contig.SetConsensus("ac*Gtx");
    EXPECT_STREQ(contig.consensus.GetBases(), "ACGTN");
    EXPECT_EQ(contig.paddedLength, 6);
    EXPECT_EQ(contig.consensus.name, "Contig1");
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(contig.coverage[p], 0) << p;
}

TEST(Contig, CoverageRuns)
{
    struct Case {
        const char* what;
        std::string consensus;
        std::vector<int> coverage;
        std::vector<long> runs;
    } cases[] = {
        {"a pad never starts or ends a run", "AC*GT", {2, 2, 5, 3, 3}, {1, 2, 3, 3, 4}},
        {"constant coverage", "ACGT", {4, 4, 4, 4}, {1, 4, 4}},
        {"coverage 0 is a run too", "ACG", {0, 0, 1}, {1, 0, 3, 1, 3}},
        {"a leading pad", "*AC", {7, 1, 2}, {1, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        Contig contig(nullptr);
        contig.SetConsensus(c.consensus);
        for (std::size_t p = 0; p < c.coverage.size(); ++p)
            contig.coverage[p] = c.coverage[p];
        EXPECT_EQ(Runs(contig), c.runs) << c.what;
    }
}

TEST(Contig, CoverageRunsOfAComplementedReference)
{
    // The runs follow the active sequence's own orientation, so their
    // positions fall along the contig.
    Contig contig(nullptr);
    contig.SetConsensus("ACGTAC");
    contig.reference.SetPlacement(String("ref.REF"), 1, true);
    contig.reference.SetBases(std::string("CG*TA"));
    contig.active = &contig.reference;
    int coverage[] = {9, 1, 1, 6, 2, 2};
    for (int p = 0; p < 6; ++p)
        contig.coverage[p] = coverage[p];
    EXPECT_EQ(Runs(contig), (std::vector<long>{4, 1, 2, 2, 4}));
}

TEST(Contig, FindSequence)
{
    Contig contig(nullptr);
    auto first = MakeRead("A", 0, false, "twin");
    Sequence* twin = first.get();
    AddRead(contig, std::move(first));
    AddRead(contig, MakeRead("A", 0, false, "twin"));
    AddRead(contig, MakeRead("A", 0, false, "other"));
    EXPECT_EQ(contig.FindSequence(String("twin")), twin);
    EXPECT_EQ(contig.size(), 3u);
    EXPECT_EQ(contig.FindSequence(String("other"))->name, "other");
    EXPECT_EQ(contig.FindSequence(String("rejected")), nullptr);
    String cut("otherwise");
    cut.data[5] = '\0';
    EXPECT_EQ(contig.FindSequence(cut)->name, "other");
}

TEST(Contig, SortSequencesByNameInByteOrder)
{
    Contig contig(nullptr);
    for (const char* name : {"r10", "r2", "R1", "r2"})
        AddRead(contig, MakeRead("A", 0, false, name));
    Sequence* firstR2 = *std::next(contig.begin());
    contig.current = std::next(contig.begin());
    contig.SortSequencesByName();
    EXPECT_EQ(Names(contig), (std::vector<std::string>{"R1", "r10", "r2", "r2"}));
    // Stable, and current still names the same read.
    EXPECT_EQ(*std::next(contig.begin(), 2), firstR2);
    EXPECT_EQ(*contig.current, firstR2);
}

TEST(Contig, VariantBaseAgainstTheConsensus)
{
    Contig contig(nullptr);
    contig.SetConsensus("ACN*AA");
    auto owned = MakeRead("AAA*AA", 0);
    Sequence* read = owned.get();
    read->contig = &contig;
    AddRead(contig, std::move(owned));
    for (int k = 1; k <= read->length; ++k)
        read->secondBase[k] = 'g';
    read->secondBase[4] = 'T';
    read->secondBase[5] = 'N';

    struct Case {
        int aligned;
        char variant;
        char secondAfter;
    } cases[] = {
        {0, 'G', 'G'},  // agrees with the consensus: the rejected secondary, taken back
        {1, 'A', 'g'},  // differs from the consensus 'C'
        {2, 'A', 'g'},  // the consensus has 'N' there
        {4, 'T', 'T'},  // an accepted secondary
        {5, 'N', 'N'},  // no secondary
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(read->HasUsableBaseAt(c.aligned)) << c.aligned;
        EXPECT_EQ(read->GetVariantBase(), c.variant) << c.aligned;
        EXPECT_EQ(read->secondBase[read->currentIndex], c.secondAfter) << c.aligned;
    }
    // The lookup moved the consensus's own current index.
    EXPECT_EQ(contig.consensus.current, 5);

    // At a consensus pad the primary base.
    auto padded = MakeRead("AAAA", 0);
    padded->contig = &contig;
    padded->secondBase[4] = 'c';
    ASSERT_TRUE(padded->HasUsableBaseAt(3));
    EXPECT_EQ(padded->GetVariantBase(), 'A');
    EXPECT_EQ(padded->secondBase[4], 'c');

    // A read without a contig gives its primary base.
    auto loose = MakeRead("C", 0);
    loose->secondBase[1] = 'g';
    ASSERT_TRUE(loose->HasUsableBaseAt(0));
    EXPECT_EQ(loose->GetVariantBase(), 'C');
}

// A Source that counts its destructions; it never looks at its reads, and
// under AddressSanitizer it checks that the contig deleted them first.
struct CountingSource : Source {
    CountingSource(Sequence* read, int& destroyed) : Source(read, 0, 0), destroyed(destroyed) {}
    ~CountingSource() override
    {
        ++destroyed;
#ifdef MODEL_TEST_ASAN
        for (Sequence* read : *this)
            EXPECT_TRUE(__asan_address_is_poisoned(read)) << "a Source outlived its read";
#endif
    }
    int& destroyed;
};

TEST(Contig, DestructionDeletesEveryReadOnceAndThenTheSources)
{
    int sourcesDestroyed = 0;
    std::vector<Sequence*> reads;
    auto contig = std::make_unique<Contig>(nullptr);
    contig->SetConsensus("ACGTACGT");
    for (const char* name : {"a", "b", "c"}) {
        auto read = MakeRead("ACGT", 2, false, name);
        read->contig = contig.get();
        reads.push_back(read.get());
        AddRead(*contig, std::move(read));
    }
    for (Sequence* read : reads) {
        std::unique_ptr<Source> source(new CountingSource(read, sourcesDestroyed));
        contig->column.Append(source);
    }
    // Sites and records that refer to the reads by index or name only.
    Tervalion::SnpSite site(3);
    site.calls.resize(3);
    contig->snpSites.Add(site);
    contig->readIndelGenotypes[4][String("a")].code = 'H';

    contig.reset();
    EXPECT_EQ(sourcesDestroyed, 3);
#ifdef MODEL_TEST_ASAN
    // Each read was freed (a second delete would have stopped the test).
    for (Sequence* read : reads)
        EXPECT_TRUE(__asan_address_is_poisoned(read));
#endif
}

TEST(Contig, DeletingAnEmptyContig)
{
    auto contig = std::make_unique<Contig>(nullptr);
    contig.reset();
    SUCCEED();
}

}  // namespace
