// The text of one output file, built in one block of memory so that the file
// is written with a single write. Room grows when a piece would not fit, so
// the caller's estimate only saves copying.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <vector>

#include "String.h"

namespace Corvane {

class OutputText {
public:
    // An empty text with room for about room bytes.
    explicit OutputText(std::size_t room) : bytes(room + kLongestNumber) {}

    // ---- Appending ----
    void Put(char c)
    {
        MakeRoom(1);
        bytes[size++] = c;
    }
    void Put(const char* text, std::size_t length)
    {
        MakeRoom(length);
        std::memcpy(bytes.data() + size, text, length);
        size += length;
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Put(const Tervalion::String& text) { Put(text.data, static_cast<std::size_t>(text.length)); }
    // value in decimal, without padding.
    void PutNumber(long long value)
    {
        MakeRoom(kLongestNumber);
        char* start = bytes.data() + size;
        size = static_cast<std::size_t>(std::to_chars(start, start + kLongestNumber, value).ptr -
                                        bytes.data());
    }

    // ---- The text ----
    const char* Data() const { return bytes.data(); }
    std::size_t Size() const { return size; }

private:
    // Digits and sign of the longest long long.
    static constexpr std::size_t kLongestNumber = 20;

    void MakeRoom(std::size_t more)
    {
        if (bytes.size() - size < more)
            bytes.resize(2 * bytes.size() + more);
    }

    std::vector<char> bytes;
    std::size_t size = 0;
};

}  // namespace Corvane
