/*
 * Turns lumps and textures into preview images, or into a placeholder with a reason. PreviewOf
 * picks the entry of a question and passes it to PreviewPicture, PreviewFlat or PreviewTexture,
 * which read the data and give Drawn a callback that paints one bitmap. Drawn calls it twice and
 * compares the results to find uncovered pixels. PictureProblem checks the bytes of a picture
 * before they are rendered, for single lumps and for the patches of a texture alike.
 */
#include "modPreview.h"

#include "clsBitmap.h"
#include "clsDuplicateQuestion.h"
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

// Must differ from PreviewFillColor: with equal fills no pixel would differ between the two
// drawings, and none would turn transparent.
constexpr std::uint8_t OtherFill = 0;

std::string Bytes(std::size_t Count) { return std::to_string(Count) + (Count == 1 ? " byte" : " bytes"); }

std::string Size(std::int32_t Width, std::int32_t Height) {
    return std::to_string(Width) + " \u00d7 " + std::to_string(Height);
}

std::string TooBig(std::int32_t Width, std::int32_t Height) { return "too big to preview (" + Size(Width, Height) + ")"; }

// Draws with DrawInto(bitmap, fill) twice, with two fill colours: a pixel
// that holds the fill in both was covered by nothing, whatever colour the
// picture itself uses. Problem is what the caller knows is wrong before
// drawing; a failure while drawing reads as damage.
template <typename Draw>
clsPreview Drawn(const ByteString& Palette, std::string Details, Draw&& DrawInto) {
    // The preview starts as a placeholder and is replaced only after both drawings succeed, so
    // each early return already hands back a complete result with its Details.
    clsPreview preview{PlaceholderImage(), QImage(), true, std::move(Details), std::string(), 0, 0, false};
    if (Palette.size() < 768) {
        preview.Problem = "no palette";
        return preview;
    }
    try {
        clsBitmap first, second;
        first.SetPalette(Palette);
        second.SetPalette(Palette);
        // Only the first drawing's answer is looked at. A callback must therefore report the same
        // problem for either fill.
        if (std::string problem = DrawInto(first, PreviewFillColor); !problem.empty()) {
            preview.Problem = problem;
            return preview;
        }
        DrawInto(second, OtherFill);
        // Four bytes a pixel with alpha, which lets each row be written as QRgb values below.
        QImage picture = first.Image().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // An uncovered pixel holds 251 in one bitmap and 0 in the other and is cleared. A
            // pixel painted with colour 251 holds 251 in both and stays.
            for (int x = 0; x < picture.width(); ++x)
                if (first.Index(x, y) != second.Index(x, y)) row[x] = qRgba(0, 0, 0, 0);
        }
        preview.Image = first.Image();
        preview.Picture = std::move(picture);
        preview.Placeholder = false;
    } catch (const std::exception&) {
        preview.Problem = "damaged";
    }
    return preview;
}

// What a lump in the picture format says of itself, as far as its bytes go.
std::string PictureDetails(const ByteString& Data) {
    // The header is four 16-bit numbers, eight bytes in all; a shorter lump is described by its
    // byte count alone.
    if (Data.size() < 8) return Bytes(Data.size()) + ", too short for a picture";
    clsByteReader header(Data, "modPreview.PreviewPicture");
    const std::int32_t width = header.ReadS16(), height = header.ReadS16();
    const std::int32_t left = header.ReadS16(), top = header.ReadS16();
    return Size(width, height) + ", offsets " + std::to_string(left) + ", " + std::to_string(top) + ", " +
           Bytes(Data.size());
}

}  // namespace

