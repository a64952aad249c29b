// The exception for malformed input: where the problem was found (a file or
// source name and a line number) and what was wrong.
#pragma once

#include <exception>
#include <string>

namespace Tervalion {

class ParseError : public std::exception {
public:
    // Built at the throw site from the file (may be empty), the line (0 for
    // none) and the message; thrown by value.
    ParseError(const std::string& file, int line, const std::string& message);
    ~ParseError() override;

    // "in <file>" when there is a file, "line <n>" when the line is not 0,
    // ": " when either was written, then the message. The text stays valid
    // and unchanged for as long as this object exists.
    const char* what() const noexcept override;

private:
    std::string file;
    [[maybe_unused]] int line;   // kept with the record; the text already holds it
    std::string message;
    std::string text;   // the composed message, made at construction
};

}  // namespace Tervalion
