/*
 * Checks how Directory lists folders, tests access to them, finds the home and working folders and
 * splits paths, using real files in a temporary folder. The environment and the current folder
 * belong to the whole process, so SavedVariable and WorkingFolder put them back in their
 * destructors, even when an ASSERT leaves a test early. Expectations that depend on permission
 * bits make room for the superuser, whom the system lets past them.
 */
#include "Directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "StringTesting.h"
#include "TestSupport.h"

using Tervalion::Directory;
using StringTesting::Text;
using Tervalion::String;
using TestSupport::TempDir;

namespace {

using Names = std::vector<std::string>;

// Restores an environment variable when the test ends.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : name(name)
    {
        const char* value = std::getenv(name);
        // Unset and empty must stay apart, because the destructor removes the variable in the
        // first case and sets it to "" in the second.
        wasSet = value != nullptr;
        if (wasSet)
            saved = value;
    }
    ~SavedVariable()
    {
        if (wasSet)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name;
    bool wasSet;
    std::string saved;
};

// Runs the test inside a folder and returns to the old one afterwards.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path)
    {
        char buffer[4096];
        // The old folder has to be read before chdir; if it cannot be named, the root takes its
        // place.
        old = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    // Locals are destroyed in reverse order, so an object declared after its TempDir leaves the
    // folder before the TempDir is destroyed.
    ~WorkingFolder() { EXPECT_EQ(chdir(old.c_str()), 0); }

private:
    std::string old;
};

std::string RealWorkingFolder()
{
    // getcwd gives the path with links resolved, which makes it the reference for results that do
    // not come from PWD.
    char buffer[8192];
    EXPECT_NE(getcwd(buffer, sizeof buffer), nullptr);
    return buffer;
}

// The message and path of what Check throws, or "none".
std::string CheckFailure(const std::string& path, bool needRead, bool needWrite)
{
    try {
        Directory::Check(path.c_str(), needRead, needWrite);
    } catch (const Directory::Exception& e) {
        // The exception must carry the path exactly as it was passed in, not a resolved or
        // shortened form.
        EXPECT_EQ(std::string(e.GetPath()), path);
        return e.GetMessage();
    }
    return "none";
}

// A folder with files, hidden entries, sub-folders and entries that cannot
// be examined.
class DirectoryListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::WriteFile(dir / "b.ace", "b");
        TestSupport::WriteFile(dir / "A.ace", "A");
        TestSupport::WriteFile(dir / ".hidden", "h");
        TestSupport::MakeDir(dir / "sub");
        TestSupport::MakeDir(dir / "locked");
        ASSERT_EQ(chmod((dir / "locked").c_str(), 0), 0);
        // The relative target is looked up from the link's own folder, so this link leads to a
        // real folder and is listed as one.
        ASSERT_EQ(symlink("sub", (dir / "tosub").c_str()), 0);
        // The target does not exist, so the entry cannot be classified and must appear in neither
        // list.
        ASSERT_EQ(symlink("nothing", (dir / "dangling").c_str()), 0);
    }
    // Gives the owner access again, so that the folder can be opened and cleared. It runs even if
    // SetUp stops at a failed ASSERT.
    void TearDown() override { chmod((dir / "locked").c_str(), 0700); }

    // A folder of mode 0 opens for the superuser only.
    static Names WithLocked(Names names)
    {
        if (geteuid() == 0)
            names.insert(names.begin(), "locked");
        return names;
    }

    TempDir dir;
};

}  // namespace

TEST_F(DirectoryListing, SortsAndClassifies)
{
    const Directory listing(dir.Path().c_str());
    // "A.ace" comes first because A is 65 and b is 98; ".hidden" is left out.
    EXPECT_EQ(listing.files, (Names{"A.ace", "b.ace"}));
    EXPECT_EQ(listing.subdirectories, WithLocked({"sub", "tosub"}));
}

// Names sort by unsigned byte value, a name before every longer one that
// begins with it.
TEST(DirectoryTest, ListingOrderIsByUnsignedBytes)
{
    TempDir dir;
    // The byte 0xe9 is 233 unsigned but -23 as a signed char, so a signed comparison would put
    // that name first instead of last. The space (32) puts "a b" before "ab".
    for (const char* name : {"\xe9t\xe9", "z", "ab", "a", "B", "a b"})
        TestSupport::WriteFile(dir / name, "");
    const Directory listing(dir.Path().c_str());
    EXPECT_EQ(listing.files, (Names{"B", "a", "a b", "ab", "z", "\xe9t\xe9"}));
    EXPECT_TRUE(listing.subdirectories.empty());
}

