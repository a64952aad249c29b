// The frame of a read's indel scan and the closing of the read's own gap.
#include "IndelReadFrame.h"

#include <cstdlib>

namespace Tervalion {

int IndelOwnGap(const std::vector<IndelWalkedBase>& walk, int first, int last)
{
    // Reference positions run one way along the walk, so their distance is
    // what the bases pass.
    return std::abs(walk[last].referencePosition - walk[first].referencePosition) - (last - first);
}

void IndelCloseGap(std::vector<IndelWalkedBase>& walk, int first, int last, int step)
{
    const int gap = IndelOwnGap(walk, first, last);
    const int from = walk[first].referencePosition;
    for (int i = first + 1; i <= last; ++i)
        walk[i].referencePosition = from + step * (i - first);
    for (std::size_t i = static_cast<std::size_t>(last) + 1; i < walk.size(); ++i)
        walk[i].referencePosition -= step * gap;
}

}  // namespace Tervalion
