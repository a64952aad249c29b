// The ACE tag write-back: the CT blocks it writes, the old blocks it removes,
// what it leaves alone, and the replacement of the ACE file (never lost,
// mode kept, ".bak" only with -keep).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include <string>
#include <vector>

#include "WriteBackTesting.h"

namespace {

using Tervalion::ContigSummary;
using Tervalion::IndelSite;
using Tervalion::RepeatSite;
using Tervalion::SnpSite;
using TestSupport::Entries;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
using WriteBackTesting::CalledSite;
using WriteBackTesting::Indel;
using WriteBackTesting::OwnBlock;
using WriteBackTesting::Project;

// An assembly with a foreign block (its opening line carrying more words),
// blocks of an earlier run among other lines, and blank lines at its end.
const std::string oldAce =
    "AS 2 3\n\nCO Contig1 10 0 0 U\nACGTACGTAC\n\nBQ\n30 30 30\n\n"
    "CT{ more words\nContig1 comment editor 1 2 060101:000000\nCOMMENT{\na note\nC}\n}\n"
    "\nCT{\nContig1 terValionRank3 terValion 4 4 050101:101010\nCOMMENT{\n91\nC}\n}\n"
    "\nCT{\nContig1 repeat terValion 3 5 050101:101010\nCOMMENT{\n2-mer\nC}\n}\n"
    "WA{\nassembler 1 2\n}\n\n \n\t\n\n";

std::vector<ContigSummary> GoldenSummaries()
{
    ContigSummary first;
    first.contigName = "Contig1";
    first.snpSites.Add(CalledSite(4, 0.87f));
    first.snpSites.Add(CalledSite(6, 0.95f, false));    // not called: no tag
    first.snpSites.Add(CalledSite(8, 1.0f));
    first.microsatellites.Add(RepeatSite(2, 7, 2));
    first.indelSites.push_back(Indel(12, 13, 88, 3));
    ContigSummary second;
    second.contigName = "Contig2";
    second.snpSites.Add(CalledSite(0, 0.5f));
    return {first, second};
}

// The golden result: the old text without the earlier run's blocks (each
// with the empty line after it, the one before the first stays) and without
// its blank end, then the new blocks.
const std::string newAce =
    "AS 2 3\n\nCO Contig1 10 0 0 U\nACGTACGTAC\n\nBQ\n30 30 30\n\n"
    "CT{\nContig1 comment editor 1 2 060101:000000\nCOMMENT{\na note\nC}\n}\n"
    "\nWA{\nassembler 1 2\n}\n"
    "\nCT{\nContig1 terValionRank4 terValion 5 5 @DATE@\nCOMMENT{\n87\nC}\n}\n"
    "\nCT{\nContig1 terValionRank1 terValion 9 9 @DATE@\nCOMMENT{\n99\nC}\n}\n"
    "\nCT{\nContig1 repeat terValion 3 7 @DATE@\nCOMMENT{\n2-mer\nC}\n}\n"
    "\nCT{\nContig1 indelSite terValion 14 14 @DATE@\nCOMMENT{\n12 Score: 88 Length: 3\nC}\n}\n"
    "\nCT{\nContig2 terValionRank5 terValion 1 1 @DATE@\nCOMMENT{\n50\nC}\n}\n";

TEST(AceWriteBack, TagsInTheirFormatReplaceTheBlocksOfEarlierRuns)
{
    Project p(oldAce);
    std::string err;
    ASSERT_EQ(p.Update(GoldenSummaries(), &err), -1) << err;
    EXPECT_EQ(err, "Updating the ACE file " + p.acePath + "\n");
    const std::string once = p.Ace();
    EXPECT_EQ(p.WithoutDates(once), newAce);
    // The date: two-digit year, month and day, a colon, hour, minute and second.
    const std::string date = p.Date();
    ASSERT_EQ(date.size(), 14u);
    for (std::size_t i = 1; i < date.size(); ++i)
        EXPECT_TRUE(i == 7 ? date[i] == ':' : std::isdigit(static_cast<unsigned char>(date[i]))) << date;

    // A second run with the same findings leaves the same file: one set of tags.
    ASSERT_EQ(p.Update(GoldenSummaries()), -1);
    EXPECT_EQ(p.Ace(), once);
    EXPECT_EQ(Entries(p.editDir), std::vector<std::string>{"proj.ace.1"});
}

TEST(AceWriteBack, WriteAceTagWritesOneBlockFromTheScratchTexts)
{
    Project p;
    ASSERT_TRUE(p.run.writer.Begin(Tervalion::String(p.acePath)));
    p.run.tagContig = "c";
    p.run.tagType = " repeat";
    p.run.tagDate = " 991231:235959";
    p.run.tagComment = " \t";   // nothing but blanks: no comment
    p.run.WriteAceTag(1, 2000000000);
    p.run.tagComment = "3-mer";
    p.run.WriteAceTag(7, 7);
    ASSERT_TRUE(p.run.writer.Commit());
    EXPECT_EQ(p.Ace(), "\nCT{\nc repeat terValion 1 2000000000 991231:235959\n}\n"
                       "\nCT{\nc repeat terValion 7 7 991231:235959\nCOMMENT{\n3-mer\nC}\n}\n");
}

// The header and comment of a single SNP tag for each tag style, rank limit and score.
TEST(AceWriteBack, SnpTagsCarryTheRankDigitAndTheScoreOrRank)
{
    struct Case {
        const char* style;
        int rankIndex;
        float score;
        const char* type;
        const char* comment;
    };
    const Case cases[] = {
        {"genotype", 0, 0.97f, "terValionRank2", "97"},
        // The product is taken from the single-precision score, which for
        // 0.96 lies just below it, and cut: 95.
        {"genotype", 0, 0.96f, "terValionRank2", "95"},
        {"g", 0, 1.0f, "terValionRank1", "99"},         // 1.0 is held at 99
        {"rank", 0, 0.5f, "terValionRank5", "50"},
        {"r", 0, 0.499f, "terValionRank6", "49"},       // cut, not rounded
        {"polymorphism", 0, 0.75f, "polymorphism", "75"},
        {"p", 0, 0.0f, "polymorphism", "0"},
        {"genotype", 3, 0.96f, "terValionRank2", "2"},  // -rank: the rank as the comment
        {"p", 6, 1.0f, "polymorphism", "1"},
        {"rank", 1, 0.2f, "terValionRank6", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.rankIndex) + " " + std::to_string(c.score));
        Project p;
        p.run.tagStyle = c.style;
        p.run.rankIndex = c.rankIndex;
        ContigSummary summary;
        summary.contigName = "c";
        summary.snpSites.Add(CalledSite(41, c.score));
        ASSERT_EQ(p.Update({summary}), -1);
        EXPECT_EQ(p.WithoutDates(p.Ace()), "AS 0 0\n" + OwnBlock("c", c.type, 42, 42, c.comment));
    }
}