// The order of the checks matters: the header must be there before it is read, the size positive
// before it is cast to unsigned, and the column table complete before the loop reads it. Sizes
// beyond the bitmap's limit leave before any column is walked.
std::string PictureProblem(const ByteString& Data) {
    if (Data.size() < 8) return "damaged: " + Bytes(Data.size()) + ", too short for a picture";
    clsByteReader header(Data, "modPreview.PictureProblem");
    const std::int32_t width = header.ReadS16(), height = header.ReadS16();
    if (width <= 0 || height <= 0) return "damaged: its size is " + Size(width, height);
    // Each column has a 4-byte entry after the 8-byte header. A lump of 8448 bytes has room for
    // (8448 - 8) / 4 = 2110 columns, so a width of 2111 is refused.
    if (static_cast<std::size_t>(width) > (Data.size() - 8) / 4)
        return "damaged: its column table runs past the end of the lump";
    if (width > clsBitmap::MaxSide || height > clsBitmap::MaxSide) return TooBig(width, height);
    clsPicture picture(Data);
    // Only width and height have been read, so this skips the two offsets to reach the column
    // table.
    header.Seek(8);
    for (std::int32_t column = 0; column < width; ++column) {
        // Reads the table in step with the loop, one entry a column, and checks that the entry
        // lies inside the lump before GetColumn is asked for that column.
        if (header.ReadU32() >= Data.size())
            return "damaged: column " + std::to_string(column) + " points outside the lump";
        if (picture.GetColumn(column).Malformed)
            return "damaged: column " + std::to_string(column) + " runs past the end of the lump";
    }
    return std::string();
}

QImage PlaceholderImage() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(160, 160, 160));
    QPainter painter(&image);
    painter.setPen(QColor(96, 96, 96));
    // Qt's outline reaches one pixel beyond the given width and height, so 63 frames all 64
    // pixels.
    painter.drawRect(0, 0, 63, 63);
    painter.drawLine(0, 0, 63, 63);
    painter.drawLine(0, 63, 63, 0);
    return image;
}

clsPreview PreviewPicture(const ByteString& Palette, clsWAD& Source, std::int32_t LumpIndex) {
    ByteString data;
    std::string details;
    try {
        // Read before Drawn is called, so that a failed read is reported as "cannot be read" and
        // not as the "damaged" that Drawn makes of an exception.
        data = Source.LumpGet(LumpIndex);
        details = PictureDetails(data);
    } catch (const std::exception&) {
        clsPreview unread{PlaceholderImage(), QImage(), true, "cannot be read", "cannot be read", 0, 0, false};
        return unread;
    }
    clsPreview preview = Drawn(Palette, details, [&](clsBitmap& bitmap, std::uint8_t Fill) {
        // Runs before Create, so a bitmap is never made with a size that is zero, negative or over
        // the limit.
        if (std::string problem = PictureProblem(data); !problem.empty()) return problem;
        clsByteReader header(data, "modPreview.PreviewPicture");
        const std::int32_t width = header.ReadS16(), height = header.ReadS16();
        bitmap.Create(width, height, Fill);
        bitmap.RenderDoomImage(data, 0, 0);
        return std::string();
    });
    // The origin is filled in even when the preview is a placeholder, as long as the header is
    // complete.
    if (data.size() >= 8) {
        clsByteReader header(data, "modPreview.PreviewPicture");
        header.Seek(4);
        preview.Left = header.ReadS16();
        preview.Top = header.ReadS16();
        preview.HasOrigin = true;
    }
    return preview;
}

clsPreview PreviewFlat(const ByteString& Palette, clsWAD& Source, std::int32_t LumpIndex) {
    ByteString data;
    try {
        data = Source.LumpGet(LumpIndex);
    } catch (const std::exception&) {
        clsPreview unread{PlaceholderImage(), QImage(), true, "cannot be read", "cannot be read", 0, 0, false};
        return unread;
    }
    // A flat covers every pixel: both drawings use one fill, which shows only
    // where a short flat's bytes end.
    return Drawn(Palette, Size(64, 64) + ", " + Bytes(data.size()), [&](clsBitmap& bitmap, std::uint8_t) {
        bitmap.Create(64, 64, PreviewFillColor);
        bitmap.Inject(data);
        return std::string();
    });
}

