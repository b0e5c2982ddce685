// What the duplicate views say and draw about two pictures: the problems that
// keep a picture from being drawn, the comparison on one canvas aligned by
// the pictures' origins, and the canvas with its checkerboard, origin and
// outline of differences.
#include "appfixture.h"
#include "clsWAD.h"
#include "modCompare.h"
#include "modPreview.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// A Width by Height picture, every pixel Colour, with the given offsets.
ByteString Solid(std::int16_t Width, std::int16_t Height, std::uint8_t Colour, std::int16_t Left = 0,
                 std::int16_t Top = 0) {
    std::vector<std::vector<Post>> columns(static_cast<std::size_t>(Width),
                                                    {{0, ByteString(static_cast<std::size_t>(Height), Colour)}});
    return pictureLump(Width, Height, columns, Left, Top);
}

// The previews of Lumps, read back from a WAD as the dialog reads them.
std::vector<clsPreview> Previews(const std::vector<ByteString>& Lumps, const ByteString& Palette = playpalLump()) {
    TempDir dir;
    WadBuilder builder;
    for (std::size_t i = 0; i < Lumps.size(); ++i) builder.lump("L" + std::to_string(i), Lumps[i]);
    auto wad = std::make_shared<clsWAD>();
    wad->WadOpen(dir.Write("p.wad", builder.bytes()));
    std::vector<clsPreview> previews;
    for (std::size_t i = 0; i < Lumps.size(); ++i)
        previews.push_back(PreviewPicture(Palette, *wad, static_cast<std::int32_t>(i)));
    return previews;
}

}  // namespace

