// Helpers of the model tests: reads built from a padded text without the
// read loader, with only the arrays the model's own operations use.
#pragma once

#include <memory>
#include <string>

#include "Sequence.h"
#include "String.h"

namespace ModelTesting {

// A read placed at alignedStart with the bases of padded ('*' a pad; letters
// as given), a map as the loader builds it, clip 1..n, secondary bases 'N',
// qualities, call scores and area ratios 0.
inline std::unique_ptr<Tervalion::Sequence> MakeRead(const std::string& padded, int alignedStart,
                                                     bool complemented = false,
                                                     const std::string& name = "read")
{
    auto read = std::make_unique<Tervalion::Sequence>(nullptr);
    read->SetPlacement(Tervalion::String(name), alignedStart, complemented, nullptr);
    int n = 0;
    for (char c : padded)
        n += c != '*';
    read->length = n;
    read->paddedLength = static_cast<int>(padded.size());
    read->paddedToUnpadded.reset(new int[padded.size() + 1]);
    read->base.Reset(1, n);
    read->secondBase.Reset(1, n);
    read->callScore.Reset(1, n);
    read->ampRatio.Reset(1, n);
    read->quality.reset(new signed char[n + 2]());
    int k = 0;
    for (std::size_t i = 0; i < padded.size(); ++i) {
        if (padded[i] == '*') {
            read->paddedToUnpadded[i] = -k;
            continue;
        }
        read->paddedToUnpadded[i] = ++k;
        read->base[k] = padded[i];
        read->secondBase[k] = 'N';
    }
    read->clipStart = 1;
    read->clipEnd = n;
    return read;
}

}  // namespace ModelTesting
