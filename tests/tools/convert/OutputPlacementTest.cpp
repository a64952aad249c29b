// How a trace's two files take their places. A run killed between any two
// steps leaves every trace its PHD and .poly file of one conversion (both
// old or both new) or no PHD file, and the next run converts what has none
// and removes what the killed run left. Where the file system has neither
// hard links nor RENAME_NOREPLACE, -overwrite replaces the files all the
// same, and a file it cannot replace is reported with the system's reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ConverterProject.h"
#include "ConverterSettings.h"
#include "FileCallFaults.h"
#include "TemporaryFiles.h"
#include "TestSupport.h"
#include "TraceConverter.h"
#include "TraceFixtures.h"

using namespace ConverterProject;
using namespace TestSupport;
using namespace TraceFixtures;
using Tervalion::FileCalls;

namespace {

const Names kReads = {"a", "b", "c"};

std::string Poly(const Project& project, const std::string& read)
{
    return project.dir / ("poly_dir/" + read + ".poly");
}

// The project's three traces, SCF and ABIF.
void AddTraces(const Project& project)
{
    project.Add("a.scf", MakeScf(SmallTrace(), '3', 2));
    project.Add("b.ab1", MakeAbif(SmallTrace(), "ACGT", false));
    project.Add("c.scf", MakeScf(SmallTrace(), '2', 1));
}

// Outputs of an earlier conversion, told apart from this one's.
std::string OldPhd(const std::string& read) { return "old PHD file of " + read + "\n"; }
std::string OldPoly(const std::string& read) { return "old .poly file of " + read + "\n"; }

void WriteOldOutputs(const Project& project)
{
    for (const std::string& read : kReads) {
        WriteFile(project.Phd(read), OldPhd(read));
        WriteFile(Poly(project, read), OldPoly(read));
    }
}

// A trace's two texts, the PHD file's TIME line left out.
struct Pair {
    std::string phd;
    std::string poly;
};

std::map<std::string, Pair> ConvertedPairs(const Project& project)
{
    std::map<std::string, Pair> pairs;
    for (const std::string& read : kReads) {
        bool timeFound = false;
        pairs[read] = {WithoutTime(ReadFile(project.Phd(read)), &timeFound), ReadFile(Poly(project, read))};
    }
    return pairs;
}

// What a fresh run writes for the three traces.
const std::map<std::string, Pair>& NewPairs()
{
    static const std::map<std::string, Pair> pairs = [] {
        Project project;
        AddTraces(project);
        EXPECT_EQ(project.Convert({}).status, 0);
        return ConvertedPairs(project);
    }();
    return pairs;
}

// Where a trace has its PHD file, both files are old or both are new.
void ExpectPairsOfOneConversion(const Project& project, bool phdRequired)
{
    for (const std::string& read : kReads) {
        SCOPED_TRACE(read);
        if (!FileExists(project.Phd(read))) {
            EXPECT_FALSE(phdRequired) << "no PHD file";
            continue;
        }
        ASSERT_TRUE(FileExists(Poly(project, read))) << "a PHD file without its .poly file";
        const std::string phd = ReadFile(project.Phd(read));
        const std::string poly = ReadFile(Poly(project, read));
        if (phd == OldPhd(read)) {
            EXPECT_EQ(poly, OldPoly(read)) << "the old PHD file beside a new .poly file";
            continue;
        }
        bool timeFound = false;
        EXPECT_EQ(WithoutTime(phd, &timeFound), NewPairs().at(read).phd);
        EXPECT_EQ(poly, NewPairs().at(read).poly) << "a new PHD file beside an old .poly file";
    }
}

// Converts the project in this process as corvane (with -o when overwrite)
// would; true when every file was written. Its messages go to messages.
bool ConvertHere(const Project& project, bool overwrite, std::string& messages)
{
    Corvane::ConverterSettings settings;
    settings.dataDir = Tervalion::String(project.dir.Path() + "/");
    settings.overwrite = overwrite;
    std::ostringstream captured;
    std::streambuf* const saved = std::cerr.rdbuf(captured.rdbuf());
    bool written = false;
    try {
        Corvane::TraceConverter converter(settings);
        converter.SetUpDirectories();
        written = converter.ConvertTraces();
    } catch (...) {
        ADD_FAILURE() << "the conversion threw";
    }
    std::cerr.rdbuf(saved);
    messages = captured.str();
    return written;
}

// The calls of a run that signalNumber ends: those of base, and at the one
// numbered step (from 0) of those that name, move or unname a file, the
// process sends itself the signal before the call. SIGINT and SIGTERM,
// which wait for the end of a step that holds them back, also come once a
// temporary file is made, when there is one to remove.
FileCalls EndingCalls(const FileCalls& base, int step, int signalNumber)
{
    using Kind = FileCallFaults::Call::Kind;
    FileCallFaults::Interruption end = {nullptr, step, false, FileCallFaults::SignalSelf(signalNumber)};
    end.counts = [signalNumber](const FileCallFaults::Call& call) {
        if (call.kind == Kind::kOpen)
            return signalNumber != SIGKILL && (call.flags & O_EXCL) != 0;
        return call.kind != Kind::kWrite;
    };
    return FileCallFaults::Interrupted(base, end);
}

// Converts the project in a child process with the given calls: 0 when
// every file was written, 1 when not, 128 + the signal that ended it. Its
// messages go to the file "messages" of the project folder.
int ConvertInChild(const Project& project, bool overwrite, const FileCalls& calls)
{
    return RunInChild([&] {
        FileCalls::Current() = calls;
        // As the converter's start-up.
        Tervalion::TemporaryFiles::TidyOnSignals();
        std::string messages;
        const bool written = ConvertHere(project, overwrite, messages);
        WriteFile(project.dir / "messages", messages);
        return written ? 0 : 1;
    });
}

}  // namespace

