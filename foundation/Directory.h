// Folder listing (sub-folders and files), folder checks that throw the
// Directory::Exception family, the home and working folders, and path helpers.
#pragma once

#include <string>
#include <vector>

#include "String.h"

namespace Tervalion {

class Directory {
public:
    // Listing.
    // Lists path without hidden entries; a folder that cannot be opened
    // leaves both lists empty.
    explicit Directory(const char* path);
    ~Directory();
    // Lists path into the two lists, each sorted by byte value; entries whose
    // names begin with '.' only with includeHidden. False when the folder
    // cannot be opened (the lists then stay as they were).
    [[nodiscard]] bool Read(const char* path, bool includeHidden);
    // Read of the folder that GetWorkingDirectory gives.
    [[nodiscard]] bool ReadWorkingDirectory(bool includeHidden);

    // Checks (only the owner's permission bits are looked at).
    // The path's mode bits; throws an Exception (carrying the path) when the
    // path cannot be queried, is no folder, or lacks the owner-read or
    // owner-write bit that was asked for.
    static unsigned int Check(const char* path, bool needRead, bool needWrite);
    // Whether the path's status can be queried (any kind of file).
    static bool Exists(const String& path);
    static bool Exists(const char* path);
    // What path names once links are followed: nothing that can be queried,
    // a regular file (size then holds its length in bytes), a folder, or a
    // file of another kind (a FIFO, device or socket), which a reader could
    // wait on forever or read without end. Asking never opens the file.
    enum class FileKind { kMissing, kRegular, kFolder, kOther };
    static FileKind GetFileKind(const String& path, long long& size);

    // Folders, each ending in '/'.
    // $HOME with '/' appended; empty when HOME is not set.
    static String GetHomeDirectory();
    // $PWD when it is absolute and names the current folder, else the
    // current folder as the system gives it ("/" when even that fails,
    // after a warning on standard error).
    static String GetWorkingDirectory();

    // Path helpers.
    // The text after the last '/' (all of it without '/').
    static String GetBaseName(const String& path);
    // The text after the last '.' when that '.' is at index 1 or later and
    // after the last '/'; otherwise empty.
    static String GetExtension(const String& path);
    // The text up to and including the last '/'; empty without '/'.
    static String GetDirPart(const String& path);
    // Removes one trailing '/' from path itself, then gives its GetDirPart.
    static String GetParentDir(String& path);
    // path without its last folder when that is the whole folder name folder
    // (which ends in '/'): a project's "edit_dir/" stands for the project,
    // so "/p/edit_dir/" gives "/p/" and "/edit_dir/" gives "/", while
    // "/p/myedit_dir/" and paths not ending in folder stay as they are.
    static String WithoutLastFolder(const String& path, const String& folder);
    // Whether name can name one file inside a folder and stand as one word
    // in a file that names it: not empty, not "." or "..", and without '/',
    // blanks and control characters.
    static bool IsPlainFileName(const String& name);

    // The exceptions of Check. Catch Exception by reference; GetMessage is
    // the fixed text of the kind, GetPath the path as the caller gave it.
    class Exception {
    public:
        explicit Exception(const std::string& path);
        virtual ~Exception();
        virtual const char* GetMessage() const = 0;
        virtual const char* GetPath() const;

    private:
        std::string path;
    };
    // The status query failed otherwise: "could not access directory:".
    class AccessError : public Exception {
    public:
        using Exception::Exception;
        const char* GetMessage() const override;
    };
    // ENOENT or ENOTDIR: "no such file or directory:".
    class NotFound : public Exception {
    public:
        using Exception::Exception;
        const char* GetMessage() const override;
    };
    // Exists but is no folder: "not a directory".
    class NotADirectory : public Exception {
    public:
        using Exception::Exception;
        const char* GetMessage() const override;
    };
    // EACCES: "permission denied".
    class PermissionDenied : public Exception {
    public:
        using Exception::Exception;
        const char* GetMessage() const override;
    };
    // Owner-read bit clear: "could not read directory:".
    class NotReadable : public Exception {
    public:
        using Exception::Exception;
        const char* GetMessage() const override;
    };
    // Owner-write bit clear: "could not write to directory:".
    class NotWriteable : public Exception {
    public:
        using Exception::Exception;
        const char* GetMessage() const override;
    };

    // Filled by Read; callers read them directly.
    std::vector<std::string> subdirectories;   // entries that open as folders
    std::vector<std::string> files;            // entries that are no folders
};

}  // namespace Tervalion
