// Faults while the ACE file is rewritten, by the write-back or by tag
// clearing: a folder that takes no new file, a file size limit, and a
// process killed at each of its steps. Each leaves the ACE file complete (the
// old text, or the whole new one) and no temporary file behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "FileCallFaults.h"
#include "TemporaryFiles.h"
#include "WriteBackTesting.h"

namespace {

using Tervalion::ContigSummary;
using Tervalion::RepeatSite;
using Tervalion::TemporaryFiles;
using TestSupport::Entries;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
using WriteBackTesting::CalledSite;
using WriteBackTesting::Indel;
using WriteBackTesting::Project;

// An assembly of reads (their DS lines name no PHD file, so that tag
// clearing rewrites the ACE file only) with, every hundred reads, a block of
// an earlier run: reads * 170 bytes or so.
std::string LargeAce(int reads)
{
    std::string text = "AS 1 " + std::to_string(reads) + "\n\nCO Contig1 60 " + std::to_string(reads) +
                       " 0 U\n" + std::string(60, 'A') + "\n\n";
    const std::string bases = "ACGTTGCAACGTTGCAACGTTGCAACGTTGCAACGTTGCAACGTTGCAACGTTGCAACGT\n";
    for (int i = 0; i < reads; ++i) {
        const std::string name = "read" + std::to_string(i);
        text += "RD " + name + " 60 0 0\n" + bases + "\nQA 1 60 1 60\nDS CHROMAT_FILE: " + name +
                " TIME: Mon Jan  2 03:04:05 2006\n\n";
        if (i % 100 == 0)
            text += "CT{\nContig1 repeat terValion " + std::to_string(i) + " " + std::to_string(i + 2) +
                    " 060102:030405\nCOMMENT{\n2-mer\nC}\n}\n\n";
    }
    return text;
}

std::vector<ContigSummary> ManyTags()
{
    ContigSummary summary;
    summary.contigName = "Contig1";
    for (int i = 0; i < 2000; ++i)
        summary.snpSites.Add(CalledSite(i, 0.5f + static_cast<float>(i % 50) / 100.0f));
    summary.microsatellites.Add(RepeatSite(3, 9, 3));
    summary.indelSites.push_back(Indel(20, 21, 90, 2));
    return {summary};
}

// The names in folder that are not name itself: temporary files, backups.
std::vector<std::string> Others(const std::string& folder, const std::string& name)
{
    std::vector<std::string> others;
    for (const std::string& entry : Entries(folder)) {
        if (entry != name)
            others.push_back(entry);
    }
    return others;
}

enum class Rewrite { kWriteBack, kClearing };

void RunRewrite(Project& p, Rewrite rewrite)
{
    p.OpenAsIndexed();
    if (rewrite == Rewrite::kWriteBack)
        p.run.UpdateAceFile(ManyTags());
    else
        p.run.ClearOwnTags();
}

// Rewrites in a child process (as the user nobody when the tests run as
// root, so that permissions bind it) after fault; what the child printed is
// in err.txt. The child's status: 1 for the integer 1, 2 for any other
// exception, 0 when nothing failed.
int RewriteInChild(Project& p, Rewrite rewrite, const std::function<void()>& fault)
{
    const std::string errPath = p.dir / "err.txt";
    WriteFile(errPath, "");
    chmod(p.dir.Path().c_str(), 0755);
    chmod(errPath.c_str(), 0666);
    return TestSupport::RunInChild(
        [&] {
            std::ofstream errFile(errPath);
            std::cerr.rdbuf(errFile.rdbuf());
            TemporaryFiles::TidyOnSignals();
            fault();
            try {
                RunRewrite(p, rewrite);
            } catch (int) {
                return 1;
            } catch (...) {
                return 2;
            }
            return 0;
        },
        true);
}

// Folders that refuse a step of the replacement. In a sticky folder only a
// file's owner may replace or remove it, so those cases need root, who makes
// files of another user (the child runs as nobody).
TEST(AceRewriteFaults, AFolderThatRefusesAStepLeavesTheFileComplete)
{
    struct Case {
        const char* what;
        Rewrite rewrite;
        mode_t folderMode;
        bool nobodysAce;        // the ACE file belongs to the child's user
        bool keep;
        bool rootsBackup;       // a stale ".bak" of root's
        std::string message;    // @ACE@ stands for the ACE file's path, @DIR@ for its folder
        bool replaced;          // the ACE file holds the new text
    };
    const std::vector<Case> cases = {
        {"no new file, write-back", Rewrite::kWriteBack, 0555, false, false, false,
         "ERROR: can not create a temporary file beside the ACE file @ACE@: Permission denied\n", false},
        {"no new file, clearing", Rewrite::kClearing, 0555, false, false, false,
         "ERROR: can not create a temporary file beside the ACE file @ACE@: Permission denied\n", false},
        {"no rename over root's file, write-back", Rewrite::kWriteBack, 01777, false, false, false,
         "ERROR: cannot rename file @DIR@/.tmp", false},
        {"no rename over root's file, clearing", Rewrite::kClearing, 01777, false, false, false,
         "ERROR: can not rename file @ACE@", false},
        {"no backup in place of root's", Rewrite::kWriteBack, 01777, true, true, true,
         "ERROR: cannot rename @ACE@ to @ACE@.bak\nERROR: the ACE file @ACE@ stays as it was: "
         "Operation not permitted\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.folderMode & 01000) != 0 && !TestSupport::RunningAsRoot()) {
            std::cout << "skipped (needs root for a file of another user): " << c.what << '\n';
            continue;
        }
        const std::string ace = LargeAce(50);
        Project p(ace);
        p.options.keepBackup = c.keep;
        // The text an undisturbed rewrite gives, from a copy.
        Project reference(ace);
        reference.run.startTime = p.run.startTime;
        chmod(reference.editDir.c_str(), 0777);
        ASSERT_EQ(RewriteInChild(reference, c.rewrite, [] {}), 0);
        chmod(p.acePath.c_str(), 0644);
        if (c.nobodysAce) {
            ASSERT_EQ(chown(p.acePath.c_str(), 65534, 65534), 0);
        }
        if (c.rootsBackup)
            WriteFile(p.acePath + ".bak", "stale\n");
        chmod(p.editDir.c_str(), c.folderMode);
        EXPECT_EQ(RewriteInChild(p, c.rewrite, [] {}), 1);
        chmod(p.editDir.c_str(), 0755);
        std::string message = c.message;
        for (std::size_t at; (at = message.find("@ACE@")) != std::string::npos;)
            message.replace(at, 5, p.acePath);
        for (std::size_t at; (at = message.find("@DIR@")) != std::string::npos;)
            message.replace(at, 5, p.editDir);
        const std::string err = ReadFile(p.dir / "err.txt");
        EXPECT_NE(err.find(message), std::string::npos) << err;
        EXPECT_EQ(p.Ace(), c.replaced ? reference.Ace() : ace);
        std::vector<std::string> expected = {"proj.ace.1"};
        if (c.rootsBackup)
            expected.push_back("proj.ace.1.bak");
        EXPECT_EQ(Entries(p.editDir), expected);
    }
}

TEST(AceRewriteFaults, AReadOnlyPhdFolderStopsClearingWithThePhdFileAsItWas)
{
    Project p("AS 1 1\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1\n\nCT{\nc t terValion\n}\n");
    const std::string phd = "BEGIN_DNA\nEND_DNA\n\nBEGIN_TAG\nTYPE: t\nSOURCE: terValion\nEND_TAG\n";
    WriteFile(p.PhdPath("r.phd.1"), phd);
    chmod(p.PhdPath("r.phd.1").c_str(), 0644);
    chmod(p.editDir.c_str(), 0777);
    chmod(p.acePath.c_str(), 0666);
    chmod(p.phdDir.c_str(), 0555);
    EXPECT_EQ(RewriteInChild(p, Rewrite::kClearing, [] {}), 1);
    chmod(p.phdDir.c_str(), 0755);
    const std::string err = ReadFile(p.dir / "err.txt");
    EXPECT_NE(err.find("ERROR: can not create a temporary file beside the PHD file " + p.PhdPath("r.phd.1")),
              std::string::npos)
        << err;
    EXPECT_EQ(p.Ace(), "AS 1 1\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1\n\n");
    EXPECT_EQ(ReadFile(p.PhdPath("r.phd.1")), phd);
    EXPECT_EQ(Entries(p.phdDir), std::vector<std::string>{"r.phd.1"});
}

TEST(AceRewriteFaults, AFileSizeLimitLeavesTheOriginalAndNoTemporaryFile)
{
    for (Rewrite rewrite : {Rewrite::kWriteBack, Rewrite::kClearing}) {
        SCOPED_TRACE(rewrite == Rewrite::kWriteBack ? "write-back" : "clearing");
        // Larger than the limit, and larger than the writer's buffer, so
        // that writes fail both in the middle and at the close.
        const std::string ace = LargeAce(5000);
        Project p(ace);
        chmod(p.acePath.c_str(), 0666);
        chmod(p.editDir.c_str(), 0777);
        const int status = RewriteInChild(p, rewrite, [] {
            struct rlimit limit = {200000, 200000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(status, 1);
        const std::string err = ReadFile(p.dir / "err.txt");
        EXPECT_NE(err.find("ERROR: can not write the new text of the ACE file " + p.acePath +
                           ": File too large; it stays as it was\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(p.Ace(), ace);
        EXPECT_EQ(Entries(p.editDir), std::vector<std::string>{"proj.ace.1"});
    }
}

// Kills a child that rewrites an ACE file just before and just after each of
// the calls by which it makes, names and unnames files, with SIGKILL, SIGTERM
// and SIGINT, with a backup (-keep) and without: after each kill the ACE file
// is the old text or the whole new one, and both are met. SIGTERM and SIGINT
// leave no temporary file (one that comes during a rename waits for its
// end); SIGKILL cannot be caught and may leave the temporary files of the
// moment (never at the ACE file's name): the new text's, and with -keep the
// second name of the old file on its way to the backup. The backup of the
// write-back is there with the old text once the new text is, and never
// without -keep; tag clearing keeps none.
TEST(AceRewriteFaults, AKilledRewriteLeavesTheOldOrTheWholeNewText)
{
    for (Rewrite rewrite : {Rewrite::kWriteBack, Rewrite::kClearing}) {
        SCOPED_TRACE(rewrite == Rewrite::kWriteBack ? "write-back" : "clearing");
        const std::string old = LargeAce(300);
        Project p(old);
        // The new text.
        ASSERT_EQ(TestSupport::RunInChild([&] {
                      std::ofstream none;
                      std::cerr.rdbuf(none.rdbuf());
                      RunRewrite(p, rewrite);
                      return 0;
                  }),
                  0);
        const std::string rewritten = p.Ace();
        ASSERT_NE(rewritten, old);

        int oldTexts = 0, newTexts = 0;
        for (bool keep : {false, true}) {
            p.options.keepBackup = keep;
            // Tag clearing keeps no backup, -keep or not.
            const bool backedUp = keep && rewrite == Rewrite::kWriteBack;
            for (int signalNumber : {SIGKILL, SIGTERM, SIGINT}) {
                for (bool after : {false, true}) {
                    int killed = 0;
                    for (int chosen = 0; chosen < 20; ++chosen) {
                        SCOPED_TRACE(std::string(keep ? "-keep, " : "") + "signal " + std::to_string(signalNumber) +
                                     (after ? " after" : " before") + " call " + std::to_string(chosen));
                        WriteFile(p.acePath, old);
                        for (const std::string& other : Others(p.editDir, "proj.ace.1"))
                            unlink((p.editDir + "/" + other).c_str());

                        const int status = TestSupport::RunInChild([&] {
                            std::ofstream none;
                            std::cerr.rdbuf(none.rdbuf());
                            TemporaryFiles::TidyOnSignals();
                            FileCallFaults::InterruptHere(
                                {{}, chosen, after, FileCallFaults::SignalSelf(signalNumber)});
                            try {
                                RunRewrite(p, rewrite);
                            } catch (...) {
                                return 1;
                            }
                            return 0;
                        });
                        if (status == 0)
                            break;   // no call was left: the rewrite was whole
                        ++killed;
                        EXPECT_EQ(status, 128 + signalNumber);

                        const std::string text = p.Ace();
                        oldTexts += text == old ? 1 : 0;
                        newTexts += text == rewritten ? 1 : 0;
                        EXPECT_TRUE(text == old || text == rewritten) << "a file of " << text.size() << " bytes";
                        std::vector<std::string> others = Others(p.editDir, "proj.ace.1");
                        const auto backup = std::find(others.begin(), others.end(), "proj.ace.1.bak");
                        EXPECT_TRUE(backup != others.end() || !backedUp || text == old) << "no backup";
                        if (backup != others.end()) {
                            EXPECT_TRUE(backedUp);
                            EXPECT_EQ(ReadFile(p.acePath + ".bak"), old);
                            others.erase(backup);
                        }
                        if (signalNumber != SIGKILL) {
                            EXPECT_TRUE(others.empty()) << others.front();
                        } else {
                            EXPECT_LE(others.size(), backedUp ? 2u : 1u);
                            for (const std::string& other : others)
                                EXPECT_EQ(other.rfind(".tmp", 0), 0u) << other;
                        }
                    }
                    // The temporary file made and renamed; with -keep the
                    // old file's second name made and renamed too.
                    EXPECT_EQ(killed, backedUp ? 4 : 2);
                }
            }
        }
        EXPECT_GT(oldTexts, 0);
        EXPECT_GT(newTexts, 0);
    }
}

}  // namespace