// SIGKILL, and SIGTERM or SIGINT, at each call that names, moves or unnames
// a file (the two also where a temporary file is made), in fresh and
// overwriting runs, on file systems with hard links and RENAME_NOREPLACE,
// without hard links, and without either: every PHD file stands beside the
// .poly file of its own conversion, and SIGTERM and SIGINT leave no hidden
// file. The run after a SIGKILL (without -o) converts the traces that have
// no PHD file and leaves nothing of the killed run behind.
TEST(OutputPlacementTest, AKillAtAnyStepLeavesPairsOfOneConversionAndTheNextRunCompletesThem)
{
    struct FileSystem {
        const char* name;
        FileCalls calls;
    };
    FileCalls withoutLinks = FileCalls::System();
    withoutLinks.link = FileCallFaults::WithoutLinksOrExclusiveRenames().link;
    const std::vector<FileSystem> fileSystems = {
        {"links and RENAME_NOREPLACE", FileCalls::System()},
        {"no links", withoutLinks},
        {"neither", FileCallFaults::WithoutLinksOrExclusiveRenames()},
    };
    ASSERT_EQ(NewPairs().size(), kReads.size());
    Names phdFiles, polyFiles;
    for (const std::string& read : kReads) {
        phdFiles.push_back(read + ".phd.1");
        polyFiles.push_back(read + ".poly");
    }
    for (std::size_t f = 0; f < fileSystems.size(); ++f) {
        const FileSystem& fileSystem = fileSystems[f];
        // SIGTERM and SIGINT end a run alike: one of them on each file system.
        for (int signalNumber : {SIGKILL, f % 2 == 0 ? SIGTERM : SIGINT}) {
            for (bool overwrite : {false, true}) {
                int kills = 0;
                for (int step = 0;; ++step) {
                    SCOPED_TRACE(std::string(fileSystem.name) + (overwrite ? ", -o" : ", fresh") + ", signal " +
                                 std::to_string(signalNumber) + " before call " + std::to_string(step));
                    Project project;
                    AddTraces(project);
                    if (overwrite)
                        WriteOldOutputs(project);
                    const int status =
                        ConvertInChild(project, overwrite, EndingCalls(fileSystem.calls, step, signalNumber));
                    if (status < 128) {
                        // No call was left to end it before: the run was whole.
                        EXPECT_EQ(status, 0);
                        ExpectPairsOfOneConversion(project, true);
                        break;
                    }
                    ASSERT_EQ(status, 128 + signalNumber);
                    ++kills;
                    ExpectPairsOfOneConversion(project, false);
                    if (signalNumber != SIGKILL) {
                        // Tidied, the run leaves the next one nothing to remove.
                        for (const char* folder : {"phd_dir", "poly_dir"}) {
                            for (const std::string& name : Entries(project.dir / folder))
                                EXPECT_NE(name[0], '.') << folder << "/" << name;
                        }
                        continue;
                    }

                    const RunResult next = project.Convert({});
                    EXPECT_EQ(next.status, 0) << next.err;
                    ExpectPairsOfOneConversion(project, true);
                    EXPECT_EQ(project.PhdFiles(), phdFiles);
                    EXPECT_EQ(Entries(project.dir / "poly_dir"), polyFiles);
                }
                // At least one call per file of every trace.
                EXPECT_GE(kills, 2 * static_cast<int>(kReads.size())) << fileSystem.name;
            }
        }
    }
}

