// The exception of a -group pattern that does not compile.
#pragma once

#include <exception>
#include <string>

namespace Tervalion {

class BadRegexp : public std::exception {
public:
    explicit BadRegexp(const std::string& pattern);
    ~BadRegexp() override;

    // "invalid regular expression: `" + pattern + "'", valid while the exception lives.
    const char* what() const noexcept override;
    // The rejected pattern, valid while the exception lives.
    const char* GetPattern() const noexcept;

private:
    std::string pattern;
    std::string text;       // the composed message, made at construction
};

}  // namespace Tervalion
