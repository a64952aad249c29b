#include "FastaReader.h"

#include "StringScanner.h"

using Tervalion::String;

namespace Mimetrace {

FastaReader::FastaReader() : pending(false), atEnd(false) {}

bool FastaReader::Open(const String& path)
{
    pending = false;
    atEnd = false;
    pendingName.Clear();
    if (!reader.Open(path))
        return false;
    // A folder, among others, opens but fails at its first read; it must not
    // pass for an empty input.
    if (reader.Failed()) {
        reader.Close();
        return false;
    }
    return true;
}

bool FastaReader::Failed() const
{
    return reader.Failed();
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
    // After a read error the pending record may lack its end.
    if (!pending || reader.Failed())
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
