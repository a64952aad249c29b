/*
 * Pins the starting state of a detector and of a per-read record, the order and lookup of records
 * kept under read names, and the table that classifies a byte as a base, an N, a pad or something
 * else. Each detector test builds its own detector, so no records carry over. The byte table sits
 * behind a global pointer, so its test builds it before reading it.
 */
#include "BaseCodeTable.h"
#include "IndelDetector.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tervalion;

namespace {

TEST(IndelDetectorTest, ConstructionCopiesTheSettingsAndStartsEmpty) {
    std::vector<int> copies = {9, 5, 4};
    IndelDetector detector(true, copies);
    // Changing the caller's vector must leave the detector's list at 9, 5, 4, so the detector has
    // to own a copy.
    copies[0] = 1;
    EXPECT_TRUE(detector.debug);
    EXPECT_EQ(detector.minRepeatCopies, (std::vector<int>{9, 5, 4}));
    EXPECT_EQ(detector.carriedUpstreamQ, -1.0);
    EXPECT_TRUE(detector.readCalls.empty());
    EXPECT_TRUE(detector.carriedBaseSums.empty());
    EXPECT_TRUE(detector.carriedBaseCounts.empty());
    EXPECT_TRUE(detector.debugCoverage.empty());
    EXPECT_FALSE(IndelDetector(false, {}).debug);
}

TEST(IndelDetectorTest, RecordsUnderOneNameStayInOrderAndALookupFindsTheFirst) {
    IndelDetector detector(false, {});
    ReadIndelCall first, second, other;
    first.indelPosn = 1;
    second.indelPosn = 2;
    other.indelPosn = 3;
    // The read2 records go in around Read1, so their order under the shared key can come only from
    // insertion. Between keys, 'R' (82) sorts before 'r' (114).
    detector.readCalls.emplace(String("read2"), first);
    detector.readCalls.emplace(String("Read1"), other);
    detector.readCalls.emplace(String("read2"), second);
    ASSERT_EQ(detector.readCalls.size(), 3u);
    EXPECT_EQ(detector.readCalls.begin()->first.data, std::string("Read1"));   // byte order
    auto [from, to] = detector.readCalls.equal_range(String("read2"));
    ASSERT_EQ(std::distance(from, to), 2);
    EXPECT_EQ(from->second.indelPosn, 1);
    EXPECT_EQ(std::next(from)->second.indelPosn, 2);
    EXPECT_EQ(detector.readCalls.find(String("read2"))->second.indelPosn, 1);
}

TEST(ReadIndelCallTest, ANewRecordHoldsItsStartingValues) {
    const ReadIndelCall call;
    EXPECT_EQ(call.pIndel, -1e20);
    EXPECT_EQ(call.pNonIndel, 0.0);
    EXPECT_EQ(call.pIndelIR, 0.0);
    EXPECT_EQ(call.llr, -7.0);
    EXPECT_EQ(call.nsallr, -7.0);
    for (double value : {call.htRatio, call.htDrop, call.upstreamQ, call.upHtRatio})
        EXPECT_EQ(value, 0.0);
    for (int value : {call.start, call.end, call.indelPosn, call.downstreamLen, call.msatPosn,
                      call.dbmsatPosn})
        EXPECT_EQ(value, -1);
    for (int value : {call.nSites, call.indelLen, call.msDist, call.segmentStart, call.segmentEnd,
                      call.nAlnReads})
        EXPECT_EQ(value, 0);
    EXPECT_FALSE(call.complement);
}

TEST(BaseCodeTableTest, LettersPadAndEverythingElse) {
    BuildBaseCodeTable();
    const unsigned char* table = BaseCodeTable;
    ASSERT_NE(table, nullptr);
    // The bytes are saved because an unchanged pointer alone would not reveal a rebuild that
    // altered the contents in place.
    unsigned char before[256];
    std::memcpy(before, table, 256);
    BuildBaseCodeTable();
    EXPECT_EQ(BaseCodeTable, table);
    EXPECT_EQ(std::memcmp(before, BaseCodeTable, 256), 0);

    const std::pair<char, int> letters[] = {{'A', 0}, {'a', 0}, {'C', 1}, {'c', 1}, {'G', 2},
                                            {'g', 2}, {'T', 3}, {'t', 3}, {'N', 16}, {'n', 16},
                                            {'*', 32}};
    int special = 0;
    for (const auto& [letter, code] : letters) {
        EXPECT_EQ(table[static_cast<unsigned char>(letter)], code) << letter;
        ++special;
    }
    int others = 0;
    // The eleven listed characters leave 256 - 11 = 245 bytes, which must hold 64.
    for (int c = 0; c < 256; ++c)
        if (table[c] == 64)
            ++others;
    EXPECT_EQ(others, 256 - special);
    for (char c : {'-', '0', '9', 'B', 'U', 'x', '\0'})
        EXPECT_EQ(table[static_cast<unsigned char>(c)], 64) << c;
    EXPECT_EQ(table[255], 64);
}

}  // namespace