TEST(AceWriteBack, OnlyTheProgramsOwnBlocksGo)
{
    const std::string own = "CT{\nc polymorphism terValion 1 1 050101:101010\nCOMMENT{\n7\nC}\n}\n";
    const std::string foreign = "CT{\nc comment editor 1 1 050101:101010\n}\n";
    struct Case {
        const char* what;
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"an own block goes with the empty line after it", "AS 0 0\n" + own + "\nx\n", "AS 0 0\nx\n"},
        {"a non-empty line after it stays", "AS 0 0\n" + own + "x\n\n", "AS 0 0\nx\n"},
        {"a blank line that is not empty stays", "AS 0 0\n" + own + " \nx\n", "AS 0 0\n \nx\n"},
        {"the empty line before it stays", "AS 0 0\n\n" + own + "x\n", "AS 0 0\n\nx\n"},
        {"two own blocks in a row", "AS 0 0\n" + own + "\n" + own + "\nx\n", "AS 0 0\nx\n"},
        {"a foreign block stays, its opening line cut to CT{",
         "AS 0 0\nCT{ old\r\n" + foreign.substr(4), "AS 0 0\n" + foreign},
        {"the program word in capitals is foreign to the write-back",
         "AS 0 0\nCT{\nc polymorphism TERVALION 1 1 0\n}\n", "AS 0 0\nCT{\nc polymorphism TERVALION 1 1 0\n}\n"},
        {"the program word without a blank on each side is foreign",
         "AS 0 0\nCT{\nterValion x 1 1\n}\nCT{\nc x\tterValion 1\n}\n",
         "AS 0 0\nCT{\nterValion x 1 1\n}\nCT{\nc x\tterValion 1\n}\n"},
        {"a closing line with trailing blanks or a carriage return closes",
         "AS 0 0\r\nCT{\r\nc repeat terValion 1 2 0\r\nCOMMENT{\r\n2-mer\r\nC}\r\n}\r\n\nx\r\n",
         "AS 0 0\r\nx\r\n"},
        {"} with anything else does not close", "AS 0 0\nCT{\nc terValion 1 1\n} x\n }\n}\n\nx\n",
         "AS 0 0\nx\n"},
        {"trailing blank lines go", "AS 0 0\nx\n\n \t\n\r\n\n", "AS 0 0\nx\n"},
        {"blank lines before a later line stay", "AS 0 0\n\n \n\nx\n", "AS 0 0\n\n \n\nx\n"},
        {"a last line without a line end gets one", "AS 0 0\nx", "AS 0 0\nx\n"},
        {"the end of a last non-blank line is kept as it is", "AS 0 0\nx \n\n", "AS 0 0\nx \n"},
        {"a CT{ as the last line is copied as it is", "AS 0 0\nCT{ x", "AS 0 0\nCT{ x\n"},
        {"an empty file stays empty", "", ""},
        {"a file of own blocks only becomes empty", own + "\n" + own, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p(c.in);
        ASSERT_EQ(p.Update({}), -1);
        EXPECT_EQ(p.Ace(), c.out);
    }
}

