// ReplacementStream: a std::ostream whose text replaces its target whole, on
// Commit, or not at all; devices are written in place.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "ReplacementStream.h"
#include "TemporaryFiles.h"
#include "TestSupport.h"

using Tervalion::ReplacementStream;
using Tervalion::String;
using TestSupport::Entries;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

using Names = std::vector<std::string>;

// Formatted output of every kind the report writers use, long enough to
// cross the stream's block many times.
void WriteSample(std::ostream& out)
{
    out.setf(std::ios::left, std::ios::adjustfield);
    for (int i = 0; i < 20000; ++i) {
        out << std::setw(10) << "site" << i << ' ' << 0.25 * i << ' ' << 1e-7 * i << '\t'
            << static_cast<float>(i) / 3 << (i % 7 == 0 ? "\n" : "");
        if (i % 5000 == 0)
            out.flush();
    }
    out.write("raw\0bytes", 9);
    out.put('\n');
}

mode_t ModeOf(const std::string& path)
{
    struct stat info = {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

// A umask chosen for the test, the earlier one restored at the end.
class Umask {
public:
    explicit Umask(mode_t mask) : saved(umask(mask)) {}
    ~Umask() { umask(saved); }

private:
    mode_t saved;
};

}  // namespace

// The bytes are those an ostringstream gets from the same output; the target
// keeps its old text until Commit and then has the mode of a new file.
TEST(ReplacementStreamTest, CommitReplacesTheTargetWithTheWholeText)
{
    std::ostringstream expected;
    WriteSample(expected);
    const Umask mask(027);
    for (bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile);
        TempDir dir;
        const std::string target = dir / "out.txt";
        if (oldFile) {
            WriteFile(target, "old\n");
            ASSERT_EQ(chmod(target.c_str(), 0604), 0);
        }
        ReplacementStream out;
        ASSERT_TRUE(out.Begin(String(target)));
        EXPECT_TRUE(out.IsOpen());
        WriteSample(out);
        out.flush();
        EXPECT_TRUE(out.good());
        // Before the commit: the old file as it was, and beside it one hidden
        // file that a flush has given every byte.
        if (oldFile) {
            EXPECT_EQ(ReadFile(target), "old\n");
        }
        const Names entries = Entries(dir.Path());
        ASSERT_EQ(entries.size(), oldFile ? 2u : 1u);
        EXPECT_EQ(ReadFile(dir / entries[0]).size(), expected.str().size());
        ASSERT_TRUE(out.Commit());
        EXPECT_FALSE(out.IsOpen());
        const std::string written = ReadFile(target);
        EXPECT_EQ(written.size(), expected.str().size());
        EXPECT_TRUE(written == expected.str());
        EXPECT_EQ(Entries(dir.Path()), Names{"out.txt"});
        EXPECT_EQ(ModeOf(target) & 07777, 0640u);
    }
}

