// A file replaced through a complete temporary file and one rename.
#include "ReplacementFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Tervalion {

namespace {

// Attempts at a fresh temporary name before giving up.
constexpr int kNameAttempts = 100;

}  // namespace

ReplacementFile::ReplacementFile() = default;

ReplacementFile::ReplacementFile(int size) : FileWriter(size) {}

ReplacementFile::~ReplacementFile()
{
    Discard();
}

bool ReplacementFile::Begin(const String& path)
{
    Discard();
    target = path;
    // A hidden name beside the target, so that the rename stays inside one
    // file system and a folder listing never shows a half-written file.
    const int slash = path.LastIndexOf('/');
    String stem;
    stem.AssignFirst(path, slash + 1);
    stem.Append('.');
    stem.Append(path.data + slash + 1);
    stem.Append(".tmp");
    stem.Append(static_cast<int>(getpid()));
    stem.Append('.');
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        String name = stem + attempt;
        if (OpenExclusive(name)) {
            temporary = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return false;
}

bool ReplacementFile::Finish()
{
    if (temporary.length == 0)
        return false;
    if (finished)
        return true;
    bool written = Close();
    if (written) {
        // The temporary file was made private; the finished file gets the
        // permissions any newly created file of the user would get.
        const mode_t mask = umask(0);
        umask(mask);
        written = chmod(temporary.data, 0666 & ~mask) == 0;
    }
    if (!written) {
        Discard();
        return false;
    }
    finished = true;
    return true;
}

bool ReplacementFile::Commit()
{
    if (!Finish())
        return false;
    if (std::rename(temporary.data, target.data) != 0) {
        Discard();
        return false;
    }
    temporary.Clear();
    finished = false;
    return true;
}

void ReplacementFile::Discard()
{
    if (temporary.length == 0)
        return;
    if (!finished)
        static_cast<void>(Close());
    std::remove(temporary.data);
    temporary.Clear();
    finished = false;
}

}  // namespace Tervalion
