// The band of the indel scan's alignment matrix.
#include "BandedAlignmentMatrix.h"

#include <algorithm>

namespace Tervalion {

// Keeps the diagonals within the band in one flat vector of rows: Reset sizes and seeds it, and
// Get answers kUnset for whatever lies outside.
void BandedAlignmentMatrix::Reset(int n, int bandWidth, double gap) {
    size = std::max(n, 0) + 1;
    band = std::max(bandWidth, 0);
    width = 2 * band + 1;
    cells.assign(static_cast<std::size_t>(size) * width, kUnset);
    cells[Index(0, 0)] = 0.0;
    // Both borders accumulate the gap, so the third cell holds 3 x gap; j < size ends the loop
    // early for a matrix smaller than the band.
    for (int j = 1; j <= band && j < size; ++j) {
        cells[Index(0, j)] = gap + cells[Index(0, j - 1)];
        cells[Index(j, 0)] = gap + cells[Index(j - 1, 0)];
    }
}

double BandedAlignmentMatrix::Get(int i, int j) const {
    if (i < 0 || j < 0 || i >= size || j >= size || j - i > band || i - j > band)
        return kUnset;
    return cells[Index(i, j)];
}

}  // namespace Tervalion
