// One read of a contig: its name, placement and orientation, its
// padded-to-unpadded map, the per-base data loaded from the ACE, PHD and .poly
// files and computed by the analysis, its quality clip, and a cache of the
// last position looked up (its current base).
//
// Coordinates (as in TextSequence): padded index i lies at aligned position
// alignedStart + i (alignedStart may be negative); unpadded indices k = 1..n
// count the bases in contig orientation; a read position is k, or n - k + 1
// for a complemented read. phdBase, phdQuality and phdPeak are indexed by read
// position, every other per-base array by unpadded index.
//
// The contig owns its reads; the Sources of a column only point at them. The
// operations are defined in the files of the components named with them; the
// lookups and accessors that run for every read at every column are inline
// at the end of this header.
#pragma once

#include <array>
#include <cstddef>
#include <ios>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "String.h"
#include "WindowStats.h"

namespace Tervalion {

class AnalysisRun;
class Contig;
class IndelDetector;
class Options;
class TextSequence;
struct PhdBase;
struct PolyRecord;
struct ReadIndelCall;

// An unchecked view of a per-base array: element i is first[i - lowerBound].
// Loops that index arrays often take views: a view's two members stay in
// registers, where those of the array itself are fetched again after every
// store through a char array (which may alias anything). Valid until the
// array is reset.
template <class T>
struct OffsetView {
    OffsetView(T* first, int lowerBound) : first(first), lowerBound(lowerBound) {}
    // A view of the same elements as constants.
    template <class U, class = std::enable_if_t<std::is_same<const U, T>::value>>
    OffsetView(const OffsetView<U>& other) : first(other.first), lowerBound(other.lowerBound) {}
    T& operator[](int i) const { return first[i - lowerBound]; }

    T* first;                   // the element at index lowerBound
    int lowerBound;
};

// A per-base array whose first index is lowerBound: element i is
// data[i - lowerBound], unchecked. It starts (and is reduced back to) lower
// bound 0 with one zero element; the read loader sizes it to 1..n.
template <class T>
class OffsetArray {
public:
    OffsetArray() : data(1) {}
    OffsetArray(const OffsetArray&) = delete;
    OffsetArray& operator=(const OffsetArray&) = delete;

    // Frees the elements and makes n zero elements from index lowerBound on.
    void Reset(int lowerBound, int n)
    {
        std::vector<T>(n > 0 ? n : 0).swap(data);
        this->lowerBound = lowerBound;
    }
    // The same, but in the storage the array holds where it is large enough.
    void Refill(int lowerBound, int n)
    {
        data.assign(static_cast<std::size_t>(n > 0 ? n : 0), T());
        this->lowerBound = lowerBound;
    }
    T& operator[](int i) { return data[i - lowerBound]; }
    const T& operator[](int i) const { return data[i - lowerBound]; }
    OffsetView<T> View() { return {data.data(), lowerBound}; }
    OffsetView<const T> View() const { return {data.data(), lowerBound}; }
    void Swap(OffsetArray& other)
    {
        std::swap(lowerBound, other.lowerBound);
        data.swap(other.data);
    }

    int lowerBound = 0;         // index of the first element
    std::vector<T> data;        // the elements
};

class Sequence {
public:
    // ---- Construction (defined with the model) ----
    // Members as listed below; every OffsetArray in its default state.
    explicit Sequence(const Options* options);
    // Frees the map, phdPeak, phdBase, phdQuality, quality and rawSecondBase,
    // then the other members.
    ~Sequence();
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    // Stores the name (text up to its first NUL), placement, orientation and run.
    void SetPlacement(const String& name, int alignedStart, bool complemented, AnalysisRun* run);

    // ---- Orderings ----
    // a's alignedStart < b's (the streaming pipeline's start order).
    static bool CompareByStart(const Sequence* a, const Sequence* b);
    // strcmp(a's name, b's name) < 0: byte order.
    static bool CompareByName(const Sequence* a, const Sequence* b);

