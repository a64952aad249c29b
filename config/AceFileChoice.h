// Choosing the ACE file of a folder when none is named: the assembler numbers
// its successive ACE files ("proj.ace.1", "proj.ace.2", ...), and the one
// with the greatest number is the latest.
#pragma once

#include <string>
#include <vector>

namespace Tervalion {

// The number of a file name: the decimal integer (optional sign, leading
// digits) of the word that follows the field after the first ".ace", held at
// the limits of an int; 0 when no digits follow ("proj.ace"); -1 when the
// name holds no ".ace" at all.
int GetAceFileNumber(const std::string& name);

// Of names (in listing order) the first one with the greatest number that is
// not negative; empty when there is none.
std::string ChooseAceFile(const std::vector<std::string>& names);

}  // namespace Tervalion
