// FileWriter on temporary files: what reaches the file and when, the failure
// state, and the byte layouts of the binary and field writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FileReader.h"
#include "FileWriter.h"
#include "FileTesting.h"
#include "TestSupport.h"

using Tervalion::FileReader;
using Tervalion::FileWriter;
using Tervalion::String;
using FileTesting::Bytes;
using FileTesting::NativeBytes;

namespace {

// Gives each test its own temporary folder and the name of a file in it that does not exist until
// a writer opens it or the test writes it. Tests compare SizeOnDisk, taken while the writer is
// still open, with Contents, read after Close, to tell bytes handed over from bytes still pending
// in the buffer.
class FileWriterTest : public ::testing::Test {
protected:
    // Size of the file on disk: the bytes handed over so far.
    long long SizeOnDisk() const
    {
        struct stat status;
        // A missing file gives -1, so it can't be mistaken for an empty file, whose size is 0.
        return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
    }

    std::string Contents() const { return TestSupport::ReadFile(path); }

    // What the writes of fill leave in a file when closed.
    template <typename Fill>
    std::string Written(Fill fill, int bufferSize = 4)
    {
        // The default of 4 bytes makes even short texts cross several block edges. Tests that need
        // everything to stay pending pass a larger size.
        FileWriter writer(bufferSize);
        // EXPECT rather than ASSERT, because the fatal assertions of googletest return without a
        // value and so don't compile in a function that returns a string.
        EXPECT_TRUE(writer.Open(path.c_str()));
        fill(writer);
        EXPECT_TRUE(writer.Close());
        // Read only after Close, since the last partial block reaches the file there.
        return Contents();
    }

    TestSupport::TempDir dir;
    // Initialised from dir, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::string path = dir / "out";
};

// ---- The buffer ----

TEST_F(FileWriterTest, WholeBuffersAreHandedOverAsTheyFill)
{
    // The sizes below rest on a default buffer of 1024 bytes. The first write leaves 1000 bytes
    // pending, and 24 more fill the buffer, which is handed over at once and not at the next
    // write.
    FileWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    writer.Write(std::string(1000, 'a').c_str());
    EXPECT_EQ(SizeOnDisk(), 0);
    writer.Write(std::string(24, 'b').c_str());     // exactly the free room
    EXPECT_EQ(SizeOnDisk(), 1024);
    // 2560 is 2 * 1024 + 512, so the file grows from 1024 to 3072. The 512 left over and the 511
    // of the next write make 1023, one byte short of a hand-over.
    writer.Write(std::string(2560, 'c').c_str());
    EXPECT_EQ(SizeOnDisk(), 3072);                  // two more whole buffers, 512 pending
    writer.Write(std::string(511, 'd').c_str());
    EXPECT_EQ(SizeOnDisk(), 3072);
    writer.NewLine();                               // into the last free byte
    EXPECT_EQ(SizeOnDisk(), 4096);
    // Empty text, as a C string or a default String, must neither change the file nor disturb the
    // buffer that has just been emptied.
    writer.Write("");
    writer.Write(String());
    EXPECT_EQ(SizeOnDisk(), 4096);
    writer.Write("tail");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Contents(), std::string(1000, 'a') + std::string(24, 'b') + std::string(2560, 'c') +
                              std::string(511, 'd') + "\ntail");
}

TEST_F(FileWriterTest, DestroyingWithoutCloseKeepsOnlyWholeBlocks)
{
    {
        // With blocks of 4, "abcd" and "efgh" are handed over during the write and "ij" stays
        // pending. The destructor doesn't write it, so a caller who wants the tail has to call
        // Close.
        FileWriter writer(4);
        ASSERT_TRUE(writer.Open(path.c_str()));
        writer.Write("abcdefghij");
    }
    EXPECT_EQ(Contents(), "abcdefgh");
}

TEST_F(FileWriterTest, BytesWrittenBeforeOpenAreDropped)
{
    EXPECT_EQ(Written([](FileWriter& w) { w.Write("ab"); }), "ab");
    FileWriter writer(4);
    // Three bytes stay below the block size, so no hand-over is tried and no failure arises. Open
    // then starts with an empty buffer, or "xyz" would come before "ok".
    writer.Write("xyz");
    ASSERT_TRUE(writer.Open(path.c_str()));
    writer.Write("ok");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Contents(), "ok");
}

