// The files that mimetrace writes, run as a user would in a project folder.
#include "SyntheticReadWriter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "FileCallFaults.h"
#include "MimetraceApp.h"
#include "TemporaryFiles.h"
#include "TestSupport.h"

using Mimetrace::SyntheticReadWriter;
using TestSupport::FileExists;
using TestSupport::MakeDir;
using TestSupport::ReadFile;
using TestSupport::RunOptions;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// The fixtures are whole files compared byte for byte. The PHD fixtures hold the placeholder
// @TIME@ where a real file has its date, so a PHD file has to go through MaskTime before it is
// compared with one.
std::string Expected(const std::string& name)
{
    return ReadFile(TestSupport::TestData() + "/synth/expected/" + name);
}

// Whether text has the form of a ctime date without its newline, such as
// "Mon Dec  1 07:08:09 2026".
bool IsCTimeText(const std::string& text)
{
    // Each character of the form names a class: A an upper-case letter, a a lower-case one, 9 a
    // digit, _ a digit or a blank, because ctime pads a one-digit day with a blank. Other
    // characters stand for themselves. Only the shape is checked, so "Abc Xyz 99 99:99:99 9999"
    // fits too. The length test comes first, so the loop can index text with positions of the
    // form.
    const std::string form = "Aaa Aaa _9 99:99:99 9999";
    if (text.size() != form.size())
        return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        // The character classification functions are undefined for negative values other than EOF,
        // so a plain char above 127 must not reach them as it is.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool fits = form[i] == 'A' ? std::isupper(c) != 0
                          : form[i] == 'a' ? std::islower(c) != 0
                          : form[i] == '9' ? std::isdigit(c) != 0
                          : form[i] == '_' ? c == ' ' || std::isdigit(c) != 0
                                           : c == static_cast<unsigned char>(form[i]);
        if (!fits)
            return false;
    }
    return true;
}

// The PHD text with its TIME line, which must hold a ctime date, replaced by
// the placeholder of the fixtures.
std::string MaskTime(const std::string& phd)
{
    // The leading newline ties the match to the start of a line. A TIME line at the very start of
    // the text would not be found.
    const std::string key = "\nTIME: ";
    const std::size_t start = phd.find(key);
    // The search starts one past the key's own newline; from start itself it would find that
    // newline again. A missing key passes its npos on, so the single test below covers both a
    // missing line and one without an end. When both are found, end lies at or behind the end of
    // the key, so the length handed to substr cannot wrap.
    const std::size_t end = start == std::string::npos ? start : phd.find('\n', start + 1);
    if (end == std::string::npos || !IsCTimeText(phd.substr(start + key.size(), end - start - key.size()))) {
        // The failure is recorded without ending the test. The text goes back unmasked, so the
        // caller's comparison fails as well and shows the whole difference.
        ADD_FAILURE() << "no TIME line with a date in\n" << phd;
        return phd;
    }
    // The tail starts at the line's own newline, so the number of lines stays the same. Only the
    // first TIME line is replaced; a second one would show up as a difference.
    return phd.substr(0, start) + "\nTIME: @TIME@" + phd.substr(end);
}

// The names in a folder, hidden ones included, without "." and "..".
std::vector<std::string> Listing(const std::string& folder)
{
    // Tests compare the result with a complete list of names, so a leftover file fails them as
    // surely as a missing one.
    return TestSupport::Entries(folder);
}

using Names = std::vector<std::string>;

// A project folder with the three output folders (unless told otherwise).
class MimetraceOutput : public ::testing::Test {
protected:
    // The base is a parameter because one test needs a second set of folders below the project.
    // Tests about missing or unusable folders build their own set instead of calling this.
    void MakeFolders(const std::string& base)
    {
        for (const char* folder : {"chromat_dir", "phd_dir", "poly_dir"})
            MakeDir(base + "/" + folder);
    }