TEST_F(DirectoryListing, HiddenEntries)
{
    Directory listing(dir.Path().c_str());
    // The second listing replaces the one made by the constructor; if it were added to it, "A.ace"
    // would appear twice. The path may end in a slash.
    ASSERT_TRUE(listing.Read((dir.Path() + "/").c_str(), true));
    EXPECT_EQ(listing.files, (Names{".hidden", "A.ace", "b.ace"}));
    Names folders = WithLocked({"sub", "tosub"});
    // With hidden entries on, the folder itself and its parent are listed too, and the dot (46)
    // sorts before letters.
    folders.insert(folders.begin(), {".", ".."});
    EXPECT_EQ(listing.subdirectories, folders);
}

TEST_F(DirectoryListing, UnopenableFolderKeepsTheLists)
{
    Directory listing(dir.Path().c_str());
    // A missing path and a plain file both fail to open as folders, and neither attempt may clear
    // what was read before.
    EXPECT_FALSE(listing.Read((dir / "missing").c_str(), false));
    EXPECT_FALSE(listing.Read((dir / "b.ace").c_str(), false));
    EXPECT_EQ(listing.files, (Names{"A.ace", "b.ace"}));
    EXPECT_EQ(listing.subdirectories, WithLocked({"sub", "tosub"}));

    // The constructor returns no result, so a failed first read shows only as two empty lists.
    const Directory missing((dir / "missing").c_str());
    EXPECT_TRUE(missing.files.empty());
    EXPECT_TRUE(missing.subdirectories.empty());

    // A folder is listed afresh: the old names go.
    ASSERT_TRUE(listing.Read((dir / "sub").c_str(), false));
    EXPECT_TRUE(listing.files.empty());
    EXPECT_TRUE(listing.subdirectories.empty());
}

TEST_F(DirectoryListing, ReadsTheWorkingFolder)
{
    SavedVariable pwd("PWD");
    WorkingFolder inside(dir.Path());
    // chdir does not change PWD, so it is set by hand to agree with the current folder.
    setenv("PWD", dir.Path().c_str(), 1);
    // Starts from the empty "sub", so the names found below can come only from
    // ReadWorkingDirectory.
    Directory listing((dir / "sub").c_str());
    ASSERT_TRUE(listing.ReadWorkingDirectory(false));
    EXPECT_EQ(listing.files, (Names{"A.ace", "b.ace"}));
}

TEST(DirectoryTest, CheckThrowsTheSixKinds)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "file", "x");
    TestSupport::MakeDir(dir / "readonly");
    TestSupport::MakeDir(dir / "writeonly");
    // 0500 lets the owner read and search but not write; 0300 on the next line allows writing and
    // searching but not reading.
    ASSERT_EQ(chmod((dir / "readonly").c_str(), 0500), 0);
    ASSERT_EQ(chmod((dir / "writeonly").c_str(), 0300), 0);
    // The link points to itself, so following it never ends and the system gives up with an error.
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);

    EXPECT_EQ(CheckFailure(dir / "file", false, false), "not a directory");
    EXPECT_EQ(CheckFailure(dir / "missing", true, true), "no such file or directory:");
    // A plain file in the middle of the path is reported as a missing path, not as "not a
    // directory", which is kept for the last component.
    EXPECT_EQ(CheckFailure(dir / "file/sub", false, false), "no such file or directory:");
    EXPECT_EQ(CheckFailure(dir / "readonly", false, true), "could not write to directory:");
    EXPECT_EQ(CheckFailure(dir / "readonly", true, true), "could not write to directory:");
    EXPECT_EQ(CheckFailure(dir / "writeonly", true, false), "could not read directory:");
    EXPECT_EQ(CheckFailure(dir / "loop", false, false), "could not access directory:");   // ELOOP

    // Only the owner's bits count, whoever runs the check.
    const unsigned int mode = Directory::Check((dir / "readonly").c_str(), true, false);
    // The returned mode holds the file type as well as the permission bits, so the comparisons
    // below mask with 07777 first.
    EXPECT_TRUE(S_ISDIR(mode));
    EXPECT_EQ(mode & 07777, 0500u);
    EXPECT_EQ(Directory::Check((dir / "writeonly").c_str(), false, true) & 07777, 0300u);
    EXPECT_EQ(Directory::Check(dir.Path().c_str(), true, true) & 0700, 0700u);

    // A folder on the path that may not be searched: only without superuser rights.
    TestSupport::MakeDir(dir / "closed");
    // The inner folder must be made before its parent is closed, as an ordinary user could not
    // create it afterwards.
    TestSupport::MakeDir(dir / "closed/inner");
    ASSERT_EQ(chmod((dir / "closed").c_str(), 0), 0);
    if (geteuid() != 0) {
        EXPECT_EQ(CheckFailure(dir / "closed/inner", false, false), "permission denied");
    }
    // Full owner access is given back so that an ordinary user can enter and empty these folders
    // again.
    chmod((dir / "closed").c_str(), 0700);
    chmod((dir / "readonly").c_str(), 0700);
    chmod((dir / "writeonly").c_str(), 0700);
}

