// FileReader on temporary files, mostly with tiny buffers so that every rule
// meets a block edge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FileReader.h"
#include "FileTesting.h"
#include "TestSupport.h"

using Tervalion::FileReader;
using Tervalion::String;
using FileTesting::Bytes;
using FileTesting::NativeBytes;

namespace {

class FileReaderTest : public ::testing::Test {
protected:
    // A file with the given bytes, opened by reader.
    void OpenOn(FileReader& reader, const std::string& contents, const std::string& name = "input")
    {
        std::string path = dir / name;
        TestSupport::WriteFile(path, contents);
        ASSERT_TRUE(reader.Open(path.c_str()));
    }

    static std::string Text(const String& s) { return std::string(s.data, static_cast<size_t>(s.length)); }

    // Every line ReadLine gives until it reports the end.
    static std::vector<std::string> AllLines(FileReader& reader)
    {
        std::vector<std::string> lines;
        String line;
        while (reader.ReadLine(line))
            lines.push_back(Text(line));
        return lines;
    }

    TestSupport::TempDir dir;
};

using Lines = std::vector<std::string>;

TEST_F(FileReaderTest, LinesAcrossBlocksWithTheirCount)
{
    // "two words" is longer than both small buffers.
    for (int size : {1, 4, 8, 1024}) {
        SCOPED_TRACE(size);
        FileReader reader(size);
        OpenOn(reader, "one\ntwo words\n\nlast");
        EXPECT_EQ(AllLines(reader), (Lines{"one", "two words", "", "last"}));
        EXPECT_EQ(reader.GetLineNumber(), 3);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST_F(FileReaderTest, FileOfWholeBlocksShowsItsEndOneEmptyLineLate)
{
    FileReader reader(4);
    OpenOn(reader, "abc\ndef\n");
    EXPECT_EQ(AllLines(reader), (Lines{"abc", "def", ""}));
    EXPECT_EQ(reader.GetLineNumber(), 2);

    FileReader unterminated(4);
    OpenOn(unterminated, "abc\ndefg", "other");
    EXPECT_EQ(AllLines(unterminated), (Lines{"abc", "defg"}));
}

TEST_F(FileReaderTest, CarriageReturnStaysInTheLine)
{
    FileReader reader(4);
    OpenOn(reader, "a\r\nb");
    EXPECT_EQ(AllLines(reader), (Lines{"a\r", "b"}));
    EXPECT_EQ(reader.GetLineNumber(), 1);
}

TEST_F(FileReaderTest, EmptyFileOpensAtItsEnd)
{
    FileReader reader(8);
    OpenOn(reader, "");
    EXPECT_TRUE(reader.AtEnd());
    String text("kept");
    EXPECT_FALSE(reader.ReadLine(text));
    EXPECT_EQ(Text(text), "kept");
    EXPECT_FALSE(reader.ReadWord(text));
    EXPECT_FALSE(reader.ReadField(text, ','));
    EXPECT_FALSE(reader.ReadNonBlankLine(text));
    char ch = 'q';
    EXPECT_FALSE(reader.ReadNonBlankChar(ch));
    EXPECT_EQ(ch, 'q');
}

TEST_F(FileReaderTest, WordsAndBlanksAcrossBlocks)
{
    FileReader reader(4);
    OpenOn(reader, "  alpha\tbeta\n\n gamma  delta epsilon\nz ");
    String word;
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ(Text(word), "alpha");
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ(Text(word), "beta");
    EXPECT_EQ(reader.GetLineNumber(), 0);   // the newline after beta is still unread
    char ch = 0;
    ASSERT_TRUE(reader.ReadNonBlankChar(ch));
    EXPECT_EQ(ch, 'g');
    EXPECT_EQ(reader.GetLineNumber(), 2);
    reader.SkipWords(2);                    // "amma" and "delta", each with its blank
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ(Text(word), "epsilon");
    reader.SkipBlanks();
    EXPECT_EQ(reader.GetLineNumber(), 3);
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ(Text(word), "z");
    EXPECT_FALSE(reader.ReadWord(word));
    EXPECT_EQ(word.length, 0);
    reader.SkipWords(3);                    // stops at the end
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(FileReaderTest, FieldsEndAtTheDelimiterOrANewline)
{
    FileReader reader(4);
    OpenOn(reader, "x,y\nlonger field,z");
    Lines fields;
    String field;
    while (reader.ReadField(field, ','))
        fields.push_back(Text(field));
    EXPECT_EQ(fields, (Lines{"x", "y", "longer field", "z"}));
    EXPECT_EQ(reader.GetLineNumber(), 1);
}

TEST_F(FileReaderTest, NonBlankLinesSkipAndCountBlankOnes)
{
    FileReader reader(4);
    OpenOn(reader, "  \n\t\nx");
    String line;
    ASSERT_TRUE(reader.ReadNonBlankLine(line));
    EXPECT_EQ(Text(line), "x");
    EXPECT_EQ(reader.GetLineNumber(), 2);
    EXPECT_FALSE(reader.ReadNonBlankLine(line));

    FileReader trailing(4);
    OpenOn(trailing, "x\n  \n", "trailing");
    ASSERT_TRUE(trailing.ReadNonBlankLine(line));
    EXPECT_EQ(Text(line), "x");
    EXPECT_FALSE(trailing.ReadNonBlankLine(line));
    EXPECT_EQ(trailing.GetLineNumber(), 2);
}

TEST_F(FileReaderTest, SkippingLinesAndPastACharacter)
{
    FileReader reader(4);
    OpenOn(reader, "abc\ny\nz");
    reader.SkipLines(1);                    // the newline is the last byte of the first block
    EXPECT_EQ(reader.Tell(), 4);
    EXPECT_EQ(reader.GetLineNumber(), 1);
    reader.SkipLines(1);
    EXPECT_EQ(AllLines(reader), (Lines{"z"}));

    FileReader two(4);
    OpenOn(two, "x\ny\nz\n", "two");
    two.SkipLines(2);
    EXPECT_EQ(two.GetLineNumber(), 2);
    EXPECT_EQ(AllLines(two), (Lines{"z"}));

    FileReader many(4);
    OpenOn(many, "x\ny\nz\n", "many");
    many.SkipLines(5);
    EXPECT_TRUE(many.AtEnd());
    EXPECT_EQ(many.GetLineNumber(), 3);

    FileReader past(4);
    OpenOn(past, "a;b;c\nd;e\nf", "past");
    past.SkipPast(';', 2);
    String line;
    ASSERT_TRUE(past.ReadLine(line));
    EXPECT_EQ(Text(line), "c");
    past.SkipPast('\n', 1);                 // the newline passed is counted once
    EXPECT_EQ(past.GetLineNumber(), 2);
    past.SkipPast(';', 1);                  // none left: stops at the end
    EXPECT_TRUE(past.AtEnd());
}

TEST_F(FileReaderTest, StreamStyleLineReadLeavesTheLineEmptyAtTheEnd)
{
    FileReader reader(4);
    OpenOn(reader, "ab\n");
    String line("old");
    reader >> line;
    EXPECT_EQ(Text(line), "ab");
    reader >> line;                         // the empty block read after a whole block
    EXPECT_EQ(line.length, 0);
    line = "old";
    reader >> line;
    EXPECT_EQ(line.length, 0);
}

TEST_F(FileReaderTest, SeekAndTell)
{
    FileReader reader(4);
    OpenOn(reader, "0123456789\nabc");
    String line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(reader.Tell(), 11);
    EXPECT_FALSE(reader.Seek(-1));
    EXPECT_EQ(reader.Tell(), 11);
    ASSERT_TRUE(reader.Seek(9));            // in the buffered block
    EXPECT_EQ(reader.Tell(), 9);
    char ch = 0;
    ASSERT_TRUE(reader.ReadChar(ch));
    EXPECT_EQ(ch, '9');
    ASSERT_TRUE(reader.Seek(2));            // in another block
    EXPECT_EQ(reader.Tell(), 2);
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(Text(line), "23456789");
    EXPECT_EQ(reader.GetLineNumber(), 2);   // positioning keeps the count going
    ASSERT_TRUE(reader.Seek(40));           // past the end: accepted, nothing there
    EXPECT_EQ(reader.Tell(), 40);
    EXPECT_FALSE(reader.ReadChar(ch));
    EXPECT_FALSE(reader.ReadLine(line));
    ASSERT_TRUE(reader.Seek(13));
    EXPECT_EQ(AllLines(reader), (Lines{"c"}));
}

// Opening at a position reads from there, loading only the block that holds it.
TEST_F(FileReaderTest, OpenAtAPosition)
{
    std::string path = dir / "input";
    TestSupport::WriteFile(path, "0123456789\nabc");
    String line;
    struct Case {
        long long position;
        const char* line;       // null: nothing to read there
    };
    const Case cases[] = {{0, "0123456789"}, {3, "3456789"}, {9, "9"}, {11, "abc"}, {13, "c"}, {14, nullptr}, {40, nullptr}};
    for (const Case& c : cases) {
        FileReader reader(4);
        ASSERT_TRUE(reader.OpenAt(path.c_str(), c.position)) << c.position;
        EXPECT_EQ(reader.Tell(), c.position);
        if (c.line == nullptr) {
            EXPECT_FALSE(reader.ReadLine(line)) << c.position;
            EXPECT_TRUE(reader.AtEnd());
        } else {
            ASSERT_TRUE(reader.ReadLine(line)) << c.position;
            EXPECT_EQ(Text(line), c.line);
        }
        EXPECT_EQ(reader.GetLineNumber(), c.position <= 10 && c.line != nullptr ? 1 : 0);
        ASSERT_TRUE(reader.Seek(0));            // the rest of the file stays in reach
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(Text(line), "0123456789");
    }
    FileReader reader(4);
    EXPECT_FALSE(reader.OpenAt(path.c_str(), -1));
    EXPECT_FALSE(reader.OpenAt((dir / "none").c_str(), 0));
    EXPECT_TRUE(reader.OpenAt(path.c_str(), 5));      // nothing was left open by the failures
}

// A file with a hole: the text written 3 GiB in is found there, so readers
// can return to places beyond 2 GiB. Skipped where the file system cannot
// hold such a file.
TEST_F(FileReaderTest, SeekBeyondTwoGibibytes)
{
    const long long far = 3LL << 30;
    std::string path = dir / "sparse";
    {
        std::ofstream out(path, std::ios::binary);
        out.seekp(far);
        out << "far line\n";
        if (!out.good())
            GTEST_SKIP() << "no room for a sparse file of 3 GiB";
    }
    FileReader reader(1 << 16);
    ASSERT_TRUE(reader.Open(path.c_str()));
    ASSERT_TRUE(reader.Seek(far));
    EXPECT_EQ(reader.Tell(), far);
    String line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(Text(line), "far line");
    EXPECT_EQ(reader.Tell(), far + 9);
}

// A position in the buffered block is served from the buffer: bytes changed
// in the file since the block was read are not seen there, only in other blocks.
TEST_F(FileReaderTest, SeekInTheBufferedBlockMakesNoInput)
{
    FileReader reader(4);
    OpenOn(reader, "0123456789");
    std::string path = dir / "input";
    TestSupport::WriteFile(path, "abcdefghij");
    ASSERT_TRUE(reader.Seek(3));
    char ch = 0;
    ASSERT_TRUE(reader.ReadChar(ch));
    EXPECT_EQ(ch, '3');
    ASSERT_TRUE(reader.Seek(5));
    ASSERT_TRUE(reader.ReadChar(ch));
    EXPECT_EQ(ch, 'f');
    ASSERT_TRUE(reader.Seek(1));
    ASSERT_TRUE(reader.ReadChar(ch));
    EXPECT_EQ(ch, 'b');
}

// A line gathered over several blocks grows its String by doubling, one piece
// per block, and a later shorter line reuses the buffer.
TEST_F(FileReaderTest, LinesGrowTheirStringByDoubling)
{
    FileReader reader(4);
    OpenOn(reader, "abcdefgh\nxy\n");
    String line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(Text(line), "abcdefgh");
    EXPECT_EQ(line.capacity, 16);           // "abcd" gives 8, "efgh" then 16
    const char* data = line.data;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(Text(line), "xy");
    EXPECT_EQ(line.data, data);
    EXPECT_EQ(line.capacity, 16);
}

TEST_F(FileReaderTest, OpenWhileAFileIsOpenFailsAndKeepsThatFile)
{
    FileReader reader(4);
    OpenOn(reader, "first\nfile\n");
    String line;
    ASSERT_TRUE(reader.ReadLine(line));
    std::string other = dir / "other";
    TestSupport::WriteFile(other, "other\n");
    EXPECT_FALSE(reader.Open(other.c_str()));
    EXPECT_EQ(reader.GetLineNumber(), 0);
    EXPECT_EQ(AllLines(reader), (Lines{"file"}));
    reader.Close();
    ASSERT_TRUE(reader.Open(String(other.c_str())));
    EXPECT_EQ(AllLines(reader), (Lines{"other"}));
}

TEST_F(FileReaderTest, MissingFileDoesNotOpenAndExistsSeesAnyEntry)
{
    FileReader reader;
    std::string missing = dir / "missing";
    EXPECT_FALSE(reader.Open(missing.c_str()));
    EXPECT_FALSE(FileReader::Exists(missing.c_str()));
    EXPECT_TRUE(FileReader::Exists(String(dir.Path().c_str())));
    TestSupport::WriteFile(missing, "");
    EXPECT_TRUE(FileReader::Exists(missing.c_str()));
}

// A failed open keeps the system's reason, so that a file that is not there
// can be told from one that is there but cannot be opened.
TEST_F(FileReaderTest, AFailedOpenTellsWhy)
{
    const std::string file = dir / "file";
    TestSupport::WriteFile(file, "text\n");
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir / "missing", ENOENT},
        {file + "/inside", ENOTDIR},                    // a file where a folder should be
        {dir / "loop", ELOOP},
        {dir / std::string(300, 'n'), ENAMETOOLONG},
    };
    FileReader reader(4);
    for (const auto& c : cases) {
        // Whatever the file before left: a read error, or a good open.
        if (reader.Open(dir.Path().c_str()))
            reader.Close();
        EXPECT_FALSE(reader.Open(c.path.c_str())) << c.path;
        EXPECT_EQ(reader.Error(), c.error) << c.path;
        EXPECT_FALSE(reader.Failed()) << c.path;
        ASSERT_TRUE(reader.Open(file.c_str()));
        EXPECT_EQ(reader.Error(), 0);
        reader.Close();
    }
}

// A failed seek or a close without a file leaves the stream flagged; the next
// open of a good file must still succeed.
TEST_F(FileReaderTest, OpenSucceedsAfterAnEarlierFailure)
{
    std::string path = dir / "good";
    TestSupport::WriteFile(path, "good\n");

    FileReader afterSeek(4);
    EXPECT_FALSE(afterSeek.Seek(4000));     // no file: the seek fails
    ASSERT_TRUE(afterSeek.Open(path.c_str()));
    EXPECT_EQ(AllLines(afterSeek), (Lines{"good"}));

    FileReader afterClose(4);
    afterClose.Close();
    ASSERT_TRUE(afterClose.Open(path.c_str()));
    EXPECT_EQ(AllLines(afterClose), (Lines{"good"}));
    afterClose.Close();
    afterClose.Close();
    ASSERT_TRUE(afterClose.Open(path.c_str()));
    EXPECT_EQ(AllLines(afterClose), (Lines{"good"}));
}

// A folder opens as a file, but reading it fails: that is no empty file.
TEST_F(FileReaderTest, ReadErrorIsToldFromTheEndOfTheFile)
{
    FileReader reader(8);
    if (!reader.Open(dir.Path().c_str()))
        GTEST_SKIP() << "the platform does not open folders for reading";
    EXPECT_TRUE(reader.Failed());
    String line;
    EXPECT_FALSE(reader.ReadLine(line));
    reader.Close();
    OpenOn(reader, "");
    EXPECT_FALSE(reader.Failed());
    EXPECT_FALSE(reader.ReadLine(line));
}

TEST_F(FileReaderTest, NeverOpenedReaderMeetsTheEnd)
{
    FileReader reader(8);
    String word;
    EXPECT_FALSE(reader.ReadWord(word));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.ReadLine(word));
    EXPECT_FALSE(reader.Failed());
}

// Whatever read comes first on a reader without a file, it finds nothing:
// no empty line, field or string passes for something read.
TEST_F(FileReaderTest, FirstReadWithoutAFileFindsNothing)
{
    using Read = bool (*)(FileReader&);
    const Read reads[] = {
        [](FileReader& r) { String s("kept"); return r.ReadLine(s) || Text(s) != "kept"; },
        [](FileReader& r) { String s("kept"); return r.ReadField(s, ',') || Text(s) != "kept"; },
        [](FileReader& r) { String s("kept"); return r.ReadCString(s) || Text(s) != "kept"; },
        [](FileReader& r) { String s("kept"); return r.ReadString(s, 4) || Text(s) != "kept"; },
        [](FileReader& r) { String s("kept"); return r.ReadStringAt(0, s, 4) || Text(s) != "kept"; },
        [](FileReader& r) { char dst[8] = "kept"; return r.ReadChars(dst, 4) || std::string(dst) != "kept"; },
        [](FileReader& r) { String s; r >> s; return s.length != 0; },
        [](FileReader& r) { return !r.AtEnd(); },
    };
    std::string missing = dir / "missing";
    for (size_t i = 0; i < sizeof reads / sizeof reads[0]; ++i) {
        SCOPED_TRACE(i);
        FileReader fresh(8);
        EXPECT_FALSE(reads[i](fresh));
        FileReader resized(0);
        resized.SetBufferSize(8);
        EXPECT_FALSE(reads[i](resized));
        FileReader failed(8);
        EXPECT_FALSE(failed.Open(missing.c_str()));
        EXPECT_FALSE(reads[i](failed));
    }
}

// Positions past 2^31 - 1, reached by reading on, are counted in 64 bits.
// The file is sparse: only its last bytes take room on the disk.
TEST_F(FileReaderTest, PositionsBeyondTwoGigabytes)
{
    const long long lineEnd = (1LL << 31) + 8;
    std::string path = dir / "sparse";
    TestSupport::WriteFile(path, "");
    if (truncate(path.c_str(), static_cast<off_t>(lineEnd)) != 0)
        GTEST_SKIP() << "no room for a sparse file";
    {
        std::ofstream tail(path, std::ios::in | std::ios::out | std::ios::binary);
        tail.seekp(static_cast<std::streamoff>(lineEnd));
        tail << "\nX";
        ASSERT_TRUE(tail.good());
    }
    FileReader reader(1 << 22);
    ASSERT_TRUE(reader.Open(path.c_str()));
    reader.SkipLines(1);
    EXPECT_EQ(reader.GetLineNumber(), 1);
    EXPECT_EQ(reader.Tell(), lineEnd + 1);
    char ch = 0;
    ASSERT_TRUE(reader.ReadChar(ch));
    EXPECT_EQ(ch, 'X');
    EXPECT_TRUE(reader.AtEnd());
    ASSERT_TRUE(reader.Seek(3));
    EXPECT_EQ(reader.Tell(), 3);
}

TEST_F(FileReaderTest, BufferSizeCanBeSetBeforeOpening)
{
    FileReader reader(0);
    reader.SetBufferSize(4);
    OpenOn(reader, "one\ntwo\n");
    EXPECT_EQ(AllLines(reader), (Lines{"one", "two", ""}));
}

// ---- Binary reads ----

TEST_F(FileReaderTest, BigEndianIntegersBothForms)
{
    FileReader reader(8);
    OpenOn(reader, Bytes({1, 2, 0, 0, 1, 2, 1, 0, 0, 0, 255, 254, 255, 254, 255, 255, 255, 255}));
    std::int16_t s16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t s32 = 0;
    std::uint32_t u32 = 0;
    ASSERT_TRUE(reader.ReadInt16(s16));
    EXPECT_EQ(s16, 258);
    ASSERT_TRUE(reader.ReadInt32(s32));
    EXPECT_EQ(s32, 258);
    ASSERT_TRUE(reader.ReadInt32(u32));     // crosses into the second block
    EXPECT_EQ(u32, 1u << 24);
    ASSERT_TRUE(reader.ReadInt16(s16));
    EXPECT_EQ(s16, -2);
    ASSERT_TRUE(reader.ReadInt16(u16));
    EXPECT_EQ(u16, 65534);
    ASSERT_TRUE(reader.ReadInt32(s32));
    EXPECT_EQ(s32, -1);
    EXPECT_FALSE(reader.ReadInt16(u16));
    EXPECT_EQ(u16, 65534);                  // unchanged
}

TEST_F(FileReaderTest, FloatsAreReadInNativeOrder)
{
    FileReader reader(8);
    OpenOn(reader, Bytes({0, 0, 128, 63}) + NativeBytes(-2.25) + NativeBytes(0.1f));
    float f = 0;
    double d = 0;
    ASSERT_TRUE(reader.ReadFloat(f));
    if (NativeBytes(1.0f) == Bytes({0, 0, 128, 63})) {
        EXPECT_EQ(f, 1.0f);
    }
    ASSERT_TRUE(reader.ReadDouble(d));      // bytes 4 to 11: across the block edge
    EXPECT_EQ(d, -2.25);
    ASSERT_TRUE(reader.ReadFloat(f));
    EXPECT_EQ(f, 0.1f);
    ASSERT_TRUE(reader.ReadDoubleAt(4, d));
    EXPECT_EQ(d, -2.25);
    ASSERT_TRUE(reader.ReadFloatAt(12, f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_FALSE(reader.ReadDoubleAt(12, d));
    EXPECT_EQ(d, -2.25);
}

TEST_F(FileReaderTest, ValueAcrossABlockEdge)
{
    FileReader reader(4);
    OpenOn(reader, Bytes({9, 0, 1, 2, 3, 7, 8}));
    char ch = 0;
    ASSERT_TRUE(reader.ReadChar(ch));
    std::int32_t value = 0;
    ASSERT_TRUE(reader.ReadInt32(value));   // three bytes end block 0, one begins block 1
    EXPECT_EQ(value, 0x010203);
    EXPECT_EQ(reader.Tell(), 5);
    ASSERT_TRUE(reader.ReadChar(ch));
    EXPECT_EQ(ch, 7);
}

// A value cut short by the end of the file gives false and consumes nothing,
// whether the cut falls in the buffered block or beyond its edge.
TEST_F(FileReaderTest, ValueCutShortConsumesNothing)
{
    struct Case { int bufferSize; std::string bytes; int start; };
    const Case cases[] = {
        {8, Bytes({1, 2, 3, 4, 5}), 2},           // three bytes left in the last block
        {4, Bytes({1, 2, 3, 4, 5, 6}), 3},        // one byte here, two in the last block
        {4, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 6},  // the file ends with a whole block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        FileReader reader(c.bufferSize);
        OpenOn(reader, c.bytes);
        ASSERT_TRUE(reader.Seek(c.start));
        std::int32_t value = 42;
        EXPECT_FALSE(reader.ReadInt32(value));
        EXPECT_EQ(value, 42);
        EXPECT_EQ(reader.Tell(), c.start);
        EXPECT_FALSE(reader.ReadInt32At(c.start, value));
        EXPECT_EQ(reader.Tell(), c.start);
        char ch = 0;
        ASSERT_TRUE(reader.ReadChar(ch));
        EXPECT_EQ(ch, c.bytes[static_cast<size_t>(c.start)]);
    }
}

TEST_F(FileReaderTest, ArraysStopAtTheEnd)
{
    FileReader reader(4);
    OpenOn(reader, Bytes({0, 1, 0, 2, 0, 3, 9}));
    std::uint16_t values[5] = {7, 7, 7, 7, 7};
    EXPECT_EQ(reader.ReadInt16Array(values, 0), 0);
    EXPECT_EQ(reader.ReadInt16Array(values, -1), 0);
    EXPECT_EQ(reader.ReadInt16Array(values, 5), 3);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[2], 3);
    EXPECT_EQ(values[3], 7);
    char ch = 0;
    ASSERT_TRUE(reader.ReadChar(ch));       // the seventh byte stayed unread
    EXPECT_EQ(ch, 9);

    FileReader words(4);
    OpenOn(words, Bytes({0, 0, 0, 5, 255, 255, 255, 250, 1}), "words");
    std::int32_t signedValues[3] = {0, 0, 0};
    EXPECT_EQ(words.ReadInt32Array(signedValues, 3), 2);
    EXPECT_EQ(signedValues[0], 5);
    EXPECT_EQ(signedValues[1], -6);
    ASSERT_TRUE(words.Seek(0));
    std::uint32_t unsignedValues[2] = {0, 0};
    EXPECT_EQ(words.ReadInt32Array(unsignedValues, 2), 2);
    EXPECT_EQ(unsignedValues[1], 0xFFFFFFFAu);
}

TEST_F(FileReaderTest, Int32ArrayFromTheBufferOnly)
{
    std::string bytes = Bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5});
    FileReader reader(8);
    OpenOn(reader, bytes);
    std::int32_t values[4] = {0, 0, 0, 0};
    EXPECT_EQ(reader.ReadInt32ArrayFromBuffer(values, 0), 0);
    EXPECT_EQ(reader.ReadInt32ArrayFromBuffer(values, 3), 0);  // the block is not the last
    EXPECT_EQ(values[1], 2);                                    // yet the values were stored
    EXPECT_EQ(reader.Tell(), 8);
    ASSERT_TRUE(reader.Seek(16));                               // the last block: one value
    EXPECT_EQ(reader.ReadInt32ArrayFromBuffer(values, 3), 1);
    EXPECT_EQ(values[0], 5);
    ASSERT_TRUE(reader.Seek(8));
    std::uint32_t whole[2] = {0, 0};
    EXPECT_EQ(reader.ReadInt32ArrayFromBuffer(whole, 2), 2);
    EXPECT_EQ(whole[1], 4u);
}

