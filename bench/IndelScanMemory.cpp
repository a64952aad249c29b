// Benchmark: the memory and time of one read's indel scan. A read of 2,000
// bases with a heterozygous 3-base deletion is scanned with indels up to 15
// bases (-indel 15); the scan's peak heap use (the observations, their rows
// of table values and the alignment's rows) is measured by counting every
// allocation made during the scan. It must stay below 8 MB.
//
//   build/bench/indel_scan_memory [read length]
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "IndelDetector.h"
#include "Sequence.h"
#include "TextSequence.h"

namespace {

// Live and peak heap bytes of the operator new calls since the last Reset.
std::size_t live = 0;
std::size_t peak = 0;

void* Allocate(std::size_t size) {
    // The size is kept in front of the block, so delete can count it off.
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block)
        throw std::bad_alloc();
    *block = size;
    live += size;
    if (live > peak)
        peak = live;
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void Free(void* p) {
    if (!p)
        return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
    live -= *block;
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }

using namespace Tervalion;

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int maxIndel = 15;
    if (n < 100) {
        std::fprintf(stderr, "read length must be at least 100\n");
        return 1;
    }
    std::mt19937 random(1);
    std::string bases;
    for (int i = 0; i < n; ++i)
        bases += "ACGT"[random() % 4];
    TextSequence reference;
    reference.SetBases(bases);

    // The read: the reference's bases at quality 40; from the middle on the
    // secondary peaks follow the other allele, shifted by 3.
    Sequence read(nullptr);
    read.paddedLength = n;
    read.length = n;
    read.paddedToUnpadded.reset(new int[n]);
    read.base.Reset(1, n);
    read.quality.reset(new signed char[n + 2]());
    read.rawSecondBase.reset(new char[n + 2]);
    read.phdPeak.reset(new int[n + 2]());
    for (auto* amp : {&read.ampA, &read.ampC, &read.ampG, &read.ampT, &read.baseAmp, &read.secondAmp})
        amp->Reset(1, n);
    for (int k = 1; k <= n; ++k) {
        read.paddedToUnpadded[k - 1] = k;
        read.base[k] = bases[k - 1];
        read.quality[k] = 40;
        read.phdPeak[k] = 12 * k;
        const char other = k + 3 <= n ? bases[k + 2] : 'N';
        const bool second = k >= n / 2 && other != bases[k - 1];
        read.rawSecondBase[k] = second ? other : 'N';
        read.baseAmp[k] = second ? 550 : 1000;
        read.secondAmp[k] = second ? 440 : 20;
        OffsetArray<int>* amps[] = {&read.ampA, &read.ampC, &read.ampG, &read.ampT};
        for (int c = 0; c < 4; ++c)
            (*amps[c])[k] = "ACGT"[c] == bases[k - 1] ? read.baseAmp[k] : "ACGT"[c] == other && second ? read.secondAmp[k] : 20;
    }

    IndelDetector detector(false, {});
    std::map<char, double> sums;
    std::map<char, int> counts;
    ReadIndelCall call;
    const int from = 3, to = n - 20;
    // The first scan makes the detector's rows of table values; measure a second one.
    read.ScoreIndelShift(from, to, reference, call, detector, maxIndel, maxIndel, 0, sums, counts, -1.0, 20, 0.05);
    call = ReadIndelCall();
    live = peak = 0;
    const auto begin = std::chrono::steady_clock::now();
    read.ScoreIndelShift(from, to, reference, call, detector, maxIndel, maxIndel, 0, sums, counts, -1.0, 20, 0.05);
    const auto end = std::chrono::steady_clock::now();
    const double scanPeak = static_cast<double>(peak);

    const int observations = to - from;
    const double full = (observations + 1.0) * (observations + 1.0) * sizeof(double);
    std::printf("read of %d bases, -indel %d: indelLen %d at %d, llr %.3f\n", n, maxIndel, call.indelLen,
                call.indelPosn, call.llr);
    std::printf("(one full alignment matrix of its %d observations would take %.2f MB)\n", observations,
                full / 1e6);
    std::printf("peak heap of the whole scan: %.2f MB\n", scanPeak / 1e6);
    std::printf("scan time: %.1f ms\n", std::chrono::duration<double, std::milli>(end - begin).count());
    std::printf("peak heap limit: 8 MB\n");
    return scanPeak < 8e6 ? 0 : 1;
}
