// One contig of the ACE file's index: where its CO line stands, so that the
// contig pass can seek straight to it.
#pragma once

#include <ios>
#include <string>

namespace Tervalion {

struct ContigIndexEntry {
    std::string name;           // the contig name, the second word of the CO line
    std::streamoff offset = 0;  // byte offset of the first character of the CO line (64-bit)
    int line = 0;               // line number of the CO line, the file's first line being 1
    // AF lines between this CO line and the next: about the contig's reads,
    // known before its pass, so that the run can plan its work; nothing the
    // analysis finds depends on it.
    int placements = 0;
};

}  // namespace Tervalion
