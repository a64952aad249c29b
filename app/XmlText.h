// Texts from the input and the settings written into the XML report so that
// the document is well-formed whatever bytes they hold.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "String.h"

namespace Tervalion {

// Writes the text as XML character data; in an attribute value also '"'.
//   '&' '<' '>' (and '"' in an attribute)  ->  "&amp;" "&lt;" "&gt;" "&quot;"
//   a control character other than tab, line feed and carriage return, or a
//   UTF-8 sequence of U+FFFE or U+FFFF (characters XML 1.0 forbids) -> '?'
//   a byte that is not part of a valid UTF-8 sequence -> the character
//   reference of that byte read as Latin-1 (0xE9 -> "&#xE9;")
// Every other byte, valid UTF-8 included, is written as it stands.
void WriteXmlText(std::ostream& out, const char* text, std::size_t length, bool inAttribute);
void WriteXmlText(std::ostream& out, const std::string& text, bool inAttribute = false);
void WriteXmlText(std::ostream& out, const String& text, bool inAttribute = false);

}  // namespace Tervalion
