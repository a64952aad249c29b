// The two window statistics that a read gives at a called indel locus
// (Sequence::ComputeGapStats and Sequence::ComputeSpacingStats, defined with
// the indel window statistics). Every field starts at 0, so a record of an
// invalid window holds fixed values wherever the statistic sets none.
#pragma once

namespace Tervalion {

// Insertion and deletion evidence of the read's alignment over the window.
struct GapStats {
    bool valid = false;         // the window, limited to the clip, holds at least 3 positions
    int meanQuality = 0;        // the read's mean base quality over the window; 0 when not valid
    int netInsertions = 0;      // read bases inserted minus reference positions missing, at least 0
    int insertionQuality = 0;   // mean quality of the inserted bases when netInsertions > 0, else 0; -1 when not valid
};

// Alignment breaks over the window and the regularity of the trace peaks around them.
struct SpacingStats {
    bool valid = false;         // as GapStats::valid
    int gapCount = 0;           // the number of breaks
    int gapQuality = 0;         // mean over the breaks of the mean quality around each; 0 without breaks
    int meanQuality = 0;        // the read's mean base quality over the window
    double spacingRatio = 0.0;  // mean over the breaks of smallest / largest peak spacing; 0.0 without breaks
};

}  // namespace Tervalion
