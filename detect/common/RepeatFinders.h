// The two finders of tandem repeats in a contig sequence. Both read the
// unpadded bases of a TextSequence and record each repeat as a RepeatSite
// whose end is exclusive (the position of the first base after the repeat).
#pragma once

#include <vector>

#include "MarkedSite.h"
#include "SiteMap.h"

namespace Tervalion {

class TextSequence;

// Microsatellites (units of 1 to 6 bases) of the consensus, for -ms: adds one
// entry per repeat under the padded position of its first base, with its end
// and its unit length; an entry already held under the same key is replaced.
// Shorter units take precedence over longer ones in the same region. A
// sequence of 6 bases or fewer has none.
void FindMicrosatellites(const TextSequence& consensus, SiteMap<RepeatSite>& microsatellites);

// Tandem repeats of period 1 to 10 in the active sequence, for the indel
// search. A period k needs minRepeatCopies[k - 1] copies (8 where the list is
// shorter, at least 3); the sequence's last base never counts as a copy.
// Repeats at most 10 bases apart are merged into the entry of the first: its
// end moves to the later repeat's end and its position is lowered by one per
// merged repeat. Keys are aligned positions (padded position plus offset).
void FindTandemRepeats(const TextSequence& sequence, SiteMap<RepeatSite>& repeats,
                       const std::vector<int>& minRepeatCopies);

}  // namespace Tervalion
