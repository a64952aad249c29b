/*
 * Checks the log-likelihood tables that a new detector holds and the helpers that form their keys.
 * A value is reached by quality bin, then genotype code, then observed two-letter code. The tests
 * compare the key sets, sample values against literals, and check the sum and range of the rows.
 * Reading a std::map with operator[] inserts a missing key, so the fixture gives each test its own
 * detector.
 */
#include "IndelDetector.h"
#include "IndelLikelihoodTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Tervalion;

namespace {

// A std::map is walked in key order, so the result can be compared directly with a sorted list.
template <class Map>
std::vector<std::string> Keys(const Map& m) {
    std::vector<std::string> keys;
    for (const auto& entry : m)
        keys.push_back(entry.first);
    return keys;
}

// The sum of the probabilities of a row's 16 codes other than NN.
double RowSum(const std::map<std::string, double>& row) {
    // NN is left out because it holds a fixed value on top of the distribution: about 0.0001 in
    // the mixed table and 0.001 in the single one.
    double sum = 0.0;
    for (const auto& entry : row)
        if (entry.first != "NN")
            sum += std::exp(entry.second);
    return sum;
}

// The order matters twice: it must be the sorted order that Keys returns, and it gives the
// position of each number in TellingRow::values.
const std::vector<std::string> kObserved = {"AC", "AG", "AN", "AT", "CA", "CG", "CN", "CT", "GA",
                                            "GC", "GN", "GT", "NN", "TA", "TC", "TG", "TN"};

struct TellingRow {
    bool mixed;
    int bin;
    std::string genotype;
    std::vector<double> values;   // in the order of kObserved
};

// The last row shows the scale: fifteen codes at exp(-8.08419), about 0.00031 each, and TN at
// about 0.99507 sum to about 0.99969, just over 0.0003 short of 1.
const std::vector<TellingRow> kTellingRows = {
    {true, 35, "AN", {-3.05289, -3.22935, -0.181492, -2.78376, -5.6629, -7.27209, -15.3513, -15.3513,
                      -4.70743, -6.5791, -7.27209, -15.3513, -9.21034, -15.3513, -15.3513, -15.3513,
                      -6.17369}},
    {true, 35, "AC", {-1.85553, -5.55668, -2.22463, -4.05273, -0.625967, -14.3289, -2.00149, -4.86361,
                      -4.05273, -6.24968, -6.24968, -14.3289, -9.21034, -14.3289, -4.45817, -6.24968,
                      -6.24968}},
    {true, 35, "AB", {-2.91655, -2.16379, -1.22425, -2.15133, -1.9349, -8.65629, -3.36962, -6.10114,
                      -2.43452, -6.04939, -3.5848, -7.86832, -9.21034, -2.53087, -5.06727, -5.15028,
                      -3.51948}},
    {false, 20, "TN", {-8.50096, -8.14852, -7.3126, -5.8071, -8.45957, -8.12891, -7.21457, -5.1932,
                       -8.03625, -8.24185, -7.48044, -5.08903, -6.90776, -2.55687, -2.14202, -2.33528,
                       -0.371203}},
    {true, 60, "CT", {-8.08419, -8.08419, -8.08419, -8.08419, -8.08419, -8.08419, -8.08419, -8.08419,
                      -8.08419, -8.08419, -8.08419, -8.08419, -9.21034, -8.08419, -8.08419, -8.08419,
                      -0.00494621}},
};

class IndelTablesTest : public ::testing::Test {
protected:
    IndelDetector detector{false, {}};
};

TEST_F(IndelTablesTest, BothTablesHaveTheirBinsCodesAndValueCounts) {
    struct Case {
        const IndelLikelihoodTable* table;
        std::vector<std::string> genotypes;
    } cases[] = {
        {&detector.mixedAlleleTable, {"AB", "AC", "AG", "AN", "AT", "CB", "CG", "CN", "CT", "GB", "GN",
                                      "GT", "NN", "NT", "TB"}},
        {&detector.singleAlleleTable, {"AN", "CN", "GN", "NN", "TN"}},
    };
    for (const Case& c : cases) {
        std::vector<int> bins;
        std::size_t values = 0;
        for (const auto& [bin, genotypes] : *c.table) {
            bins.push_back(bin);
            EXPECT_EQ(Keys(genotypes), c.genotypes) << "bin " << bin;
            for (const auto& [genotype, row] : genotypes) {
                EXPECT_EQ(Keys(row), kObserved) << bin << " " << genotype;
                values += row.size();
            }
        }
        EXPECT_EQ(bins, (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60}));
        // With 17 observed codes per row this is 12 * 15 * 17 = 3060 values for the mixed table
        // and 12 * 5 * 17 = 1020 for the single one.
        EXPECT_EQ(values, 12 * c.genotypes.size() * 17);
    }
}

TEST_F(IndelTablesTest, FixedConstantsAndTellingRowsAreReproducedExactly) {
    EXPECT_EQ(detector.mixedAlleleTable[5]["AB"]["AC"], -6.31009);
    EXPECT_EQ(detector.singleAlleleTable[60]["TN"]["TN"], -0.102594);
    for (const TellingRow& row : kTellingRows) {
        IndelLikelihoodTable& table = row.mixed ? detector.mixedAlleleTable : detector.singleAlleleTable;
        // A key missing from the table would read as 0.0 here and fail, since none of the expected
        // values is zero.
        for (std::size_t o = 0; o < kObserved.size(); ++o)
            EXPECT_EQ(table[row.bin][row.genotype][kObserved[o]], row.values[o])
                << row.bin << " " << row.genotype << " " << kObserved[o];
    }
    for (auto& [bin, genotypes] : detector.mixedAlleleTable)
        for (auto& [genotype, row] : genotypes)
            EXPECT_EQ(row["NN"], -9.21034) << bin << " " << genotype;
    for (auto& [bin, genotypes] : detector.singleAlleleTable)
        for (auto& [genotype, row] : genotypes)
            EXPECT_EQ(row["NN"], -6.90776) << bin << " " << genotype;
}

