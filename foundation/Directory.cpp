/*
 * Answers questions about folders through POSIX calls and takes path texts apart. Listings go
 * through Read, which classifies each entry by trying to open it and fills the two public vectors.
 * Check reports trouble by throwing, while Read, Exists and GetFileKind report it in their
 * results. The helpers that split paths look at the text alone and never ask the file system.
 * Between calls the process keeps one piece of state here, the buffer size that the working-folder
 * query has grown to.
 */
#include "Directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

namespace Tervalion {

namespace {

// The size of the buffer for the current folder's name, one value for the
// whole process: it grows fourfold whenever the system finds it too small.
std::size_t workingDirectoryBufferSize = 256;

// The current folder as the system gives it; empty (after a warning) when the
// system cannot tell it.
String SystemWorkingDirectory()
{
    for (;;) {
        // Each turn allocates afresh, so a 300-character path fails at 256 bytes and fits at 1024;
        // later calls then start at 1024.
        std::unique_ptr<char[]> buffer(new char[workingDirectoryBufferSize]);
        if (getcwd(buffer.get(), workingDirectoryBufferSize) != nullptr)
            return String(buffer.get());
        // Only ERANGE is cured by a larger buffer; retrying on another error could loop forever.
        if (errno != ERANGE) {
            std::cerr << "Warning: getpwd failed: " << errno << "\n";
            return String();
        }
        workingDirectoryBufferSize *= 4;
    }
}

// Whether value is an absolute path that names the current folder (the same
// device and inode as "."), so that a stale or foreign PWD is not trusted.
bool NamesCurrentFolder(const char* value)
{
    if (value[0] != '/')
        return false;
    struct stat named;
    struct stat current;
    // Inode numbers are unique only within one device, so both fields must match. The short
    // circuit keeps either struct from being read before its stat has filled it.
    return stat(value, &named) == 0 && stat(".", &current) == 0 && named.st_dev == current.st_dev &&
           named.st_ino == current.st_ino;
}

void AppendSlash(String& folder)
{
    if (!folder.EndsWith('/'))
        folder.Append('/');
}

// Whether the entry at path opens as a folder (1), is no folder (0), or
// cannot be examined (-1).
int Classify(const std::string& path)
{
    // Opening follows symbolic links, so a link to a folder counts as a folder. Read's own handle
    // is still open meanwhile, so a listing needs two at once.
    DIR* handle = opendir(path.c_str());
    if (handle != nullptr) {
        closedir(handle);
        return 1;
    }
    return errno == ENOTDIR ? 0 : -1;
}

}  // namespace

Directory::Directory(const char* path)
{
    // A folder that cannot be opened simply leaves both lists empty.
    static_cast<void>(Read(path, false));
}

Directory::~Directory() = default;

bool Directory::Read(const char* path, bool includeHidden)
{
    std::string folder(path);
    // The slash lets folder + name form each entry's path; an empty path becomes "/" and lists the
    // root.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    DIR* handle = opendir(folder.c_str());
    if (handle == nullptr)
        return false;
    // Clearing waits for a successful open, which is what preserves the earlier listing on
    // failure.
    subdirectories.clear();
    files.clear();
    while (const dirent* entry = readdir(handle)) {
        const std::string name(entry->d_name);
        // With includeHidden, "." and ".." pass too and land in subdirectories, so a caller that
        // descends must skip them.
        if (name[0] == '.' && !includeHidden)
            continue;
        switch (Classify(folder + name)) {
        case 1: subdirectories.push_back(name); break;
        case 0: files.push_back(name); break;
        default: break;   // unreadable folder, broken link, no free handle
        }
    }
    closedir(handle);
    std::sort(subdirectories.begin(), subdirectories.end());
    std::sort(files.begin(), files.end());
    return true;
}

bool Directory::ReadWorkingDirectory(bool includeHidden)
{
    // The temporary String lives until the full expression ends, so its data stays valid
    // throughout Read.
    return Read(GetWorkingDirectory().data, includeHidden);
}

unsigned int Directory::Check(const char* path, bool needRead, bool needWrite)
{
    struct stat status;
    // stat follows links, so a link whose target is gone ends as NotFound.
    if (stat(path, &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw NotFound(path);
        if (errno == EACCES)
            throw PermissionDenied(path);
        throw AccessError(path);
    }
    if (!S_ISDIR(status.st_mode))
        throw NotADirectory(path);
    if (needRead && (status.st_mode & S_IRUSR) == 0)
        throw NotReadable(path);
    if (needWrite && (status.st_mode & S_IWUSR) == 0)
        throw NotWriteable(path);
    return status.st_mode;
}

bool Directory::Exists(const String& path)
{
    return Exists(path.data);
}

bool Directory::Exists(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0;
}

Directory::FileKind Directory::GetFileKind(const String& path, long long& size)
{
    // Set first, so every result other than kRegular leaves size at 0.
    size = 0;
    struct stat status;
    if (stat(path.data, &status) != 0)
        return FileKind::kMissing;
    if (S_ISDIR(status.st_mode))
        return FileKind::kFolder;
    if (!S_ISREG(status.st_mode))
        return FileKind::kOther;
    size = static_cast<long long>(status.st_size);
    return FileKind::kRegular;
}

String Directory::GetHomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr)
        return String();
    String folder(home);
    AppendSlash(folder);
    return folder;
}

