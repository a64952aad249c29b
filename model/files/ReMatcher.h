// Selects the reads whose names a POSIX extended regular expression matches
// anywhere (a search, not a whole-name match, unless the pattern is anchored).
#pragma once

#include <regex.h>

#include <string>

#include "StringPredicate.h"

namespace Tervalion {

class ReMatcher : public StringPredicate {
public:
    // Compiles pattern (extended syntax, no sub-expression reports); throws
    // BadRegexp carrying the pattern when it does not compile.
    explicit ReMatcher(const std::string& pattern);
    // Frees the compiled expression.
    ~ReMatcher() override;
    ReMatcher(const ReMatcher&) = delete;
    ReMatcher& operator=(const ReMatcher&) = delete;

    // Whether the expression matches somewhere in name.
    bool operator()(const std::string& name) const override;

private:
    regex_t expression;
};

}  // namespace Tervalion
