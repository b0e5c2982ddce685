// modPreview: the pictures the duplicate dialog and the list of duplicates
// show for two entries.
//
// Each procedure makes a clsBitmap with the palette, filled with colour 251,
// draws the entry into it and hands back its image at one-to-one scale
// (Image), and the same pixels with the ones no post or patch covers left
// transparent (Picture, ARGB32: a flat has none). A preview that cannot be
// drawn comes back as a plain placeholder instead, with Problem saying why:
// "too big to preview (1100 × 8)" for a valid picture beyond the bitmap's
// 1024 pixels a side, "damaged: column 3 points outside the lump" (columns
// count from 0, as the x of the picture does) and the other "damaged: ..."
// forms for bytes that do not hold a picture, "no palette" when the IWAD
// has no PLAYPAL of 768 bytes, "cannot be read" for a lump the file no
// longer gives. A preview never stops a merge.
//
// Details says what the entry is, for the line under its picture: size,
// offsets and bytes of a lump ("64 × 128, offsets 31, 120, 8448 bytes"),
// size and placements of a texture with each patch and its position
// ("128 × 128, 2 patches: RW12_1 at 0, 0; RW12_2 at 64, 0").
//
// Left and Top are a picture's offsets: its origin (the point a sprite
// stands on, a patch's hot spot) lies Left pixels right of and Top pixels
// below its top left corner. HasOrigin is set for patches and sprites.
//
// The dialog shows a preview enlarged by a whole number (FitZoom) with each
// pixel repeated (Zoomed), never smoothed, so a user sees the game's pixels.
#pragma once

#include "modBytes.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>

class clsWAD;
struct clsDuplicateQuestion;
class clsTexture;
class clsResourceList;

struct clsPreview {
    QImage Image;
    QImage Picture;
    bool Placeholder = false;
    std::string Details;
    std::string Problem;
    std::int32_t Left = 0, Top = 0;
    bool HasOrigin = false;
};

inline constexpr std::uint8_t PreviewFillColor = 251;

// A lump in the picture format (patches and sprites).
clsPreview PreviewPicture(const ByteString& Palette, clsWAD& Source, std::int32_t LumpIndex);
// A lump as a 64 by 64 flat.
clsPreview PreviewFlat(const ByteString& Palette, clsWAD& Source, std::int32_t LumpIndex);
// A texture composed from the patch lumps of Patches; names not in it are skipped.
clsPreview PreviewTexture(const ByteString& Palette, const clsTexture& Texture, clsResourceList& Patches);

// The first (Which 1) or second (2) entry of a question of the merge run.
clsPreview PreviewOf(const clsDuplicateQuestion& Question, int Which);

// Why Data cannot be drawn as a picture ("damaged: ...", "too big to
// preview (W × H)"), or empty when it can.
std::string PictureProblem(const ByteString& Data);

// The plain picture shown where a preview cannot be drawn.
QImage PlaceholderImage();

// The largest whole zoom, at least 1, at which Image fits Box (both in device pixels).
int FitZoom(QSize Image, QSize Box);
// Image with each pixel drawn as Zoom by Zoom pixels of its colour.
QImage Zoomed(const QImage& Image, int Zoom);
