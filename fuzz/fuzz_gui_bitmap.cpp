// The windowed program's picture renderer on arbitrary picture bytes and offsets.
//
// Input parts (fuzzsupport.h): 8 bytes of geometry (width and height, 16-bit each,
// then the drawing position, 16-bit signed each), a palette, a picture in the game's
// format, and a flat. The bitmap is made as the previews make it; drawing a picture
// and injecting a flat may refuse malformed data with clsError, but never read outside
// the bytes given or write outside the pixel buffer (AddressSanitizer would report it),
// and never change the bitmap's size.
#include <cstdint>

#include "clsBitmap.h"
#include "clsError.h"
#include "fuzzsupport.h"

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parts = fuzzsupport::splitParts(data, size, 4);
    auto geometry = parts[0];
    auto u16 = [&](size_t at) -> uint16_t {
        return at + 1 < geometry.size() ? static_cast<uint16_t>(geometry[at] | geometry[at + 1] << 8) : 0;
    };
    // Sides up to a little past the limit, so that the refusal is reached too.
    int32_t width = u16(0) % 1100, height = u16(2) % 1100;
    int32_t drawX = static_cast<int16_t>(u16(4)), drawY = static_cast<int16_t>(u16(6));

    clsBitmap bitmap;
    try {
        bitmap.SetPalette(parts[1]);
    } catch (const clsError&) {
    }
    try {
        bitmap.Create(width, height, 251);
    } catch (const clsError&) {
        check(!bitmap.IsCreated() || (bitmap.Width() <= clsBitmap::MaxSide && bitmap.Height() <= clsBitmap::MaxSide),
              "a refused size left a bitmap too big");
        return 0;
    }
    check(bitmap.Width() == width && bitmap.Height() == height, "the bitmap has the size asked for");
    try {
        bitmap.RenderDoomImage(parts[2], drawX, drawY);
    } catch (const clsError&) {
    }
    try {
        bitmap.Inject(parts[3]);
    } catch (const clsError&) {
    }
    check(bitmap.Width() == width && bitmap.Height() == height, "drawing kept the bitmap's size");
    return 0;
}
