// Every header of the assembly model compiles on its own, in any order.
#include "Contig.h"
#include "AutoPtrList.h"
#include "Column.h"
#include "MarkedSite.h"
#include "PointerList.h"
#include "ResultRecords.h"
#include "Sequence.h"
#include "SiteMap.h"
#include "SList.h"
#include "Source.h"
#include "TextSequence.h"
#include "WindowStats.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using namespace Tervalion;

TEST(ModelHeaders, FileOffsetsAre64Bit)
{
    // The check runs at compile time: sizeof does not evaluate its operand, so naming the member
    // needs no Sequence object. A signed 32-bit offset would end at 2147483647, one byte short of
    // 2 GiB.
    static_assert(sizeof(Sequence::acePosition) >= 8, "ACE offsets above 2 GiB must fit");
    SUCCEED();
}

TEST(ModelHeaders, OwnersAreNotCopyable)
{
    static_assert(!std::is_copy_constructible<Sequence>::value, "a read is never copied");
    static_assert(!std::is_copy_constructible<TextSequence>::value, "a padded sequence is never copied");
    static_assert(!std::is_copy_constructible<Contig>::value, "a contig is never copied");
    // A copied list would hold the same pointers, so DeleteAll on both would delete each element
    // twice. The element type plays no part here, so int will do.
    static_assert(!std::is_copy_constructible<AutoPtrList<int>>::value, "an owning list is never copied");
    static_assert(std::is_copy_constructible<SnpSite>::value, "sites copy member-wise");
    static_assert(std::is_copy_constructible<SiteMap<SnpSite>>::value, "site maps copy");
    SUCCEED();
}

}  // namespace
