/*
 * Turns the command line into settings and then feeds FASTA records one at a time to a writer. Run
 * answers a help or version word, or a missing file name, by itself. Otherwise ParseOptions has to
 * succeed before Generate opens the input, so a bad option stops the program before any output is
 * written. The settings pass from one to the other through the members.
 */
#include "MimetraceApp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "BuildStamp.h"
#include "FastaReader.h"
#include "StringScanner.h"
#include "SyntheticReadWriter.h"
#include "Version.h"

using Tervalion::String;

namespace Mimetrace {

namespace {

// The list must end with a null pointer, which stops the loop; the match is exact and
// case-sensitive.
bool IsOneOf(const char* word, const char* const* words)
{
    for (; *words != nullptr; ++words)
        if (std::strcmp(word, *words) == 0)
            return true;
    return false;
}

const char* const HelpWords[] = {"-h", "-help", "--help", nullptr};
const char* const VersionWords[] = {"-v", "-version", "--version", nullptr};

bool AllDigits(const char* text)
{
    // Without this test an empty text would pass the loop below as all digits.
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (!std::isdigit(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

}  // namespace

MimetraceApp::MimetraceApp() : quality("59"), refSuffix(".REF"), referenceMode(false), abiFormat(false) {}

String MimetraceApp::GetUsageText()
{
    return String(
        "\nUsage:\n"
        "mimetrace [filename] [arguments]\n"
        "\n"
        "  [filename]  is the file containing sequences in FASTA format.\n"
        "  [arguments] can be one or more of the following:\n"
        "     -q [number]  to set the quality value for the phd file\n"
        "     -r [string]  write a reference phd file; [string] is optional\n"
        "     -abi         write the chromat file in ABI format.\n"
        "\n"
        "mimetrace -h (or --help)     print this help message\n"
        "mimetrace -v (or --version)  print the version\n"
        "\n");
}

String MimetraceApp::GetVersionText()
{
    return String("\nmimetrace Version ") + Tervalion::kVersion + " (" TERVALION_BUILD_STAMP ")\n\n";
}

MimetraceApp::Quality MimetraceApp::CheckQuality(const String& word)
{
    // Every reader of PHD files expects an integer, so only digits are taken;
    // a minus sign before digits marks a whole number below the range.
    const char* text = word.data;
    if (AllDigits(text)) {
        // Leading zeros go, but the last digit stays: "007" becomes "7" and "000" becomes "0". The
        // length test then rejects "100" before atoi runs, so a long row of digits cannot overflow
        // it, and "60" fails on its value.
        while (*text == '0' && text[1] != '\0')
            ++text;
        return std::strlen(text) <= 2 && std::atoi(text) <= 59 ? Quality::Valid : Quality::OutOfRange;
    }
    // The strspn test asks for a digit other than zero: "-5" is out of range, while "-0" falls
    // through to Invalid.
    if (text[0] == '-' && AllDigits(text + 1) && std::strspn(text + 1, "0") < std::strlen(text + 1))
        return Quality::OutOfRange;
    return Quality::Invalid;
}

int MimetraceApp::Run(int argc, const char* const argv[])
{
    if (argc < 2) {
        std::cerr << GetUsageText();
        return 1;
    }
    // Help and version words count only as the first argument; further on, ParseOptions rejects
    // them as invalid.
    if (IsOneOf(argv[1], HelpWords)) {
        std::cerr << GetUsageText();
        return 0;
    }
    if (IsOneOf(argv[1], VersionWords)) {
        std::cerr << GetVersionText();
        return 0;
    }
    fastaPath = argv[1];
    if (!ParseOptions(argc, argv))
        return 1;
    return Generate();
}

bool MimetraceApp::ParseOptions(int argc, const char* const argv[])
{
    // The words after the file name are read as one text, so that an
    // argument with blanks counts as several words.
    String joined(" ");
    for (int i = 2; i < argc; ++i)
        joined.AppendWord(argv[i]);
    Tervalion::StringScanner scanner(joined);
    String word;
    String suffix;
    while (scanner.NextWord(word)) {
        if (std::strcmp(word.data, "-q") == 0) {
            // The result needs no test: when "-q" is the last word, what CheckQuality sees is not
            // a number and gives Invalid.
            scanner.NextWord(word);
            switch (CheckQuality(word)) {
            case Quality::Valid:
                // Kept as typed, so "007" reaches the writer with its zeros.
                quality = word;
                break;
            case Quality::OutOfRange:
                std::cerr << "\nERROR: quality value must be from 0 to 59.\n" << std::endl;
                return false;
            case Quality::Invalid:
                std::cerr << "\nERROR: invalid quality value " << word << "\n" << std::endl;
                return false;
            }
        } else if (std::strcmp(word.data, "-r") == 0) {
            referenceMode = true;
            if (scanner.NextWord(word)) {
                if (word.StartsWith('-')) {
                    // A word with a leading '-' is the next option, so it goes back for the outer
                    // loop: "-r -abi" sets both modes and leaves the suffix at its default.
                    scanner.UnreadWord();
                } else if (word.Contains('/')) {
                    // The suffix becomes part of every output path.
                    std::cerr << "\nERROR: invalid command line argument " << word << "\n" << std::endl;
                    return false;
                } else {
                    suffix = word;
                }
            }
        } else if (std::strcmp(word.data, "-abi") == 0) {
            abiFormat = true;
        } else {
            std::cerr << "\nERROR: invalid command line argument " << word << "\n" << std::endl;
            return false;
        }
    }
    // A later "-r" without a word keeps an earlier suffix, so "-r .X -r" still gives ".X".
    refSuffix = suffix.HasNonBlank() ? suffix : String(".REF");
    return true;
}

int MimetraceApp::Generate()
{
    FastaReader fasta;
    if (!fasta.Open(fastaPath)) {
        std::cerr << "\nERROR: can not open file " << fastaPath << std::endl;
        return 1;
    }
    // Built only now, so that the folders are resolved for a readable input only.
    SyntheticReadWriter writer(quality, refSuffix, referenceMode, abiFormat);
    // A record the writer rejects turns this to 1 but does not end the loop, so the records after
    // it are still written.
    int status = 0;
    String name;
    String text;
    try {
        while (fasta.NextRecord(name, text)) {
            if (!writer.WriteSequence(name, text))
                status = 1;
            // A reference read is made of the first record only.
            if (referenceMode)
                break;
        }
    } catch (int) {
        // The writer throws an int after printing its own message when an output file fails, so
        // nothing more is printed here and the remaining records are dropped.
        fasta.Close();
        return 1;
    }
    fasta.Close();
    // NextRecord returns false both at the end of the input and after a read error; this tells the
    // two apart. Files written for earlier records stay.
    if (fasta.Failed()) {
        std::cerr << "\nERROR: can not open file " << fastaPath << std::endl;
        return 1;
    }
    std::cout << std::endl;
    return status;
}

}  // namespace Mimetrace
