#include "ReadFixture.h"

#include <gtest/gtest.h>

using namespace Tervalion;
using IndelTesting::MakeRead;

namespace {

// n bases of A with 'N' calls at the given contig-orientation bases.
std::unique_ptr<Sequence> ReadWithNs(int n, int firstN, int lastN, bool complemented = false) {
    std::string text(n, 'A');
    for (int k = firstN; k <= lastN; ++k)
        text[k - 1] = 'N';
    return MakeRead(text, 0, complemented);
}

TEST(UsableExtentTest, ALongRunOfNsEndsTheExtentAndShorterOnesDoNot) {
    struct Case {
        int n, firstN, lastN, position;
        bool complemented;
        int extent;
    } cases[] = {
        {500, 40, 47, 3, false, 37},      // eight Ns: up to the run
        {500, 40, 46, 3, false, 477},     // seven Ns do not count
        {500, 0, -1, 3, false, 477},      // none: 20 short of the end
        {500, 0, -1, 480, false, 0},
        {500, 0, -1, 490, false, -10},    // within 20 of the end: negative
        {1000, 900, 910, 3, false, 977},  // the walk never looks at base 900 or beyond
        {1000, 890, 910, 3, false, 887},  // a run that starts before it does count
        {500, 454, 461, 498, true, 37},   // complemented: walks down from 498
        {500, 0, -1, 498, true, 478},
        {500, 0, -1, 10, true, -10},
    };
    for (const Case& c : cases) {
        auto read = ReadWithNs(c.n, c.firstN, c.lastN, c.complemented);
        EXPECT_EQ(read->GetUsableExtent(c.position), c.extent)
            << c.n << " bases, N " << c.firstN << "-" << c.lastN << " from " << c.position;
    }
}

TEST(UsableExtentTest, ARepeatedPeakNeitherOpensNorBreaksARun) {
    // Ns at 40-46 and 48-50, base 47 (A) shares its peak with base 46.
    auto read = ReadWithNs(500, 40, 50);
    read->base[47] = 'A';
    read->phdPeak[47] = read->phdPeak[46];
    EXPECT_EQ(read->GetUsableExtent(3), 48 - 3 - 7);
    // Without the shared peak the A breaks the run: 7 and 3 Ns only.
    read->phdPeak[47] = 12 * 47;
    EXPECT_EQ(read->GetUsableExtent(3), 477);
    // A repeated peak on an N does not count that N.
    auto shared = ReadWithNs(500, 40, 47);
    shared->phdPeak[41] = shared->phdPeak[40];
    EXPECT_EQ(shared->GetUsableExtent(3), 477);
}

}  // namespace
