// A contig: its life, its consensus, finding and ordering its reads, and the
// sample coverage runs of the report.
#include "Contig.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace Tervalion {

Contig::Contig(const Options* options) : options(options), active(&consensus) {}

Contig::~Contig()
{
    coverage.reset();
    // Every read once, from the last to the first. The column's Sources go
    // with the members below; they only point at the reads and never touch
    // them when they are destroyed.
    DeleteAll();
}

void Contig::SetConsensus(const std::string& padded)
{
    std::string text(padded);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    consensus.SetBases(text);
    paddedLength = static_cast<int>(text.size());
    coverage.reset(new int[paddedLength > 0 ? paddedLength : 1]());
}

std::ostream& Contig::Log() const
{
    return log != nullptr ? *log : std::cerr;
}

Sequence* Contig::FindSequence(const String& name) const
{
    auto found = readsByName.find(std::string(name.data));
    return found == readsByName.end() ? nullptr : found->second;
}

void Contig::SortSequencesByName()
{
    // The list's own sort is stable and relinks nodes, so current keeps its read.
    sort(Sequence::CompareByName);
}

void Contig::GetCoverageRuns(Vector<long>& runs)
{
    long last = -1;
    for (int p = 0; p < paddedLength; ++p) {
        if (active->IsBaseAt(p) && coverage[p] != last) {
            last = coverage[p];
            runs.Append(static_cast<long>(active->GetCurrentPosition()));
            runs.Append(last);
        }
    }
    runs.Append(static_cast<long>(active->length));
}

}  // namespace Tervalion
