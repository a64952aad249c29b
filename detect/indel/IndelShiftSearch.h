// The likelihood search of one read's indel scan, on observations already
// taken from the read: the reference (single-allele) model, then for every
// shift a banded alignment of the observations after each breakpoint against
// the genotype codes of a mixed-allele model.
//
// The values come from the detector's tables by small numbers (IndelTableRows):
// each observation's row of mixed-allele values is taken once, every shift's
// genotype codes are small numbers too, and the alignment keeps two rows of
// its band per shift, taking each row's breakpoint as soon as the row stands.
// Shifts are aligned a few at a time, side by side, so that their cells do
// not wait for one another.
#pragma once

#include <string>
#include <vector>

#include "IndelLikelihoodTable.h"
#include "ReadIndelCall.h"

namespace Tervalion {

// One scored read base: its observed code (called and secondary base, each
// A, C, G, T or N), quality bin, reference code (reference letter and 'N'),
// reference position and read position (contig orientation). A base called
// 'N' (any call but A, C, G or T) scores 0.0 under every code, the reference
// model's, every genotype code and every gap code alike: it weighs no
// hypothesis against another and keeps the place of its reference letter.
struct IndelObservation {
    std::string observed;
    int qualityBin = 0;
    std::string reference;
    int referencePosition = 0;
    int readPosition = 0;
};

class IndelShiftSearch {
public:
    // letters: maxInsertion reference letters before the first observation,
    // one per observation, maxDeletion after the last (all in read direction);
    // a letter missing at either end reads as 'N'.
    IndelShiftSearch(const IndelTableRows& tables, const std::vector<IndelObservation>& observations,
                     const std::string& letters, int maxInsertion, int maxDeletion);

    // The reference model into call.pNonIndel (added to its value) and then the
    // best shift and breakpoint into pIndel, indelLen (signed), pIndelIR,
    // nSites, downstreamLen and indelPosn, where one beats call.pIndel: the
    // most negative shift and then the earliest breakpoint of equal scores.
    void Run(int bandWidth, double gapProbability, ReadIndelCall& call);

    // Where an insertion of length bases sits, after Run has found it at the
    // breakpoint bp (the index of its observation): the reference position
    // of the breakpoint from length + 1 observations before bp to
    // 2 length + 2 after it that explains the observations best when the
    // length ones before it carry the inserted bases and every one from it
    // on pairs with its shifted reference letter (the first of equal ones).
    // After an insertion Run leaves length + 1 observations unmatched, and
    // the inserted ones serve as well as any: its breakpoints lie anywhere
    // from the first inserted base to the base after the insertion, and up
    // to length + 1 bases earlier where the read's calls follow the inserted
    // bases (a read that its assembler placed on its insertion allele, put
    // in the reference frame), while here only the true one fits.
    int PlaceInsertion(int bp, int length) const;
    // The index of the observation at the breakpoint of Run's best hypothesis.
    int BestBreakpoint() const { return bestBreakpoint; }

private:
    // A shift's best breakpoint: its score (the earliest of equal ones) and
    // what the call takes from it.
    struct ShiftBest;
    // Aligns G shifts side by side and notes each one's best breakpoint.
    template <int G>
    void AlignShifts(const int* shifts, ShiftBest* bests);

    // The letter index of letters[index]; N outside them.
    int LetterAt(int index) const;
    // The mixed-allele value of observation i against genotype code index code.
    double Mixed(int i, int code) const { return mixedRows[static_cast<std::size_t>(i) * kMixedGenotypeCount + code]; }
    // The genotype code index of observation i for shift s.
    int Genotype(int i, int shift) const;
    // Sum of the gap-code values of the length observations before bp, the nearest first.
    double InsertedStretch(int bp, int length) const;

    const std::vector<IndelObservation>& observations;
    int maxInsertion;
    int maxDeletion;
    int n;                              // observations
    std::vector<int> letterIndex;       // letters by index
    std::vector<double> mixedRows;      // n x 15 mixed-allele values
    std::vector<double> singleValues;   // the reference model's value of each observation
    std::vector<double> gapValues;      // each observation against an inserted base
    std::vector<double> cumulative;     // reference model of observations 0..i
    // The alignment's shape, set by Run: band W, gap score g, the band of
    // row i (lo[i] .. hi[i]) and the border M[j][0] = M[0][j] for j <= W.
    int band = 0;
    double gap = 0.0;
    std::vector<int> lo, hi;
    std::vector<double> border;
    int bestBreakpoint = 0;
};

}  // namespace Tervalion