TEST_F(FileReaderTest, BytesAndCharactersAtPositions)
{
    FileReader reader(4);
    OpenOn(reader, "abcdefghij");
    char dst[16];
    EXPECT_EQ(reader.ReadBytes(dst, 0), 0);
    EXPECT_EQ(reader.ReadBytes(dst, 6), 6);
    EXPECT_EQ(std::string(dst, 6), "abcdef");
    unsigned char udst[8];
    EXPECT_EQ(reader.ReadBytes(udst, 8), 4);
    EXPECT_EQ(udst[3], 'j');
    char ch = 0;
    ASSERT_TRUE(reader.ReadCharAt(1, ch));
    EXPECT_EQ(ch, 'b');
    unsigned char uch = 0;
    ASSERT_TRUE(reader.ReadCharAt(9, uch));
    EXPECT_EQ(uch, 'j');
    EXPECT_FALSE(reader.ReadCharAt(10, ch));
    EXPECT_FALSE(reader.ReadCharAt(-1, ch));
}

TEST_F(FileReaderTest, CStringsCountNewlinesAndEndAtANulOrTheFile)
{
    FileReader reader(4);
    OpenOn(reader, std::string("ab\0c\nde", 7));
    String text;
    ASSERT_TRUE(reader.ReadCString(text));
    EXPECT_EQ(Text(text), "ab");
    ASSERT_TRUE(reader.ReadCStringAt(0, text));
    EXPECT_EQ(Text(text), "ab");
    EXPECT_FALSE(reader.ReadCStringAt(3, text));    // the file ends before a NUL
    EXPECT_EQ(Text(text), "c\nde");
    ASSERT_TRUE(reader.Seek(3));
    ASSERT_TRUE(reader.ReadCString(text));          // true without a NUL
    EXPECT_EQ(Text(text), "c\nde");
    EXPECT_EQ(reader.GetLineNumber(), 2);
    EXPECT_FALSE(reader.ReadCString(text));
    EXPECT_EQ(Text(text), "c\nde");
}

