// Builds ANIMATED and SWITCHES records in code for fixtures, independently of either
// program: names are 9-byte fields padded with zeros. A table is its records back to
// back, ended by a record of kind 255 (ANIMATED) or of episode 0 (SWITCHES).
//
//   auto animated = animatedTable({animatedRecord(0, "NUKAGE3", "NUKAGE1", 8)});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "bytes.h"

namespace testwad {

// Kind (0 flat, 1 texture), last and first name, ticks per frame: 23 bytes.
inline Bytes animatedRecord(uint8_t kind, std::string_view last, std::string_view first, uint32_t speed) {
    Bytes b{kind};
    appendName(b, last, 9);
    appendName(b, first, 9);
    appendU32(b, speed);
    return b;
}

// Off and on texture names, episode: 20 bytes.
inline Bytes switchRecord(std::string_view off, std::string_view on, uint16_t episode) {
    Bytes b;
    appendName(b, off, 9);
    appendName(b, on, 9);
    appendU16(b, episode);
    return b;
}

inline Bytes animatedEnd() { return animatedRecord(255, "", "", 0); }
inline Bytes switchesEnd() { return switchRecord("", "", 0); }

// The records followed by the table's end record.
inline Bytes animatedTable(std::initializer_list<Bytes> records) {
    Bytes b;
    for (const Bytes& r : records)
        b.insert(b.end(), r.begin(), r.end());
    Bytes end = animatedEnd();
    b.insert(b.end(), end.begin(), end.end());
    return b;
}

inline Bytes switchesTable(std::initializer_list<Bytes> records) {
    Bytes b;
    for (const Bytes& r : records)
        b.insert(b.end(), r.begin(), r.end());
    Bytes end = switchesEnd();
    b.insert(b.end(), end.begin(), end.end());
    return b;
}

} // namespace testwad