TEST_F(FileWriterTest, OpenAppendKeepsTheOldContents)
{
    TestSupport::WriteFile(path, "old\n");
    FileWriter writer(4);
    ASSERT_TRUE(writer.OpenAppend(String(path.c_str())));
    writer.WriteLine("new text");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Contents(), "old\nnew text\n");

    // The same writer serves again after Close, this time through Open.
    ASSERT_TRUE(writer.Open(path.c_str()));         // Open cuts the file
    writer.Write('x');
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Contents(), "x");
}

TEST_F(FileWriterTest, ExistsSeesAnyEntry)
{
    FileWriter writer;
    // Exists needs no open file, and a folder counts as well as a file, even an empty one.
    EXPECT_TRUE(writer.Exists(dir.Path().c_str()));
    EXPECT_FALSE(writer.Exists(String(path.c_str())));
    TestSupport::WriteFile(path, "");
    EXPECT_TRUE(writer.Exists(path.c_str()));
}

TEST_F(FileWriterTest, WithoutABufferEveryWriteGoesStraightToTheFile)
{
    FileWriter writer(0);
    ASSERT_TRUE(writer.Open(path.c_str()));
    // The digit and its space are on disk before Close, as there is no buffer to hold them.
    writer.WriteWord(7);
    EXPECT_EQ(SizeOnDisk(), 2);
    EXPECT_TRUE(writer.Close());
    // The size is changed between Close and the next Open. The three bytes below then stay pending
    // in a buffer of 8.
    writer.SetBufferSize(8);
    ASSERT_TRUE(writer.Open(path.c_str()));
    writer.Write("abc");
    EXPECT_EQ(SizeOnDisk(), 0);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Contents(), "abc");
}

// ---- Text writes ----

TEST_F(FileWriterTest, TextWritesWithTheirTerminators)
{
    String word("word");
    // DoubleToText hands over an array that the caller must free, hence the unique_ptr. Taking the
    // expected text from it ties the writer to the same number format without spelling out the
    // digits of 1/3 here.
    std::unique_ptr<char[]> half(String::DoubleToText(0.5));
    std::unique_ptr<char[]> third(String::DoubleToText(1.0 / 3));
    // Calls the text writes with different argument types, since each overload could get its
    // terminator wrong by itself. WriteWord ends with a space, WriteLine with a newline,
    // WriteSeparated with the given character, and Write with nothing.
    std::string text = Written([&](FileWriter& w) {
        w.WriteLine(-7);
        w.WriteWord('x');
        w.WriteSeparated(12, ',');
        w.WriteSeparated(word, ';');
        w.WriteSeparated("t", '|');
        w.WriteSeparated('c', '-');
        w.WriteSeparated(0.5, '=');
        w.WriteWord(word);
        w.WriteWord("w");
        w.WriteWord(-3);
        w.WriteWord(1.0 / 3);
        w.WriteLine(word);
        w.WriteLine("line");
        w.WriteLine('z');
        w.WriteLine(0.5);
        w.Write(word);
        w.Write(42);
        w.Write(1.0 / 3);
        w.Write('!');
        w.WriteRepeated('-', 5);
        w.WriteRepeated('=', 0);
        w.NewLine();
    });
    std::string h(half.get()), t(third.get());
    EXPECT_EQ(text, "-7\nx 12,word;t|c-" + h + "=word w -3 " + t + " word\nline\nz\n" + h + "\nword42" + t +
                        "!-----\n");
}

