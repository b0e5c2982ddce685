// SameData tells whether two lumps hold the same bytes, cheaply where it can: lumps that
// view the very same bytes of a file are the same without reading them, lumps of
// different sizes differ, and a pair of large lumps compared once is not compared
// again. (An input can name the same two nearly equal blocks of megabytes thousands of
// times; comparing them in full every time took minutes.)
//
// Only lumps that view their input file's bytes are remembered: those bytes stay where
// they are until the run ends, so a remembered answer cannot go stale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "lumpname.h"
#include "wad.h"

namespace torvanel {

class SameData {
public:
    bool operator()(const Lump& a, const Lump& b);

private:
    // A pair of byte ranges of one size, the lower address first.
    struct Pair {
        const uint8_t* first;
        const uint8_t* second;
        size_t size;
        bool operator==(const Pair&) const = default;
    };
    struct PairHash {
        size_t operator()(const Pair& p) const {
            size_t h = std::hash<const void*>()(p.first);
            h ^= std::hash<const void*>()(p.second) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            return h ^ (p.size + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
        }
    };
    NameIndex<Pair, PairHash> known_; // 1 for the same bytes, 0 for different ones
};

} // namespace torvanel
