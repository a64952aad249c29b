// Helpers shared by the configuration tests.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

#include "Application.h"
#include "Options.h"

namespace ConfigTesting {

// The options as the program has them before any rc file or flag.
inline Tervalion::Options StartUpOptions()
{
    Tervalion::Options options;
    Tervalion::Application::AssignStartUpValues(options);
    return options;
}

// Collects what is written to standard error while it lives.
class CaptureErr {
public:
    CaptureErr() : old(std::cerr.rdbuf(captured.rdbuf())) {}
    ~CaptureErr() { std::cerr.rdbuf(old); }
    CaptureErr(const CaptureErr&) = delete;
    CaptureErr& operator=(const CaptureErr&) = delete;
    std::string Text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* old;
};

}  // namespace ConfigTesting
