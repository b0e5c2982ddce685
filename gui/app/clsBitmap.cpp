/*
 * Draws palette-indexed pictures and raw bytes into a QImage made by Create, which must come first
 * because drawing is skipped without an image. The picture calls all end in Draw, which clips
 * columns and runs to the bitmap and either overwrites pixels or, for drawing beneath, asks
 * Unwritten for rows still free. The links in Unwritten_ belong to one image size, so Create and
 * Destroy drop them.
 */
#include "clsBitmap.h"

#include "clsError.h"
#include "clsPicture.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t PaletteBytes = 768;

}  // namespace

// Changes only the stored palette; an image that already exists keeps its colour table until the
// next Create.
void clsBitmap::SetPalette(std::span<const std::uint8_t> Data) {
    if (Data.size() < PaletteBytes) throw clsError(-1, "clsBitmap.SetPalette", "Palette too short.");
    for (int i = 0; i < 256; ++i) Palette_[i] = qRgb(Data[3 * i], Data[3 * i + 1], Data[3 * i + 2]);
}

void clsBitmap::Create(std::int32_t Width, std::int32_t Height, std::uint8_t FillColor) {
    if (Width > MaxSide || Height > MaxSide) throw clsError(-1, "clsBitmap.Create", "Bitmap too big.");
    if (Width <= 0 || Height <= 0) throw clsError(-1, "clsBitmap.Create", "Invalid bitmap size.");
    QImage image(Width, Height, QImage::Format_Indexed8);
    if (image.isNull()) throw clsError(-1, "clsBitmap.Create", "Out of memory.");
    image.setColorTable(Palette_);
    // Every byte, the row padding included, holds the fill colour.
    std::memset(image.bits(), FillColor, static_cast<std::size_t>(image.sizeInBytes()));
    // The old image is replaced only here, so a refused size leaves the previous bitmap intact.
    Image_ = std::move(image);
    Unwritten_.clear();
}

void clsBitmap::RenderDoomImage(std::span<const std::uint8_t> Data, std::int32_t DrawX, std::int32_t DrawY) {
    if (!IsCreated()) return;
    clsPicture picture(Data);
    Draw(picture, DrawX, DrawY, false);
}

void clsBitmap::DrawPicture(clsPicture& Picture, std::int32_t DrawX, std::int32_t DrawY) {
    Draw(Picture, DrawX, DrawY, false);
}

void clsBitmap::DrawPictureUnder(clsPicture& Picture, std::int32_t DrawX, std::int32_t DrawY) {
    if (IsCreated() && Unwritten_.empty()) {
        const std::size_t rows = static_cast<std::size_t>(Height()) + 1;
        // Each column gets its own block of links, every row starting as its own free row: with
        // height 4, index 7 is column 1, row 2. The extra last row always links to itself and ends
        // each search.
        Unwritten_.resize(static_cast<std::size_t>(Width()) * rows);
        for (std::size_t i = 0; i < Unwritten_.size(); ++i) Unwritten_[i] = static_cast<std::int16_t>(i % rows);
    }
    Draw(Picture, DrawX, DrawY, true);
}

std::int32_t clsBitmap::Unwritten(std::int32_t X, std::int32_t Y) {
    std::int16_t* next = Unwritten_.data() + static_cast<std::size_t>(X) * (static_cast<std::size_t>(Height()) + 1);
    while (next[Y] != Y) {
        // Shortens the chain while following it, so later searches over written rows take fewer
        // steps.
        next[Y] = next[next[Y]];
        Y = next[Y];
    }
    return Y;
}

void clsBitmap::Draw(clsPicture& Picture, std::int32_t DrawX, std::int32_t DrawY, bool Under) {
    if (!IsCreated()) return;
    const std::int32_t width = Width(), height = Height();
    std::uint8_t* bits = Image_.bits();
    const std::size_t stride = static_cast<std::size_t>(Stride());
    // Only the columns that land inside the bitmap.
    const std::int64_t first = std::max<std::int64_t>(0, -std::int64_t{DrawX});
    // With width 64 and DrawX 50, a 20-column picture stops at column 14, the last one landing at
    // x 63. The 64-bit sums cannot overflow for extreme positions.
    const std::int64_t last = std::min<std::int64_t>(Picture.Width(), std::int64_t{width} - DrawX);
    for (std::int64_t i = first; i < last; ++i) {
        const std::int32_t x = static_cast<std::int32_t>(DrawX + i);
        const clsPicture::Column& column = Picture.GetColumn(static_cast<std::int32_t>(i));
        for (const clsPicture::Run& run : column.Runs) {
            // The run's rows inside the bitmap.
            const std::int64_t top = std::max<std::int64_t>(std::int64_t{DrawY} + run.Row, 0);
            const std::int64_t end = std::min<std::int64_t>(std::int64_t{DrawY} + run.Row + run.Length, height);
            auto put = [&](std::int64_t y) {
                bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
                    Picture.Pixel(run.Pixels + static_cast<std::size_t>(y - DrawY - run.Row));
            };
            if (!Under) {
                for (std::int64_t y = top; y < end; ++y) put(y);
                continue;
            }
            std::int16_t* next = Unwritten_.data() + static_cast<std::size_t>(x) * (static_cast<std::size_t>(height) + 1);
            // A run wholly outside has top at or past end and must skip the search, since top
            // could lie beyond the column's links.
            for (std::int64_t y = top < end ? Unwritten(x, static_cast<std::int32_t>(top)) : end; y < end;
                 y = Unwritten(x, static_cast<std::int32_t>(y))) {
                put(y);
                // Linking to the next row makes later searches skip this one: once rows 3 to 5 are
                // written, a search from 3 answers 6.
                next[y] = static_cast<std::int16_t>(y + 1);
            }
        }
        if (column.Malformed) clsPicture::Malformed();
    }
}

void clsBitmap::Inject(std::span<const std::uint8_t> Data) {
    if (!IsCreated()) return;
    const std::size_t size = static_cast<std::size_t>(Image_.sizeInBytes());
    // Bytes also fill row padding, so a 62-pixel row consumes 64 of them.
    std::memcpy(Image_.bits(), Data.data(), Data.size() < size ? Data.size() : size);
}

void clsBitmap::Destroy() {
    Image_ = QImage();
    Unwritten_.clear();
}

void clsBitmap::SaveAsBitmap(const std::string& FileName) const {
    if (!IsCreated() || !Image_.save(QString::fromStdString(FileName), "BMP"))
        throw clsError(-1, "clsBitmap.SaveAsBitmap", "Cannot write " + FileName + ".");
}
