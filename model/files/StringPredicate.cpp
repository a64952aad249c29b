#include "StringPredicate.h"

namespace Tervalion {

// Pure, but the derived destructors run it.
StringPredicate::~StringPredicate() = default;

StringTrue::~StringTrue() = default;

bool StringTrue::operator()(const std::string&) const
{
    return true;
}

}  // namespace Tervalion