// With neither hard links nor RENAME_NOREPLACE, -o replaces every trace's
// files, as it does elsewhere, and leaves nothing else.
TEST(OutputPlacementTest, OverwritingNeedsNeitherHardLinksNorExclusiveRenames)
{
    Project project;
    AddTraces(project);
    WriteOldOutputs(project);
    const FileCallFaults::CallsInUse calls(FileCallFaults::WithoutLinksOrExclusiveRenames());
    std::string messages;
    EXPECT_TRUE(ConvertHere(project, true, messages)) << messages;
    EXPECT_EQ(messages, "   0% done\n  34% done\n  67% done\n 100% done\n");
    for (const std::string& read : kReads) {
        EXPECT_EQ(ConvertedPairs(project)[read].phd, NewPairs().at(read).phd) << read;
        EXPECT_EQ(ConvertedPairs(project)[read].poly, NewPairs().at(read).poly) << read;
    }
    EXPECT_EQ(project.PhdFiles(), (Names{"a.phd.1", "b.phd.1", "c.phd.1"}));
    EXPECT_EQ(Entries(project.dir / "poly_dir"), (Names{"a.poly", "b.poly", "c.poly"}));
}

// Where the old PHD file can be kept in no way (no links, no such rename,
// and a file size limit that stops its copy), the message names the file and
// the system's reason, and the trace keeps both its old files.
TEST(OutputPlacementTest, AnOldFileThatCannotBeKeptIsReportedWithTheReason)
{
    Project project;
    project.Add("a.scf", MakeScf(SmallTrace(), '3', 2));
    const std::string oldPhd(65536, 'p');
    WriteFile(project.Phd("a"), oldPhd);
    WriteFile(Poly(project, "a"), OldPoly("a"));
    const FileCallFaults::CallsInUse calls(FileCallFaults::WithoutLinksOrExclusiveRenames());
    std::string messages;
    {
        const FileSizeLimit limit(16384);
        EXPECT_FALSE(ConvertHere(project, true, messages));
    }
    EXPECT_EQ(messages, "   0% done\n 100% done\nERROR: can not write file " + project.Phd("a") +
                            ": File too large\n");
    EXPECT_EQ(ReadFile(project.Phd("a")), oldPhd);
    EXPECT_EQ(ReadFile(Poly(project, "a")), OldPoly("a"));
    EXPECT_EQ(project.PhdFiles(), Names{"a.phd.1"});
    EXPECT_EQ(Entries(project.dir / "poly_dir"), Names{"a.poly"});
}

namespace {

// Renames to a name ending in ".phd.1" or ".poly", counted; the first of the
// one and (when failPolyRevert) the second of the other fail with EIO.
int phdRenames = 0;
int polyRenames = 0;
bool failPolyRevert = false;

bool EndsWith(const char* text, const std::string& end)
{
    const std::string t(text);
    return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
}

FileCalls FailingPhdRename()
{
    FileCalls calls = FileCalls::System();
    calls.rename = [](const char* from, const char* to) {
        const bool fails = (EndsWith(to, ".phd.1") && ++phdRenames == 1) ||
                           (EndsWith(to, ".poly") && ++polyRenames == 2 && failPolyRevert);
        if (fails) {
            errno = EIO;
            return -1;
        }
        return FileCalls::System().rename(from, to);
    };
    return calls;
}

}  // namespace

// A PHD file that cannot be put in place once the new .poly file stands:
// the message with the reason, and the old .poly file and then the old PHD
// file come back; where the old .poly file cannot come back, the trace is
// left without a PHD file, so that the next run converts it. The other
// traces are converted.
TEST(OutputPlacementTest, APhdFileThatCannotBePutInPlaceBringsTheOldPairBack)
{
    for (bool polyRevertFails : {false, true}) {
        SCOPED_TRACE(polyRevertFails ? "the old .poly file cannot come back" : "both come back");
        Project project;
        AddTraces(project);
        WriteOldOutputs(project);
        phdRenames = polyRenames = 0;
        failPolyRevert = polyRevertFails;
        EXPECT_EQ(ConvertInChild(project, true, FailingPhdRename()), 1);
        EXPECT_EQ(ReadFile(project.dir / "messages"), "   0% done\n  34% done\nERROR: can not write file " +
                                                          project.Phd("a") +
                                                          ": Input/output error\n  67% done\n 100% done\n");
        ExpectPairsOfOneConversion(project, false);
        EXPECT_EQ(FileExists(project.Phd("a")), !polyRevertFails);
        if (!polyRevertFails) {
            EXPECT_EQ(ReadFile(project.Phd("a")), OldPhd("a"));
        }
        for (const char* read : {"b", "c"}) {
            EXPECT_NE(ReadFile(project.Phd(read)), OldPhd(read)) << read;
        }
        // What could not come back stays under a hidden name until a later run.
        const RunResult next = project.Convert({});
        EXPECT_EQ(next.status, 0) << next.err;
        ExpectPairsOfOneConversion(project, true);
        EXPECT_EQ(project.PhdFiles(), (Names{"a.phd.1", "b.phd.1", "c.phd.1"}));
        EXPECT_EQ(Entries(project.dir / "poly_dir"), (Names{"a.poly", "b.poly", "c.poly"}));
    }
}
