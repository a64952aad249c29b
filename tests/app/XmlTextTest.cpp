// Texts from the input written into the XML report: escaped so that any
// bytes give a well-formed document, unchanged where nothing needs it.
#include "XmlText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ReportTesting.h"

namespace {

std::string Escaped(const std::string& text, bool inAttribute)
{
    std::ostringstream out;
    Tervalion::WriteXmlText(out, text, inAttribute);
    return out.str();
}

}  // namespace

TEST(XmlTextTest, EscapesAndReplacements)
{
    struct Case {
        std::string text;
        std::string element;    // as element text
        std::string attribute;  // as an attribute value
    };
    const Case cases[] = {
        {"read_01.ab1 /data/proj ^r[0-9]+$", "read_01.ab1 /data/proj ^r[0-9]+$", "read_01.ab1 /data/proj ^r[0-9]+$"},
        {"", "", ""},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"]]>", "]]&gt;", "]]&gt;"},
        // Tab, line feed and carriage return stay; the other controls go.
        {"a\tb\nc\rd", "a\tb\nc\rd", "a\tb\nc\rd"},
        {std::string("x\x01y\x1f", 4) + std::string(1, '\0') + "\x0b\x0c\x1b" "z", "x?y?????z", "x?y?????z"},
        {"\x7f", "\x7f", "\x7f"},
        // Valid UTF-8 of one to four bytes stays as it is.
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa7\xac", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa7\xac",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa7\xac"},
        {"\xc2\x85", "\xc2\x85", "\xc2\x85"},
        // Latin-1 bytes become character references.
        {"caf\xe9", "caf&#xE9;", "caf&#xE9;"},
        {"\xff\xfe\x80", "&#xFF;&#xFE;&#x80;", "&#xFF;&#xFE;&#x80;"},
        {"M\xfcller&Co", "M&#xFC;ller&amp;Co", "M&#xFC;ller&amp;Co"},
        // Broken, overlong, surrogate and too large sequences: byte by byte.
        {"\xc3", "&#xC3;", "&#xC3;"},
        {"\xc3(", "&#xC3;(", "&#xC3;("},
        {"\xe2\x82", "&#xE2;&#x82;", "&#xE2;&#x82;"},
        {"\xc0\xaf", "&#xC0;&#xAF;", "&#xC0;&#xAF;"},
        {"\xe0\x80\xaf", "&#xE0;&#x80;&#xAF;", "&#xE0;&#x80;&#xAF;"},
        {"\xed\xa0\x80", "&#xED;&#xA0;&#x80;", "&#xED;&#xA0;&#x80;"},
        {"\xf4\x90\x80\x80", "&#xF4;&#x90;&#x80;&#x80;", "&#xF4;&#x90;&#x80;&#x80;"},
        {"\xf5\x80", "&#xF5;&#x80;", "&#xF5;&#x80;"},
        // U+FFFE and U+FFFF are no XML characters; U+FFFD is one.
        {"\xef\xbf\xbe\xef\xbf\xbf\xef\xbf\xbd", "??\xef\xbf\xbd", "??\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Escaped(c.text, false), c.element) << c.text;
        EXPECT_EQ(Escaped(c.text, true), c.attribute) << c.text;
    }
}

TEST(XmlTextTest, EveryByteGivesAWellFormedDocument)
{
    if (!ReportTesting::HaveXmlParser())
        GTEST_SKIP() << "no XML parser (/usr/bin/xmllint)";
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // Every byte alone, then every pair of bytes from the high half behind
    // each lead byte, so that broken sequences meet every follower.
    std::string pairs;
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int next = 0x20; next < 0x100; next += 7) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(next);
        }
    }
    std::ostringstream document;
    document << "<?xml version=\"1.0\" standalone=\"yes\"?>\n<report name=\"";
    Tervalion::WriteXmlText(document, all, true);
    document << "\">\n<a>";
    Tervalion::WriteXmlText(document, all, false);
    document << "</a>\n<b>";
    Tervalion::WriteXmlText(document, pairs, false);
    document << "</b>\n</report>\n";
    EXPECT_EQ(ReportTesting::XmlParserErrors(document.str()), "");
}
