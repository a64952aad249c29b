// An output stream over a ReplacementFile.
#include "ReplacementStream.h"

#include <sys/stat.h>

#include <cerrno>

namespace Tervalion {

namespace {

// Bytes the stream gathers before it hands them to the file in one write.
constexpr int kBlockSize = 65536;

}  // namespace

// ---- The buffer ----

ReplacementStream::Buffer::Buffer(FileWriter& file) : file(file), block(new char[kBlockSize]) {}

void ReplacementStream::Buffer::Start()
{
    setp(block.get(), block.get() + kBlockSize);
    taking = true;
}

bool ReplacementStream::Buffer::Stop()
{
    const bool handedOver = taking && HandOver();
    Drop();
    return handedOver;
}

void ReplacementStream::Buffer::Drop()
{
    setp(nullptr, nullptr);
    taking = false;
}

bool ReplacementStream::Buffer::HandOver()
{
    file.WriteBytes(pbase(), static_cast<int>(pptr() - pbase()));
    setp(block.get(), block.get() + kBlockSize);
    return !file.Failed();
}

ReplacementStream::Buffer::int_type ReplacementStream::Buffer::overflow(int_type ch)
{
    if (!taking || !HandOver())
        return traits_type::eof();
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

int ReplacementStream::Buffer::sync()
{
    return !taking || HandOver() ? 0 : -1;
}

// ---- The stream ----

// The file writes every block straight through: the stream's buffer is the
// only one, so a flush puts the bytes into the file.
ReplacementStream::ReplacementStream() : std::ostream(nullptr), file(0), buffer(file)
{
    rdbuf(&buffer);
}

ReplacementStream::~ReplacementStream()
{
    Discard();
}

bool ReplacementStream::Begin(const String& path)
{
    Discard();
    clear();
    refused = 0;
    struct stat info;
    const bool exists = stat(path.data, &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        refused = EISDIR;
        setstate(failbit);
        return false;
    }
    inPlace = exists && !S_ISREG(info.st_mode);
    open = inPlace ? file.Open(path) : file.Begin(path);
    if (!open) {
        setstate(failbit);
        return false;
    }
    buffer.Start();
    return true;
}

bool ReplacementStream::Commit()
{
    if (!open || fail()) {
        Discard();
        setstate(badbit);
        return false;
    }
    bool committed = buffer.Stop();
    if (inPlace)
        committed = file.Close() && committed;
    else if (committed)
        committed = file.Commit();
    // Closed or renamed: only a temporary file that was never renamed is left to remove.
    open = false;
    Discard();
    if (!committed)
        setstate(badbit);
    return committed;
}

void ReplacementStream::Discard()
{
    buffer.Drop();
    if (open && inPlace)
        static_cast<void>(file.Close());
    file.Discard();
    inPlace = false;
    open = false;
}

bool ReplacementStream::IsOpen() const
{
    return open;
}

int ReplacementStream::Error() const
{
    return refused != 0 ? refused : file.Error();
}

}  // namespace Tervalion
