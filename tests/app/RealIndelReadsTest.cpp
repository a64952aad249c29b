// A real heterozygous 10-base insertion as base callers and assemblers give
// it, through the whole pipeline: the trace converted by corvane (its calls
// carry ambiguity codes after the insertion, as the trace's mixed-base
// calling wrote them), a reference read of the region made by mimetrace,
// the heterozygous read placed in the reference frame or on its indel
// allele, in both orientations of the contig. Read against the insertion
// allele instead, the same trace shows a heterozygous deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

using TestSupport::Lines;
using TestSupport::ReadFile;
using TestSupport::ReportBlock;
using TestSupport::RunOptions;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// The heterozygous trace (abif/heterozygous.ab1) against the calls of its
// homozygous sibling (scf/homozygous.scf): from its base 78 on the trace
// follows the homozygous calls from their base 78 (0-based 77), and at the
// homozygous base 286 (0-based 285) its second allele inserts these bases,
// read off its second peaks where the two alleles part.
constexpr int kOffset = 77;
constexpr int kSite = 286;
const std::string kInserted = "CCGGGTCTCA";

char Complement(char c)
{
    const std::string from = "ACGTRYKMSWN*", to = "TGCAYRMKSWN*";
    const std::size_t at = from.find(c);
    return at == std::string::npos ? c : to[at];
}

std::string ReverseComplement(const std::string& text)
{
    std::string out(text.rbegin(), text.rend());
    std::transform(out.begin(), out.end(), out.begin(), Complement);
    return out;
}

// The letters of the calls column of a dump of a trace's calls.
std::string CallsOf(const std::string& dump)
{
    std::string calls;
    const std::vector<std::string> lines = Lines(dump);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string index, letter;
        if (fields >> index >> letter)
            calls += letter;
    }
    return calls;
}

// The bases of a PHD file's DNA block.
std::string PhdBases(const std::string& phd)
{
    std::string bases;
    bool inside = false;
    for (const std::string& line : Lines(phd)) {
        if (line == "BEGIN_DNA" || line == "END_DNA") {
            inside = line == "BEGIN_DNA";
            continue;
        }
        if (inside && !line.empty())
            bases += line[0];
    }
    return bases;
}

struct AceRead {
    std::string name;
    std::string padded;     // contig orientation
    int offset;             // 0-based column of its first padded base
};

// A one-contig ACE file; flipped, the contig and every read reverse-complemented.
std::string AceText(std::string consensus, std::vector<AceRead> reads, bool flipped)
{
    const int columns = static_cast<int>(consensus.size());
    if (flipped) {
        consensus = ReverseComplement(consensus);
        for (AceRead& read : reads) {
            read.offset = columns - read.offset - static_cast<int>(read.padded.size());
            read.padded = ReverseComplement(read.padded);
        }
    }
    auto wrapped = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); i += 60)
            out += text.substr(i, 60) + "\n";
        return out;
    };
    const int bases =
        static_cast<int>(std::count_if(consensus.begin(), consensus.end(), [](char c) { return c != '*'; }));
    std::string ace = "AS 1 " + std::to_string(reads.size()) + "\n\nCO Contig1 " + std::to_string(columns) + " " +
                      std::to_string(reads.size()) + " 1 U\n" + wrapped(consensus) + "\nBQ\n";
    for (int i = 0; i < bases; ++i)
        ace += (i % 50 == 49 || i == bases - 1) ? "40\n" : "40 ";
    ace += "\n";
    for (const AceRead& read : reads)
        ace += "AF " + read.name + (flipped ? " C " : " U ") + std::to_string(read.offset + 1) + "\n";
    ace += "BS 1 " + std::to_string(columns) + " " + reads[0].name + "\n";
    for (const AceRead& read : reads) {
        const std::string length = std::to_string(read.padded.size());
        ace += "\nRD " + read.name + " " + length + " 0 0\n" + wrapped(read.padded) + "\nQA 1 " + length + " 1 " +
               length + "\nDS CHROMAT_FILE: " + read.name + " PHD_FILE: " + read.name +
               ".phd.1 TIME: Mon Dec 21 12:00:00 2026\n";
    }
    return ace + "\n";
}

class RealIndelReadsTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string shared = TestSupport::SharedData();
        if (shared.empty())
            GTEST_SKIP() << "no sample files";
        for (const char* folder : {"chromat_dir", "phd_dir", "poly_dir", "edit_dir"})
            TestSupport::MakeDir(dir / folder);
        WriteFile(dir / "chromat_dir/HET.ab1", ReadFile(shared + "/abif/heterozygous.ab1"));
        options.workDir = dir.Path();
        const RunResult converted = TestSupport::Run(CORVANE_PROGRAM, {}, options);
        ASSERT_EQ(converted.status, 0) << converted.err;
        het = PhdBases(ReadFile(dir / "phd_dir/HET.phd.1"));
        ASSERT_EQ(het.substr(208, 12), "CCRAACCGCWGG");    // ambiguity codes 2, 9 and 12 bases after the insertion
        // The homozygous calls, their few ambiguity codes (none near the
        // insertion) read as A.
        reference = CallsOf(ReadFile(shared + "/scf/homozygous.scf.calls.tsv"));
        for (char& c : reference)
            if (std::string("ACGT").find(c) == std::string::npos)
                c = 'A';
        ASSERT_EQ(reference.substr(kSite - 11, 16), "CACTTTACCAGTAAAC");
        insertionAllele = reference.substr(0, kSite - 1) + kInserted + reference.substr(kSite - 1);
        // The reference read of each allele, as mimetrace makes one from text.
        WriteFile(dir / "alleles.fasta", ">REF\n" + reference + "\n>INS\n" + insertionAllele + "\n");
        const RunResult made = TestSupport::Run(MIMETRACE_PROGRAM, {"alleles.fasta"}, options);
        ASSERT_EQ(made.status, 0) << made.err;
    }

    // The site (position, length) and each read's genotype mark of the
    // report of tervalion -source 1 3 -indel 15 on the assembly.
    std::string Analyse(const std::string& ace)
    {
        WriteFile(dir / "edit_dir/real.ace", ace);
        const RunResult run =
            TestSupport::Run(TERVALION_PROGRAM, {"-source", "1", "3", "-indel", "15", "-update", "off"}, options);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string found;
        for (const std::string& line : ReportBlock(run.out, "INDELPOLY")) {
            std::istringstream fields(line);
            std::string posn, aligned, second, length;
            fields >> posn >> aligned >> second >> length;
            found += "site " + posn + " " + length + ";";
        }
        for (const std::string& line : ReportBlock(run.out, "INDELGENOTYPE")) {
            std::istringstream fields(line);
            std::vector<std::string> words;
            for (std::string word; fields >> word;)
                words.push_back(word);
            if (words.size() >= 4)
                found += " " + words[3] + " " + words.back();
        }
        return found;
    }

    TempDir dir;
    RunOptions options;
    std::string het, reference, insertionAllele;
};

}  // namespace

TEST_F(RealIndelReadsTest, TheInsertionAndTheDeletionWhereverTheReadLies)
{
    const std::string pads(kInserted.size(), '*');
    const std::size_t site = kSite - 1;
    const std::string paddedReference = reference.substr(0, site) + pads + reference.substr(site);
    // Of the heterozygous read, the bases before the insertion (it starts at kOffset).
    const std::size_t before = site - kOffset;
    // The site is the base before which the insertion sits, or the first
    // deleted base: 286, and 438 counted from the other end (of 722 bases,
    // or of 732 with the inserted ones, the last of the 10 deleted bases
    // 295).
    struct Case {
        const char* what;
        std::string consensus;
        std::vector<AceRead> reads;
        const char* expected;           // in contig orientation, then complemented
        const char* flipped;
    } cases[] = {
        {"insertion, the read without gaps", reference, {{"REF", reference, 0}, {"HET", het, kOffset}},
         "site 286 -10; HET +- REF --", "site 438 -10; HET +- REF --"},
        {"insertion, the read's bases in the consensus' pad columns", paddedReference,
         {{"REF", paddedReference, 0}, {"HET", het, kOffset}}, "site 286 -10; HET +- REF --",
         "site 438 -10; HET +- REF --"},
        {"deletion, the read without gaps", insertionAllele, {{"INS", insertionAllele, 0}, {"HET", het, kOffset}},
         "site 286 10; HET +- INS ++", "site 438 10; HET +- INS ++"},
        {"deletion, the read with pads over the deleted bases", insertionAllele,
         {{"INS", insertionAllele, 0}, {"HET", het.substr(0, before) + pads + het.substr(before), kOffset}},
         "site 286 10; HET +- INS ++", "site 438 10; HET +- INS ++"},
    };
    for (const Case& c : cases) {
        for (bool flipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (flipped ? ", the contig complemented" : ""));
            EXPECT_EQ(Analyse(AceText(c.consensus, c.reads, flipped)), flipped ? c.flipped : c.expected);
        }
    }
}
