// The run's one table from a character to the small code of its base: 0 to 3
// for A, C, G, T (also the index of the base's trace channel), 16 for N, 32
// for the pad '*', 64 for everything else; lower case as upper case.
#pragma once

namespace Tervalion {

// Null until BuildBaseCodeTable has run; 256 entries, indexed by byte value.
extern const unsigned char* BaseCodeTable;

// Builds the table on the first call; later calls do nothing. Never freed.
void BuildBaseCodeTable();

}  // namespace Tervalion
