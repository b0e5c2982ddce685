// The picture preview renderer: sizes and stride, post drawing and clipping,
// overlapping posts and placements drawn beneath others, flats, the palette,
// and placeholders where a preview cannot be drawn.
#include "appfixture.h"
#include "clsBitmap.h"
#include "clsError.h"
#include "clsPicture.h"
#include "clsResourceList.h"
#include "clsTexture.h"
#include "clsWAD.h"
#include "expectthrow.h"
#include "modPreview.h"

#include <gtest/gtest.h>

#include <random>

using namespace fixture;

namespace {

// The default fill, 251, lies outside the small pixel values the hand-made pictures use, so a
// pixel that nothing covered can be told from a drawn one.
clsBitmap Made(std::int32_t Width, std::int32_t Height, std::uint8_t Fill = 251) {
    clsBitmap bitmap;
    bitmap.SetPalette(playpalLump());
    bitmap.Create(Width, Height, Fill);
    return bitmap;
}

}  // namespace

// A row's stride is its width rounded up to a multiple of 4: 5 becomes 8 and 65 becomes 68, while
// 4 and 64 stay. The limit of 1024 holds for each side separately, and a size of zero or less gets
// a different message from one that is too big.
TEST(clsBitmap, SizesUpTo1024AndStrideWithFilledPadding) {
    EXPECT_EQ(Made(1024, 1024).Width(), 1024);
    EXPECT_THROW_ERROR(Made(1025, 1), clsError, "clsBitmap.Create", -1, "Bitmap too big.");
    EXPECT_THROW_ERROR(Made(1, 1025), clsError, "clsBitmap.Create", -1, "Bitmap too big.");
    EXPECT_THROW_ERROR(Made(0, 5), clsError, "clsBitmap.Create", -1, "Invalid bitmap size.");
    EXPECT_THROW_ERROR(Made(4, -1), clsError, "clsBitmap.Create", -1, "Invalid bitmap size.");
    for (auto [width, stride] : {std::pair{1, 4}, {3, 4}, {4, 4}, {5, 8}, {64, 64}, {65, 68}}) {
        clsBitmap bitmap = Made(width, 3, 77);
        EXPECT_EQ(bitmap.Stride(), stride) << width;
        // x runs to the stride and not to the width, so the padding bytes are checked for the fill
        // value as well.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < stride; ++x) ASSERT_EQ(bitmap.Index(x, y), 77) << x << "," << y;
    }
}

TEST(clsBitmap, PaletteIsTheFirstOfPlaypal) {
    ByteString playpal = playpalLump();
    playpal.insert(playpal.end(), 768, 200);  // a second palette is never used
    // Entry 0 is changed to black so that the check below can tell that the colours come from the
    // bytes passed in. The other entries follow i, 255 - i, i / 2: entry 10 is 10, 245, 5.
    playpal[0] = playpal[1] = playpal[2] = 0;
    clsBitmap bitmap;
    bitmap.SetPalette(playpal);
    bitmap.Create(2, 2, 0);
    ASSERT_EQ(bitmap.Image().colorCount(), 256);
    EXPECT_EQ(bitmap.Image().color(0), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.Image().color(10), qRgb(10, 245, 5));
    EXPECT_EQ(bitmap.Image().color(255), qRgb(255, 0, 127));
    // 256 colours of 3 bytes take 768 bytes, so 767 is the longest palette that must still be
    // refused.
    clsBitmap shortPalette;
    EXPECT_THROW_ERROR(shortPalette.SetPalette(filled(767, 0)), clsError, "clsBitmap.SetPalette", -1,
                       "Palette too short.");
}

