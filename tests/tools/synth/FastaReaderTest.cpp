/*
 * Checks how FASTA text is cut into records, using real files in a temporary folder. A table of
 * texts goes through one helper that opens the file and pulls records until the reader reports the
 * end. The complete list is then compared, so an extra, missing or reordered record fails just as
 * a wrong one does. Two further tests cover an open that must fail and calls made after the end.
 */
#include "FastaReader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

using Mimetrace::FastaReader;
using Tervalion::String;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

// All records of a FASTA text, read through a file.
Records ReadAll(const std::string& contents)
{
    TempDir dir;
    WriteFile(dir / "in.fasta", contents);
    FastaReader reader;
    EXPECT_TRUE(reader.Open(String((dir / "in.fasta").c_str())));
    Records records;
    String name;
    String text;
    // Both strings are reused by every call, so each record is copied into the list before the
    // next one is read.
    while (reader.NextRecord(name, text))
        records.emplace_back(name.data, text.data);
    reader.Close();
    return records;
}

}  // namespace

// A name ends at the first blank or carriage return, while sequence lines keep theirs: "one first"
// gives "one", but "AC GT" and "acgt" join to "AC GTacgt".
TEST(FastaReaderTest, RecordsOfAFile)
{
    struct Case {
        const char* what;
        std::string contents;
        Records records;
    };
    const Case cases[] = {
        {"two records, lines joined whole", ">one first\nAC GT\nacgt\n>two\nTT\n",
         {{"one", "AC GTacgt"}, {"two", "TT"}}},
        {"blank lines are skipped", "\n>one\n\n  \nAC\n\n", {{"one", "AC"}}},
        {"blanks before '>' and before the name", "  >   one two\nAC\n", {{"one", "AC"}}},
        {"a header without a name", ">\nAC\n>  \nGG\n", {{"", "AC"}, {"", "GG"}}},
        {"a header without sequence lines", ">one\n>two\nA\n", {{"one", ""}, {"two", "A"}}},
        {"a last header", ">one\nA\n>two", {{"one", "A"}, {"two", ""}}},
        {"lines before the first header join the first record", "AC\nGT\n>one\nTT\n>two\nC\n",
         {{"one", "ACGTTT"}, {"two", "C"}}},
        {"a file without a header has no record", "ACGT\nAC\n", {}},
        {"an empty file", "", {}},
        {"a last line without a line end", ">one\nAC", {{"one", "AC"}}},
        {"a '>' inside a line is no header", ">one\nA>C\n", {{"one", "A>C"}}},
        {"carriage returns stay in the text", ">one\r\nAC\r\n", {{"one", "AC\r"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.contents), c.records) << c.what;
}

TEST(FastaReaderTest, OpenFailsForMissingFileAndFolder)
{
    TempDir dir;
    FastaReader reader;
    EXPECT_FALSE(reader.Open(String((dir / "missing.fasta").c_str())));
    EXPECT_FALSE(reader.Open(String(dir.Path().c_str())));
}

TEST(FastaReaderTest, NoRecordAfterTheEnd)
{
    TempDir dir;
    WriteFile(dir / "in.fasta", ">one\nA\n");
    FastaReader reader;
    ASSERT_TRUE(reader.Open(String((dir / "in.fasta").c_str())));
    String name;
    String text;
    ASSERT_TRUE(reader.NextRecord(name, text));
    // The end must be lasting, so it is asked for twice; the text must also be emptied, not left
    // at the "A" of the last record.
    EXPECT_FALSE(reader.NextRecord(name, text));
    EXPECT_FALSE(reader.NextRecord(name, text));
    EXPECT_EQ(std::string(text.data), "");
}
