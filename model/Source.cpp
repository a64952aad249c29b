// A sample's group of reads at one position: building it and deciding which
// further reads join it. The scoring of a Source lives with the column scoring.
#include "Source.h"

#include "Sequence.h"

namespace Tervalion {

Source::Source(Sequence* first, char lengthOrSeparator, int start)
{
    Append(first);
    if (lengthOrSeparator != 0) {
        sourceIdStart = start;
        sourceId = first->GetSourceId(lengthOrSeparator, start);
    }
}

bool Source::Accepts(Sequence* read)
{
    if (sourceId.length == 0 || !read->MatchesSourceId(sourceId, sourceIdStart))
        return false;
    Append(read);
    return true;
}

}  // namespace Tervalion
