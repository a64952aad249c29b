// Reads and references for the indel tests, built from texts: the per-base
// arrays are filled directly, as the read loader would leave them.
#pragma once

#include <climits>
#include <memory>
#include <string>

#include "Sequence.h"
#include "TextSequence.h"

namespace IndelTesting {

// A reference (the contig's active sequence) at offset 0 from a padded text.
inline std::unique_ptr<Tervalion::TextSequence> MakeReference(const std::string& padded) {
    auto reference = std::make_unique<Tervalion::TextSequence>();
    reference->SetBases(padded);
    return reference;
}

// A read from its padded text in contig orientation ('*' a pad), placed at
// alignedStart, its bases stored as the read loader stores them (any call
// but A, C, G or T as 'N', ambiguity codes kept beside): quality q
// everywhere, no secondary peaks, the called channel's amplitude 1000 and
// the others 20, PHD peaks 12 samples apart, clip over the whole read.
inline std::unique_ptr<Tervalion::Sequence> MakeRead(const std::string& padded, int alignedStart = 0,
                                                     bool complemented = false, int q = 40) {
    auto read = std::make_unique<Tervalion::Sequence>(nullptr);
    read->name = "read";
    read->alignedStart = alignedStart;
    read->complemented = complemented;
    read->SetPaddedBases(Tervalion::String(padded.c_str()));
    const int n = read->length;
    for (auto* amp : {&read->ampA, &read->ampC, &read->ampG, &read->ampT, &read->baseAmp,
                      &read->secondAmp})
        amp->Reset(1, n);
    read->quality.reset(new signed char[n + 2]);
    read->rawSecondBase.reset(new char[n + 2]);
    read->phdPeak.reset(new int[n + 2]);
    read->phdPeak[0] = 0;
    read->phdPeak[n + 1] = INT_MAX;
    for (int k = 1; k <= n; ++k) {
        const char c = read->base[k];
        read->quality[k] = static_cast<signed char>(q);
        read->rawSecondBase[k] = 'N';
        read->ampA[k] = c == 'A' ? 1000 : 20;
        read->ampC[k] = c == 'C' ? 1000 : 20;
        read->ampG[k] = c == 'G' ? 1000 : 20;
        read->ampT[k] = c == 'T' ? 1000 : 20;
        read->baseAmp[k] = 1000;
        read->secondAmp[k] = 20;
        read->phdPeak[k] = 12 * k;
    }
    read->quality[0] = read->quality[n + 1] = 0;
    read->rawSecondBase[0] = read->rawSecondBase[n + 1] = 'N';
    read->clipStart = 1;
    read->clipEnd = n;
    return read;
}

// A secondary peak of letter at base k (contig orientation), ratio times the
// primary peak; the primary channel keeps primaryShare of its amplitude.
inline void AddSecondary(Tervalion::Sequence& read, int k, char letter, double ratio,
                         double primaryShare = 1.0) {
    read.rawSecondBase[k] = letter;
    read.baseAmp[k] = static_cast<int>(1000 * primaryShare);
    read.secondAmp[k] = static_cast<int>(read.baseAmp[k] * ratio);
    Tervalion::OffsetArray<int>* amps[] = {&read.ampA, &read.ampC, &read.ampG, &read.ampT};
    const std::string letters = "ACGT";
    if (letters.find(read.base[k]) != std::string::npos)
        amps[letters.find(read.base[k])]->operator[](k) = read.baseAmp[k];
    if (letters.find(letter) != std::string::npos)
        amps[letters.find(letter)]->operator[](k) = read.secondAmp[k];
}

}  // namespace IndelTesting