String Directory::GetWorkingDirectory()
{
    const char* pwd = std::getenv("PWD");
    String folder = pwd != nullptr && NamesCurrentFolder(pwd) ? String(pwd) : SystemWorkingDirectory();
    AppendSlash(folder);
    return folder;
}

String Directory::GetBaseName(const String& path)
{
    const int slash = path.LastIndexOf('/');
    if (slash < 0)
        return path;
    String name;
    name.AssignFrom(path, slash + 1);
    return name;
}

String Directory::GetExtension(const String& path)
{
    const int dot = path.LastIndexOf('.');
    String extension;
    // In "dir.d/file" the dot at 3 lies before the slash at 5, so there is no extension; without a
    // dot the index fails the first test.
    if (dot >= 1 && dot > path.LastIndexOf('/'))
        extension.AssignFrom(path, dot + 1);
    return extension;
}

String Directory::GetDirPart(const String& path)
{
    const int slash = path.LastIndexOf('/');
    String folder;
    if (slash >= 0)
        folder.AssignFirst(path, slash + 1);
    return folder;
}

String Directory::GetParentDir(String& path)
{
    // The caller's "/a/b/" becomes "/a/b" and the result is "/a/"; without this step the result
    // would be "/a/b/" itself.
    if (path.EndsWith('/'))
        path.DropLast(1);
    return GetDirPart(path);
}

String Directory::WithoutLastFolder(const String& path, const String& folder)
{
    String result = path;
    const int cut = path.length - folder.length;
    // For "/p/edit_dir/" and "edit_dir/" cut is 12 - 9 = 3 and the byte at 2 is '/', so "/p/"
    // remains. Testing cut > 0 first keeps the index valid and leaves a path equal to folder
    // whole.
    if (folder.length > 0 && cut > 0 && path.data[cut - 1] == '/' && path.MatchesAt(folder, cut))
        result.Truncate(cut);
    return result;
}

bool Directory::IsPlainFileName(const String& name)
{
    if (name.length == 0 || std::strcmp(name.data, ".") == 0 || std::strcmp(name.data, "..") == 0)
        return false;
    for (int i = 0; i < name.length; ++i) {
        // Where char is signed, bytes from 0x80 up, as in UTF-8 names, would be negative and fail
        // the blank test below.
        const unsigned char byte = static_cast<unsigned char>(name.data[i]);
        if (byte == '/' || byte <= ' ' || byte == 0x7f)
            return false;
    }
    return true;
}

Directory::Exception::Exception(const std::string& path) : path(path) {}

Directory::Exception::~Exception() = default;

const char* Directory::Exception::GetPath() const
{
    // The pointer refers to the exception's own copy of the path, so it is valid only while that
    // exception lives.
    return path.c_str();
}

const char* Directory::AccessError::GetMessage() const
{
    return "could not access directory:";
}

const char* Directory::NotFound::GetMessage() const
{
    return "no such file or directory:";
}

const char* Directory::NotADirectory::GetMessage() const
{
    return "not a directory";
}

const char* Directory::PermissionDenied::GetMessage() const
{
    return "permission denied";
}

const char* Directory::NotReadable::GetMessage() const
{
    return "could not read directory:";
}

const char* Directory::NotWriteable::GetMessage() const
{
    return "could not write to directory:";
}

}  // namespace Tervalion
