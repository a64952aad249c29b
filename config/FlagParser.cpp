// Options::ParseFlags: the command-line flags of tervalion, from the command
// line itself or from the rc file's flag lines.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Options.h"
#include "StringScanner.h"

namespace Tervalion {

namespace {

// Codes that travel inside one call of the parser.
const int invalidFlag = 1;
const int invalidArgument = 2;

// The base-10 integer at the start of word ("2.9" gives 2, "x" gives 0),
// held at the limits of an int when it does not fit, so that a huge word is
// out of every range instead of wrapping into one.
int LeadingInt(const String& word)
{
    long long value = std::strtoll(word.data, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Whether the integer at the start of word fits an int.
bool FitsInt(const String& word)
{
    errno = 0;
    long long value = std::strtoll(word.data, nullptr, 10);
    return errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
}

// What an optional file-name argument turned out to be.
enum class NameArgument { None, Off, On, Name };

class FlagParser {
public:
    FlagParser(Options& options, const String& text)
        : options(options), copy(text), scanner(copy)
    {
    }

    // Applies every flag of the text; throws invalidFlag or invalidArgument.
    void Run();

private:
    using Handler = void (FlagParser::*)();
    struct Entry {
        const char* name;
        Handler handler;
    };
    static const Entry table[];

    [[noreturn]] void Invalid(const char* detailText = nullptr);

    // Argument readers.
    void RequiredWord();
    bool OptionalWord();
    NameArgument OptionalName();
    bool IsKeyword(const char* keyword) const;
    int RangedInt(int low, int high, bool detailWhenNotNumber);
    void OptionalSwitch(bool& target);
    void OptionalNamedSwitch(bool& target, std::string& file);
    void OptionalPercent(float& target);
    void Reference(int mode);

    // One handler per flag.
    void Ace();
    void Block();
    void Clear();
    void Dir();
    void Flanking();
    void Group();
    void Indel();
    void IndelData();
    void IndelNav();
    void IndelScore();
    void Keep();
    void LowMemory();
    void RepeatCopies();
    void Microsatellites();
    void Nav();
    void Output();
    void Quality();
    void Rank();
    void RcFile();
    void Ref();
    void RefComp();
    void Source();
    void Score();
    void Snp();
    void Tag();
    void Update();
    void Verbosity();
    void Window();
    void Xml();

public:
    // For the messages: the flag word, the argument read last and the detail.
    std::string flag;
    String argument;
    String detail;

private:
    Options& options;
    String copy;            // the parser's own copy of the text
    StringScanner scanner;
    String name;            // file names are assembled, keywords upper-cased here
};

const FlagParser::Entry FlagParser::table[] = {
    {"-a", &FlagParser::Ace},          {"-ace", &FlagParser::Ace},
    {"-block", &FlagParser::Block},    {"-clear", &FlagParser::Clear},
    {"-d", &FlagParser::Dir},          {"-dir", &FlagParser::Dir},
    {"-f", &FlagParser::Flanking},     {"-flanking", &FlagParser::Flanking},
    {"-g", &FlagParser::Group},        {"-group", &FlagParser::Group},
    {"-i", &FlagParser::Indel},        {"-indel", &FlagParser::Indel},
    {"-idat", &FlagParser::IndelData}, {"-inav", &FlagParser::IndelNav},
    {"-iscore", &FlagParser::IndelScore},
    {"-keep", &FlagParser::Keep},      {"-lomem", &FlagParser::LowMemory},
    {"-md", &FlagParser::RepeatCopies}, {"-ms", &FlagParser::Microsatellites},
    {"-n", &FlagParser::Nav},          {"-nav", &FlagParser::Nav},
    {"-o", &FlagParser::Output},       {"-output", &FlagParser::Output},
    {"-q", &FlagParser::Quality},      {"-quality", &FlagParser::Quality},
    {"-r", &FlagParser::Rank},         {"-rank", &FlagParser::Rank},
    {"-rcfile", &FlagParser::RcFile},
    {"-ref", &FlagParser::Ref},        {"-refcomp", &FlagParser::RefComp},
    {"-s", &FlagParser::Source},       {"-source", &FlagParser::Source},
    {"-score", &FlagParser::Score},    {"-snp", &FlagParser::Snp},
    {"-t", &FlagParser::Tag},          {"-tag", &FlagParser::Tag},
    {"-update", &FlagParser::Update},
    {"-v", &FlagParser::Verbosity},    {"-verbosity", &FlagParser::Verbosity},
    {"-w", &FlagParser::Window},       {"-window", &FlagParser::Window},
    {"-xml", &FlagParser::Xml},
};

void FlagParser::Run()
{
    for (;;) {
        flag = scanner.NextWord();
        if (flag.empty())
            return;
        Handler handler = nullptr;
        if (flag.size() >= 2) {
            for (const Entry& entry : table) {
                if (entry.name[1] == flag[1] && flag == entry.name) {
                    handler = entry.handler;
                    break;
                }
            }
        }
        if (handler == nullptr)
            throw invalidFlag;
        (this->*handler)();
    }
}

void FlagParser::Invalid(const char* detailText)
{
    if (detailText != nullptr)
        detail.Assign(detailText);
    throw invalidArgument;
}

// The next word, whatever it is; the empty word at the end of the text.
void FlagParser::RequiredWord()
{
    scanner.NextWord(argument);
}

// The next word unless the text is used up or the word begins with '-', in
// which case it is left for the main loop and there is no argument.
bool FlagParser::OptionalWord()
{
    if (!scanner.NextWord(argument))
        return false;
    if (argument.GetChar(0) == '-') {
        scanner.UnreadWord();
        return false;
    }
    return true;
}

// ON, OFF or a file name that may contain '-': the name runs up to the first
// blank that is directly followed by '-', or to the end of the text.
NameArgument FlagParser::OptionalName()
{
    if (!scanner.NextWord(argument))
        return NameArgument::None;
    scanner.UnreadWord();
    if (argument.GetChar(0) == '-')
        return NameArgument::None;

    String field;
    name.Clear();
    while (scanner.NextField(field, '-') && !field.EndsWith(' '))
        name.AppendWithSeparator(field, '-');
    name.Append(field);
    name.Trim();
    // Leaves a '-' that ended the last field to the main loop.
    scanner.MoveBack(1);

    if (!name.HasNonBlank())
        return NameArgument::None;
    String upper(name);
    upper.ToUpper();
    if (std::string(upper.data) == "OFF")
        return NameArgument::Off;
    if (std::string(upper.data) == "ON")
        return NameArgument::On;
    return NameArgument::Name;
}

bool FlagParser::IsKeyword(const char* keyword) const
{
    String upper(argument);
    upper.ToUpper();
    return std::string(upper.data) == keyword;
}

// A required integer from low to high; out of range (a word too large for an
// int included) is an invalid argument with the range detail, a word that is
// not a number one with or without it.
int FlagParser::RangedInt(int low, int high, bool detailWhenNotNumber)
{
    RequiredWord();
    std::string range = "  Must be a number from " + std::to_string(low) + " to "
                        + std::to_string(high) + ".";
    if (!argument.IsNumber())
        Invalid(detailWhenNotNumber ? range.c_str() : nullptr);
    int value = LeadingInt(argument);
    if (value < low || value > high)
        Invalid(range.c_str());
    return value;
}

// The switch is set; an argument OFF or ON sets it explicitly.
void FlagParser::OptionalSwitch(bool& target)
{
    target = true;
    if (!OptionalWord())
        return;
    if (IsKeyword("OFF"))
        target = false;
    else if (!IsKeyword("ON"))
        Invalid();
}

// The switch is set; OFF or ON sets it explicitly, a name goes to file.
void FlagParser::OptionalNamedSwitch(bool& target, std::string& file)
{
    target = true;
    switch (OptionalName()) {
    case NameArgument::Off:
        target = false;
        break;
    case NameArgument::Name:
        file = name.data;
        break;
    default:
        break;
    }
}

// A limit from 0 to 99; a word that is not a number, or one out of range,
// is an invalid argument with the range detail.
void FlagParser::OptionalPercent(float& target)
{
    if (!OptionalWord())
        return;
    const char* range = "  Must be a number from 0 to 99.";
    if (!argument.IsNumber())
        Invalid(range);
    float value = static_cast<float>(std::strtod(argument.data, nullptr));
    if (!(value >= 0.0f && value <= 99.0f))
        Invalid(range);
    target = value;
}

// The reference mode; OFF switches it off, any word but ON names the reference.
void FlagParser::Reference(int mode)
{
    options.refMode = mode;
    if (!OptionalWord())
        return;
    if (IsKeyword("OFF"))
        options.refMode = 0;
    else if (!IsKeyword("ON"))
        options.refId = argument.data;
}

void FlagParser::Ace()
{
    RequiredWord();
    options.aceFile = argument.data;
}

void FlagParser::Block()
{
    struct BlockSwitch {
        const char* name;
        bool Options::*member;
    };
    static const BlockSwitch switches[] = {
        {"POLY", &Options::blockPoly},
        {"GENOTYPE", &Options::blockGenotype},
        {"COLUMNGENOTYPE", &Options::blockColumnGenotype},
        {"INDEL", &Options::blockIndel},
        {"POLYINDEL", &Options::blockPolyIndel},
        {"COLUMNINDEL", &Options::blockColumnIndel},
        {"MANUALGENOTYPE", &Options::blockManualGenotype},
        {"VERIFIED", &Options::blockVerified},
        {"MICROSATELLITE", &Options::blockMicrosatellite},
        {"SAMPLE", &Options::blockSample},
        {"COVERAGE", &Options::blockCoverage},
    };
    while (scanner.NextWord(argument)) {
        char sign = argument.GetChar(0);
        name.AssignFrom(argument, 1);
        name.ToUpper();
        const BlockSwitch* found = nullptr;
        for (const BlockSwitch& entry : switches) {
            if (std::string(name.data) == entry.name)
                found = &entry;
        }
        if (found != nullptr) {
            options.*(found->member) = sign == '+';
            continue;
        }
        if (sign != '-')
            Invalid();
        // Not a block name: the word is the next flag.
        scanner.UnreadWord();
        return;
    }
}

void FlagParser::Clear()
{
    options.clearTags = true;
}

void FlagParser::Dir()
{
    RequiredWord();
    AssignDirectory(options.workDir, argument.data);
}

void FlagParser::Flanking()
{
    options.flankingLength = RangedInt(0, 50, true);
}

void FlagParser::Group()
{
    RequiredWord();
    options.groupRegex = argument.data;
}

void FlagParser::Indel()
{
    options.indelOn = true;
    options.maxIndelLength = 30;
    if (OptionalWord()) {
        if (!argument.IsNumber())
            Invalid();
        int value = LeadingInt(argument);
        if (value < 1)
            Invalid("  Maximum insertion/deletion lengths must be positive integers");
        options.maxIndelLength = value;
    }
    if (options.maxIndelLength > 50)
        options.maxIndelLength = 50;
}

void FlagParser::IndelData()
{
    options.showIndelData = true;
}

void FlagParser::IndelNav()
{
    OptionalNamedSwitch(options.indelNavOn, options.indelNavFile);
}

void FlagParser::IndelScore()
{
    OptionalPercent(options.indelScoreLimit);
}

void FlagParser::Keep()
{
    options.keepBackup = true;
}

void FlagParser::LowMemory()
{
    OptionalSwitch(options.lowMemory);
}

void FlagParser::RepeatCopies()
{
    options.minRepeatCopies.clear();
    while (OptionalWord()) {
        if (!argument.IsNumber())
            Invalid();
        options.minRepeatCopies.push_back(LeadingInt(argument));
    }
}

void FlagParser::Microsatellites()
{
    options.msMode = 1;
    if (!OptionalWord())
        return;
    if (IsKeyword("OFF"))
        options.msMode = 0;
    else if (IsKeyword("X"))
        options.msMode = 2;
    else if (!IsKeyword("ON"))
        Invalid();
}

void FlagParser::Nav()
{
    OptionalNamedSwitch(options.navOn, options.navFile);
}

void FlagParser::Output()
{
    OptionalNamedSwitch(options.outputToFile, options.outputFile);
}

void FlagParser::Quality()
{
    options.qualityLimit = RangedInt(0, 50, false);
}

void FlagParser::Rank()
{
    options.rankLimit = 4;
    if (!OptionalWord())
        return;
    if (IsKeyword("OFF")) {
        options.rankLimit = 0;
        return;
    }
    if (IsKeyword("ON"))
        return;
    int value = LeadingInt(argument);
    if (value < 1 || value > 6)
        Invalid("  Must be a number from 1 to 6.");
    options.rankLimit = value;
}

void FlagParser::RcFile()
{
    if (!scanner.NextWord(argument))
        Invalid("  `-rcfile' requires a single argument.");
    options.rcFile = argument.data;
}

void FlagParser::Ref()
{
    Reference(1);
}

void FlagParser::RefComp()
{
    Reference(2);
}

void FlagParser::Source()
{
    RequiredWord();
    if (argument.length > 0 && argument.GetChar(0) == '/') {
        if (argument.length > 2)
            Invalid("  The -source argument must be a single character.");
        options.sourceIdStart = -1;
        options.sourceIdLength = argument.length == 1 ? ' ' : argument.GetChar(1);
        return;
    }
    if (!argument.IsNumber()) {
        if (!IsKeyword("OFF"))
            Invalid();
        options.sourceIdStart = 0;
        options.sourceIdLength = 0;
        return;
    }
    const char* positive = "  Must be positive integers.";
    if (!FitsInt(argument))
        Invalid(positive);
    long long first = LeadingInt(argument);
    if (first < 1)
        Invalid(positive);

    if (!scanner.NextWord(argument))
        Invalid("  Too few arguments to -source.");
    const char* order = "  Second must be greater than or equal to first.";
    if (!argument.IsNumber())
        Invalid(order);
    // A last position beyond an int is held at its limit: far below the
    // first one, or far too long an identifier.
    long long last = LeadingInt(argument);
    if (last < first)
        Invalid(order);
    long long length = last - first + 1;
    if (length > 127)
        Invalid("  Source ID length must not be greater than 127 characters.");
    options.sourceIdStart = static_cast<int>(first - 1);
    options.sourceIdLength = static_cast<char>(length);
}

void FlagParser::Score()
{
    options.rankLimit = 0;
    OptionalPercent(options.scoreLimit);
}

void FlagParser::Snp()
{
    options.snpMode = 3;
    if (!OptionalWord())
        return;
    if (IsKeyword("OFF")) {
        options.snpMode = 0;
        options.snpType = "off";
    } else if (IsKeyword("HET")) {
        options.snpMode = 2;
        options.snpType = "het";
    } else if (IsKeyword("HOM")) {
        options.snpMode = 1;
        options.snpType = "hom";
    } else if (!IsKeyword("ON")) {
        Invalid();
    }
}

void FlagParser::Tag()
{
    RequiredWord();
    std::string word = argument.data;
    if (word == "g" || word == "genotype")
        options.tagType = "genotype";
    else if (word == "p" || word == "polymorphism")
        options.tagType = "polymorphism";
    else if (word == "r" || word == "rank")
        options.tagType = "rank";
    else
        Invalid();
}

void FlagParser::Update()
{
    OptionalSwitch(options.updateFiles);
}

// A word that is not a number (one that begins with '-' included) is an
// invalid argument, so that no flag is swallowed as a verbosity.
void FlagParser::Verbosity()
{
    RequiredWord();
    const char* range = "  Verbosity must be in range 0 - 3";
    if (!argument.IsNumber())
        Invalid(range);
    int value = LeadingInt(argument);
    if (value < 0 || value > 3)
        Invalid(range);
    options.verbosity = value;
}

void FlagParser::Window()
{
    options.qualityWindow = RangedInt(5, 50, false);
}

void FlagParser::Xml()
{
    OptionalSwitch(options.xmlOutput);
}

}  // namespace

void Options::ParseFlags(const String& source, const String& text)
{
    FlagParser parser(*this, text);
    try {
        parser.Run();
    } catch (int code) {
        if (code == invalidFlag) {
            std::cerr << "ERROR in " << source << ": invalid flag " << parser.flag << '\n';
        } else {
            std::cerr << "ERROR in " << source << ": invalid argument to " << parser.flag
                      << ": `" << parser.argument << "'\n";
            if (parser.detail.HasNonBlank())
                std::cerr << parser.detail;
            std::cerr << '\n';
        }
        throw 1;
    }
}

}  // namespace Tervalion
