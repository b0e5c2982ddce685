// modCompare: two previews compared as the game would place them.
//
// Compare lays both pictures on one canvas, each with its origin at (0, 0)
// of the canvas's coordinates, so a picture lies at (-Left, -Top): a sprite
// whose offsets changed shows where it moved. The canvas is the smallest
// rectangle holding both pictures and, for patches and sprites, the origin
// itself (unless that would take the canvas past 1024 pixels a side). A
// pixel of the canvas counts when either picture covers it (Pixels); it
// differs when only one covers it or both do in different colours
// (Differing, and Differs marks it). Summary says it in words: "offsets
// differ: 17, 50 → 29, 41" alone when the pixels are the same and only the
// offsets moved them, else what applies of "sizes differ: 128 × 128 →
// 64 × 128", "offsets differ: ...", "86 of 4998 pixels differ", joined by
// "; "; "not compared: <problem>" when either cannot be drawn.
//
// DrawCanvas draws one preview's part of a comparison, enlarged by Zoom:
// a checkerboard where the picture is transparent (cells of Zoom-independent
// size, so it never looks like the game's pixels), the picture, the origin
// as a cross and, for sprites, the ground line through it; with Overlay, the
// outline of every region of differing pixels in Mark, drawn on the edges of
// the enlarged pixels so that the pixels themselves stay in view.
//
// MarkColors gives, for a palette, the two colours furthest from every
// colour of it and of the checkerboard, for the mark and for the origin:
// the same for the whole run, and used by no picture drawn with that palette.
#pragma once

#include "modBytes.h"
#include "modPreview.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <string>

struct clsComparison {
    QRect Canvas;
    QRect Place[2];
    QImage Differs;  // Canvas-sized, Format_Grayscale8: 255 where the pictures differ
    std::int64_t Differing = 0, Pixels = 0;
    bool OffsetsOnly = false;
    bool Comparable = false;
    std::string Summary;
};

struct clsMarkColors {
    QRgb Mark, Origin;
};

clsComparison Compare(const clsPreview& First, const clsPreview& Second);

// Which (0 or 1) of the comparison's pictures Preview is, for DrawCanvas.
QImage DrawCanvas(const clsPreview& Preview, int Which, const clsComparison& Comparison, int Zoom, bool Overlay,
                  clsMarkColors Colors, bool Sprite);

clsMarkColors MarkColors(const ByteString& Palette);

// The checkerboard's two colours.
inline constexpr QRgb CheckerLight = 0xff9c9c9c, CheckerDark = 0xff6c6c6c;
// The side of a checkerboard cell, in device pixels.
inline constexpr int CheckerCell = 8;
