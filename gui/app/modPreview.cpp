#include "modPreview.h"

#include "clsBitmap.h"
#include "clsPicture.h"
#include "clsResourceList.h"
#include "clsTexture.h"
#include "clsWAD.h"

#include <QPainter>

#include <exception>
#include <memory>
#include <unordered_map>

namespace {

template <typename Draw>
clsPreview Drawn(const ByteString& Palette, Draw&& DrawInto) {
    try {
        clsBitmap bitmap;
        bitmap.SetPalette(Palette);
        if (!DrawInto(bitmap)) return {PlaceholderImage(), true};
        return {bitmap.Image(), false};
    } catch (const std::exception&) {
        return {PlaceholderImage(), true};
    }
}

}  // namespace

QImage PlaceholderImage() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(160, 160, 160));
    QPainter painter(&image);
    painter.setPen(QColor(96, 96, 96));
    painter.drawRect(0, 0, 63, 63);
    painter.drawLine(0, 0, 63, 63);
    painter.drawLine(0, 63, 63, 0);
    return image;
}

clsPreview PreviewPicture(const ByteString& Palette, clsWAD& Source, std::int32_t LumpIndex) {
    return Drawn(Palette, [&](clsBitmap& bitmap) {
        ByteString data = Source.LumpGet(LumpIndex);
        if (data.size() < 4) return false;
        clsByteReader header(data, "modPreview.PreviewPicture");
        std::int32_t width = header.ReadS16();
        std::int32_t height = header.ReadS16();
        if (width <= 0 || height <= 0) return false;
        bitmap.Create(width, height, PreviewFillColor);
        bitmap.RenderDoomImage(data, 0, 0);
        return true;
    });
}

clsPreview PreviewFlat(const ByteString& Palette, clsWAD& Source, std::int32_t LumpIndex) {
    return Drawn(Palette, [&](clsBitmap& bitmap) {
        ByteString data = Source.LumpGet(LumpIndex);
        bitmap.Create(64, 64, PreviewFillColor);
        bitmap.Inject(data);
        return true;
    });
}

clsPreview PreviewTexture(const ByteString& Palette, const clsTexture& Texture, clsResourceList& Patches) {
    return Drawn(Palette, [&](clsBitmap& bitmap) {
        if (Texture.Width <= 0 || Texture.Height <= 0) return false;
        bitmap.Create(Texture.Width, Texture.Height, PreviewFillColor);
        // Each patch is read and decoded once, however often it is placed. The
        // placements go last to first, each beneath those already drawn: the
        // picture drawing them in order would give, with every pixel written
        // at most once.
        struct Patch {
            ByteString Data;
            std::unique_ptr<clsPicture> Picture;
        };
        std::unordered_map<std::int32_t, Patch> decoded;
        for (std::int32_t i = Texture.nPatches() - 1; i >= 0; --i) {
            auto placement = Texture.GetPatch(i);
            std::int32_t at = Patches.NumForName(placement->PatchName);
            if (at == -1) continue;
            auto [entry, added] = decoded.try_emplace(at);
            if (added) {
                auto lump = Patches.GetLump(at);
                entry->second.Data = lump->Source->LumpGet(lump->LumpIndex);
                entry->second.Picture = std::make_unique<clsPicture>(entry->second.Data);
            }
            bitmap.DrawPictureUnder(*entry->second.Picture, placement->XOffset, placement->YOffset);
        }
        return true;
    });
}
