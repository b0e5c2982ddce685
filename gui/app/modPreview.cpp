#include "modPreview.h"

#include "clsBitmap.h"
#include "clsPicture.h"
#include "clsResourceList.h"
#include "clsTexture.h"
#include "clsWAD.h"

#include <QPainter>

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>

namespace {

template <typename Draw>
clsPreview Drawn(const ByteString& Palette, std::string Details, Draw&& DrawInto) {
    try {
        clsBitmap bitmap;
        bitmap.SetPalette(Palette);
        if (!DrawInto(bitmap)) return {PlaceholderImage(), true, std::move(Details)};
        return {bitmap.Image(), false, std::move(Details)};
    } catch (const std::exception&) {
        return {PlaceholderImage(), true, std::move(Details)};
    }
}

std::string Bytes(std::size_t Count) { return std::to_string(Count) + (Count == 1 ? " byte" : " bytes"); }

std::string Size(std::int32_t Width, std::int32_t Height) {
    return std::to_string(Width) + " \u00d7 " + std::to_string(Height);
}

// What a lump in the picture format says of itself, as far as its bytes go.
std::string PictureDetails(const ByteString& Data) {
    if (Data.size() < 8) return Bytes(Data.size()) + ", too short for a picture";
    clsByteReader header(Data, "modPreview.PreviewPicture");
    const std::int32_t width = header.ReadS16(), height = header.ReadS16();
    const std::int32_t left = header.ReadS16(), top = header.ReadS16();
    return Size(width, height) + ", offsets " + std::to_string(left) + ", " + std::to_string(top) + ", " +
           Bytes(Data.size());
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
    ByteString data;
    std::string details;
    try {
        data = Source.LumpGet(LumpIndex);
        details = PictureDetails(data);
    } catch (const std::exception&) {
        return {PlaceholderImage(), true, "cannot be read"};
    }
    return Drawn(Palette, details, [&](clsBitmap& bitmap) {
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
    ByteString data;
    try {
        data = Source.LumpGet(LumpIndex);
    } catch (const std::exception&) {
        return {PlaceholderImage(), true, "cannot be read"};
    }
    return Drawn(Palette, Size(64, 64) + ", " + Bytes(data.size()), [&](clsBitmap& bitmap) {
        bitmap.Create(64, 64, PreviewFillColor);
        bitmap.Inject(data);
        return true;
    });
}

clsPreview PreviewTexture(const ByteString& Palette, const clsTexture& Texture, clsResourceList& Patches) {
    const std::int32_t placements = Texture.nPatches();
    std::string details = Size(Texture.Width, Texture.Height) + ", " + std::to_string(placements) +
                          (placements == 1 ? " patch" : " patches");
    return Drawn(Palette, details, [&](clsBitmap& bitmap) {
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

int FitZoom(QSize Image, QSize Box) {
    if (Image.width() <= 0 || Image.height() <= 0) return 1;
    return std::max(1, std::min(Box.width() / Image.width(), Box.height() / Image.height()));
}

QImage Zoomed(const QImage& Image, int Zoom) {
    // A whole-number scale without smoothing repeats each pixel exactly.
    QImage rgb = Image.convertToFormat(QImage::Format_RGB32);
    if (Zoom <= 1) return rgb;
    return rgb.scaled(rgb.width() * Zoom, rgb.height() * Zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QRgb DifferenceColor(const QImage& A, const QImage& B) {
    const QRgb candidates[] = {qRgb(255, 0, 255), qRgb(0, 255, 0), qRgb(0, 255, 255), qRgb(255, 255, 0)};
    auto uses = [](const QImage& Image, QRgb Colour) {
        const QImage rgb = Image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x)
                if (row[x] == Colour) return true;
        }
        return false;
    };
    for (QRgb colour : candidates)
        if (!uses(A, colour) && !uses(B, colour)) return colour;
    return candidates[0];
}

QImage MarkDifferences(const QImage& Image, const QImage& Other, QRgb Mark, std::int64_t& Count) {
    QImage marked = Image.convertToFormat(QImage::Format_RGB32);
    const QImage other = Other.convertToFormat(QImage::Format_RGB32);
    Count = 0;
    for (int y = 0; y < marked.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(marked.scanLine(y));
        const auto* otherRow = y < other.height() ? reinterpret_cast<const QRgb*>(other.constScanLine(y)) : nullptr;
        for (int x = 0; x < marked.width(); ++x)
            if (otherRow == nullptr || x >= other.width() || otherRow[x] != row[x]) {
                row[x] = Mark;
                ++Count;
            }
    }
    return marked;
}