TEST_F(FileReaderTest, NegativePositionsAreRefused)
{
    FileReader reader(4);
    OpenOn(reader, "abcdef");
    String text("kept");
    char dst[4] = "xy";
    std::int16_t s16 = 3;
    std::int32_t s32 = 3;
    float f = 3;
    double d = 3;
    char ch = 'q';
    EXPECT_FALSE(reader.ReadStringAt(-1, text, 2));
    EXPECT_FALSE(reader.ReadCStringAt(-1, text));
    EXPECT_FALSE(reader.ReadCharsAt(-1, dst, 2));
    EXPECT_FALSE(reader.ReadInt16At(-1, s16));
    EXPECT_FALSE(reader.ReadInt32At(-1, s32));
    EXPECT_FALSE(reader.ReadFloatAt(-1, f));
    EXPECT_FALSE(reader.ReadDoubleAt(-1, d));
    EXPECT_FALSE(reader.ReadCharAt(-1, ch));
    EXPECT_EQ(std::string(dst), "xy");
    EXPECT_EQ(s16 + s32, 6);
    EXPECT_EQ(reader.Tell(), 0);
}

TEST_F(FileReaderTest, StringsOfAGivenLength)
{
    FileReader reader(4);
    OpenOn(reader, std::string("ABIFx\0yz", 8) + "tail");
    String text;
    ASSERT_TRUE(reader.ReadStringAt(0, text, 4));
    EXPECT_EQ(Text(text), "ABIF");
    ASSERT_TRUE(reader.ReadStringAt(4, text, 4));   // a NUL is kept like any byte
    EXPECT_EQ(Text(text), std::string("x\0yz", 4));
    ASSERT_TRUE(reader.ReadStringAt(10, text, 0));
    EXPECT_EQ(text.length, 0);
    ASSERT_TRUE(reader.ReadStringAt(30, text, 4));  // past the end: empty
    EXPECT_EQ(text.length, 0);
    ASSERT_TRUE(reader.Seek(0));
    ASSERT_TRUE(reader.ReadStringAt(10, text, 4));
    EXPECT_EQ(Text(text), "il");
    // No byte is left now: the positioned string read refuses, the character read does not.
    EXPECT_FALSE(reader.ReadStringAt(0, text, 4));
    char dst[8];
    ASSERT_TRUE(reader.ReadCharsAt(0, dst, 4));
    EXPECT_EQ(std::string(dst), "ABIF");
    ASSERT_TRUE(reader.Seek(2));
    ASSERT_TRUE(reader.ReadString(text, 40));
    EXPECT_EQ(text.capacity, 41);                   // exactly n + 1 bytes
    EXPECT_EQ(Text(text), std::string("IFx\0yztail", 10));
    EXPECT_FALSE(reader.ReadString(text, 4));
}

