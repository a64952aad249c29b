// The alignment matrix of the per-read indel scan, stored as its band only.
// The scan's recurrence writes cells with |j - i| < W and reads one step
// beside them; set-up fills the borders M[0][j] and M[j][0] for j <= W. Every
// row therefore keeps the 2W + 1 cells around its diagonal, and any other cell
// reads as the full matrix would hold it: its starting value, -1e20.
// Memory grows with the read length times the band, not with its square.
#pragma once

#include <cstddef>
#include <vector>

namespace Tervalion {

class BandedAlignmentMatrix {
public:
    // (n + 1) x (n + 1) cells, all -1e20 except M[0][0] = 0 and, for
    // j = 1..W, M[0][j] = g + M[0][j - 1] and M[j][0] = g + M[j - 1][0].
    void Reset(int n, int bandWidth, double gap);

    // Cells outside the stored band (or the matrix) read as -1e20.
    double Get(int i, int j) const;
    // Only cells within bandWidth of the diagonal may be written.
    void Set(int i, int j, double value) { cells[Index(i, j)] = value; }

    // Bytes held by the cells (for the memory benchmark).
    std::size_t CellBytes() const { return cells.capacity() * sizeof(double); }

    static constexpr double kUnset = -1e20;

private:
    int Index(int i, int j) const { return i * width + (j - i + band); }

    int size = 0;     // n + 1
    int band = 0;     // W, at least 0
    int width = 1;    // 2W + 1
    std::vector<double> cells;
};

}  // namespace Tervalion
