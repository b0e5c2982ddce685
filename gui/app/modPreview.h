// modPreview: the pictures the duplicate dialog shows for two entries.
//
// Each procedure makes a clsBitmap with the palette, filled with colour 251,
// draws the entry into it and hands back its image at one-to-one scale. A
// preview that cannot be drawn (no palette of 768 bytes, a side of 0 or less
// or above 1024, malformed picture data, a lump that cannot be read) comes
// back as a plain placeholder instead: a preview never stops a merge.
#pragma once

#include "modBytes.h"

#include <QImage>

#include <cstdint>
#include <memory>

class clsWAD;
class clsTexture;
class clsResourceList;

struct clsPreview {
    QImage Image;
    bool Placeholder = false;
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
