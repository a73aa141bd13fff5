// The marker line, and the text of an answer written without a branch on
// what it says.
#pragma once

#include "../common/filter.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifndef UNIQUE_MARKER
#define UNIQUE_MARKER 1
#endif

constexpr bool withMarker = UNIQUE_MARKER != 0;
constexpr char markerText[32] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAa\n"; // with one byte to spare
constexpr std::string_view markerLine(markerText, sizeof markerText - 1);

// The answer of a range: with the marker, its line where the range holds
// only first occurrences (`fresh`); then "value" where it holds a repeat,
// "OK" otherwise. Every text is made and copied whole, and the cursor
// advances past those that hold, so that whether a range repeats, which is
// as good as random, costs no mispredicted branch.
inline void writeAnswer(kit::Writer& out, bool repeat, bool fresh, int32_t value)
{
    char texts[32] = "OK\n"; // "OK", then "value\n" from byte 16
    char* end = std::to_chars(texts + 16, texts + 27, value).ptr;
    *end++ = '\n';
    const auto length = static_cast<int32_t>(end - (texts + 16));
    char* p = out.room(sizeof markerText + 16);
    if constexpr (withMarker) {
        std::memcpy(p, markerText, sizeof markerText);
        p += static_cast<size_t>(fresh) * markerLine.size();
    }
    std::memcpy(p, texts + 16 * static_cast<size_t>(repeat), 16);
    out.done(p + 3 + static_cast<int32_t>(repeat) * (length - 3));
}
