// modPreview: the pictures the duplicate dialog shows for two entries.
//
// Each procedure makes a clsBitmap with the palette, filled with colour 251,
// draws the entry into it and hands back its image at one-to-one scale. A
// preview that cannot be drawn (no palette of 768 bytes, a side of 0 or less
// or above 1024, malformed picture data, a lump that cannot be read) comes
// back as a plain placeholder instead: a preview never stops a merge.
// Details says what the entry is, for the line under its picture: size,
// offsets and bytes of a lump ("64 × 128, offsets 31, 120, 8448 bytes"),
// size and placements of a texture.
//
// The dialog shows a preview enlarged by a whole number (FitZoom) with each
// pixel repeated (Zoomed), never smoothed, so a user sees the game's pixels;
// MarkDifferences shows where two previews differ.
#pragma once

#include "modBytes.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

class clsWAD;
class clsTexture;
class clsResourceList;

struct clsPreview {
    QImage Image;
    bool Placeholder = false;
    std::string Details;
};

inline constexpr std::uint8_t PreviewFillColor = 251;

// A lump in the picture format (patches and sprites).
clsPreview PreviewPicture(const ByteString& Palette, clsWAD& Source, std::int32_t LumpIndex);
// A lump as a 64 by 64 flat.
clsPreview PreviewFlat(const ByteString& Palette, clsWAD& Source, std::int32_t LumpIndex);
// A texture composed from the patch lumps of Patches; names not in it are skipped.
clsPreview PreviewTexture(const ByteString& Palette, const clsTexture& Texture, clsResourceList& Patches);

// The plain picture shown where a preview cannot be drawn.
QImage PlaceholderImage();

// The largest whole zoom, at least 1, at which Image fits Box (both in device pixels).
int FitZoom(QSize Image, QSize Box);
// Image with each pixel drawn as Zoom by Zoom pixels of its colour.
QImage Zoomed(const QImage& Image, int Zoom);
// Image with every pixel that differs from Other's at the same place, or
// that Other lacks, in Mark; Count gets their number.
QImage MarkDifferences(const QImage& Image, const QImage& Other, QRgb Mark, std::int64_t& Count);
// A vivid colour that neither image uses (magenta, green, cyan, yellow, the
// first that is free; magenta when none is), so a mark is never taken for a pixel.
QRgb DifferenceColor(const QImage& A, const QImage& B);
