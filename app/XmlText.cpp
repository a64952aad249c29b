#include "XmlText.h"

#include <ostream>

namespace Tervalion {

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at text[0] (at most
// `left` bytes are there), or 0 when text[0] starts none: no overlong form,
// no surrogate, nothing above U+10FFFF.
std::size_t SequenceLength(const unsigned char* text, std::size_t left)
{
    const unsigned char lead = text[0];
    std::size_t length;
    unsigned char low = 0x80;   // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || text[1] < low || text[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(text[i]))
            return 0;
    }
    return length;
}

// U+FFFE and U+FFFF are valid UTF-8 but no XML characters.
bool IsNonCharacter(const unsigned char* text, std::size_t length)
{
    return length == 3 && text[0] == 0xEF && text[1] == 0xBF && (text[2] == 0xBE || text[2] == 0xBF);
}

void WriteLatin1Reference(std::ostream& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out << "&#x" << digits[byte >> 4] << digits[byte & 0x0F] << ';';
}

}  // namespace

void WriteXmlText(std::ostream& out, const char* text, std::size_t length, bool inAttribute)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t plain = 0;  // start of the bytes not yet written
    std::size_t i = 0;
    // Runs of bytes that need nothing are written in one piece.
    auto flush = [&](std::size_t end) {
        if (end > plain)
            out.write(text + plain, static_cast<std::streamsize>(end - plain));
    };
    while (i < length) {
        const unsigned char byte = bytes[i];
        const char* entity = nullptr;
        std::size_t step = 1;
        bool replace = true;
        if (byte == '&') {
            entity = "&amp;";
        } else if (byte == '<') {
            entity = "&lt;";
        } else if (byte == '>') {
            entity = "&gt;";
        } else if (byte == '"' && inAttribute) {
            entity = "&quot;";
        } else if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            entity = "?";
        } else if (byte >= 0x80) {
            step = SequenceLength(bytes + i, length - i);
            if (step == 0) {
                flush(i);
                WriteLatin1Reference(out, byte);
                plain = ++i;
                continue;
            }
            if (IsNonCharacter(bytes + i, step))
                entity = "?";
            else
                replace = false;
        } else {
            replace = false;
        }
        if (replace) {
            flush(i);
            out << entity;
            plain = i + step;
        }
        i += step;
    }
    flush(length);
}

void WriteXmlText(std::ostream& out, const std::string& text, bool inAttribute)
{
    WriteXmlText(out, text.data(), text.size(), inAttribute);
}

void WriteXmlText(std::ostream& out, const String& text, bool inAttribute)
{
    WriteXmlText(out, text.data, static_cast<std::size_t>(text.length), inAttribute);
}

}  // namespace Tervalion
