// clsPicture: a lump in the game's picture format, decoded for drawing.
//
// The picture format: width and height (signed 16-bit), two offsets, then one
// 32-bit offset per column to the column's first post; a post is a top row
// (255 ends the column), a length, an unused byte, the pixels and another
// unused byte, and the next post follows it. Tops are absolute rows, so posts
// may overlap; drawn in order, a later post covers an earlier one.
//
// The constructor reads the header and the column table; a lump too short for
// them, or a negative width, raises clsError ("Malformed picture data."). A
// column's posts are read the first time the column is asked for, and once
// for all columns that start at the same offset. A decoded column is a list
// of runs of rows that do not overlap, each a piece of one post: where posts
// overlap, only the later post's pixels are kept. Drawing a column therefore
// writes each of its rows at most once, however many posts the lump stacks
// on them. A column whose posts run past the end of the lump keeps the runs
// of the posts before that point and is marked malformed. Nothing outside
// the lump is ever read.
//
// The picture refers to the lump's bytes, which must outlive it.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class clsPicture {
public:
    // Rows of one column, Length pixels from Row down; Pixels indexes the lump.
    struct Run {
        std::int32_t Row = 0;
        std::int32_t Length = 0;
        std::size_t Pixels = 0;
    };
    struct Column {
        std::vector<Run> Runs;
        bool Malformed = false;
    };

    explicit clsPicture(std::span<const std::uint8_t> Data);

    // The number of columns (the width of the header).
    std::int32_t Width() const { return static_cast<std::int32_t>(Starts_.size()); }
    // The height of the header (drawing does not use it: posts reach as far as they go).
    std::int32_t Height() const { return Height_; }
    // Column Index, 0 to Width() - 1, decoded on the first call for its offset.
    const Column& GetColumn(std::int32_t Index);
    std::uint8_t Pixel(std::size_t At) const { return Data_[At]; }

    // Throws the error a malformed picture raises.
    [[noreturn]] static void Malformed();

private:
    std::span<const std::uint8_t> Data_;
    std::int32_t Height_ = 0;
    std::vector<std::uint32_t> Starts_;
    // Column offset -> decoded column.
    std::unordered_map<std::uint32_t, Column> Decoded_;
};