TEST_F(FileWriterTest, TrimTrailingBlankLinesOnThePendingBytes)
{
    struct Case { std::string before, after; };
    // Blank lines at the end go, including those holding only spaces, tabs or a carriage return,
    // but the line end of the last text line and any spaces before it stay. Text without a final
    // newline is left alone. Where no text is pending, "\n\n\n" keeps two newlines, not one.
    const Case cases[] = {
        {"ab\n\n\n", "ab\n"},
        {"ab  \n \t\n", "ab  \n"},
        {"ab", "ab"},
        {"ab \t", "ab \t"},
        {"\n\n\n", "\n\n"},
        {"\n", "\n"},
        {" ", " "},
        {"x\r\n\r\n", "x\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // A buffer of 64 holds each case whole, so the trim can see all of it.
        EXPECT_EQ(Written([&](FileWriter& w) { w.Write(c.before.c_str()); w.TrimTrailingBlankLines(); }, 64),
                  c.after);
    }
    // Bytes already handed over stay; with nothing pending nothing changes.
    EXPECT_EQ(Written([](FileWriter& w) { w.Write("ab\n\n"); w.TrimTrailingBlankLines(); }), "ab\n\n");
    // "ab\n\n" has already gone to the file as a block. The three pending newlines are cut to two,
    // which leaves four in all.
    EXPECT_EQ(Written([](FileWriter& w) { w.Write("ab\n\n\n\n\n"); w.TrimTrailingBlankLines(); }), "ab\n\n\n\n");
    EXPECT_EQ(Written([](FileWriter& w) { w.TrimTrailingBlankLines(); w.Write("a"); }), "a");
}

// ---- Binary, fixed-width and padded writes ----

TEST_F(FileWriterTest, IntegersAreBigEndianAndFloatsNative)
{
    std::string bytes = Written([](FileWriter& w) {
        // The braced types choose between the signed and unsigned overloads. 258 is 0x0102 and
        // gives bytes 1, 2; -2 is 0xFFFE and gives 255, 254.
        w.WriteInt16(std::uint16_t{258});
        w.WriteInt16(std::int16_t{-2});
        w.WriteInt32(std::int32_t{1});
        w.WriteInt32(std::int32_t{-1});
        w.WriteInt32(std::uint32_t{0x01020304});
        w.WriteFloat(1.0f);
        w.WriteDouble(-2.25);
    });
    EXPECT_EQ(bytes, Bytes({1, 2, 255, 254, 0, 0, 0, 1, 255, 255, 255, 255, 1, 2, 3, 4}) + NativeBytes(1.0f) +
                         NativeBytes(-2.25));
    const std::uint16_t probe = 1;
    // NativeBytes would follow any byte order, so this checks literal bytes where the order is
    // known. The float starts at offset 16, after two 16-bit and three 32-bit integers.
    if (*reinterpret_cast<const unsigned char*>(&probe) == 1) {
        EXPECT_EQ(bytes.substr(16, 4), Bytes({0, 0, 128, 63}));     // little-endian
    }
}

TEST_F(FileWriterTest, ArraysAndRawBytes)
{
    const std::int16_t s16[] = {1, -1};
    const std::uint16_t u16[] = {0xABCD};
    const std::int32_t s32[] = {-2};
    const std::uint32_t u32[] = {7};
    const float floats[] = {0.5f, 2.0f};
    const double doubles[] = {3.5};
    const unsigned char raw[] = {0, 200, 10};
    std::string bytes = Written([&](FileWriter& w) {
        w.WriteInt16Array(s16, 2);
        w.WriteInt16Array(u16, 1);
        w.WriteInt32Array(s32, 1);
        w.WriteInt32Array(u32, 1);
        w.WriteFloatArray(floats, 2);
        w.WriteDoubleArray(doubles, 1);
        w.WriteBytes(raw, 3);
        // The count decides, not the terminator: only "xy" is written.
        w.WriteBytes("xyz", 2);
        w.WriteByte('\0');
        w.WriteByte(static_cast<unsigned char>(255));
        // Counts of 0 or less write nothing.
        w.WriteInt16Array(s16, 0);
        w.WriteInt16Array(u16, -1);
        w.WriteInt32Array(s32, 0);
        w.WriteInt32Array(u32, -3);
        w.WriteFloatArray(floats, 0);
        w.WriteDoubleArray(doubles, -1);
        w.WriteBytes(raw, 0);
    });
    EXPECT_EQ(bytes, Bytes({0, 1, 255, 255, 0xAB, 0xCD, 255, 255, 255, 254, 0, 0, 0, 7}) + NativeBytes(0.5f) +
                         NativeBytes(2.0f) + NativeBytes(3.5) + Bytes({0, 200, 10}) + "xy" + Bytes({0, 255}));
}

TEST_F(FileWriterTest, ValueStraddlesABlockEdge)
{
    FileWriter writer(4);
    ASSERT_TRUE(writer.Open(path.c_str()));
    writer.Write("abc");
    writer.WriteInt16(std::uint16_t{0x0102});       // the high byte completes the block
    EXPECT_EQ(SizeOnDisk(), 4);
    writer.WriteByte('y');
    writer.WriteInt16(std::uint16_t{0x0304});       // exactly fills the free room
    EXPECT_EQ(SizeOnDisk(), 8);
    writer.WriteByte('z');
    writer.WriteInt32(std::uint32_t{0x05060708});   // three bytes here, one in the next block
    EXPECT_EQ(SizeOnDisk(), 12);
    // The byte 8 is still pending here, so Close brings the file from 12 to 13 bytes.
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Contents(), "abc" + Bytes({1, 2}) + "y" + Bytes({3, 4}) + "z" + Bytes({5, 6, 7, 8}));
}