// Every way of ending without a good commit leaves the old file and nothing beside it.
TEST(ReplacementStreamTest, NoGoodCommitLeavesTheTargetAsItWas)
{
    struct Case {
        const char* name;
        std::function<bool(ReplacementStream&, const std::string&)> end;   // the result of Commit, if any
    };
    const std::vector<Case> cases = {
        {"discarded", [](ReplacementStream& out, const std::string&) { out.Discard(); return out.Commit(); }},
        {"destroyed", [](ReplacementStream&, const std::string&) { return false; }},
        // A stream that failed at any moment is not committed, even when the file got every byte.
        {"stream failed", [](ReplacementStream& out, const std::string&) {
             out.flush();
             out.setstate(std::ios::failbit);
             return out.Commit();
         }},
        {"begun again elsewhere", [](ReplacementStream& out, const std::string& target) {
             if (!out.Begin(String(target + ".other"))) return true;
             out.Discard();
             return out.Commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir / "out.txt";
        WriteFile(target, "old\n");
        bool committed;
        {
            ReplacementStream out;
            ASSERT_TRUE(out.Begin(String(target)));
            out << "new text " << 42 << '\n';
            committed = c.end(out, target);
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(ReadFile(target), "old\n");
        EXPECT_EQ(Entries(dir.Path()), Names{"out.txt"});
    }
}

// A folder that takes the target's place after Begin makes the rename fail:
// the commit fails and the temporary file goes.
TEST(ReplacementStreamTest, FailedRenameLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string target = dir / "out.txt";
    ReplacementStream out;
    ASSERT_TRUE(out.Begin(String(target)));
    out << "new\n";
    TestSupport::MakeDir(target);
    WriteFile(target + "/inside", "kept\n");
    EXPECT_FALSE(out.Commit());
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(Entries(dir.Path()), Names{"out.txt"});
    EXPECT_EQ(ReadFile(target + "/inside"), "kept\n");
}

// A write that a file size limit stops fails the stream and the commit; the
// old file stays, complete, with nothing beside it.
TEST(ReplacementStreamTest, FailedWriteKeepsTheOldFile)
{
    for (bool flushed : {false, true}) {
        SCOPED_TRACE(flushed);
        TempDir dir;
        const std::string target = dir / "out.txt";
        const std::string old(5000, 'o');
        WriteFile(target, old);
        ReplacementStream out;
        ASSERT_TRUE(out.Begin(String(target)));
        bool committed;
        {
            const TestSupport::FileSizeLimit limit(1000);
            WriteSample(out);
            if (flushed) {
                out.flush();
                EXPECT_TRUE(out.bad());
            }
            committed = out.Commit();
        }
        EXPECT_FALSE(committed);
        EXPECT_TRUE(out.bad());
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_EQ(Entries(dir.Path()), Names{"out.txt"});
    }
}

TEST(ReplacementStreamTest, BeginFailsWhereNoTemporaryFileOrNoFileCanBe)
{
    TempDir dir;
    TestSupport::MakeDir(dir / "taken");
    WriteFile(dir / "taken/inside", "kept\n");
    for (const std::string& target : {dir / "missing/out.txt", dir / "taken"}) {
        SCOPED_TRACE(target);
        ReplacementStream out;
        EXPECT_FALSE(out.Begin(String(target)));
        EXPECT_TRUE(out.fail());
        EXPECT_FALSE(out.IsOpen());
        out << "lost";
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_EQ(Entries(dir.Path()), Names{"taken"});
    EXPECT_EQ(Entries(dir / "taken"), Names{"inside"});
    // Nothing is written before a Begin.
    ReplacementStream out;
    out << "lost";
    EXPECT_TRUE(out.bad());
}

// A FIFO or a device holds no file to keep and must not be renamed over: it
// is written in place, and its failures show as a file's do.
TEST(ReplacementStreamTest, FifosAndDevicesAreWrittenInPlace)
{
    std::ostringstream expected;
    WriteSample(expected);
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that copies everything from the FIFO into a file.
    const pid_t reader = fork();
    if (reader == 0) {
        std::ifstream in(fifo, std::ios::binary);
        std::ofstream copy(dir / "received", std::ios::binary);
        copy << in.rdbuf();
        copy.close();
        _exit(copy ? 0 : 1);
    }
    bool begun;
    {
        ReplacementStream out;
        begun = out.Begin(String(fifo));
        EXPECT_TRUE(begun);
        WriteSample(out);
        EXPECT_TRUE(out.Commit());
    }
    const bool stillFifo = S_ISFIFO(ModeOf(fifo));
    EXPECT_TRUE(stillFifo);
    // A reader that never saw a writer would wait for ever.
    if (!begun || !stillFifo)
        kill(reader, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string received = ReadFile(dir / "received");
    EXPECT_EQ(received.size(), expected.str().size());
    EXPECT_TRUE(received == expected.str());
    EXPECT_EQ(Entries(dir.Path()), (Names{"fifo", "received"}));

    if (!TestSupport::FileExists("/dev/full"))
        return;
    ReplacementStream out;
    ASSERT_TRUE(out.Begin(String("/dev/full")));
    WriteSample(out);
    EXPECT_FALSE(out.Commit());
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));
}

// SIGTERM while the text is written: the temporary file goes, the old file stays.
TEST(ReplacementStreamTest, SignalLeavesTheOldFileAndNoTemporaryFile)
{
    TempDir dir;
    const std::string target = dir / "out.txt";
    WriteFile(target, "old\n");
    const pid_t child = fork();
    if (child == 0) {
        Tervalion::TemporaryFiles::TidyOnSignals();
        ReplacementStream out;
        if (!out.Begin(String(target)))
            _exit(1);
        WriteSample(out);
        out.flush();
        raise(SIGTERM);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(ReadFile(target), "old\n");
    EXPECT_EQ(Entries(dir.Path()), Names{"out.txt"});
}
