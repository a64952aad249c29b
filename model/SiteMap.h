// A contig's position-keyed site container: an ordered multimap from aligned
// position to site (entries with equal keys in insertion order) held together
// with a cursor, an iterator that a walk over the map keeps between its steps.
//
// The cursor names the end until a walk sets it. A copy (the driver's
// summaries copy snpSites and microsatellites) gets its own cursor at the
// same place in the copy, never one into the original.
#pragma once

#include <iterator>
#include <map>
#include <utility>

namespace Tervalion {

template <class T>
class SiteMap : public std::multimap<int, T> {
public:
    using Base = std::multimap<int, T>;
    using iterator = typename Base::iterator;

    SiteMap() : cursor(this->end()) {}
    SiteMap(const SiteMap& other) : Base(other), cursor(PlaceOf(other)) {}
    // A move keeps the cursor on its entry, which now lies in this map; the
    // moved-from map is left empty with its cursor at its end.
    SiteMap(SiteMap&& other) noexcept : SiteMap(std::move(other), other.cursor == other.end()) {}
    SiteMap& operator=(const SiteMap& other)
    {
        if (&other != this) {
            Base::operator=(other);
            cursor = PlaceOf(other);
        }
        return *this;
    }
    SiteMap& operator=(SiteMap&& other) noexcept
    {
        if (&other != this) {
            bool atEnd = other.cursor == other.end();
            iterator place = other.cursor;
            Base::operator=(std::move(other));
            cursor = atEnd ? this->end() : place;
            other.clear();
            other.cursor = other.end();
        }
        return *this;
    }
    ~SiteMap() = default;

    // Inserts site under the key it gives (MarkedSite::GetPosition), after
    // any entries with that key; returns the new entry.
    iterator Add(const T& site) { return this->emplace(site.GetPosition(), site); }

    iterator cursor;            // a walk's place in the map; the end until a walk sets it

private:
    SiteMap(SiteMap&& other, bool atEnd) noexcept
        : Base(std::move(other)), cursor(atEnd ? this->end() : other.cursor)
    {
        other.cursor = other.end();
    }

    // The iterator of this map at the place of other's cursor.
    iterator PlaceOf(const SiteMap& other)
    {
        auto place = std::distance(other.cbegin(), typename Base::const_iterator(other.cursor));
        return std::next(this->begin(), place);
    }
};

}  // namespace Tervalion
