#include "ConverterApp.h"

#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

#include "ConverterSettings.h"
#include "TemporaryFiles.h"
#include "TraceConverter.h"

namespace Corvane {

namespace {

const std::string kRule(62, '-');

// The largest allocation the allocator keeps for reuse rather than mapping
// it on its own: far above what a real trace needs.
constexpr int kKeptAllocation = 64 << 20;

bool HasWord(const std::vector<String>& words, std::initializer_list<const char*> wanted)
{
    for (const String& word : words) {
        for (const char* w : wanted) {
            if (std::string(word.data) == w)
                return true;
        }
    }
    return false;
}

// Composed before main, so that the handler itself only writes.
const std::string kFatalBanner = "\n" + std::string(68, '-') + "\n A critical error has occurred." +
                                 std::string(37, ' ') + "\n" + std::string(68, '-') + "\n\n";

// Runs on SIGSEGV or SIGBUS: only async-signal-safe calls, then the signal's
// number as exit status. The files in progress go first, as on SIGTERM.
extern "C" void OnFatalSignal(int signalNumber)
{
    Tervalion::TemporaryFiles::Tidy();
    ssize_t written = write(STDERR_FILENO, kFatalBanner.data(), kFatalBanner.size());
    (void)written;
    _exit(signalNumber);
}

}  // namespace

ConverterApp::ConverterApp()
{
    std::signal(SIGSEGV, OnFatalSignal);
    std::signal(SIGBUS, OnFatalSignal);
    Tervalion::TemporaryFiles::TidyOnSignals();
    // Every trace allocates and frees the same few arrays of some hundred
    // kilobytes. Kept by the allocator instead of going back to the system
    // after each trace, their pages need not be mapped and zeroed afresh.
    mallopt(M_MMAP_THRESHOLD, kKeptAllocation);
    mallopt(M_TRIM_THRESHOLD, 2 * kKeptAllocation);
}

int ConverterApp::Run(int argc, const char* const argv[])
{
    ConverterSettings settings;
    std::cerr << "\nCORVANE   Version " << settings.version << "\n";

    std::vector<String> words;
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);

    if (HasWord(words, {"-version", "--version"})) {
        std::cerr << "Build " << settings.buildStamp << "\n\n";
        std::cerr.flush();
        std::exit(0);
    }
    std::cerr << kRule << "\n";
    if (HasWord(words, {"-h", "-help", "--help"})) {
        PrintHelp();
        std::cerr.flush();
        std::exit(0);
    }

    settings.ReadRcFile();
    settings.ParseFlags(words, "COMMAND LINE");

    TraceConverter converter(settings);
    converter.SetUpDirectories();
    return converter.ConvertTraces() ? 0 : 1;
}

void ConverterApp::PrintHelp()
{
    std::cerr << " flag               function\n"
                 " ---------------    ----------------------------\n"
                 " -dir       (-d)    set the data directory\n"
                 " -help      (-h)    print this information\n"
                 " -list      (-l)    set the chromat list file\n"
                 " -overwrite (-o)    overwrite existing files\n"
                 " -nostrip   (-s)    leave extensions intact\n"
                 " -version           print Corvane version\n"
              << kRule << "\n\n";
}

}  // namespace Corvane
