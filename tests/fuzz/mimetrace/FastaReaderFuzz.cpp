// Fuzz target: the input is written as a FASTA file to a temporary file of
// this process and every record is read from it. Reading reports problems by
// its results; the String errors are thrown as const char*; anything else is
// a fault, and so are records that differ from those of a plain model of the
// format built here from the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../FuzzSupport.h"
#include "FastaReader.h"
#include "String.h"

namespace {
const std::string* fastaPath = nullptr;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The records of bytes: lines end at newlines; lines of blanks only are
// skipped; a header is a line whose first non-blank character is '>' and
// names its record by the word after it (a NUL ends the line's text for that
// reading); every other line joins the text of the record before it, lines
// before the first header the first record.
std::vector<std::pair<std::string, std::string>> ModelRecords(const std::string& bytes)
{
    std::vector<std::pair<std::string, std::string>> records;
    std::string before;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first]))
            ++first;
        if (first == line.size())
            continue;
        if (line[first] == '>') {
            std::size_t start = first + 1;
            while (start < line.size() && IsBlank(line[start]))
                ++start;
            std::size_t stop = start;
            while (stop < line.size() && line[stop] != '\0' && !IsBlank(line[stop]))
                ++stop;
            records.emplace_back(line.substr(start, stop - start), records.empty() ? before : "");
        } else if (records.empty()) {
            before += line;
        } else {
            records.back().second += line;
        }
    }
    return records;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fastaPath = &FuzzSupport::MakeInputFile("fasta-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::WriteInput(*fastaPath, data, size);

    Mimetrace::FastaReader reader;
    if (!reader.Open(Tervalion::String(fastaPath->c_str())))
        std::abort();
    std::vector<std::pair<std::string, std::string>> expected =
        ModelRecords(std::string(reinterpret_cast<const char*>(data), size));
    Tervalion::String name;
    Tervalion::String text;
    std::size_t count = 0;
    try {
        while (reader.NextRecord(name, text)) {
            if (count >= expected.size() || std::string(name.data) != expected[count].first
                || std::string(text.data, text.length) != expected[count].second)
                std::abort();
            ++count;
        }
    } catch (const char*) {
        reader.Close();
        return 0;
    }
    if (count != expected.size() || reader.Failed())
        std::abort();
    reader.Close();
    return 0;
}