TEST(AceWriteBack, WithoutUpdatingNothingIsTouched)
{
    Project p(oldAce);
    p.run.updateFiles = false;
    WriteFile(p.acePath + ".bak", "an earlier backup\n");
    std::string err;
    ASSERT_EQ(p.Update(GoldenSummaries(), &err), -1);
    EXPECT_EQ(err, "Not updating the ACE file.\n");
    EXPECT_EQ(p.Ace(), oldAce);
    EXPECT_EQ(ReadFile(p.acePath + ".bak"), "an earlier backup\n");
    EXPECT_EQ(Entries(p.editDir), (std::vector<std::string>{"proj.ace.1", "proj.ace.1.bak"}));
}

// -keep leaves the old text under the ".bak" name, in place of an earlier
// one; without it a ".bak" file that is there (the user's own copy, say)
// stays as it is.
TEST(AceWriteBack, KeepLeavesTheOldTextAsBackupAndTheModeStays)
{
    for (bool keep : {false, true}) {
        for (bool earlierBackup : {false, true}) {
            SCOPED_TRACE(std::string(keep ? "-keep" : "no -keep") + (earlierBackup ? ", earlier .bak" : ""));
            Project p(oldAce);
            p.options.keepBackup = keep;
            ASSERT_EQ(chmod(p.acePath.c_str(), 0604), 0);
            if (earlierBackup)
                WriteFile(p.acePath + ".bak", "the user's copy\n");
            ASSERT_EQ(p.Update(GoldenSummaries()), -1);
            EXPECT_EQ(p.WithoutDates(p.Ace()), newAce);
            struct stat info;
            ASSERT_EQ(stat(p.acePath.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0604u);
            if (keep) {
                EXPECT_EQ(Entries(p.editDir), (std::vector<std::string>{"proj.ace.1", "proj.ace.1.bak"}));
                EXPECT_EQ(ReadFile(p.acePath + ".bak"), oldAce);
            } else if (earlierBackup) {
                EXPECT_EQ(Entries(p.editDir), (std::vector<std::string>{"proj.ace.1", "proj.ace.1.bak"}));
                EXPECT_EQ(ReadFile(p.acePath + ".bak"), "the user's copy\n");
            } else {
                EXPECT_EQ(Entries(p.editDir), std::vector<std::string>{"proj.ace.1"});
            }
        }
    }
}

TEST(AceWriteBack, AFileEndingInsideAnOwnBlockStaysAsItWas)
{
    const std::string text = "AS 0 0\n\nCT{\nc repeat terValion 1 2 0\nCOMMENT{\n2-mer\nC}\n}x\nCO c 5\nACGTA\n";
    Project p(text);
    std::string err;
    EXPECT_EQ(p.Update(GoldenSummaries(), &err), 1);
    EXPECT_EQ(err, "Updating the ACE file " + p.acePath + "\nERROR: the ACE file " + p.acePath +
                       " ends inside the tag block that begins on line 3; it stays as it was\n");
    EXPECT_EQ(p.Ace(), text);
    EXPECT_EQ(Entries(p.editDir), std::vector<std::string>{"proj.ace.1"});
    // The run's reader and writer are free again.
    WriteFile(p.acePath, "AS 0 0\n");
    ASSERT_EQ(p.Update({}), -1);
    EXPECT_EQ(p.Ace(), "AS 0 0\n");
}

TEST(AceWriteBack, AnAceFileThatCannotBeOpenedIsReported)
{
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "no file");
        Project p;
        ASSERT_EQ(unlink(p.acePath.c_str()), 0);
        if (folder)
            TestSupport::MakeDir(p.acePath);
        std::string err;
        EXPECT_EQ(p.Update(GoldenSummaries(), &err), 1);
        EXPECT_EQ(err, "Updating the ACE file " + p.acePath + "\nERROR: can not open the ACE file " + p.acePath +
                           "\nERROR: the ACE file " + p.acePath + " stays as it was: " +
                           (folder ? "Is a directory" : "No such file or directory") + "\n");
        EXPECT_EQ(Entries(p.editDir).size(), folder ? 1u : 0u);
    }
}

}  // namespace
