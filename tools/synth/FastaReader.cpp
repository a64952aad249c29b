#include "FastaReader.h"

#include <sys/stat.h>

#include "StringScanner.h"

using Tervalion::String;

namespace Mimetrace {

FastaReader::FastaReader() : pending(false), atEnd(false) {}

bool FastaReader::Open(const String& path)
{
    // A folder opens as a stream on this system but yields no bytes, which
    // would pass for an empty input; it is no FASTA file.
    struct stat status;
    if (stat(path.data, &status) == 0 && S_ISDIR(status.st_mode))
        return false;
    pending = false;
    atEnd = false;
    pendingName.Clear();
    return reader.Open(path);
}

void FastaReader::Close()
{
    reader.Close();
}

bool FastaReader::NextRecord(String& name, String& text)
{
    text.Clear();
    if (atEnd)
        return false;
    String headerName;
    while (reader.ReadNonBlankLine(line)) {
        if (!ParseHeader(line, headerName)) {
            text.Append(line);
            continue;
        }
        if (pending) {
            name = pendingName;
            pendingName = headerName;
            return true;
        }
        pendingName = headerName;
        pending = true;
    }
    atEnd = true;
    if (!pending)
        return false;
    pending = false;
    name = pendingName;
    return true;
}

bool FastaReader::ParseHeader(const String& line, String& name)
{
    Tervalion::StringScanner scanner(line);
    if (!scanner.SkipBlanks() || scanner.NextChar() != '>')
        return false;
    // Blanks may stand between the '>' and the name; no word gives an empty name.
    scanner.NextWord(name);
    return true;
}

}  // namespace Mimetrace
