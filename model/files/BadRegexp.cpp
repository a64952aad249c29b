/*
 * Builds both strings up front, so that the noexcept accessors need not allocate.
 */
#include "BadRegexp.h"

namespace Tervalion {

// The message reads the parameter pattern, not the member, so member order does not matter.
BadRegexp::BadRegexp(const std::string& pattern)
    : pattern(pattern), text("invalid regular expression: `" + pattern + "'")
{
}

BadRegexp::~BadRegexp() = default;

const char* BadRegexp::what() const noexcept
{
    return text.c_str();
}

const char* BadRegexp::GetPattern() const noexcept
{
    return pattern.c_str();
}

}  // namespace Tervalion