TEST(clsBitmap, PostsAreDrawnAtTheirRowsAndClipped) {
    // The second column starts with 255: it ends at once and draws nothing.
    ByteString picture = pictureLump(2, 20, {{{10, {1, 2, 3, 4, 5}}, {17, {6}}}, {}});
    // Y moves the post rows before they are clipped. With Y = -12 the post at row 10 covers rows
    // -2 to 2: its first two pixels are lost and 3, 4, 5 land on rows 0 to 2, while the post at 17
    // lands on row 5. With Y = 4 it starts at row 14, so just 1 and 2 fit into the 16 rows.
    struct Case {
        std::int32_t X, Y;
        std::vector<std::pair<int, int>> Set;  // (row, value) in column X (clipped to the bitmap)
    } cases[] = {
        {0, 0, {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 5}, {17, 6}}},
        {0, -12, {{0, 3}, {1, 4}, {2, 5}, {5, 6}}},
        {3, 4, {{14, 1}, {15, 2}}},  // rows 16 and beyond fall below the bitmap
        {-1, 0, {}},                 // the only column with posts lies left of the bitmap
        {4, 0, {}},                  // right of it
    };
    for (const Case& c : cases) {
        clsBitmap bitmap = Made(4, 16, 0);
        bitmap.RenderDoomImage(picture, c.X, c.Y);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 4; ++x) {
                // The fill is 0, so each pixel not listed in Set must still be 0. That also
                // catches pixels drawn into a neighbouring column.
                int want = 0;
                for (auto [row, value] : c.Set)
                    if (x == c.X && y == row) want = value;
                ASSERT_EQ(bitmap.Index(x, y), want) << c.X << "," << c.Y << " at " << x << "," << y;
            }
    }
}

TEST(clsBitmap, MalformedPicturesNeverReadOutsideTheLump) {
    // Each case below breaks this valid lump in one place, apart from the 3-byte one, which is
    // shorter than the 8-byte header. The column offsets start at byte 8, so writing 1000 there
    // points the only column far past the end.
    ByteString good = pictureLump(1, 4, {{{0, {1, 2, 3, 4}}}});
    ByteString columnOutside = good;
    PutS32(columnOutside, 8, 1000);
    ByteString postCut(good.begin(), good.end() - 3);  // pixels and the end byte missing
    ByteString noEnd(good.begin(), good.end() - 1);    // the column never reaches its 255
    ByteString wideTable = good;
    wideTable[0] = 50;  // claims 50 columns, the lump holds one offset
    ByteString negative = good;
    // Byte 1 is the high byte of the signed width, so 0x80 turns the width of 1 into 0x8001, which
    // is -32767.
    negative[1] = 0x80;
    for (const ByteString& data : {ByteString{1, 0, 1}, columnOutside, postCut, noEnd, wideTable, negative}) {
        clsBitmap bitmap = Made(8, 8, 0);
        EXPECT_THROW_ERROR(bitmap.RenderDoomImage(data, 0, 0), clsError, "clsBitmap.RenderDoomImage", -1,
                           "Malformed picture data.");
    }
}

TEST(clsBitmap, InjectShowsAFlatUprightAndDropsTheRest) {
    ByteString flat(4096);
    // Each byte holds its own row number, as 64 bytes make a row. Index(5, y) == y therefore fails
    // if the flat is stored upside down or with its rows shifted.
    for (std::size_t i = 0; i < flat.size(); ++i) flat[i] = static_cast<std::uint8_t>(i / 64);
    flat.insert(flat.end(), 100, 0xEE);  // a longer lump: the rest is dropped
    clsBitmap bitmap = Made(64, 64, 0);
    bitmap.Inject(flat);
    for (int y = 0; y < 64; ++y) ASSERT_EQ(bitmap.Index(5, y), y);
    // Bytes are copied straight through the stride: 1 to 4 fill row 0 with its padding byte, 5
    // starts row 1, and the rest of that row keeps the fill of 9 because the data has run out.
    clsBitmap small = Made(3, 2, 9);  // stride 4: bytes fill rows with their padding
    small.Inject(ByteString{1, 2, 3, 4, 5});
    EXPECT_EQ(small.Index(3, 0), 4);
    EXPECT_EQ(small.Index(0, 1), 5);
    EXPECT_EQ(small.Index(1, 1), 9);
}

TEST(clsBitmap, SaveAsBitmapWritesABmp) {
    TempDir dir;
    clsBitmap bitmap = Made(3, 2, 7);
    bitmap.SaveAsBitmap(dir.File("p.bmp"));
    ByteString file = readFile(dir.File("p.bmp"));
    // A BMP starts with a 14-byte file header and a 40-byte info header, so anything up to 54
    // bytes would hold no palette or pixels.
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(GetS16(file, 28), 8);  // bits per pixel
    // Reading the file back through Qt checks palette and pixels together: index 7 must come out
    // as 7, 248, 3 in the last column of the last row.
    QImage back(QString::fromStdString(dir.File("p.bmp")));
    EXPECT_EQ(back.pixel(2, 1), qRgb(7, 248, 3));
}

