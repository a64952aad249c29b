/*
 * Picks one ACE file name from a list by parsing a number out of each name and keeping the
 * greatest.
 */
#include "AceFileChoice.h"

#include <climits>
#include <cstdlib>

#include "String.h"
#include "StringScanner.h"

namespace Tervalion {

int GetAceFileNumber(const std::string& name)
{
    String text(name);
    StringScanner scanner(text);
    if (!scanner.SeekTo(".ace"))
        return -1;
    // Past the "ace" field and its closing '.', then the next word.
    scanner.MoveForward(1);
    scanner.SkipFields('.', 1);
    std::string word = scanner.NextWord();
    long long value = std::strtoll(word.c_str(), nullptr, 10);
    // strtoll saturates on overflow, so an overlong digit string also ends at a limit.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::string ChooseAceFile(const std::vector<std::string>& names)
{
    std::string choice;
    int best = -1;
    for (const std::string& name : names) {
        int number = GetAceFileNumber(name);
        // Starting from -1, the strict comparison rejects names without .ace and keeps the earlier
        // of two equals.
        if (number > best) {
            best = number;
            choice = name;
        }
    }
    return choice;
}

}  // namespace Tervalion