    RunResult Mimetrace(const std::vector<std::string>& args, const std::string& workDir = "")
    {
        RunOptions options;
        // An empty workDir stands for the project folder. A test that runs in a subfolder must
        // give its input relative to that folder, as in "../in.fasta".
        options.workDir = workDir.empty() ? project.Path() : workDir;
        return TestSupport::Run(MIMETRACE_PROGRAM, args, options);
    }

    void UseSample() { WriteFile(project / "in.fasta", ReadFile(TestSupport::TestData() + "/synth/sample.fasta")); }

    std::string In(const std::string& path) { return ReadFile(project / path); }

    // The progress lines of one record.
    std::string Progress(const std::string& chromat, const std::string& phd, const std::string& poly = "")
    {
        // The program is expected to print full paths, so the relative names given here get the
        // project folder in front. Each record's text begins with an empty line; the single
        // newline that closes the whole run is not part of it, and callers add it once behind the
        // last record. Leaving out poly describes a run that writes no poly file.
        const std::string base = project.Path() + "/";
        std::string text = "\nWriting chromat file " + base + chromat + "\nWriting " + base + phd + "\n";
        if (!poly.empty())
            text += "Writing " + base + poly + "\n";
        return text;
    }

    // googletest makes a new fixture object for each test, so no test sees the files of another.
    TempDir project;
};

}  // namespace

