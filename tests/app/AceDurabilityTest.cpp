// The ACE file, the user's assembly, reaches the disk before it replaces the
// old one, and its folder entry after: the write-back and tag clearing sync
// the complete new file under its hidden name, then the folder. PHD files are
// not synced. The test program's own fsync notes what is synced.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WriteBackTesting.h"

using TestSupport::ReadFile;
using TestSupport::WriteFile;
using WriteBackTesting::Project;

namespace {

// One fsync: the name of the file or folder and its size at that moment.
struct Synced {
    std::string path;
    long long size;
    bool folder;
};

std::mutex syncedMutex;
std::vector<Synced>* synced = nullptr;   // notes while a test listens

// Notes the fsync calls of the code under test while it lives.
class SyncListener {
public:
    SyncListener()
    {
        std::lock_guard<std::mutex> lock(syncedMutex);
        synced = &calls;
    }
    ~SyncListener()
    {
        std::lock_guard<std::mutex> lock(syncedMutex);
        synced = nullptr;
    }
    std::vector<Synced> Calls() const
    {
        std::lock_guard<std::mutex> lock(syncedMutex);
        return calls;
    }

private:
    std::vector<Synced> calls;
};

}  // namespace

// Takes the place of the C library's fsync in this test program.
extern "C" int fsync(int fd)
{
    {
        std::lock_guard<std::mutex> lock(syncedMutex);
        if (synced != nullptr) {
            char path[PATH_MAX];
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
            struct stat info;
            const bool known = length > 0 && fstat(fd, &info) == 0;
            synced->push_back({known ? std::string(path, static_cast<std::size_t>(length)) : "?",
                               known ? static_cast<long long>(info.st_size) : -1,
                               known && S_ISDIR(info.st_mode)});
        }
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

TEST(AceDurability, TheNewAceFileIsSyncedBeforeItsRenameAndTheFolderAfter)
{
    const std::string ace = "AS 1 1\nDS CHROMAT_FILE: r PHD_FILE: r.phd.1\n\nCT{\nc t terValion 1 1 x\n}\n";
    for (bool clearing : {false, true}) {
        SCOPED_TRACE(clearing ? "clearing" : "write-back");
        Project p(ace);
        WriteFile(p.PhdPath("r.phd.1"), "BEGIN_DNA\nEND_DNA\n\nBEGIN_TAG\nTYPE: t\nSOURCE: terValion\nEND_TAG\n");
        std::vector<Synced> calls;
        {
            SyncListener listener;
            ASSERT_EQ(clearing ? p.Clear() : p.Update({}), -1);
            calls = listener.Calls();
        }
        const std::string newAce = ReadFile(p.acePath);
        ASSERT_NE(newAce, ace);
        // The whole new text under the hidden name (so before the rename),
        // then the folder; nothing of the PHD folder.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].path.rfind(p.editDir + "/.tmp", 0), 0u) << calls[0].path;
        EXPECT_FALSE(calls[0].folder);
        EXPECT_EQ(calls[0].size, static_cast<long long>(newAce.size()));
        EXPECT_EQ(calls[1].path, p.editDir);
        EXPECT_TRUE(calls[1].folder);
    }
}
