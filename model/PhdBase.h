// One DNA line of a PHD file, as the read loader hands it to Sequence::SetPhdBase.
#pragma once

namespace Tervalion {

struct PhdBase {
    char base = 'N';        // the base letter (first character of the line's first word)
    int peak = 0;           // trace position of the base's peak (third word)
    int quality = 0;        // quality as written (second word), not capped
};

}  // namespace Tervalion