TEST_F(IndelTablesTest, RowsAreNormalisedAboveBinFiveAndBinFiveRowsSumWithinTheirRanges) {
    struct Case {
        const IndelLikelihoodTable* table;
        double binFiveLow, binFiveHigh, lowest, highest;
    } cases[] = {
        {&detector.mixedAlleleTable, 0.02, 0.12, -16.7973, -0.000450795},
        {&detector.singleAlleleTable, 0.26, 0.62, -23.3118, -0.0630935},
    };
    for (const Case& c : cases) {
        // Rows above bin 5 number 11 * 15 = 165 in the mixed table and 11 * 5 = 55 in the single
        // one, so the one-percent limit at the end admits one rough row in the former and none in
        // the latter.
        int rows = 0, roughRows = 0;
        for (const auto& [bin, genotypes] : *c.table) {
            for (const auto& [genotype, row] : genotypes) {
                const double sum = RowSum(row);
                // Bin 5 rows fall well short of 1, so code that reads them must not treat them as
                // complete distributions.
                if (bin == 5) {
                    EXPECT_GE(sum, c.binFiveLow) << genotype;
                    EXPECT_LE(sum, c.binFiveHigh) << genotype;
                } else {
                    EXPECT_NEAR(sum, 1.0, 0.06) << bin << " " << genotype;
                    ++rows;
                    if (std::fabs(sum - 1.0) > 0.0003)
                        ++roughRows;
                }
                // Unlike the sum, the range check includes NN.
                for (const auto& [observed, value] : row) {
                    EXPECT_GE(value, c.lowest) << bin << " " << genotype << " " << observed;
                    EXPECT_LE(value, c.highest) << bin << " " << genotype << " " << observed;
                }
            }
        }
        // Nearly every row is normalised within 0.0003 (the measured one-code
        // row of the mixed bin 60 is the exception).
        EXPECT_LE(roughRows * 100, rows) << roughRows << " of " << rows;
    }
}

TEST(IndelQualityBinTest, BinsAreMultiplesOfFiveFromFive) {
    // Qualities round up to the next multiple of five, so 20 stays 20 while 21 goes to 25; zero
    // and negative values are raised to 5, the lowest bin in the tables.
    const std::pair<int, int> cases[] = {{-1, 5}, {0, 5}, {3, 5}, {5, 5}, {6, 10}, {10, 10},
                                         {20, 20}, {21, 25}, {59, 60}, {60, 60}};
    for (const auto& [quality, bin] : cases)
        EXPECT_EQ(IndelQualityBin(quality), bin) << quality;
}

TEST_F(IndelTablesTest, AnAbsentKeyReadsAsZeroAndStaysInTheTable) {
    IndelLikelihoodTable& table = detector.mixedAlleleTable;
    // The inserted 0.0 is a logarithm, so a mistyped code would count as probability 1 instead of
    // raising an error.
    EXPECT_EQ(table[35]["AN"]["AA"], 0.0);
    EXPECT_EQ(table[35]["AN"].size(), 18u);
    EXPECT_EQ(table[35]["AN"].count("AA"), 1u);
    // One lookup adds all three levels, bin 65, row ZZ and code AC, which takes the table from 12
    // bins to 13.
    EXPECT_EQ(table[65]["ZZ"]["AC"], 0.0);
    EXPECT_EQ(table.size(), 13u);
    EXPECT_EQ(table[35]["AN"]["AN"], -0.181492);   // present keys unchanged
}

// The two letters are put in alphabetical order, and an equal pair becomes that base with N, so T
// and T give NT. That is a key of the mixed table; the single table spells it TN. Lower case and
// other symbols count as N. Gap codes keep the base first, as in TB.
TEST(IndelCodesTest, GenotypeAndGapCodesAsTheTablesKeyThem) {
    struct Case {
        char first, second;
        const char* genotype;
    } cases[] = {
        {'A', 'C', "AC"}, {'C', 'A', "AC"}, {'T', 'G', "GT"}, {'A', 'A', "AN"}, {'G', 'G', "GN"},
        {'T', 'T', "NT"}, {'N', 'N', "NN"}, {'T', 'N', "NT"}, {'N', 'C', "CN"}, {'R', 'A', "AN"},
        {'a', 'c', "NN"}, {'*', 'T', "NT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndelGenotypeCode(c.first, c.second), c.genotype) << c.first << c.second;
    EXPECT_EQ(IndelGapCode('A'), "AB");
    EXPECT_EQ(IndelGapCode('T'), "TB");
    EXPECT_EQ(IndelGapCode('N'), "NN");
    EXPECT_EQ(IndelGapCode('x'), "NN");
    // Each code must map back to its own index. AA is not a key, since two equal bases are coded
    // with N, and the -1 it returns must be tested before it is used as an index.
    for (int i = 0; i < kMixedGenotypeCount; ++i)
        EXPECT_EQ(MixedGenotypeIndex(kMixedGenotypeCodes[i]), i);
    EXPECT_EQ(MixedGenotypeIndex("AA"), -1);
}

}  // namespace
