// The walk of a read's indel scan: each read base of the scanned stretch with
// the reference position that the read's alignment pairs it with.
#pragma once

namespace Tervalion {

// One read base of the scan's walk, in read direction.
struct IndelWalkedBase {
    int readPosition;       // unpadded index, contig orientation
    int referencePosition;  // the reference position it pairs with
    bool observation;       // false: it only supplies its reference letter
};

}  // namespace Tervalion
