// InputFile and the readers on it: each reader reads from its own place,
// also on several threads at once, and all of them read the file the name
// led to when it was opened, whatever is renamed over the name later.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "FileReader.h"
#include "InputFile.h"
#include "TestSupport.h"

namespace {

using Tervalion::FileReader;
using Tervalion::InputFile;
using Tervalion::String;

std::string Text(const String& s)
{
    return std::string(s.data, static_cast<std::size_t>(s.length));
}

// Numbered lines of different lengths, 100 of them.
std::string Numbered(const std::string& prefix)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += prefix + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x') + "\n";
    return text;
}

// Every line from position on through the reader, joined again.
std::string ReadFrom(FileReader& reader, long long position)
{
    std::string text;
    String line;
    if (!reader.Seek(position))
        return "no seek";
    while (reader.ReadLine(line))
        text += Text(line) + "\n";
    return text;
}

// The text in a fresh folder's file, held open.
class InputFileTest : public ::testing::Test {
protected:
    void OpenWith(const std::string& text)
    {
        TestSupport::WriteFile(path, text);
        ASSERT_TRUE(file.Open(path.c_str()));
    }

    TestSupport::TempDir dir;
    const std::string path = dir / "file";
    InputFile file;
};

TEST_F(InputFileTest, ReadersOfOneFileKeepTheirOwnPlaces)
{
    const std::string text = Numbered("line ");
    OpenWith(text);

    // Blocks of 16 bytes: the two readers' block reads interleave.
    FileReader first(16);
    FileReader second(16);
    ASSERT_TRUE(first.Open(file));
    const long long middle = static_cast<long long>(text.find("line 50"));
    ASSERT_TRUE(second.OpenAt(file, middle));
    const std::vector<std::string> lines = TestSupport::Lines(text);
    String a;
    String b;
    for (std::size_t i = 0; i < 50; ++i) {
        ASSERT_TRUE(first.ReadLine(a));
        ASSERT_TRUE(second.ReadLine(b));
        EXPECT_EQ(Text(a), lines[i]);
        EXPECT_EQ(Text(b), lines[50 + i]);
    }
    EXPECT_FALSE(second.ReadLine(b));
    EXPECT_EQ(first.Tell(), middle);
    EXPECT_EQ(ReadFrom(first, 0), text);

    // One reader reads a file at a time; a closed reader opens again.
    EXPECT_FALSE(first.Open(file));
    EXPECT_FALSE(first.Open(path.c_str()));
    first.Close();
    ASSERT_TRUE(first.OpenAt(file, middle));
    EXPECT_EQ(ReadFrom(first, middle), text.substr(static_cast<std::size_t>(middle)));
    EXPECT_FALSE(first.OpenAt(file, -1));
}

TEST_F(InputFileTest, ThreadsReadOneFileAtOnce)
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += Numbered("row " + std::to_string(i) + " ");
    OpenWith(text);
    // Each thread with blocks of another size, each read as a reader of
    // that size reads the file by its name.
    std::vector<std::string> read(8);
    std::vector<std::string> expected(read.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < read.size(); ++t) {
        const int blockSize = static_cast<int>(7 + t);
        FileReader byName(blockSize);
        ASSERT_TRUE(byName.Open(path.c_str()));
        expected[t] = ReadFrom(byName, 0);
        threads.emplace_back([this, &read, t, blockSize] {
            FileReader reader(blockSize);
            if (!reader.Open(file))
                return;
            for (int round = 0; round < 5; ++round)
                read[t] = ReadFrom(reader, 0);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < read.size(); ++t)
        EXPECT_TRUE(read[t] == expected[t]) << "blocks of " << 7 + t << " bytes";
}

TEST_F(InputFileTest, TheFileOpenedStaysWhateverIsPutUnderItsName)
{
    const std::string old = Numbered("old ");
    OpenWith(old);
    TestSupport::WriteFile(dir / "new", Numbered("new "));
    ASSERT_EQ(std::rename((dir / "new").c_str(), path.c_str()), 0);
    FileReader reader(64);
    ASSERT_TRUE(reader.Open(file));
    EXPECT_EQ(ReadFrom(reader, 0), old);
    reader.Close();
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_TRUE(reader.Open(file));
    EXPECT_EQ(ReadFrom(reader, 0), old);
    reader.Close();

    // Opened anew, it holds the file under the name then.
    TestSupport::WriteFile(path, "newest\n");
    ASSERT_TRUE(file.Open(path.c_str()));
    ASSERT_TRUE(reader.Open(file));
    EXPECT_EQ(ReadFrom(reader, 0), "newest\n");
}

TEST_F(InputFileTest, FailuresOfOpeningAndReading)
{
    FileReader reader(64);
    EXPECT_FALSE(file.IsOpen());
    errno = 0;
    EXPECT_FALSE(reader.Open(file));
    EXPECT_EQ(errno, EBADF);

    EXPECT_FALSE(file.Open((dir / "missing").c_str()));
    EXPECT_EQ(file.OpenError(), ENOENT);
    errno = 0;
    EXPECT_FALSE(reader.Open(file));
    EXPECT_EQ(errno, ENOENT);
    char byte;
    EXPECT_EQ(file.ReadAt(&byte, 1, 0), -1);

    // A folder opens, but reading it fails, as with a reader of its own.
    ASSERT_TRUE(file.Open(dir.Path().c_str()));
    EXPECT_EQ(file.OpenError(), 0);
    ASSERT_TRUE(reader.Open(file));
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.Error(), EISDIR);
    String line;
    EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
