// clsBitmap: an off-screen 8-bit picture with the game's palette, into which
// previews are drawn before they are shown.
//
// The pixel buffer is a QImage in Format_Indexed8 whose colour table is the
// palette: rows top to bottom, each Stride() bytes (the width rounded up to a
// multiple of 4), one palette index per byte. Create fills every byte, row
// padding included, with the fill colour.
//
// RenderDoomImage decodes the game's picture format (clsPicture) and draws it
// with its top left corner at (DrawX, DrawY), clipped to the bitmap; only the
// columns that fall inside the bitmap are decoded, and each pixel is written
// at most once. It never reads outside the lump's bytes: a header or column
// table that runs past the end, or a drawn column whose posts do, raises
// clsError ("Malformed picture data.") after drawing what came before.
// DrawPicture does the same with a picture already decoded, so that a
// texture placing one patch many times decodes it once.
//
// DrawPictureUnder draws a picture beneath everything drawn by earlier
// DrawPictureUnder calls since Create: it writes only pixels none of them
// wrote. Drawing a texture's placements last to first this way gives what
// drawing them in order gives, while every pixel is written once at most,
// however many placements cover it.
//
// Inject copies raw bytes (a flat) row by row and drops what does not fit
// the buffer.
//
// Errors (number -1): "clsBitmap.Create" "Bitmap too big." for a side above
// 1024 (nothing is made); "clsBitmap.Create" "Invalid bitmap size." for a
// side of 0 or less; "clsBitmap.SetPalette" "Palette too short." for fewer
// than 768 bytes. Drawing into a bitmap that was not created does nothing.
#pragma once

#include "modBytes.h"

#include <QImage>
#include <QVector>

#include <cstdint>
#include <string>
#include <vector>

class clsPicture;

class clsBitmap {
public:
    static constexpr std::int32_t MaxSide = 1024;

    void SetPalette(std::span<const std::uint8_t> Data);
    void Create(std::int32_t Width, std::int32_t Height, std::uint8_t FillColor);
    void RenderDoomImage(std::span<const std::uint8_t> Data, std::int32_t DrawX, std::int32_t DrawY);
    void DrawPicture(clsPicture& Picture, std::int32_t DrawX, std::int32_t DrawY);
    void DrawPictureUnder(clsPicture& Picture, std::int32_t DrawX, std::int32_t DrawY);
    void Inject(std::span<const std::uint8_t> Data);
    void Destroy();
    // Writes the bitmap as an 8-bit BMP file; raises clsError when it cannot.
    void SaveAsBitmap(const std::string& FileName) const;

    bool IsCreated() const { return !Image_.isNull(); }
    std::int32_t Width() const { return Image_.width(); }
    std::int32_t Height() const { return Image_.height(); }
    std::int32_t Stride() const { return static_cast<std::int32_t>(Image_.bytesPerLine()); }
    // The palette index at (X, Y); X may reach into the row's padding.
    std::uint8_t Index(std::int32_t X, std::int32_t Y) const { return Image_.constScanLine(Y)[X]; }
    // What a picture box shows: the bitmap with its colour table.
    const QImage& Image() const { return Image_; }

private:
    void Draw(clsPicture& Picture, std::int32_t DrawX, std::int32_t DrawY, bool Under);
    std::int32_t Unwritten(std::int32_t X, std::int32_t Y);

    QVector<QRgb> Palette_ = QVector<QRgb>(256, qRgb(0, 0, 0));
    QImage Image_;
    // For DrawPictureUnder: per column, Height() + 1 links from a row to the
    // first row at or below it that no such call has written (Height(): none).
    std::vector<std::int16_t> Unwritten_;
};
