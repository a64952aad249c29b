// Read selection: a predicate on read names that the ACE reader asks about
// every read of an AF line. The driver builds one per run (StringTrue, or a
// ReMatcher for -group) and lends it to the reader.
#pragma once

#include <string>

namespace Tervalion {

class StringPredicate {
public:
    virtual ~StringPredicate() = 0;
    // True when the read of that name takes part in the analysis.
    virtual bool operator()(const std::string& name) const = 0;
};

// Selects every name.
class StringTrue : public StringPredicate {
public:
    ~StringTrue() override;
    bool operator()(const std::string& name) const override;
};

}  // namespace Tervalion