    // ---- Sample identifier ----
    // The source identifier cut from the name: with start >= 0, the
    // lengthOrSeparator (a signed count) characters from start when they fit
    // the name; with start < 0, the text from the first separator to the next
    // one, both included; otherwise empty.
    String GetSourceId(char lengthOrSeparator, int start) const;
    // Whether the name carries id: anywhere for start < 0 (never an empty id);
    // at start otherwise (an empty id matches; false at or beyond the name's end).
    bool MatchesSourceId(const String& id, int start) const;

    // ---- Clip in read orientation ----
    // clipStart, or n - clipEnd + 1 for a complemented read with clipEnd != 0.
    int GetClipStart() const;
    // clipEnd, or n - clipStart + 1 for a complemented read with clipStart != 0.
    int GetClipEnd() const;

    // ---- Lookups from an aligned position; those that cache set currentAligned ----
    // A base other than 'N' (not a pad); currentIndex = k, or -j at a pad.
    bool HasCalledBaseAt(int aligned);
    // A base other than 'N' inside the clip; currentIndex = k, or j at a pad.
    bool HasUsableBaseAt(int aligned);
    // A base other than 'N', or for a pad the base before it (false for a
    // pad before the first base); the clip is not consulted; currentIndex = k or j.
    bool SpansPosition(int aligned);
    // One past the read's last aligned position, alignedStart + paddedLength,
    // in 64 bits: a read may be placed anywhere an int reaches.
    long long AlignedEnd() const { return static_cast<long long>(alignedStart) + paddedLength; }
    // currentAligned = aligned and currentIndex = GetUnpaddedIndex(aligned), returned.
    int MoveToPosition(int aligned);
    // k, or j + 1 at a pad (the base after it); -1 outside the read. No cache.
    int GetUnpaddedIndex(int aligned) const;
    // The read position of the base there; at a pad, of the base before it in
    // read orientation (0 when there is none). A position outside the read
    // gives the result of the nearest end of the read. No cache.
    int GetReadPosition(int aligned) const;
    // The aligned position of base index (contig orientation). An index below
    // 1 gives that of base 1 (the nearest end); above n, alignedStart plus the
    // larger of index - 1 and paddedLength. A position beyond the range of an
    // int is held at its end. No cache.
    int GetAlignedPosition(int index) const;
    // The PHD peak position of base index: phdPeak[n - index + 1] when
    // complemented, else phdPeak[index]; 0 and n + 1 reach the framing values.
    int GetPeakPosition(int index) const;

    // ---- Cache hint ----
    // Asks the cache for the members that the site walk reads and writes for
    // every read at every column; changes nothing. The walk's loops over the
    // reads of a column wait on memory otherwise, and call it a few reads
    // ahead. Always inlined: as a call of its own, which has no effect, the
    // optimiser would drop it.
    [[gnu::always_inline]] inline void PrefetchWalkMembers() const;

    // ---- The current base (after a lookup that found a base) ----
    // currentIndex as a read position.
    int GetCurrentReadPosition() const;
    // het = hetScore, hom = homScore, as ScoreSite left them.
    void GetSiteScores(float& het, float& hom) const;
    // The call score as a whole percentage, 0 to 99 (truncated, capped at 99.9).
    int GetCallScore() const;
    // primary = base, secondary = secondBase as stored (a rejected one lower-case).
    void GetCalledBases(char& primary, char& secondary) const;
    // The candidate allele: the primary base where the consensus has no called
    // base or differs from it; otherwise the secondary base, whose rejected
    // mark is cleared (stored back upper-case) when it has one. A read
    // without a contig gives its primary base.
    char GetVariantBase();
    // Mean quality over up to 6 bases on each side of the current base,
    // skipping its two neighbours; 0.0 when there are none.
    double GetNeighbourQuality() const;
    // The PHD base, uncapped quality and peak stored for read position index.
    void GetPhdBase(int index, char& base, int& quality, int& peak) const;
    // Appends count primary bases from the base k at aligned (a pad counts as
    // the base after it going backwards, before it going forwards): k, k - 1,
    // ... or k, k + 1, ... Appends nothing and returns false outside the read,
    // when count > k going backwards, or when k + count > n going forwards.
    bool AppendBases(String& out, int aligned, int count, bool backwards);
    // As AppendBases, backwards for a complemented read: primary gets the
    // primary bases, alleles the secondary base where it is not 'N' and
    // ampRatio >= 0.25, else the primary base.
    bool AppendAlleles(String& primary, String& alleles, int aligned, int count);
    // p = GetReadPosition(reference.GetAlignedPosition(referenceIndex)); when
    // 1 <= p <= n the clip ends there in read orientation. Returns p.
    int ClipAtReferencePosition(int referenceIndex, const TextSequence& reference);

