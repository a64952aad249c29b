// Fuzz target: the input is written as a FASTA file to a temporary file of
// this process and every record is read from it. Reading reports problems by
// its results; the String errors are thrown as const char*; anything else is
// a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FastaReader.h"
#include "String.h"

namespace {
std::string fastaPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/fasta-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0)
        std::abort();
    close(fd);
    fastaPath = pattern;
    std::atexit([] { unlink(fastaPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(fastaPath.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    Mimetrace::FastaReader reader;
    if (!reader.Open(Tervalion::String(fastaPath.c_str())))
        std::abort();
    Tervalion::String name;
    Tervalion::String text;
    try {
        // A record's text is never longer than the file.
        while (reader.NextRecord(name, text)) {
            if (static_cast<std::size_t>(text.length) > size)
                std::abort();
        }
    } catch (const char*) {
    }
    reader.Close();
    return 0;
}