TEST(Preview, ProblemsSayWhyThereIsNoPicture) {
    ByteString pointsOut = Solid(5, 2, 7);
    PutS32(pointsOut, 8 + 4 * 3, 100000);
    ByteString runsPast = Solid(3, 40, 7);
    runsPast.resize(runsPast.size() - 20);
    ByteString shortTable = Solid(4, 2, 7);
    shortTable.resize(12);
    struct Case {
        const char* What;
        ByteString Lump;
        std::string Problem;
    } cases[] = {
        {"valid but wide", Solid(1100, 8, 7), "too big to preview (1100 \u00d7 8)"},
        {"valid but tall", pictureLump(1, 1030, {{}}), "too big to preview (1 \u00d7 1030)"},
        {"a column outside", pointsOut, "damaged: column 3 points outside the lump"},
        {"a column cut short", runsPast, "damaged: column 2 runs past the end of the lump"},
        {"the table cut short", shortTable, "damaged: its column table runs past the end of the lump"},
        {"no columns", pictureLump(0, 5, {}), "damaged: its size is 0 \u00d7 5"},
        {"a byte", ByteString{1}, "damaged: 1 byte, too short for a picture"},
        {"sound", Solid(2, 2, 7), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(PictureProblem(c.Lump), c.Problem);
        const clsPreview preview = Previews({c.Lump})[0];
        EXPECT_EQ(preview.Problem, c.Problem);
        EXPECT_EQ(preview.Placeholder, !c.Problem.empty());
    }
    EXPECT_EQ(Previews({Solid(2, 2, 7)}, filled(700, 0))[0].Problem, "no palette");
}

TEST(Compare, OnOneCanvasAlignedByTheOrigins) {
    ByteString halfWide = Solid(2, 4, 7);
    ByteString recoloured = Solid(4, 4, 9);
    ByteString holed = Solid(4, 4, 7);
    holed = pictureLump(4, 4, {{{0, {7, 7, 7, 7}}}, {{0, {7, 7}}}, {{0, {7, 7, 7, 7}}}, {{0, {7, 7, 7, 7}}}});
    struct Case {
        const char* What;
        ByteString First, Second;
        std::string Summary;
        QRect Canvas;
        std::int64_t Differing;
        bool OffsetsOnly;
    } cases[] = {
        // The right half of the wider one is missing from the narrower: it differs.
        {"sizes", Solid(4, 4, 7), halfWide, "sizes differ: 4 \u00d7 4 \u2192 2 \u00d7 4; 8 of 16 pixels differ",
         QRect(0, 0, 4, 4), 8, false},
        {"offsets only", Solid(3, 5, 7, 1, 4), Solid(3, 5, 7, 2, 3), "offsets differ: 1, 4 \u2192 2, 3",
         QRect(-2, -4, 4, 6), 14, true},
        {"offsets and pixels", Solid(3, 5, 7, 1, 4), Solid(3, 5, 9, 1, 3),
         "offsets differ: 1, 4 \u2192 1, 3; 18 of 18 pixels differ", QRect(-1, -4, 3, 6), 18, false},
        {"recoloured", Solid(4, 4, 7), recoloured, "16 of 16 pixels differ", QRect(0, 0, 4, 4), 16, false},
        {"a transparent hole", Solid(4, 4, 7), holed, "2 of 16 pixels differ", QRect(0, 0, 4, 4), 2, false},
        {"same pixels", Solid(4, 4, 7), Solid(4, 4, 7), "0 of 16 pixels differ", QRect(0, 0, 4, 4), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::vector<clsPreview> p = Previews({c.First, c.Second});
        const clsComparison comparison = Compare(p[0], p[1]);
        EXPECT_TRUE(comparison.Comparable);
        EXPECT_EQ(comparison.Summary, c.Summary);
        EXPECT_EQ(comparison.Canvas, c.Canvas);
        EXPECT_EQ(comparison.Differing, c.Differing);
        EXPECT_EQ(comparison.OffsetsOnly, c.OffsetsOnly);
    }
    const std::vector<clsPreview> damaged = Previews({Solid(2, 2, 7), Solid(1100, 8, 7)});
    EXPECT_EQ(Compare(damaged[0], damaged[1]).Summary, "not compared: too big to preview (1100 \u00d7 8)");
    EXPECT_FALSE(Compare(damaged[0], damaged[1]).Comparable);
}

TEST(Compare, TheCanvasKeepsThePicturesInViewUnderTheOutline) {
    ByteString palette = playpalLump();
    palette[3 * 7] = 255, palette[3 * 7 + 1] = 0, palette[3 * 7 + 2] = 255;  // magenta is taken
    const clsMarkColors colours = MarkColors(palette);
    EXPECT_EQ(colours.Mark, MarkColors(palette).Mark);  // one colour for the whole run
    EXPECT_NE(colours.Mark, colours.Origin);
    for (QRgb colour : {colours.Mark, colours.Origin}) {
        EXPECT_NE(colour, CheckerLight);
        EXPECT_NE(colour, CheckerDark);
        for (std::size_t i = 0; i < 768; i += 3) ASSERT_NE(colour, qRgb(palette[i], palette[i + 1], palette[i + 2]));
    }

    // A 3 by 3 square that differs entirely, at zoom 4: its outline is
    // marked, its pixels stay in view, the first picture's transparent part
    // shows the checkerboard.
    const std::vector<clsPreview> p =
        Previews({pictureLump(4, 3, {{{0, {7, 7, 7}}}, {{0, {7, 7, 7}}}, {{0, {7, 7, 7}}}, {}}),
                  pictureLump(4, 3, {{{0, {9, 9, 9}}}, {{0, {9, 9, 9}}}, {{0, {9, 9, 9}}}, {}})},
                 palette);
    const clsComparison comparison = Compare(p[0], p[1]);
    const QImage plain = DrawCanvas(p[0], 0, comparison, 4, false, colours, false);
    const QImage marked = DrawCanvas(p[0], 0, comparison, 4, true, colours, false);
    ASSERT_EQ(marked.size(), QSize(16, 12));
    EXPECT_EQ(marked.pixel(0, 5), colours.Mark);                           // the left edge
    EXPECT_EQ(marked.pixel(5, 5), qRgb(255, 0, 255));                      // inside: the picture's own colour
    EXPECT_EQ(marked.pixel(4, 5), qRgb(255, 0, 255));                      // between two differing pixels: no line
    EXPECT_EQ(plain.pixel(0, 5), qRgb(255, 0, 255));                       // without the outline
    EXPECT_EQ(marked.pixel(14, 1), CheckerDark);                           // the fourth column is transparent
    EXPECT_EQ(marked.pixel(14, 9), CheckerLight);                          // the next cell of the board
    EXPECT_EQ(marked.pixel(2, 2), colours.Origin);                         // the origin's cross
    // A sprite's ground line runs through the origin across the canvas.
    const QImage sprite = DrawCanvas(p[0], 0, comparison, 4, false, colours, true);
    int ground = 0;
    for (int x = 12; x < 16; ++x) ground += sprite.pixel(x, 2) == colours.Origin;
    EXPECT_GT(ground, 0);
    EXPECT_EQ(plain.pixel(13, 2), CheckerDark);
}
