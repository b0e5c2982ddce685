#include "clsBitmap.h"

#include "clsError.h"

#include <cstring>

namespace {

constexpr std::size_t PaletteBytes = 768;

[[noreturn]] void Malformed() { throw clsError(-1, "clsBitmap.RenderDoomImage", "Malformed picture data."); }

}  // namespace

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
    Image_ = std::move(image);
}

void clsBitmap::RenderDoomImage(std::span<const std::uint8_t> Data, std::int32_t DrawX, std::int32_t DrawY) {
    if (!IsCreated()) return;
    if (Data.size() < 8) Malformed();
    clsByteReader table(Data, "clsBitmap.RenderDoomImage");
    std::int32_t columns = table.ReadS16();
    if (columns < 0) Malformed();
    if (static_cast<std::size_t>(columns) > (Data.size() - 8) / 4) Malformed();
    table.Seek(8);
    const std::int32_t width = Width(), height = Height();
    std::uint8_t* bits = Image_.bits();
    const std::size_t stride = static_cast<std::size_t>(Stride());
    for (std::int32_t i = 0; i < columns; ++i) {
        const std::int32_t x = DrawX + i;
        std::size_t post = table.ReadU32();
        for (;;) {
            if (post >= Data.size()) Malformed();
            const std::uint8_t top = Data[post];
            if (top == 255) break;
            // Top, length, an unused byte, the pixels and another unused byte.
            if (Data.size() - post < 3) Malformed();
            const std::size_t length = Data[post + 1];
            if (Data.size() - post - 3 < length) Malformed();
            if (x >= 0 && x < width)
                for (std::size_t j = 0; j < length; ++j) {
                    const std::int64_t y = std::int64_t{DrawY} + top + static_cast<std::int64_t>(j);
                    if (y >= 0 && y < height) bits[static_cast<std::size_t>(y) * stride + x] = Data[post + 3 + j];
                }
            post += length + 4;
        }
    }
}

void clsBitmap::Inject(std::span<const std::uint8_t> Data) {
    if (!IsCreated()) return;
    const std::size_t size = static_cast<std::size_t>(Image_.sizeInBytes());
    std::memcpy(Image_.bits(), Data.data(), Data.size() < size ? Data.size() : size);
}

void clsBitmap::Destroy() { Image_ = QImage(); }

void clsBitmap::SaveAsBitmap(const std::string& FileName) const {
    if (!IsCreated() || !Image_.save(QString::fromStdString(FileName), "BMP"))
        throw clsError(-1, "clsBitmap.SaveAsBitmap", "Cannot write " + FileName + ".");
}