    // ---- Read data setters (defined with the read loader) ----
    // Padded bases, the map, the ambiguity-coded bases and a first clip (0 to n - 1).
    void SetPaddedBases(const String& padded);
    // The quality clip from two padded positions counted from 1.
    void SetQualityClip(int start, int end);
    // Every per-base array for the read's length.
    void AllocateBaseArrays();
    // The PHD data of the base at read position index.
    void SetPhdBase(int index, const PhdBase& phd);
    // The .poly data of the base at unpadded index index.
    void SetPolyData(int index, const PolyRecord& poly);
    // Exchanges every member that the read loader sets (the PHD name, the
    // bases and map, the clip, usable, the two file flags and every per-base array) with those
    // of loaded, a read of the same placement that a load filled.
    void TakeReadData(Sequence& loaded);
    // Whether base index (contig orientation) was called with an ambiguity
    // code of two or three bases (R, Y, S, W, K, M, B, D, H, V), which base
    // holds as 'N' like an undetermined call.
    bool IsAmbiguityCode(int index) const;

    // ---- Per-read trace statistics (defined with the trace statistics) ----
    // Attaches the read, loads it, trims its clip by quality (minQuality over
    // window bases), computes meanQuality and adds its counts to the contig.
    void PrepareForContig(Contig* contig, int minQuality, int window);
    // Peak choice, consensus check, neighbour test, log amplitudes and
    // normalisation; adds the clean amplitudes to the contig's strand sums.
    // The two halves as NormalizeOwnPeaks, then AddToStrandSums.
    void NormalizePeaks();
    // All but the strand sums: reads the contig's consensus (changing no
    // lookup cache of it) and writes nothing but the read, so reads may take
    // it at the same time.
    void NormalizeOwnPeaks();
    // Adds the clean bases that agree with the consensus to the contig's
    // strand sums. The sums are built in read order: reads take it one by one.
    void AddToStrandSums();
    // Subtracts the strand means and estimates the local residual mean
    // squares. Reads the contig's strand means and writes nothing but the
    // read, so reads may take it at the same time.
    void EstimateResidualVariance();
    // means[k] = mean of values over the nearest count positions on each side
    // of k whose letter is letter (the plain mean of all when too few).
    void ComputeSameBaseMeans(OffsetArray<float>& means, const OffsetArray<float>& values,
                              const OffsetArray<char>& letters, char letter, int count) const;

    // ---- Site evidence and call write-back (defined with the site evidence) ----
    // Sets hetScore and homScore for aligned position pos.
    void ScoreSite(int pos);
    // Stores a genotype call (type 0 to 5) with its score at the current base
    // and rewrites the base's letters.
    void SetGenotypeCall(char allele1, char allele2, int type, float score);

    // ---- Indel likelihood (defined with the indel likelihood) ----
    // How many bases from position (contig orientation) on, in read
    // direction, the indel scan may use; negative near the read's end.
    int GetUsableExtent(int position) const;
    // The likelihood scan of reference positions refFrom..refTo into call.
    void ScoreIndelShift(int refFrom, int refTo, const TextSequence& reference, ReadIndelCall& call,
                         IndelDetector& detector, int maxInsertion, int maxDeletion, int useCarried,
                         std::map<char, double>& carriedSums, std::map<char, int>& carriedCounts,
                         double carriedUpstreamQ, int bandWidth, double gapProbability);

