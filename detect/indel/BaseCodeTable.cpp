// The base-code table, built once per run.
#include "BaseCodeTable.h"

namespace Tervalion {

const unsigned char* BaseCodeTable = nullptr;

void BuildBaseCodeTable() {
    if (BaseCodeTable)
        return;
    // Static storage: the table lives until the program ends.
    static unsigned char codes[256];
    for (unsigned char& code : codes)
        code = 64;
    const struct { char letter; unsigned char code; } kCodes[] = {
        {'A', 0}, {'C', 1}, {'G', 2}, {'T', 3}, {'N', 16}};
    for (const auto& entry : kCodes) {
        codes[static_cast<unsigned char>(entry.letter)] = entry.code;
        codes[static_cast<unsigned char>(entry.letter - 'A' + 'a')] = entry.code;
    }
    codes[static_cast<unsigned char>('*')] = 32;
    BaseCodeTable = codes;
}

}  // namespace Tervalion
