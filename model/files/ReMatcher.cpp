#include "ReMatcher.h"

#include "BadRegexp.h"

namespace Tervalion {

ReMatcher::ReMatcher(const std::string& pattern)
{
    // A failed regcomp leaves nothing to free.
    if (regcomp(&expression, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0)
        throw BadRegexp(pattern);
}

ReMatcher::~ReMatcher()
{
    regfree(&expression);
}

bool ReMatcher::operator()(const std::string& name) const
{
    return regexec(&expression, name.c_str(), 0, nullptr, 0) == 0;
}

}  // namespace Tervalion
