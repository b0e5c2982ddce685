// Builds picture and palette lumps in code for fixtures, independently of either
// program: a picture is its header (width, height, left and top offsets), one offset
// per column, and each column's posts ended by 255.
//
//   auto patch = pictureLump(2, 3, {{{0, {1, 2, 3}}}, {{1, {4}}}});   // two columns
#pragma once

#include <cstdint>
#include <vector>

#include "bytes.h"

namespace testwad {

// One post of a picture column: its top row and its pixels (at most 255).
struct Post {
    uint8_t top = 0;
    Bytes pixels;
};

// Each post is written as its top row, its length, a padding byte, the pixels and a
// padding byte.
inline Bytes pictureLump(int16_t width, int16_t height, const std::vector<std::vector<Post>>& columns,
                         int16_t leftOffset = 0, int16_t topOffset = 0) {
    Bytes b;
    appendU16(b, static_cast<uint16_t>(width));
    appendU16(b, static_cast<uint16_t>(height));
    appendU16(b, static_cast<uint16_t>(leftOffset));
    appendU16(b, static_cast<uint16_t>(topOffset));
    b.resize(b.size() + 4 * columns.size(), 0);
    for (size_t i = 0; i < columns.size(); ++i) {
        putU32(b, 8 + 4 * i, static_cast<uint32_t>(b.size()));
        for (const Post& post : columns[i]) {
            b.push_back(post.top);
            b.push_back(static_cast<uint8_t>(post.pixels.size()));
            b.push_back(0);
            b.insert(b.end(), post.pixels.begin(), post.pixels.end());
            b.push_back(0);
        }
        b.push_back(255);
    }
    return b;
}

// A PLAYPAL of one palette whose entry i is (i, 255 - i, i / 2), so that every colour
// of a drawing tells which index it came from.
inline Bytes playpalLump() {
    Bytes b(768);
    for (int i = 0; i < 256; ++i) {
        b[3 * i] = static_cast<uint8_t>(i);
        b[3 * i + 1] = static_cast<uint8_t>(255 - i);
        b[3 * i + 2] = static_cast<uint8_t>(i / 2);
    }
    return b;
}

} // namespace testwad