TEST_F(FileReaderTest, CharacterRunsEndWithANul)
{
    FileReader reader(4);
    OpenOn(reader, "abcdef");
    char dst[8];
    ASSERT_TRUE(reader.ReadChars(dst, 4));
    EXPECT_EQ(std::string(dst), "abcd");
    ASSERT_TRUE(reader.ReadChars(dst, 4));          // two bytes left
    EXPECT_EQ(std::string(dst), "ef");
    std::memcpy(dst, "zz", 3);
    EXPECT_FALSE(reader.ReadChars(dst, 4));
    EXPECT_EQ(std::string(dst), "zz");
    ASSERT_TRUE(reader.ReadCharsAt(20, dst, 4));    // past the end: nothing
    EXPECT_EQ(std::string(dst), "");
}

// At the end of a file of whole blocks each string read is true once more
// with nothing, as ReadLine is.
TEST_F(FileReaderTest, StringReadsAtTheEndOfWholeBlocks)
{
    FileReader reader(4);
    OpenOn(reader, "abcd");
    char dst[8];
    ASSERT_TRUE(reader.ReadChars(dst, 4));
    String text("x");
    ASSERT_TRUE(reader.ReadString(text, 4));
    EXPECT_EQ(text.length, 0);
    EXPECT_FALSE(reader.ReadString(text, 4));

    for (int which = 0; which < 2; ++which) {
        FileReader again(4);
        OpenOn(again, "abcd", "again");
        ASSERT_TRUE(again.ReadChars(dst, 4));
        if (which == 0) {
            ASSERT_TRUE(again.ReadCString(text));
            EXPECT_EQ(text.length, 0);
            EXPECT_FALSE(again.ReadCString(text));
        } else {
            ASSERT_TRUE(again.ReadChars(dst, 4));
            EXPECT_EQ(std::string(dst), "");
            EXPECT_FALSE(again.ReadChars(dst, 4));
        }
    }
}

}  // namespace