// Details is built before drawing, so the line under the picture lists each placement and marks
// missing patches even when the texture cannot be drawn.
clsPreview PreviewTexture(const ByteString& Palette, const clsTexture& Texture, clsResourceList& Patches) {
    const std::int32_t placements = Texture.nPatches();
    std::string details = Size(Texture.Width, Texture.Height) + ", " + std::to_string(placements) +
                          (placements == 1 ? " patch" : " patches");
    for (std::int32_t i = 0; i < placements; ++i) {
        auto placement = Texture.GetPatch(i);
        details += (i == 0 ? ": " : "; ") + placement->PatchName + " at " + std::to_string(placement->XOffset) + ", " +
                   std::to_string(placement->YOffset);
        if (Patches.NumForName(placement->PatchName) == -1) details += " (missing)";
    }
    // Each patch is read and decoded once, however often it is placed, and
    // for both drawings.
    struct Patch {
        ByteString Data;
        std::string Problem;
        std::unique_ptr<clsPicture> Picture;
    };
    // Lives outside the callback, so the second drawing finds the patches the first one decoded.
    // The key is the position in Patches, which lets placements that resolve to the same entry
    // share it.
    std::unordered_map<std::int32_t, Patch> decoded;
    return Drawn(Palette, details, [&](clsBitmap& bitmap, std::uint8_t Fill) {
        if (Texture.Width <= 0 || Texture.Height <= 0)
            return "damaged: its size is " + Size(Texture.Width, Texture.Height);
        if (Texture.Width > clsBitmap::MaxSide || Texture.Height > clsBitmap::MaxSide)
            return TooBig(Texture.Width, Texture.Height);
        bitmap.Create(Texture.Width, Texture.Height, Fill);
        // The placements go last to first, each beneath those already drawn:
        // the picture drawing them in order would give, with every pixel
        // written at most once.
        for (std::int32_t i = Texture.nPatches() - 1; i >= 0; --i) {
            auto placement = Texture.GetPatch(i);
            std::int32_t at = Patches.NumForName(placement->PatchName);
            if (at == -1) continue;
            // For a patch met before, try_emplace returns the existing entry with added false, and
            // the reading below is skipped. A failed patch keeps its Problem in the same way.
            auto [entry, added] = decoded.try_emplace(at);
            if (added) {
                auto lump = Patches.GetLump(at);
                try {
                    entry->second.Data = lump->Source->LumpGet(lump->LumpIndex);
                    entry->second.Problem = PictureProblem(entry->second.Data);
                } catch (const std::exception&) {
                    // Caught here so that the message can name the patch: "patch RW12_1 cannot be
                    // read". A problem that starts with "damaged: " has those nine characters cut
                    // and put in front of the name, as in "damaged: patch RW12_1: column 3 points
                    // outside the lump".
                    entry->second.Problem = "cannot be read";
                }
                if (entry->second.Problem.empty())
                    entry->second.Picture = std::make_unique<clsPicture>(entry->second.Data);
            }
            // A damaged or oversized patch names itself; the texture is not
            // drawn without it.
            if (const std::string& problem = entry->second.Problem; !problem.empty())
                return problem.starts_with("damaged: ")
                           ? "damaged: patch " + placement->PatchName + ": " + problem.substr(9)
                           : "patch " + placement->PatchName + " " + problem;
            // Reached only when Problem is empty, which is when Picture has been set.
            bitmap.DrawPictureUnder(*entry->second.Picture, placement->XOffset, placement->YOffset);
        }
        return std::string();
    });
}

clsPreview PreviewOf(const clsDuplicateQuestion& Question, int Which) {
    // Static, so the reference below stays valid without copying a palette. An empty palette makes
    // Drawn answer "no palette".
    static const ByteString none;
    const ByteString& palette = Question.Palette != nullptr ? *Question.Palette : none;
    if (Question.Kind == clsDuplicateQuestion::TextureKind)
        return PreviewTexture(palette, Which == 1 ? *Question.Texture1 : *Question.Texture2, *Question.Patches);
    clsWAD& source = Which == 1 ? *Question.Source1 : *Question.Source2;
    const std::int32_t lump = Which == 1 ? Question.Lump1 : Question.Lump2;
    return Question.Kind == FlatType ? PreviewFlat(palette, source, lump) : PreviewPicture(palette, source, lump);
}

// Whole-number division rounds down: a 64 by 128 image in a 300 by 300 box gives the smaller of 4
// and 2, so 2. An image larger than the box gives 0, raised to 1, and the first test prevents a
// division by zero.
int FitZoom(QSize Image, QSize Box) {
    if (Image.width() <= 0 || Image.height() <= 0) return 1;
    return std::max(1, std::min(Box.width() / Image.width(), Box.height() / Image.height()));
}

QImage Zoomed(const QImage& Image, int Zoom) {
    // A whole-number scale without smoothing repeats each pixel exactly.
    QImage rgb = Image.convertToFormat(Image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Returned after the conversion, so callers get a 32-bit image at zoom 1 as well.
    if (Zoom <= 1) return rgb;
    return rgb.scaled(rgb.width() * Zoom, rgb.height() * Zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