TEST(DirectoryTest, ExceptionClassesAndMessages)
{
    const std::function<void()> throws[] = {
        [] { throw Directory::AccessError("p1"); },
        [] { throw Directory::NotFound("p2"); },
        [] { throw Directory::NotADirectory("p3"); },
        [] { throw Directory::PermissionDenied("p4"); },
        [] { throw Directory::NotReadable("p5"); },
        [] { throw Directory::NotWriteable("p6"); },
    };
    // Same order as the array above: entry i is the text of the exception that carries path "p"
    // plus i + 1.
    const Names messages = {
        "could not access directory:", "no such file or directory:", "not a directory",
        "permission denied",           "could not read directory:",  "could not write to directory:",
    };
    for (size_t i = 0; i < messages.size(); ++i) {
        try {
            throws[i]();
            ADD_FAILURE() << "nothing thrown";
        } catch (Directory::Exception& e) {
            EXPECT_EQ(std::string(e.GetMessage()), messages[i]);
            EXPECT_EQ(std::string(e.GetPath()), "p" + std::to_string(i + 1));
        }
    }
}

TEST(DirectoryTest, Exists)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "file", "");
    EXPECT_TRUE(Directory::Exists((dir / "file").c_str()));
    EXPECT_TRUE(Directory::Exists(String(dir.Path())));
    EXPECT_FALSE(Directory::Exists((dir / "none").c_str()));
    // A path that runs through a plain file counts as absent and raises no error.
    EXPECT_FALSE(Directory::Exists(String((dir / "file/x"))));
}

TEST(DirectoryTest, HomeDirectory)
{
    SavedVariable home("HOME");
    setenv("HOME", "/x/y", 1);
    EXPECT_EQ(Text(Directory::GetHomeDirectory()), "/x/y/");
    // A slash is added only if there is none at the end, so "/x/y" and "/x/y/" give the same
    // result. An empty HOME becomes "/", while an unset one gives an empty text.
    setenv("HOME", "/x/y/", 1);
    EXPECT_EQ(Text(Directory::GetHomeDirectory()), "/x/y/");
    setenv("HOME", "", 1);
    EXPECT_EQ(Text(Directory::GetHomeDirectory()), "/");
    unsetenv("HOME");
    EXPECT_EQ(Text(Directory::GetHomeDirectory()), "");
}

// PWD is taken as it is (links unresolved) only when it is absolute and names
// the current folder; otherwise the system's current folder is used.
TEST(DirectoryTest, WorkingDirectory)
{
    SavedVariable pwd("PWD");
    TempDir dir;
    TestSupport::MakeDir(dir / "real");
    ASSERT_EQ(symlink("real", (dir / "link").c_str()), 0);
    WorkingFolder inside(dir / "real");
    // The results end in a slash, which getcwd does not add.
    const std::string real = RealWorkingFolder() + "/";

    setenv("PWD", (dir / "real").c_str(), 1);
    EXPECT_EQ(Text(Directory::GetWorkingDirectory()), dir / "real/");
    setenv("PWD", (dir / "real/").c_str(), 1);
    EXPECT_EQ(Text(Directory::GetWorkingDirectory()), dir / "real/");
    setenv("PWD", (dir / "link").c_str(), 1);
    EXPECT_EQ(Text(Directory::GetWorkingDirectory()), dir / "link/");

    // "/" is absolute but names another folder, and "." names the right one but is relative; both
    // conditions must hold for PWD to be used.
    const char* misleading[] = {"/", "/x/y", ".", "real/..", ""};
    for (const char* value : misleading) {
        setenv("PWD", value, 1);
        EXPECT_EQ(Text(Directory::GetWorkingDirectory()), real) << value;
    }
    unsetenv("PWD");
    EXPECT_EQ(Text(Directory::GetWorkingDirectory()), real);
}