// The plain run: three files per record, in the order chromatogram, PHD, poly. The sample's second
// record, "empty", must get all three as well.
TEST_F(MimetraceOutput, ScfPhdAndPolyFilesOfTheSample)
{
    MakeFolders(project.Path());
    UseSample();
    const RunResult result = Mimetrace({"in.fasta"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Progress("chromat_dir/seq1.scf", "phd_dir/seq1.phd.1", "poly_dir/seq1.poly")
                              + Progress("chromat_dir/empty.scf", "phd_dir/empty.phd.1", "poly_dir/empty.poly")
                              + "\n");
    for (const char* name : {"seq1", "empty"}) {
        const std::string read = name;
        EXPECT_EQ(In("chromat_dir/" + read + ".scf"), Expected(read + ".scf")) << read;
        EXPECT_EQ(MaskTime(In("phd_dir/" + read + ".phd.1")), Expected(read + ".phd.1")) << read;
        EXPECT_EQ(In("poly_dir/" + read + ".poly"), Expected(read + ".poly")) << read;
    }
    // Nothing else is left in the folders, no temporary file either.
    EXPECT_EQ(Listing(project / "chromat_dir"), (Names{"empty.scf", "seq1.scf"}));
    EXPECT_EQ(Listing(project / "phd_dir"), (Names{"empty.phd.1", "seq1.phd.1"}));
    EXPECT_EQ(Listing(project / "poly_dir"), (Names{"empty.poly", "seq1.poly"}));
    // The files have the mode of any newly created file.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once, before anything creates
    // a file. With a mask of 022 the expected mode below is 0644; a file that kept the 0600 that
    // mkstemp gives would fail.
    umask(mask);
    struct stat status;
    ASSERT_EQ(stat((project / "phd_dir/seq1.phd.1").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

// With "-abi" the chromatogram's name is the bare read name without a suffix. The PHD file then
// has a fixture of its own, while the poly file must equal the one of the SCF run.
TEST_F(MimetraceOutput, AbifChromatogramsOfTheSample)
{
    MakeFolders(project.Path());
    UseSample();
    const RunResult result = Mimetrace({"in.fasta", "-abi"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, Progress("chromat_dir/seq1", "phd_dir/seq1.phd.1", "poly_dir/seq1.poly")
                              + Progress("chromat_dir/empty", "phd_dir/empty.phd.1", "poly_dir/empty.poly")
                              + "\n");
    for (const char* name : {"seq1", "empty"}) {
        const std::string read = name;
        EXPECT_EQ(In("chromat_dir/" + read), Expected(read + ".abif")) << read;
        EXPECT_EQ(MaskTime(In("phd_dir/" + read + ".phd.1")), Expected(read + ".abif.phd.1")) << read;
        EXPECT_EQ(In("poly_dir/" + read + ".poly"), Expected(read + ".poly")) << read;
    }
}

TEST_F(MimetraceOutput, QualityIsWrittenAsTyped)
{
    MakeFolders(project.Path());
    UseSample();
    std::string expected = Expected("seq1.phd.1");
    // Both texts are four characters long, so nothing shifts, and a replaced place no longer
    // matches, so the search can go on from the same position. The leading zero of "07" is the
    // point: a quality converted to a number and printed again would come out as "7".
    for (std::size_t at = expected.find(" 59 "); at != std::string::npos; at = expected.find(" 59 ", at))
        expected.replace(at, 4, " 07 ");
    // The last "-q" wins.
    const RunResult result = Mimetrace({"in.fasta", "-q", "30", "-q", "07"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(MaskTime(In("phd_dir/seq1.phd.1")), expected);
}

TEST_F(MimetraceOutput, ReferenceReadOfTheFirstRecordOnly)
{
    MakeFolders(project.Path());
    // The first record has to give the same files as the sample's seq1. Elsewhere in these tests
    // that read is spelled ACGTNAA, so the gap signs must vanish, lower case must count as upper
    // case, and the two lines must be joined.
    WriteFile(project / "in.fasta", ">seq1\nacg-t*n\nAA\n>second\nAC\n>third\nGG\n");
    struct Case {
        std::vector<std::string> args;
        std::string readName;
        bool abif;
    };
    // The word after "-r" is taken as the suffix unless it is empty or begins with a dash; then
    // the suffix is ".REF". One argument may also hold several options parted by blanks, as "-r _y
    // -q 30" does.
    const Case cases[] = {
        {{"in.fasta", "-r"}, "seq1.REF", false},
        {{"in.fasta", "-r", "_ref"}, "seq1_ref", false},
        {{"in.fasta", "-r", "-abi"}, "seq1.REF", true},
        {{"in.fasta", "-abi", "-r"}, "seq1.REF", true},
        // A later "-r" without a word keeps the suffix an earlier one gave.
        {{"in.fasta", "-r", "_x", "-r"}, "seq1_x", false},
        {{"in.fasta", "-r _y -q 30"}, "seq1_y", false},
        {{"in.fasta", "-r", "", "-abi"}, "seq1.REF", true},
        {{"in.fasta", "-r", "-q", "30"}, "seq1.REF", false},
    };
    for (const Case& c : cases) {
        // The arguments are printed with each failure, since the line number alone would not tell
        // which case of the loop failed.
        const std::string args = ::testing::PrintToString(c.args);
        const std::string chromat = c.readName + (c.abif ? "" : ".scf");
        const RunResult result = Mimetrace(c.args);
        ASSERT_EQ(result.status, 0) << args << result.err;
        // Only one record's progress is expected, and no poly line: a reference run stops after
        // the first record and leaves poly_dir empty.
        EXPECT_EQ(result.out, Progress("chromat_dir/" + chromat, "phd_dir/" + c.readName + ".phd.1") + "\n")
            << args;
        EXPECT_EQ(Listing(project / "chromat_dir"), Names{chromat}) << args;
        EXPECT_EQ(Listing(project / "phd_dir"), Names{c.readName + ".phd.1"}) << args;
        EXPECT_EQ(Listing(project / "poly_dir"), Names{}) << args;

        // The read is the sample's first record under its new name.
        std::string phd = Expected(c.abif ? "seq1.abif.phd.1" : "seq1.phd.1");
        // The name stands in two places, first in the text and behind CHROMAT_FILE, and both take
        // the new read name. The second replacement covers 18 characters, 14 for the key with its
        // blank and 4 for "seq1". The chromatogram is named there without ".scf", even in an SCF
        // run.
        phd.replace(phd.find("seq1"), 4, c.readName);
        phd.replace(phd.find("CHROMAT_FILE: seq1"), 18, "CHROMAT_FILE: " + c.readName);
        // The cases that set a quality are recognised by their last argument, and both set 30. A
        // new case with another quality, or with "-q" in another place, needs this condition
        // changed too.
        if (c.args.back() == "-r _y -q 30" || c.args.back() == "30")
            for (std::size_t at = phd.find(" 59 "); at != std::string::npos; at = phd.find(" 59 ", at))
                phd.replace(at, 4, " 30 ");
        EXPECT_EQ(MaskTime(In("phd_dir/" + c.readName + ".phd.1")), phd) << args;
        // The fixture was made under the plain name, so the chromatogram's bytes must not depend
        // on the read's name.
        EXPECT_EQ(In("chromat_dir/" + chromat), Expected(c.abif ? "seq1.abif" : "seq1.scf")) << args;

        // All cases share one project folder and expect exactly one file in each listing, so the
        // files of this case must go before the next one runs.
        for (const std::string folder : {"chromat_dir", "phd_dir"})
            for (const std::string& name : Listing(project / folder))
                std::remove((project / folder + "/" + name).c_str());
    }
}

// A nameless record would make hidden files (".scf", ".REF.scf") and a name
// with a control character would not stand as one word in the PHD file: both
// are refused. A name as long as a file name may be is written.
TEST_F(MimetraceOutput, NamesThatMakeNoPlainFileNameAreRefused)
{
    MakeFolders(project.Path());
    // The suffix ".phd.1" adds 6 bytes to the 249, which gives 255, the usual limit for one file
    // name. A temporary name made by lengthening the final one would no longer fit.
    const std::string longest(249, 'n');  // its PHD file name has 255 bytes
    // A hex escape takes in every hex digit that follows it, so a letter such as A right behind
    // \x7f would become part of it. Here the newline ends it.
    WriteFile(project / "in.fasta", ">\nAC\n>bell\a\nAC\n>del\x7f\nAC\n>" + longest + "\nACGT\n");
    const std::string refused = "\nERROR: invalid sequence name \n"
                                "\nERROR: invalid sequence name bell\a\n"
                                "\nERROR: invalid sequence name del\x7f\n";
    for (const bool abif : {false, true}) {
        const RunResult result = Mimetrace(abif ? std::vector<std::string>{"in.fasta", "-abi"}
                                                : std::vector<std::string>{"in.fasta"});
        // One refused record is enough for status 1, although the run goes on and writes the good
        // record behind it.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, refused);
        const std::string chromat = abif ? longest : longest + ".scf";
        EXPECT_EQ(result.out, Progress("chromat_dir/" + chromat, "phd_dir/" + longest + ".phd.1",
                                       "poly_dir/" + longest + ".poly") + "\n");
        EXPECT_EQ(Listing(project / "chromat_dir"), Names{chromat});
        EXPECT_EQ(Listing(project / "phd_dir"), Names{longest + ".phd.1"});
        EXPECT_EQ(Listing(project / "poly_dir"), Names{longest + ".poly"});
        // Only the chromatogram changes its name between the two rounds, so it alone would spoil
        // the next listing. The PHD and poly files keep theirs and are simply replaced.
        std::remove((project / ("chromat_dir/" + chromat)).c_str());
    }
    // The first record is the nameless one, and a reference run looks at no other, so a single
    // error is expected and nothing is written. The suffix must not turn the empty name into a
    // valid one.
    const RunResult reference = Mimetrace({"in.fasta", "-r"});
    EXPECT_EQ(reference.status, 1);
    EXPECT_EQ(reference.err, "\nERROR: invalid sequence name \n");
    EXPECT_EQ(Listing(project / "chromat_dir"), Names{});
}

TEST_F(MimetraceOutput, ExistingFilesAreReplacedWhole)
{
    MakeFolders(project.Path());
    UseSample();
    // If the file were overwritten in place without being cut, the end of a longer old content
    // would remain behind the new bytes.
    WriteFile(project / "poly_dir/seq1.poly", std::string(5000, 'x'));
    WriteFile(project / "chromat_dir/seq1.scf", std::string(5000, 'x'));
    ASSERT_EQ(Mimetrace({"in.fasta"}).status, 0);
    EXPECT_EQ(In("poly_dir/seq1.poly"), Expected("seq1.poly"));
    EXPECT_EQ(In("chromat_dir/seq1.scf"), Expected("seq1.scf"));
}

TEST_F(MimetraceOutput, InsideEditDirTheProjectFoldersAreUsed)
{
    // The project has a chromat_dir/ but no phd_dir/: PHD files go into the project folder.
    MakeDir(project / "chromat_dir");
    MakeDir(project / "poly_dir");
    MakeDir(project / "edit_dir");
    UseSample();
    const RunResult result = Mimetrace({"../in.fasta"}, project / "edit_dir");
    ASSERT_EQ(result.status, 0) << result.err;
    // The search starts at 1 to step over the newline that opens the first record's text. What it
    // finds is the start of the second record, so just the first record's progress is compared.
    EXPECT_EQ(result.out.substr(0, result.out.find("\nWriting chromat file", 1)),
              Progress("chromat_dir/seq1.scf", "seq1.phd.1", "poly_dir/seq1.poly"));
    EXPECT_EQ(In("chromat_dir/seq1.scf"), Expected("seq1.scf"));
    EXPECT_EQ(MaskTime(In("seq1.phd.1")), Expected("seq1.phd.1"));
    EXPECT_EQ(In("poly_dir/seq1.poly"), Expected("seq1.poly"));
    // The fallback for the missing phd_dir is the project folder, not the folder the program was
    // started in.
    EXPECT_EQ(Listing(project / "edit_dir"), Names{});
}

TEST_F(MimetraceOutput, EditDirIsCutOnlyAsAWholeFolderName)
{
    MakeFolders(project.Path());
    MakeDir(project / "myedit_dir");
    // Both levels have a full set of folders, so a wrong choice would still succeed and show only
    // in where the files land. A cut at the bare text "edit_dir" would leave a base ending in
    // "/my".
    MakeFolders(project / "myedit_dir");
    UseSample();
    ASSERT_EQ(Mimetrace({"../in.fasta"}, project / "myedit_dir").status, 0);
    EXPECT_TRUE(FileExists(project / "myedit_dir/chromat_dir/seq1.scf"));
    EXPECT_TRUE(FileExists(project / "myedit_dir/phd_dir/seq1.phd.1"));
    EXPECT_TRUE(FileExists(project / "myedit_dir/poly_dir/seq1.poly"));
    EXPECT_EQ(Listing(project / "chromat_dir"), Names{});
}

TEST_F(MimetraceOutput, FoldersThatFailTheirCheckAreReplacedByTheWorkingFolder)
{
    // No chromat_dir/, a phd_dir/ that is a file, a poly_dir/ without its owner-write bit.
    WriteFile(project / "phd_dir", "");
    MakeDir(project / "poly_dir");
    // The fallback is expected whoever runs the test, root included, whom this mode would not stop
    // from writing.
    ASSERT_EQ(chmod((project / "poly_dir").c_str(), 0555), 0);
    WriteFile(project / "in.fasta", ">seq1\nACGTNAA\n");
    const RunResult result = Mimetrace({"in.fasta"});
    // The mode is restored before the first check of the result, because a failing ASSERT leaves
    // the function at once.
    chmod((project / "poly_dir").c_str(), 0755);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, Progress("seq1.scf", "seq1.phd.1", "seq1.poly") + "\n");
    EXPECT_EQ(In("seq1.scf"), Expected("seq1.scf"));
    EXPECT_EQ(In("seq1.poly"), Expected("seq1.poly"));
    EXPECT_EQ(Listing(project / "poly_dir"), Names{});
}

TEST_F(MimetraceOutput, NamesThatLeadOutsideTheFoldersAreSkipped)
{
    MakeFolders(project.Path());
    // With this folder present, a name like a/b would lead to a place that can be written, so only
    // the check of the name can keep the file out.
    MakeDir(project / "chromat_dir/a");
    WriteFile(project / "in.fasta", ">a/b\nAC\n>.\nAC\n>..\nAC\n>../up\nAC\n>good\nACGTNAA\n");
    // Both formats are tried because the suffix changes what a name means: "." becomes "..scf" in
    // an SCF run, but with "-abi" it is the folder itself.
    for (const bool abif : {false, true}) {
        const RunResult result = Mimetrace(abif ? std::vector<std::string>{"in.fasta", "-abi"}
                                                : std::vector<std::string>{"in.fasta"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "\nERROR: invalid sequence name a/b\n"
                              "\nERROR: invalid sequence name .\n"
                              "\nERROR: invalid sequence name ..\n"
                              "\nERROR: invalid sequence name ../up\n");
        const std::string chromat = abif ? "chromat_dir/good" : "chromat_dir/good.scf";
        EXPECT_EQ(result.out, Progress(chromat, "phd_dir/good.phd.1", "poly_dir/good.poly") + "\n");
        EXPECT_EQ(Listing(project / "chromat_dir/a"), Names{});
        EXPECT_EQ(Listing(project / "phd_dir"), Names{"good.phd.1"});
        EXPECT_EQ(Listing(project / "poly_dir"), Names{"good.poly"});
        // "../up" would land in the project folder, one level above the output folders, so that
        // folder's own listing is checked as well.
        EXPECT_EQ(Listing(project.Path()), (Names{"chromat_dir", "in.fasta", "phd_dir", "poly_dir"}));
    }
}

TEST_F(MimetraceOutput, RecordTooLongForAChromatogramIsRefused)
{
    MakeFolders(project.Path());
    // One more than the limit is the smallest length that must be refused. The conversion comes
    // before the addition, so the sum is formed as std::size_t.
    const std::size_t letters = static_cast<std::size_t>(SyntheticReadWriter::MaxLetters()) + 1;
    // Letters that are dropped do not count.
    WriteFile(project / "in.fasta", ">big\n" + std::string(letters, 'a') + "\n-*12\n>ok\nAC\n");
    const RunResult result = Mimetrace({"in.fasta"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "\nERROR: sequence big is too long for a chromatogram file\n");
    EXPECT_EQ(result.out, Progress("chromat_dir/ok.scf", "phd_dir/ok.phd.1", "poly_dir/ok.poly") + "\n");
    EXPECT_EQ(Listing(project / "chromat_dir"), Names{"ok.scf"});
}

// Unlike a bad name, a failed write stops the whole run: neither the poly file of seq1 nor
// anything of seq2 may appear.
TEST_F(MimetraceOutput, AFileThatCannotBeWrittenEndsTheRun)
{
    MakeFolders(project.Path());
    WriteFile(project / "in.fasta", ">seq1\nACGTNAA\n>seq2\nAC\n");
    // A folder stands where the PHD file of seq1 goes.
    MakeDir(project / "phd_dir/seq1.phd.1");
    const RunResult result = Mimetrace({"in.fasta"});
    EXPECT_EQ(result.status, 1);
    const std::string phdPath = project / "phd_dir/seq1.phd.1";
    EXPECT_EQ(result.err, "\nERROR: can not write file " + phdPath + "\n");
    // The PHD file's progress line is expected although the file fails, so the line has to be
    // printed before the write is tried.
    EXPECT_EQ(result.out, "\nWriting chromat file " + (project / "chromat_dir/seq1.scf") + "\nWriting " + phdPath
                              + "\n");
    // The chromatogram was finished before the failure and stays. The name in phd_dir below is the
    // folder made by this test.
    EXPECT_EQ(Listing(project / "chromat_dir"), Names{"seq1.scf"});
    EXPECT_EQ(Listing(project / "phd_dir"), Names{"seq1.phd.1"});
    EXPECT_EQ(Listing(project / "poly_dir"), Names{});
}

TEST_F(MimetraceOutput, AFailedWriteKeepsTheFileThatWasThere)
{
    MakeFolders(project.Path());
    WriteFile(project / "in.fasta", ">seq1\nACGTNAA\n");
    WriteFile(project / "chromat_dir/seq1.scf", "old");
    // A file size limit below the chromatogram's size makes its write fail:
    // mimetrace ignores SIGXFSZ, which would otherwise end the run in the
    // middle of the file (status 153) and leave its temporary file.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limit = saved;
    // Only the soft limit is lowered, since an unprivileged process may raise that again but not
    // the hard one. The started program inherits it.
    limit.rlim_cur = 200;
    // signal returns the former setting, so this also asserts that the test process was not
    // ignoring SIGXFSZ. An ignored signal stays ignored across exec, and the test would then pass
    // even if the program did nothing about it.
    ASSERT_EQ(signal(SIGXFSZ, SIG_DFL), SIG_DFL);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const RunResult result = Mimetrace({"in.fasta"});
    // The limit holds for the test process too, so it is lifted before any check can write a
    // longer report to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "\nERROR: can not write file " + (project / "chromat_dir/seq1.scf") + "\n");
    // The old content can survive only if the new bytes go to another file first and take this
    // name once they are complete.
    EXPECT_EQ(In("chromat_dir/seq1.scf"), "old");
    EXPECT_EQ(Listing(project / "chromat_dir"), Names{"seq1.scf"});
    EXPECT_EQ(Listing(project / "phd_dir"), Names{});
}

// SIGINT or SIGTERM as each file of a record is begun (the signal waits for
// the end of that step, so that it finds the file's temporary copy there):
// the run ends as the signal ends it, the files written before stand whole,
// and no temporary file stays.
TEST_F(MimetraceOutput, SignalWhileWritingLeavesNoTemporaryFile)
{
    MakeFolders(project.Path());
    WriteFile(project / "in.fasta", ">long\n" + std::string(1000, 'A') + "\n");
    // The files in the order they are written, as a whole run writes them.
    const std::vector<std::string> files = {"chromat_dir/long.scf", "phd_dir/long.phd.1", "poly_dir/long.poly"};
    // An undisturbed run supplies the contents that the interrupted ones are compared with.
    // files[1] is the PHD file, whose date differs from run to run, hence the mask.
    ASSERT_EQ(Mimetrace({"in.fasta"}).status, 0);
    std::vector<std::string> whole;
    for (const std::string& file : files)
        whole.push_back(file == files[1] ? MaskTime(In(file)) : In(file));
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        for (std::size_t chosen = 0; chosen < files.size(); ++chosen) {
            SCOPED_TRACE("signal " + std::to_string(signalNumber) + " at " + files[chosen]);
            // Without this, files of an earlier round would stand in the folders that are expected
            // to be empty.
            for (const std::string& file : files)
                std::remove((project / file).c_str());
            // The making of each file's temporary copy, in whichever folder.
            const auto counts = [](const FileCallFaults::Call& call) {
                // O_EXCL marks the creation of a new file, so opening the input or any existing
                // file is not counted.
                return call.kind == FileCallFaults::Call::Kind::kOpen && (call.flags & O_EXCL) != 0;
            };
            RunOptions options;
            options.workDir = project.Path();
            // The signal is meant to end the process that runs the program's code, so that code
            // cannot run in the test process itself.
            const RunResult result = TestSupport::RunEntryInChild(
                [&](int argc, char** argv) {
                    // The value of chosen picks the file whose creation is interrupted: 0 the
                    // chromatogram, 1 the PHD file, 2 the poly file.
                    FileCallFaults::InterruptHere(
                        {counts, static_cast<int>(chosen), true, FileCallFaults::SignalSelf(signalNumber)});
                    // As the program's main.
                    Tervalion::TemporaryFiles::TidyOnSignals();
                    return Mimetrace::MimetraceApp().Run(argc, argv);
                },
                {"mimetrace", "in.fasta"}, options);
            // A run ended by a signal is reported as 128 plus its number, so 143 for SIGTERM and
            // 130 for SIGINT.
            EXPECT_EQ(result.status, 128 + signalNumber) << result.err;
            for (std::size_t k = 0; k < files.size(); ++k) {
                const std::string folder = project / files[k].substr(0, files[k].find('/'));
                // With chosen 1, the chromatogram must stand whole, while phd_dir and poly_dir
                // must be empty: the PHD file had only its temporary copy and the poly file was
                // not yet begun.
                if (k < chosen) {
                    EXPECT_EQ(Listing(folder), Names{files[k].substr(files[k].find('/') + 1)});
                    EXPECT_EQ(k == 1 ? MaskTime(In(files[k])) : In(files[k]), whole[k]) << files[k];
                } else {
                    EXPECT_EQ(Listing(folder), Names{}) << files[k];
                }
            }
        }
    }
}

// corvane reads the synthetic chromatograms, finds no calls in them and skips
// them with its warning about missing quality values.
TEST_F(MimetraceOutput, CorvaneReadsTheChromatogramsAsTracesWithoutCalls)
{
#ifdef CORVANE_PROGRAM
    MakeFolders(project.Path());
    WriteFile(project / "in.fasta", ">seq1\nACGTNAA\n");
    // Two runs put both formats into the same folders: seq1 as SCF, then seq2 and seq3 as ABIF
    // from a second input file.
    ASSERT_EQ(Mimetrace({"in.fasta"}).status, 0);
    WriteFile(project / "in2.fasta", ">seq2\nACGTNAA\n>seq3\nGATTACA\n");
    ASSERT_EQ(Mimetrace({"in2.fasta", "-abi"}).status, 0);
    // The text is kept with its date, unmasked, because the check at the end is that this very
    // file was not written again.
    const std::string phd = In("phd_dir/seq1.phd.1");

    RunOptions options;
    options.workDir = project.Path();
    const RunResult result = TestSupport::Run(CORVANE_PROGRAM, {"-overwrite"}, options);
    // Skipping a trace is not an error, so the status stays 0 even though none of the three could
    // be used.
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string chromat = project / "chromat_dir/";
    EXPECT_EQ(result.out, "Warning: missing quality values in trace file " + chromat + "seq1.scf - skipping.\n"
                          "Warning: missing quality values in trace file " + chromat + "seq2 - skipping.\n"
                          "Warning: missing quality values in trace file " + chromat + "seq3 - skipping.\n");
    EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;
    // "-overwrite" would allow the PHD file to be replaced; a skipped trace must leave it alone
    // all the same.
    EXPECT_EQ(In("phd_dir/seq1.phd.1"), phd);
#else
    GTEST_SKIP() << "corvane is not built";
#endif
}

TEST(SyntheticReadWriterTest, BaseFolderLeavesAnEditDir)
{
    struct Case {
        const char* working;
        const char* base;
    };
    // Each path ends in a slash, and so does each result. From "/p/edit_dir/" the last nine
    // characters go and "/p/" remains; "/edit_dir/" leaves the root, not an empty text.
    const Case cases[] = {
        {"/p/edit_dir/", "/p/"},
        {"/edit_dir/", "/"},
        {"p/edit_dir/", "p/"},
        // Only a whole last folder name counts; "edit_dir/" alone has nothing above it.
        {"/p/myedit_dir/", "/p/myedit_dir/"},
        {"edit_dir/", "edit_dir/"},
        {"/p/edit_dir/x/", "/p/edit_dir/x/"},
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(SyntheticReadWriter::BaseFolder(Tervalion::String(c.working)).data), c.base)
            << c.working;
}
