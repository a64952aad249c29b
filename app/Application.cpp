#include "Application.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "TemporaryFiles.h"
#include "Version.h"

namespace Tervalion {

namespace {

// Writes text to standard error with write(2), which a signal handler may call.
void WriteRaw(const char* text, std::size_t length)
{
    while (length > 0) {
        ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

const char criticalBanner[] =
    "\n--------------------------------------------------------------------"
    "\n A critical error has occurred.                                     "
    "\n--------------------------------------------------------------------\n"
    "\n";

}  // namespace

void OnSignal(int signalNumber)
{
    // Files half written when the signal came go first: their temporary
    // copies are removed and any old file kept aside is put back, so the
    // files the run replaces are each the old or the complete new one.
    TemporaryFiles::Tidy();
    if (signalNumber == SIGSEGV || signalNumber == SIGBUS) {
        WriteRaw(criticalBanner, sizeof criticalBanner - 1);
        _exit(signalNumber);
    }
    // "\nCaught signal " and the number, composed without the streams.
    char text[40] = "\nCaught signal ";
    std::size_t length = std::strlen(text);
    char digits[12];
    int count = 0;
    unsigned int value = static_cast<unsigned int>(signalNumber);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        text[length++] = digits[--count];
    text[length++] = '\n';
    WriteRaw(text, length);
    // _exit, not exit: the signal may have come in the middle of an
    // allocation or a stream write, where running destructors and flushing
    // the streams could hang or crash.
    _exit(signalNumber);
}

Application::Application()
{
    std::signal(SIGSEGV, OnSignal);
    std::signal(SIGBUS, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    // A write beyond a file size limit then fails like any other failed
    // write, which the writers report, instead of ending the run in the
    // middle of a file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);

    AssignStartUpValues(globalOptions);
}

void Application::AssignStartUpValues(Options& options)
{
    options.version = kVersion;
    // The build's date and time as the compiler records them:
    // "Mmm dd yyyy hh:mm:ss".
    options.buildStamp = __DATE__ " " __TIME__;
    AssignDirectory(options.aceDir, "edit_dir/");
    AssignDirectory(options.phdDir, "phd_dir/");
    AssignDirectory(options.polyDir, "poly_dir/");
    options.outputFile = "tervalion.out";
    options.SetNavFile("tervalion.nav");
    options.SetIndelNavFile("indel.nav");
    options.refId = ".REF";
    options.scoreLimit = 70.0f;
    options.qualityLimit = 25;
    options.qualityWindow = 20;
    options.tagType = "genotype";
    options.flankingLength = 10;
}

int Application::Run(int argc, char** argv)
{
    // Help and version come before anything else; the first request wins.
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "-help" || argument == "--help" || argument == "-h") {
            std::cerr << GetHelpText();
            return 0;
        }
        if (argument == "-version" || argument == "--version") {
            std::cerr << GetVersionText();
            return 0;
        }
    }

    std::cerr << "\nTERVALION  Version " << globalOptions.version << '\n'
              << std::string(62, '-') << '\n';
    try {
        ProcessAssembly(argc, argv);
        return 0;
    } catch (const std::bad_alloc& error) {
        // The abnormal end stays, but not before the user learns which files
        // were replaced.
        std::cerr << "Error: terValion is out of memory! (" << error.what() << ")" << '\n';
        if (!closingNote.empty())
            std::cerr << closingNote << '\n';
        throw;
    } catch (const std::exception& error) {
        std::cerr << "tervalion: unexpected error: " << error.what() << '\n';
    } catch (int) {
        std::cerr << "\n\nTERVALION is terminating.\n" << '\n';
    } catch (...) {
        std::cerr << "\n A string error has occurred." << '\n';
    }
    if (!closingNote.empty())
        std::cerr << closingNote << '\n';
    return 1;
}

std::string Application::GetVersionText() const
{
    return "\nTERVALION  Version " + globalOptions.version + "\nBuild " + globalOptions.buildStamp
           + "\n";
}

std::string Application::GetHelpText() const
{
    const Options& o = globalOptions;
    auto onOff = [](bool on) { return on ? "on" : "off"; };
    std::ostringstream text;
    text << "\nTERVALION  Version " << o.version
         << "\n -------------------------------------------------------------------------"
            "\n flag               function                    arguments          default"
            "\n ---------------    ------------------------    ---------------    -------"
            "\n -ace       (-a)    set ace file                ace file"
            "\n -block             set/remove output blocks    +/- block name"
            "\n -clear             remove Tervalion tags"
            "\n -dir       (-d)    set data directory          directory"
         << o.workDir
         << "\n -flanking  (-f)    set site flanking length    0 - 50             "
         << o.flankingLength
         << "\n -group     (-g)    select reads                regular exp.       "
            "\n -help      (-h)    print this information"
            "\n -inav              indel navigation file       * file/on/off      "
         << o.indelNavFile
         << "\n -indel     (-i)    mark indels                 ** 1 - 30          "
         << onOff(o.indelOn)
         << "\n -iscore            score limit for indels      0 - 99             "
         << o.indelScoreLimit
         << "\n -ms                mark microsatellites        * on/off/x         "
         << (o.msMode == 1 ? "on" : o.msMode == 2 ? "x" : "off")
         << "\n -nav       (-n)    set navigation file         * file/on/off      "
         << o.navFile
         << "\n -output    (-o)    set output file             * file/on/off      "
         << o.outputFile
         << "\n -quality   (-q)    set quality limit           0 - 50             "
         << o.qualityLimit
         << "\n -rank      (-r)    set rank limit              * 1 - 6            "
         << o.rankLimit
         << "\n -rcfile            load config from file       config file        "
            "\n -ref               show reference positions    * ref ID/on/off    "
         << o.refId
         << "\n -refcomp           compare with reference      * ref ID/on/off    "
         << o.refId
         << "\n -source    (-s)    set source ID positions     posn1 posn2"
            "\n -score             set score limit             0 - 99             "
         << o.scoreLimit
         << "\n -snp               mark SNPs                   * het/hom/on/off   "
         << o.snpType
         << "\n -tag       (-t)    set tag type                g / p / r          "
         << o.tagType
         << "\n -update            update ace and phd files    * on/off           "
         << onOff(o.updateFiles)
         << "\n -verbosity (-v)    set verbosity               0 / 1 / 2          "
         << o.verbosity
         << "\n -version           print Tervalion version"
            "\n -window    (-w)    set window length           5 - 50             "
         << o.qualityWindow
         << "\n -xml               print output in XML         * on/off           "
         << onOff(o.xmlOutput)
         << "\n\n * The argument is optional."
            "\n ** This optional argument sets the upper limit for indel length (default "
         << o.maxIndelLength << ")"
         << "\n -------------------------------------------------------------------------\n"
         << '\n';
    return text.str();
}

}  // namespace Tervalion
