// The likelihood search of one read's indel scan, on observations already
// taken from the read: the reference (single-allele) model, then for every
// shift a banded alignment of the observations after each breakpoint against
// the genotype codes of a mixed-allele model. The matrix type is a parameter
// so that the banded storage can be checked against a full matrix.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "IndelLikelihoodTable.h"
#include "ReadIndelCall.h"

namespace Tervalion {

// One scored read base: its observed code (called and secondary base), quality
// bin, reference code (reference letter and 'N') and reference position.
struct IndelObservation {
    std::string observed;
    int qualityBin = 0;
    std::string reference;
    int referencePosition = 0;
};

class IndelShiftSearch {
public:
    // letters: maxInsertion reference letters before the first observation,
    // one per observation, maxDeletion after the last (all in read direction);
    // a letter missing at either end reads as 'N'. The tables are looked up
    // insert-if-absent; each value is looked up once per observation and code.
    IndelShiftSearch(IndelLikelihoodTable& mixedAlleleTable, IndelLikelihoodTable& singleAlleleTable,
                     const std::vector<IndelObservation>& observations, const std::string& letters,
                     int maxInsertion, int maxDeletion);

    // The reference model into call.pNonIndel (added to its value) and then the
    // best shift and breakpoint into pIndel, indelLen (signed), pIndelIR,
    // nSites, downstreamLen and indelPosn, where one beats call.pIndel.
    template <class Matrix>
    void Run(Matrix& matrix, int bandWidth, double gapProbability, ReadIndelCall& call);

    // Where an insertion of length bases sits, after Run has found it at the
    // breakpoint bp (the index of its observation): the reference position
    // of the breakpoint within length + 1 observations of bp that explains
    // the observations best when the length ones before it carry the
    // inserted bases and every one from it on pairs with its shifted
    // reference letter (the first of equal ones). After an insertion Run
    // leaves length + 1 observations unmatched, and the inserted ones serve
    // as well as any: its breakpoints lie anywhere from the first inserted
    // base to the base after the insertion, while here only the true one fits.
    int PlaceInsertion(int bp, int length);
    // The index of the observation at the breakpoint of Run's best hypothesis.
    int BestBreakpoint() const { return bestBreakpoint; }

private:
    char Letter(int index) const;
    // The mixed-allele value of observation i against genotype code index code.
    double Mixed(int i, int code);
    void ScoreReference(ReadIndelCall& call);
    // Genotype code index of every observation for shift s.
    void SetGenotypes(int shift);
    // Sum of the gap-code values of the |shift| observations before bp.
    double InsertedStretch(int bp, int length);

    IndelLikelihoodTable& mixedTable;
    IndelLikelihoodTable& singleTable;
    const std::vector<IndelObservation>& observations;
    const std::string& letters;
    int maxInsertion;
    int maxDeletion;
    int n;                          // observations
    std::vector<double> cumulative; // reference model of observations 0..i
    std::vector<double> cache;      // n x 15 mixed-allele values; NaN until looked up
    std::vector<int> genotype;      // code index per observation for the current shift
    int bestBreakpoint = 0;
};

template <class Matrix>
void IndelShiftSearch::Run(Matrix& m, int bandWidth, double gapProbability, ReadIndelCall& call) {
    ScoreReference(call);
    const int W = n < bandWidth ? n - 2 : bandWidth;
    const double g = std::log(gapProbability);
    m.Reset(n, W, g);
    std::vector<int> lo(n + 1), hi(n + 1);
    for (int i = 1; i <= n; ++i) {
        lo[i] = i < W ? 1 : i - W + 1;
        hi[i] = i < n - W + 1 ? i + W - 1 : n;
    }
    for (int s = -maxInsertion; s <= maxDeletion; ++s) {
        if (s == 0)
            continue;
        SetGenotypes(s);
        // Row i, column j: the last i observations against the last j codes.
        for (int i = 1; i <= n; ++i) {
            for (int j = lo[i]; j <= hi[i]; ++j) {
                const double t = Mixed(n - i, genotype[n - j]);
                m.Set(i, j, std::max({m.Get(i - 1, j - 1) + t, m.Get(i - 1, j) + g,
                                      m.Get(i, j - 1) + g}));
            }
        }
        const int length = std::abs(s);
        for (int bp = maxInsertion + 1; bp <= n - 2; ++bp) {
            const int r = n - bp;
            int upper;
            if (s > 0)
                upper = r - 1;
            else if (r - length >= lo[r] - 1)
                upper = std::max(r - length - 1, lo[r] - 1);
            else
                upper = hi[r];
            double best = m.Get(r, lo[r] - 1);
            for (int j = lo[r]; j <= upper; ++j)
                best = std::max(best, m.Get(r, j));
            const double score = s > 0 ? best + cumulative[bp - 1]
                                       : best + cumulative[bp - length - 1] + InsertedStretch(bp, length);
            if (score > call.pIndel) {
                call.pIndel = score;
                call.indelLen = s;
                call.pIndelIR = best;
                call.nSites = n - 1;
                call.downstreamLen = r;
                call.indelPosn = observations[bp].referencePosition;
                bestBreakpoint = bp;
            }
        }
    }
}

}  // namespace Tervalion
