// Fuzz target: the input is the joined command line (every argument followed
// by one blank, as the driver builds it) given to the flag parser on fresh
// options with the program's start-up values. A bad flag or argument prints
// its message and throws the integer 1; the String and Vector errors are
// thrown as const char*; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>

#include "Application.h"
#include "Options.h"
#include "String.h"

namespace {
// Takes every character and keeps none.
class SilentBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
};
SilentBuffer silent;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The parser's messages would drown the fuzzer's own output, which goes to
    // the same descriptor: std::cerr alone is silenced.
    std::cerr.rdbuf(&silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An argument cannot hold a NUL byte: the command line ends at the first.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();
    text += ' ';

    Tervalion::Options options;
    Tervalion::Application::AssignStartUpValues(options);
    try {
        options.ParseFlags(Tervalion::String("COMMAND LINE "), Tervalion::String(text.c_str()));
    } catch (int) {
    } catch (const char*) {
    }
    return 0;
}