TEST_F(FileWriterTest, ZeroTerminatedFixedAndPaddedFields)
{
    struct Case { std::string expected; void (*write)(FileWriter&); };
    // WriteFixed gives exactly the asked width, cutting longer text and filling shorter text with
    // spaces. WritePadded only fills: text longer than the width stays whole, and a width of 0 or
    // less adds nothing. Its last argument puts the spaces in front when true and behind when
    // false.
    const Case cases[] = {
        {Bytes({0}), [](FileWriter& w) { w.WriteCString(""); }},
        {std::string("ab\0", 3), [](FileWriter& w) { w.WriteCString(String("ab")); }},
        {"abc", [](FileWriter& w) { w.WriteFixed("abcdef", 3); }},
        {"ab   ", [](FileWriter& w) { w.WriteFixed(String("ab"), 5); }},
        {"", [](FileWriter& w) { w.WriteFixed("ab", 0); }},
        {"   ab", [](FileWriter& w) { w.WritePadded("ab", 5, true); }},
        {"ab   ", [](FileWriter& w) { w.WritePadded(String("ab"), 5, false); }},
        {"abcdef", [](FileWriter& w) { w.WritePadded("abcdef", 3, true); }},
        {"ab", [](FileWriter& w) { w.WritePadded("ab", -4, false); }},
        {"x", [](FileWriter& w) { w.WritePadded('x', 0, true); }},
        {"  x", [](FileWriter& w) { w.WritePadded('x', 3, true); }},
        {"x  ", [](FileWriter& w) { w.WritePadded('x', 3, false); }},
        {"   42", [](FileWriter& w) { w.WritePadded(42, 5, true); }},
        {"-1  ", [](FileWriter& w) { w.WritePadded(-1, 4, false); }},
        {"  0.5", [](FileWriter& w) { w.WritePadded(0.5, 5, true); }},
        {"a1b", [](FileWriter& w) { w << "a" << 1 << 'b'; }},
        {"s0.5", [](FileWriter& w) { w << String("s") << 0.5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Written(c.write), c.expected);
    }
}

TEST_F(FileWriterTest, BinaryValuesReadBackByteForByte)
{
    const std::int16_t shorts[] = {0, 1, -1, 32767, -32768, 258};
    const std::uint32_t words[] = {0, 1, 0xFFFFFFFFu, 0x80000000u, 0x01020304u};
    const float floats[] = {1.0f, -0.1f, 3.4e38f};
    const double doubles[] = {0.1, -1e300, 2.5};
    // A double needs a buffer of at least 8 bytes to be read.
    for (int size : {4, 8, 16}) {
        SCOPED_TRACE(size);
        // At size 4 the doubles are left out on both sides, and the zero counts must then work as
        // well.
        int doubleCount = size >= 8 ? 3 : 0;
        std::string written = Written([&](FileWriter& w) {
            w.WriteByte('\x7f');                    // shifts every value off the block edges
            w.WriteInt16Array(shorts, 6);
            w.WriteInt32Array(words, 5);
            w.WriteFloatArray(floats, 3);
            w.WriteDoubleArray(doubles, doubleCount);
        }, size);
        // With doubles this is 1 + 12 + 20 + 12 + 24 = 69 bytes, without them 45.
        EXPECT_EQ(written.size(), 1 + sizeof shorts + sizeof words + sizeof floats +
                                      sizeof(double) * static_cast<size_t>(doubleCount));
        FileReader reader(size);
        ASSERT_TRUE(reader.Open(path.c_str()));
        char ch = 0;
        // Takes the shifting byte off first, or every later value would be read one byte out of
        // place.
        ASSERT_TRUE(reader.ReadChar(ch));
        std::int16_t shortsBack[6];
        std::uint32_t wordsBack[5];
        float floatsBack[3];
        double doublesBack[3];
        EXPECT_EQ(reader.ReadInt16Array(shortsBack, 6), 6);
        EXPECT_EQ(reader.ReadInt32Array(wordsBack, 5), 5);
        EXPECT_EQ(reader.ReadFloatArray(floatsBack, 3), 3);
        EXPECT_EQ(reader.ReadDoubleArray(doublesBack, doubleCount), doubleCount);
        EXPECT_TRUE(reader.AtEnd());
        // memcmp compares the bits, so a float or double that came back merely close would fail.
        EXPECT_EQ(std::memcmp(shortsBack, shorts, sizeof shorts), 0);
        EXPECT_EQ(std::memcmp(wordsBack, words, sizeof words), 0);
        EXPECT_EQ(std::memcmp(floatsBack, floats, sizeof floats), 0);
        EXPECT_EQ(std::memcmp(doublesBack, doubles, sizeof(double) * static_cast<size_t>(doubleCount)), 0);
    }
}

// ---- Failures ----

TEST_F(FileWriterTest, FullDeviceIsReported)
{
    // Linux's /dev/full can be opened, but each write to it fails as if the disk were full.
    if (!TestSupport::FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    FileWriter writer(4);
    ASSERT_TRUE(writer.Open("/dev/full"));
    EXPECT_FALSE(writer.Failed());
    writer.Write("abcdef");                         // one block handed over
    EXPECT_TRUE(writer.Failed());
    EXPECT_FALSE(writer.Close());

    // Bytes that only the close hands over are reported by the close.
    ASSERT_TRUE(writer.Open("/dev/full"));
    // Two bytes don't fill the block, so the device hasn't been tried yet and Failed is still
    // false.
    writer.Write("ab");
    EXPECT_FALSE(writer.Failed());
    EXPECT_FALSE(writer.Close());
    EXPECT_TRUE(writer.Failed());
}

TEST_F(FileWriterTest, FailureLastsUntilTheNextOpen)
{
    FileWriter writer(4);
    // The parent folders don't exist, so the file can't be created.
    std::string missing = dir / "no/such/folder";
    EXPECT_FALSE(writer.Open(missing.c_str()));
    EXPECT_TRUE(writer.Failed());
    writer.Write("lost bytes");
    EXPECT_TRUE(writer.Failed());
    EXPECT_FALSE(writer.Close());                   // no file was open

    // A successful Open clears the failure, and nothing of "lost bytes" may turn up in the new
    // file.
    ASSERT_TRUE(writer.Open(path.c_str()));
    EXPECT_FALSE(writer.Failed());
    writer.Write("kept");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Contents(), "kept");

    // A hand-over with no file open is a failure too, until the next open.
    writer.Write("abcdef");
    EXPECT_TRUE(writer.Failed());
    ASSERT_TRUE(writer.Open(path.c_str()));
    EXPECT_FALSE(writer.Failed());
    EXPECT_TRUE(writer.Close());
}

TEST_F(FileWriterTest, OpenWhileAFileIsOpenFails)
{
    FileWriter writer(4);
    ASSERT_TRUE(writer.Open(path.c_str()));
    // "abcd" is handed over now and "ef" stays pending. The refused Open below marks the writer as
    // failed, and Close then leaves those two bytes out of the file.
    writer.Write("abcdef");
    std::string other = dir / "other";
    EXPECT_FALSE(writer.Open(other.c_str()));
    // The refusal comes before the second file is created.
    EXPECT_FALSE(TestSupport::FileExists(other));
    EXPECT_TRUE(writer.Failed());
    EXPECT_FALSE(writer.Close());                   // the first file closes, its failure reported
    EXPECT_EQ(Contents(), "abcd");
    ASSERT_TRUE(writer.Open(other.c_str()));
    EXPECT_TRUE(writer.Close());
}

TEST_F(FileWriterTest, ExclusiveOpenCreatesOnlyNewPrivateFiles)
{
    FileWriter writer(4);
    ASSERT_TRUE(writer.OpenExclusive(path.c_str()));
    writer.Write("temporary");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Contents(), "temporary");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // An existing file is neither opened nor changed.
    EXPECT_FALSE(writer.OpenExclusive(String(path.c_str())));
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(Contents(), "temporary");

    // A symbolic link is not followed, not even a dangling one.
    std::string target = dir / "target";
    std::string link = dir / "link";
    // The target doesn't exist yet, so an ordinary creating open would follow the link and make
    // it. The second attempt, after the target is written, covers a link to an existing file.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(writer.OpenExclusive(link.c_str()));
    EXPECT_FALSE(TestSupport::FileExists(target));
    TestSupport::WriteFile(target, "target");
    EXPECT_FALSE(writer.OpenExclusive(link.c_str()));
    EXPECT_EQ(TestSupport::ReadFile(target), "target");
}

}  // namespace
