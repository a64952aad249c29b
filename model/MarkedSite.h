// The sites of a contig: positions or stretches of the consensus that the
// analysis found (SNP sites, tandem repeats) or that tags put there (consensus
// tags of the ACE file, manual genotypes from PHD files). Each is held by
// value in one of the contig's SiteMaps under the key GetPosition() gives,
// and copies member by member (SnpSite with its own copy of its calls).
#pragma once

#include <cmath>
#include <vector>

#include "ResultRecords.h"
#include "String.h"

namespace Tervalion {

class ManualSite;

// The root of the family: an aligned (padded, 0-based) consensus position.
class MarkedSite {
public:
    explicit MarkedSite(int position) : position(position) {}
    virtual ~MarkedSite() = default;
    MarkedSite(const MarkedSite&) = default;
    MarkedSite& operator=(const MarkedSite&) = default;
    MarkedSite(MarkedSite&&) = default;
    MarkedSite& operator=(MarkedSite&&) = default;

    // The site's key in its map: position.
    virtual int GetPosition() const { return position; }

    int position;               // aligned position of the site (a stretch: its first position)
};

// One candidate SNP position; in Contig::snpSites.
class SnpSite : public MarkedSite {
public:
    explicit SnpSite(int position) : MarkedSite(position) {}

    // The score as the outputs give it: 100 times the score (widened before
    // the product, so that a stored 0.7f, 0.69999998..., gives 69), held at
    // 99.9 and cut to a whole number, so a score of 1.0 gives 99; 0 for NaN.
    int ScorePercent() const
    {
        double percent = static_cast<double>(score) * 100.0;
        if (std::isnan(percent))
            percent = 0.0;
        if (percent > 99.9)
            percent = 99.9;
        return static_cast<int>(percent);
    }

    int unpaddedPosition = 0;   // unpadded position of the site in the consensus
    int refPosition = 0;        // unpadded position in the reference; 0 where it has no base there
    float score = 0.0f;         // site score, 0.0 to 1.0
    char allele1 = 'N';         // the smaller (by code) of the consensus base and the called base
    char allele2 = 'N';         // the larger of the two (equal when they agree)
    bool called = false;        // the score reached the score limit
    bool columnTagged = false;      // the site lies on a consensus tag of a columntag type
    bool columnIndelTagged = false; // the site lies on a consensus tag of a columnindeltag type
    // That tag, an element of Contig::columnIndelSites; not owned, null when
    // columnIndelTagged is false. A copy keeps the pointer, which is valid
    // only while the owning contig lives.
    ManualSite* columnIndelTag = nullptr;
    std::vector<GenotypeCall> calls;    // one call per read of the column, by ascending read name
};

// One tandem repeat of the consensus; in Contig::microsatellites or Contig::indelRepeats.
class RepeatSite : public MarkedSite {
public:
    RepeatSite(int position, int end, int count) : MarkedSite(position), end(end), count(count) {}

    // Whether aligned position p lies inside the repeat: position <= p < end.
    bool Covers(int p) const { return position <= p && p < end; }

    int end = 0;                // aligned position of the first base after the repeat
    int count = 0;              // length of the repeated unit (or the period) in bases
};

// The comment and end position shared by the two tag classes; not polymorphic.
class CommentedSite {
public:
    String comment;             // the tag's comment; a consensus tag's lines each end in "\n", a read tag's are joined
    int tagPosition = 0;        // consensus tag: aligned position of its last base; read tag: its first read position
};

// A consensus tag from a CT block whose type the rc file lists as verified,
// column or column-indel; in Contig::verifiedSites, columnSites, columnIndelSites.
class ManualSite : public MarkedSite, public CommentedSite {
public:
    explicit ManualSite(int position) : MarkedSite(position) {}

    String tagType;             // the CT tag type
};

// A tag of a read's PHD file whose type the rc file lists as manual; in
// Contig::manualGenotypes, keyed by the aligned consensus position of the tagged base.
class ManualGenotype : public MarkedSite, public CommentedSite {
public:
    explicit ManualGenotype(int position) : MarkedSite(position) {}

    String readName;            // the read that carries the tag
    String tagType;             // the PHD tag type
};

}  // namespace Tervalion