TEST(Preview, PicturesFlatsTexturesAndPlaceholders) {
    TempDir dir;
    ByteString patch = pictureLump(2, 3, {{{0, {1, 2, 3}}}, {{1, {4}}}});
    ByteString tooWide = pictureLump(1025, 1, {});
    // The previews below address lumps by position: PATCH is 0, FLAT 1, WIDE 2, ZERO 3, BAD 4 and
    // SHORT 5. BAD claims 2 columns but has a single byte after its header, too little for even
    // one column offset.
    std::string path = dir.Write("p.wad", WadBuilder()
                                              .lump("PATCH", patch)
                                              .lump("FLAT", filled(4096, 6))
                                              .lump("WIDE", tooWide)
                                              .lump("ZERO", pictureLump(0, 5, {}))
                                              .lump("BAD", ByteString{2, 0, 2, 0, 0, 0, 0, 0, 99})
                                              .lump("SHORT", ByteString{1})
                                              .bytes());
    auto wad = std::make_shared<clsWAD>();
    wad->WadOpen(path);
    ByteString palette = playpalLump();

    // PATCH has 1, 2, 3 down column 0 and a lone 4 at row 1 of column 1, which leaves (1, 0) and
    // (1, 2) uncovered.
    clsPreview picture = PreviewPicture(palette, *wad, 0);
    ASSERT_FALSE(picture.Placeholder);
    EXPECT_EQ(picture.Image.size(), QSize(2, 3));
    EXPECT_EQ(picture.Image.pixelIndex(1, 0), 251);  // not covered by a post: the fill colour
    EXPECT_EQ(picture.Image.pixelIndex(1, 1), 4);
    EXPECT_EQ(picture.Image.pixel(0, 2), qRgb(3, 252, 1));
    // Uncovered pixels are transparent in Picture, whatever colour the fill is.
    EXPECT_EQ(qAlpha(picture.Picture.pixel(1, 0)), 0);
    EXPECT_EQ(picture.Picture.pixel(1, 1), qRgb(4, 251, 2));
    EXPECT_TRUE(picture.HasOrigin);
    EXPECT_EQ(picture.Details, "2 \u00d7 3, offsets 0, 0, " + std::to_string(patch.size()) + " bytes");

    clsPreview flat = PreviewFlat(palette, *wad, 1);
    ASSERT_FALSE(flat.Placeholder);
    EXPECT_EQ(flat.Image.size(), QSize(64, 64));
    EXPECT_EQ(flat.Image.pixelIndex(63, 63), 6);
    EXPECT_EQ(flat.Details, "64 \u00d7 64, 4096 bytes");
    EXPECT_FALSE(flat.HasOrigin);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(qAlpha(flat.Picture.pixel(x, y)), 255);
    EXPECT_EQ(PreviewPicture(palette, *wad, 5).Details, "1 byte, too short for a picture");

    for (std::int32_t lump : {2, 3, 4, 5}) EXPECT_TRUE(PreviewPicture(palette, *wad, lump).Placeholder) << lump;
    EXPECT_TRUE(PreviewPicture(filled(700, 0), *wad, 0).Placeholder);  // no usable PLAYPAL
    EXPECT_TRUE(PreviewFlat(ByteString(), *wad, 1).Placeholder);

    // A texture: patches in order, later over earlier, names not in the list skipped.
    clsResourceList patches;
    // The entry ties the name PATCH to lump 0 of the open WAD. A texture holds just patch names,
    // so this list is where the preview finds the pixels for them.
    auto entry = patches.AddLump();
    entry->SetName("PATCH");
    entry->Source = wad;
    entry->LumpIndex = 0;
    clsTexture texture;
    texture.Width = 4;
    texture.Height = 4;
    for (auto [name, x, y] : {std::tuple{"PATCH", 0, 0}, {"NOPE", 0, 0}, {"PATCH", 1, 1}}) {
        auto p = texture.AddPatch();
        p->PatchName = name;
        p->XOffset = static_cast<std::int16_t>(x);
        p->YOffset = static_cast<std::int16_t>(y);
    }
    clsPreview composed = PreviewTexture(palette, texture, patches);
    ASSERT_FALSE(composed.Placeholder);
    EXPECT_EQ(composed.Image.size(), QSize(4, 4));
    // The first placement puts 4 at (1, 1), from row 1 of its column 1. The third is shifted by 1,
    // 1, so its column 0 starts there and replaces the 4 with 1, and its own 4 lands on (2, 2).
    EXPECT_EQ(composed.Image.pixelIndex(0, 0), 1);
    EXPECT_EQ(composed.Image.pixelIndex(1, 1), 1);  // the second placement painted over the first's 251
    EXPECT_EQ(composed.Image.pixelIndex(2, 2), 4);
    EXPECT_EQ(composed.Image.pixelIndex(3, 3), 251);
    EXPECT_EQ(qAlpha(composed.Picture.pixel(3, 3)), 0);  // no patch reaches it
    EXPECT_EQ(composed.Details, "4 \u00d7 4, 3 patches: PATCH at 0, 0; NOPE at 0, 0 (missing); PATCH at 1, 1");
    // 1100 is over the 1024 that a bitmap may have on a side. The preview must report this as a
    // placeholder with a Problem text instead of letting the error out.
    texture.Width = 1100;
    EXPECT_TRUE(PreviewTexture(palette, texture, patches).Placeholder);
    EXPECT_EQ(PreviewTexture(palette, texture, patches).Problem, "too big to preview (1100 \u00d7 4)");
    // Without any known patch the texture still gives an image, filled with 251. Width has to go
    // back to 4 first, or the size would be the problem again.
    clsResourceList empty;
    texture.Width = 4;
    EXPECT_EQ(PreviewTexture(palette, texture, empty).Image.pixelIndex(0, 0), 251);
}

