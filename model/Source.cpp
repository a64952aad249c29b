// A sample's group of reads at one position: building it and deciding which
// further reads join it. The scoring of a Source lives with the column scoring.
#include "Source.h"

#include <iterator>

#include "Sequence.h"

namespace Tervalion {

Source::Source(Sequence* first, char lengthOrSeparator, int start)
{
    Restart(first, lengthOrSeparator, start);
}

void Source::Restart(Sequence* first, char lengthOrSeparator, int start)
{
    if (empty()) {
        Append(first);
    } else {
        // The first node takes first; the others wait for the next appends.
        spareNodes.splice(spareNodes.end(), *this, std::next(begin()), end());
        front() = first;
        current = begin();
    }
    if (lengthOrSeparator != 0) {
        sourceIdStart = start;
        sourceId = first->GetSourceId(lengthOrSeparator, start);
    } else {
        sourceIdStart = 0;
        sourceId.Clear();
    }
    homSum = hetSum = 0.0f;
    homPosterior = hetPosterior = 0.0f;
    maxHom[0] = maxHom[1] = maxHet[0] = maxHet[1] = 0.0f;
    homBase[0] = homBase[1] = hetBase[0] = hetBase[1] = 'N';
    bestPosterior = 0.0f;
    genotype = 0;
    base = '\0';
}

bool Source::Accepts(Sequence* read)
{
    if (sourceId.length == 0 || !read->MatchesSourceId(sourceId, sourceIdStart))
        return false;
    Append(read);
    return true;
}

void Source::Append(Sequence* read)
{
    if (spareNodes.empty()) {
        SList<Sequence>::Append(read);
        return;
    }
    spareNodes.front() = read;
    splice(end(), spareNodes, spareNodes.begin());
    current = std::prev(end());
}

}  // namespace Tervalion