    // ---- Indel window statistics (defined with the indel window statistics) ----
    // Whether SpansPosition holds at some reference position from <= u < to.
    bool HasCalledBaseIn(int from, int to, const TextSequence& reference);
    // Insertion and deletion evidence over reference positions start .. start + length - 1.
    GapStats ComputeGapStats(int start, int length, const TextSequence& reference) const;
    // Alignment breaks and peak spacing over the same window.
    SpacingStats ComputeSpacingStats(int start, int length, const TextSequence& reference) const;

    // ---- PHD tags and release (defined with the PHD tag rewriting) ----
    // run->UpdatePhdFile(*contig, *this).
    void UpdatePhdFile();
    // Writes the PHD tags when due, then reduces or frees the per-base data
    // that no later step needs (base, secondBase, quality, phdPeak and the map
    // stay). While the run reads ahead, the storage of the released arrays
    // goes to the read-ahead for later loads (ContigPrefetch::Recycle).
    void ReleaseBaseData();
    // The per-base arrays that ReleaseBaseData always releases.
    std::array<OffsetArray<int>*, 7> ReleasedIntArrays();
    std::array<OffsetArray<float>*, 7> ReleasedFloatArrays();

    // ---- The record ----
    const Options* options;             // the run's settings; not owned
    AnalysisRun* run = nullptr;         // the run context (SetPlacement)
    int nameIndex = 0;                  // index of the name in Contig::readNames (the ACE reader)
    std::string name;                   // read name
    std::streamoff acePosition = 0;     // ACE file offset just after the read's RD line (64-bit)
    String phdFile;                     // PHD file name from the DS line
    bool phdLoaded = false;             // the read loader read the PHD file
    // The read loader refused the read's PHD or .poly file (incomplete,
    // another read's, or no regular file) and said why: the read is not
    // usable and its PHD file is never rewritten.
    bool filesRejected = false;
    int length = 0;                     // n, the number of bases
    int paddedLength = 0;               // characters of the padded text
    std::unique_ptr<int[]> paddedToUnpadded;    // per padded index: k, or -j at a pad after j bases
    OffsetArray<char> base;             // primary base 'A', 'C', 'G', 'T' or 'N'
    std::vector<int> ambiguityCodes;    // ascending: the bases called R, Y, S, W, K, M, B, D, H or V
    OffsetArray<char> secondBase;       // secondary base, 'N' for none; lower-case: rejected
    std::unique_ptr<signed char[]> quality;     // 0..n+1: quality capped for the analysis (59)
    OffsetArray<int> ampA;              // trace amplitude of channel A at the base
    OffsetArray<int> ampC;              // channel C
    OffsetArray<int> ampG;              // channel G
    OffsetArray<int> ampT;              // channel T
    OffsetArray<int> baseAmp;           // amplitude of the primary base's channel
    OffsetArray<int> secondAmp;         // amplitude of the secondary base's channel
    OffsetArray<float> logBase;         // normalised log amplitude of the primary peak
    OffsetArray<float> logBaseCopy;     // the same, normalised against nearby secondaries
    OffsetArray<float> logSecond;       // normalised log amplitude of the secondary peak
    OffsetArray<float> logSecondCopy;   // the same, normalised against nearby primaries
    OffsetArray<float> residualBase;    // local mean square of the primary residuals
    OffsetArray<float> residualSecond;  // local mean square of the secondary residuals
    OffsetArray<float> callScore;       // score of the genotype call at the base
    OffsetArray<float> ampRatio;        // secondary over primary peak area
    OffsetArray<int> flags;             // per-base peak flag bits
    OffsetArray<int> callType;          // genotype call code 0 to 5
    std::unique_ptr<char[]> phdBase;            // 0..n+1, read order: base of the PHD DNA line
    std::unique_ptr<signed char[]> phdQuality;  // 0..n+1, read order: its quality, not capped
    std::unique_ptr<int[]> phdPeak;     // 0..n+1, read order: its peak; [0] = 0, [n + 1] = INT_MAX
    int alignedStart = 0;               // aligned position of padded index 0
    int firstAligned = 0;               // max(alignedStart, 0) (PrepareForContig)
    int endAligned = 0;                 // exclusive end inside the contig (PrepareForContig)
    int clipStart = 1;                  // first base of the quality clip (contig orientation)
    int clipEnd = 0;                    // last base of the clip; 0: no usable range
    signed char meanQuality = 0;        // mean quality over the clip, truncated
    bool complemented = false;          // lies reverse-complemented in the contig
    bool usable = true;                 // takes part in the analysis
    bool indelGenotyped = false;        // genotyped at a called indel locus (no trailing dataNeeded tag)
    Contig* contig = nullptr;           // the read's contig (PrepareForContig)
    std::vector<double>* strandSums[2] = {nullptr, nullptr};  // the contig's strandStats pair of the read's strand
    int currentAligned = 0;             // aligned position of the last lookup
    int currentIndex = 0;               // unpadded index found by the last lookup
    float hetScore = 0.0f;              // heterozygote evidence at the current site
    float homScore = 0.0f;              // homozygous-difference evidence at the current site
    std::unique_ptr<char[]> rawSecondBase;      // 0..n+1: the secondary base as loaded

private:
    // The padded index of aligned, or -1 outside the read.
    int IndexOf(int aligned) const;
    // The lookups' common step: currentAligned = aligned; value = the map
    // value there; false outside the read.
    bool LookUp(int aligned, int& value);
    // The base index that AppendBases starts from, or 0 when there is none
    // or count bases do not follow it.
    int StartIndex(int aligned, int count, bool backwards) const;
};

// ---- The lookups that run for every read at every column, inline ----

inline int Sequence::IndexOf(int aligned) const
{
    long long i = static_cast<long long>(aligned) - alignedStart;
    return i >= 0 && i < paddedLength ? static_cast<int>(i) : -1;
}

inline bool Sequence::LookUp(int aligned, int& value)
{
    currentAligned = aligned;
    int i = IndexOf(aligned);
    if (i < 0)
        return false;
    value = paddedToUnpadded[i];
    return true;
}

inline bool Sequence::HasCalledBaseAt(int aligned)
{
    int k = 0;
    if (!LookUp(aligned, k))
        return false;
    currentIndex = k;
    return k >= 1 && base[k] != 'N';
}

inline bool Sequence::HasUsableBaseAt(int aligned)
{
    int k = 0;
    if (!LookUp(aligned, k))
        return false;
    // At a pad the base before it becomes current.
    currentIndex = k >= 1 ? k : -k;
    return k >= clipStart && k <= clipEnd && k >= 1 && base[k] != 'N';
}

inline bool Sequence::SpansPosition(int aligned)
{
    int k = 0;
    if (!LookUp(aligned, k))
        return false;
    // A pad counts as the base before it; a pad before the first base spans nothing.
    currentIndex = k >= 1 ? k : -k;
    return currentIndex >= 1 && base[currentIndex] != 'N';
}

inline int Sequence::GetUnpaddedIndex(int aligned) const
{
    int i = IndexOf(aligned);
    if (i < 0)
        return -1;
    int k = paddedToUnpadded[i];
    return k >= 1 ? k : 1 - k;
}

inline void Sequence::PrefetchWalkMembers() const
{
    // One address in each cache line that holds such members.
    __builtin_prefetch(&length);
    __builtin_prefetch(&secondBase);
    __builtin_prefetch(&callScore);
    __builtin_prefetch(&flags);
    __builtin_prefetch(&callType);
    __builtin_prefetch(&alignedStart);
    __builtin_prefetch(&hetScore);
}

inline int Sequence::GetCurrentReadPosition() const
{
    return complemented ? length - currentIndex + 1 : currentIndex;
}

inline void Sequence::GetSiteScores(float& het, float& hom) const
{
    het = hetScore;
    hom = homScore;
}

inline void Sequence::GetCalledBases(char& primary, char& secondary) const
{
    primary = base[currentIndex];
    secondary = secondBase[currentIndex];
}

}  // namespace Tervalion