TEST(Preview, WholeZoomWithoutSmoothing) {
    // The zoom is the largest whole factor at which both sides fit, and at least 1. For 2 x 2 in
    // 263 x 264 the width decides: 263 / 2 gives 131. For 64 x 128 the height does: 264 / 128
    // gives 2. A width of 300 would give 0 and is raised to 1, and an empty image must give 1 too.
    struct Fit {
        QSize Image, Box;
        int Zoom;
    } fits[] = {
        {{2, 2}, {263, 264}, 131}, {{64, 128}, {263, 264}, 2}, {{64, 128}, {526, 528}, 4},  // a scale factor of 2
        {{300, 10}, {263, 264}, 1},  // larger than its frame: one to one, cut at the edge
        {{0, 5}, {263, 264}, 1},
    };
    for (const Fit& f : fits) EXPECT_EQ(FitZoom(f.Image, f.Box), f.Zoom) << f.Image.width() << "x" << f.Image.height();

    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 0)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    // Each source pixel must become a 3 x 3 block of its exact colour. Smoothing would show as
    // mixed colours where the blocks meet, at x = 2 and 3.
    const QImage zoomed = Zoomed(indexed, 3);
    ASSERT_EQ(zoomed.size(), QSize(6, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(zoomed.pixel(x, y), x < 3 ? qRgb(10, 20, 30) : qRgb(200, 100, 0));
}

namespace {

// The picture format drawn the plain way, post by post in order: what every
// faster path must match.
void ReferenceDraw(std::vector<std::uint8_t>& Pixels, int Width, int Height, const ByteString& Data, int X, int Y) {
    int columns = GetS16(Data, 0);
    for (int i = 0; i < columns; ++i) {
        // The width is at byte 0 and the table of 4-byte column offsets starts at byte 8, each
        // offset counted from the start of the lump. The height in the header is not read: only
        // the bitmap's edges clip a post.
        std::size_t post = static_cast<std::size_t>(GetS32(Data, 8 + 4 * static_cast<std::size_t>(i)));
        while (Data.at(post) != 255) {
            int top = Data.at(post), length = Data.at(post + 1);
            for (int j = 0; j < length; ++j) {
                int x = X + i, y = Y + top + j;
                if (x >= 0 && x < Width && y >= 0 && y < Height)
                    Pixels[static_cast<std::size_t>(y * Width + x)] = Data.at(post + 3 + static_cast<std::size_t>(j));
            }
            // A post is its top row, its length, one unused byte, the pixels and one more unused
            // byte. With 5 pixels the next post starts 9 bytes further on.
            post += static_cast<std::size_t>(length) + 4;
        }
    }
}

}  // namespace

TEST(clsBitmap, OverlappingPostsAndDrawingBeneathMatchDrawingInOrder) {
    // The fixed seed makes every run draw the same pictures, so a failing round, named by
    // SCOPED_TRACE, can be repeated.
    std::mt19937 rng(2024);
    // Both ends are included: pick(0, 3) gives 0 to 3, so comparing it with 0 holds about one time
    // in four.
    auto pick = [&](int Low, int High) { return Low + static_cast<int>(rng() % static_cast<unsigned>(High - Low + 1)); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int width = pick(1, 40), height = pick(1, 40);
        // Patches whose posts overlap at random, some columns sharing their posts.
        std::vector<ByteString> patches;
        for (int p = pick(1, 3); p > 0; --p) {
            std::vector<std::vector<Post>> columns(static_cast<std::size_t>(pick(1, 20)));
            for (auto& column : columns)
                for (int n = pick(0, 5); n > 0; --n) {
                    ByteString pixels(static_cast<std::size_t>(pick(0, 20)));
                    // Values start at 1 because 0 is the fill in this test; a drawn pixel can then
                    // not pass for an uncovered one.
                    for (auto& pixel : pixels) pixel = static_cast<std::uint8_t>(pick(1, 250));
                    // About half of the posts start within the first 31 rows, where they often
                    // overlap and hit the bitmap. The others may start as low as 254 but not at
                    // 255, which would end the column.
                    column.push_back({static_cast<std::uint8_t>(pick(0, 1) ? pick(0, 30) : pick(0, 254)), pixels});
                }
            ByteString data = pictureLump(static_cast<std::int16_t>(columns.size()), 8, columns);
            for (std::size_t c = 1; c < columns.size(); ++c)
                if (pick(0, 3) == 0) PutS32(data, 8 + 4 * c, GetS32(data, 8));  // column 0's posts
            patches.push_back(data);
        }
        struct Placement {
            std::size_t Patch;
            int X, Y;
        };
        // Offsets from -20 to 40 against sides of 1 to 40 leave some patches cut at an edge and
        // others wholly outside.
        std::vector<Placement> placements;
        for (int n = pick(1, 8); n > 0; --n)
            placements.push_back({static_cast<std::size_t>(pick(0, static_cast<int>(patches.size()) - 1)), pick(-20, 40),
                                  pick(-20, 40)});

        // The expected pixels have no row padding, so they are indexed by y * width + x, not by
        // the bitmap's stride.
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(width * height), 0);
        clsBitmap inOrder = Made(width, height, 0), beneath = Made(width, height, 0);
        // Each patch is decoded once and may be drawn several times. The order matches that of
        // patches, so a placement's Patch indexes both vectors.
        std::vector<clsPicture> decoded;
        for (const ByteString& data : patches) decoded.emplace_back(data);
        for (const Placement& p : placements) {
            ReferenceDraw(expected, width, height, patches[p.Patch], p.X, p.Y);
            inOrder.RenderDoomImage(patches[p.Patch], p.X, p.Y);
        }
        // Going backwards, the topmost placement is drawn first and each earlier one may fill only
        // what is still uncovered. Where A and then B cover a pixel, drawing in order lets B
        // replace A; here B is already there and A must leave it alone.
        for (auto p = placements.rbegin(); p != placements.rend(); ++p)
            beneath.DrawPictureUnder(decoded[p->Patch], p->X, p->Y);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t want = expected[static_cast<std::size_t>(y * width + x)];
                ASSERT_EQ(inOrder.Index(x, y), want) << x << "," << y;
                ASSERT_EQ(beneath.Index(x, y), want) << x << "," << y;
            }
    }
}
