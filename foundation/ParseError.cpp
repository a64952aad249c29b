/*
 * Composes the whole text once, in the constructor, so what() only hands out a pointer into the
 * stored string and has nothing to build or throw.
 */
#include "ParseError.h"

namespace Tervalion {

ParseError::ParseError(const std::string& file, int line, const std::string& message)
    : file(file), line(line), message(message)
{
    if (!file.empty()) {
        text += "in ";
        text += file;
    }
    if (line != 0) {
        text += "line ";
        text += std::to_string(line);
    }
    if (!file.empty() || line != 0)
        text += ": ";
    text += message;
}

ParseError::~ParseError() = default;

const char* ParseError::what() const noexcept
{
    return text.c_str();
}

}  // namespace Tervalion
