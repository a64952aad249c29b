// The .poly data of one base, as the read loader hands it to
// Sequence::SetPolyData; the default record stands for a base that no .poly
// line supplies.
#pragma once

namespace Tervalion {

struct PolyRecord {
    char secondBase = 'N';  // second base, 'N' for none; already complemented for a complemented read
    int secondPeak = 0;     // trace position of the second base's peak; 0 with 'N'
    float area = 0.0f;      // peak area of the called base (column 3)
    float secondArea = 0.0f;    // peak area of the second base (column 7); 0 with 'N'
    int ampA = 0;           // scaled amplitudes of the channels A, C, G and T, in contig orientation
    int ampC = 0;
    int ampG = 0;
    int ampT = 0;
};

}  // namespace Tervalion