// A current folder whose name does not fit the first buffers.
TEST(DirectoryTest, LongWorkingDirectory)
{
    SavedVariable pwd("PWD");
    TempDir dir;
    std::string path = dir.Path();
    const std::string part(100, 'd');
    // Twelve levels of 101 characters add 1212 to the path, enough to pass the 1024 checked below.
    for (int i = 0; i < 12; ++i) {
        path += "/" + part;
        TestSupport::MakeDir(path);
    }
    WorkingFolder inside(path);
    unsetenv("PWD");
    const std::string real = RealWorkingFolder();
    ASSERT_GT(real.size(), 1024u);
    EXPECT_EQ(Text(Directory::GetWorkingDirectory()), real + "/");
}

// A current folder that the system cannot name (it was removed) gives a
// warning with the error number and "/".
TEST(DirectoryTest, WorkingDirectoryTheSystemCannotName)
{
    SavedVariable pwd("PWD");
    TempDir dir;
    TestSupport::MakeDir(dir / "gone");
    WorkingFolder inside(dir / "gone");
    // The process stays in the removed folder, but getcwd now fails with ENOENT, the number
    // expected in the warning.
    ASSERT_EQ(rmdir((dir / "gone").c_str()), 0);
    unsetenv("PWD");
    testing::internal::CaptureStderr();
    const String folder = Directory::GetWorkingDirectory();
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Text(folder), "/");
    EXPECT_EQ(warning, "Warning: getpwd failed: " + std::to_string(ENOENT) + "\n");

    // A PWD that still names the removed folder is not taken either.
    setenv("PWD", (dir / "gone").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Text(Directory::GetWorkingDirectory()), "/");
    // Ends the capture started above; without this call the next capture could not begin.
    testing::internal::GetCapturedStderr();
}

TEST(DirectoryTest, PathHelpers)
{
    struct Case {
        const char* path;
        const char* base;
        const char* extension;
        const char* dirPart;
    };
    // The extension follows the last dot of the base name, so the dot in "a.b/c" does not count. A
    // dot that starts the whole path gives none, yet "a/.c" gives "c". The folder part keeps its
    // final slash.
    const Case cases[] = {
        {"a/b.tar.gz", "b.tar.gz", "gz", "a/"},
        {".bashrc", ".bashrc", "", ""},
        {"a/.c", ".c", "c", "a/"},
        {"a.b/c", "c", "", "a.b/"},
        {"a/b/c", "c", "", "a/b/"},
        {"a/b/", "", "", "a/b/"},
        {"plain", "plain", "", ""},
        {"/", "", "", "/"},
        {"", "", "", ""},
        {"x.", "x.", "", ""},
    };
    for (const Case& c : cases) {
        const String path(c.path);
        EXPECT_EQ(Text(Directory::GetBaseName(path)), c.base) << c.path;
        EXPECT_EQ(Text(Directory::GetExtension(path)), c.extension) << c.path;
        EXPECT_EQ(Text(Directory::GetDirPart(path)), c.dirPart) << c.path;
    }

    // Each entry holds the input, the path as the call leaves it, and the returned parent.
    const std::pair<const char*, std::pair<const char*, const char*>> parents[] = {
        {"a/b/", {"a/b", "a/"}},
        {"a/b", {"a/b", "a/"}},
        {"/", {"", ""}},
        {"/top", {"/top", "/"}},
        {"name", {"name", ""}},
    };
    for (const auto& p : parents) {
        // GetParentDir changes its argument by dropping a final slash: "a/b/" becomes "a/b" and
        // "a/" is returned. Each case therefore needs its own String that is not const.
        String path(p.first);
        const String parent = Directory::GetParentDir(path);
        EXPECT_EQ(Text(path), p.second.first) << p.first;
        EXPECT_EQ(Text(parent), p.second.second) << p.first;
    }
}
