#pragma once
// Helpers for the String tests: the message a call throws, and a check that
// a failed call left the String exactly as it was.
#include <gtest/gtest.h>

#include <string>

#include "String.h"

namespace StringTesting {

inline const char* const kAllocationError = "ERROR: String can not be allocated.";
inline const char* const kPositionError = "ERROR: String position is out of range";
inline const char* const kParameterError = "ERROR: String parameter is invalid";

// The text of the const char* that call throws, or "(nothing thrown)".
template <class Call>
std::string Thrown(Call call)
{
    try {
        call();
    } catch (const char* message) {
        return message;
    }
    return "(nothing thrown)";
}

// The whole record of a String, buffer address included.
struct Record {
    explicit Record(const Tervalion::String& s)
        : text(s.data, s.length), length(s.length), capacity(s.capacity), data(s.data) {}
    bool operator==(const Record& o) const
    {
        return text == o.text && length == o.length && capacity == o.capacity && data == o.data;
    }
    std::string text;
    int length;
    int capacity;
    const char* data;
};

inline std::ostream& operator<<(std::ostream& out, const Record& r)
{
    return out << '"' << r.text << "\" length " << r.length << " capacity " << r.capacity;
}

// Calls call on s and expects it to throw message and leave s unchanged.
template <class Call>
void ExpectErrorUnchanged(Tervalion::String& s, const char* message, Call call)
{
    Record before(s);
    EXPECT_EQ(Thrown([&] { call(s); }), message);
    EXPECT_EQ(Record(s), before);
}

// A String with the given text in a buffer of the given capacity.
inline Tervalion::String Make(const char* text, int capacity)
{
    Tervalion::String s(capacity - 1);
    s.Assign(text);
    return s;
}

// The text and capacity of s, for compact expectations.
inline std::string Text(const Tervalion::String& s)
{
    return std::string(s.data, s.length);
}

}  // namespace StringTesting
