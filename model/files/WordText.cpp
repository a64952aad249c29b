/*
 * Matches keywords in place and wraps strtod; IsDsLine walks a line's words with a WordCursor and
 * tests them with WordIs.
 */
#include "WordText.h"

#include <cstdlib>

namespace Tervalion {
namespace WordText {

bool WordIs(const char* p, const char* word)
{
    while (*word != '\0') {
        // A text shorter than word stops here, its NUL differing, so nothing past it is read.
        if (*p != *word)
            return false;
        ++p;
        ++word;
    }
    // Rejects longer words: DSX does not match DS.
    return *p == '\0' || IsBlank(*p);
}

bool IsDsLine(const char* line, const char*& name)
{
    name = nullptr;
    WordCursor words(line);
    const char* word = words.Next();
    if (word == nullptr || !WordIs(word, "DS"))
        return false;
    while ((word = words.Next()) != nullptr) {
        if (WordIs(word, "PHD_FILE:")) {
            name = words.Next();
            break;
        }
    }
    return true;
}

double StrtodAt(const char* p, const char** end)
{
    char* stop = nullptr;
    const double value = std::strtod(p, &stop);
    if (end != nullptr)
        *end = stop;
    return value;
}

}  // namespace WordText
}  // namespace Tervalion
