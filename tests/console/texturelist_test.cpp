/*
 * Checks TextureList, which reads TEXTURE1, TEXTURE2 and PNAMES, merges the textures of several
 * inputs and writes one TEXTURE1 with a patch table to match. The in-memory tests make a list with
 * readList or listOf, change it with merge, rebuildPatchNames or sortByName, and compare it as
 * plain values through texturesOf. The whole-run tests write WAD files, run the program on them
 * and parse its output. Patch numbers refer to one particular PNAMES, so rebuildPatchNames has to
 * come after the last merge and before writing.
 */
#include "texturelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "expectthrow.h"
#include "memorywad.h"
#include "nulltextures.h"
#include "process.h"
#include "runtorvanel.h"
#include "texturebuilder.h"
#include "wadbuilder.h"

using namespace torvanel;

// A name prints as its text when a comparison fails.
namespace torvanel {
// Has to be in the namespace of LumpName, because GoogleTest finds PrintTo through
// argument-dependent lookup.
void PrintTo(LumpName name, std::ostream* os) { *os << '"' << name.str() << '"'; }
} // namespace torvanel
using testwad::Layout;
using testwad::pnamesLump;
using testwad::TextureSpec;
using testwad::textureLump;

namespace {

using NamedLump = MemoryLump;

WAD makeWad(const std::vector<NamedLump>& lumps) { return memoryWad(lumps); }

// The WAD is local and gone when the list is returned, so tests that use this also rely on the
// list keeping its own copy of names and patches. The name b.wad is what error messages quote; no
// such file is read.
TextureList readList(const std::vector<NamedLump>& lumps) {
    WAD wad = makeWad(lumps);
    TextureList list;
    list.readWad(wad, "b.wad");
    return list;
}

// A texture as the tests state it: the definition with its patches.
struct Texture {
    LumpName name;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<PatchDef> patches;
    bool operator==(const Texture&) const = default;
    // Leaves the patches out, because append and sameTexture take them as a separate argument
    // beside the definition.
    TextureDef definition() const {
        TextureDef d;
        d.name = name;
        d.width = width;
        d.height = height;
        return d;
    }
};

void PrintTo(const Texture& t, std::ostream* os) {
    *os << t.name.str() << ' ' << t.width << 'x' << t.height << " {";
    for (const PatchDef& p : t.patches)
        *os << ' ' << p.name.str() << " at " << p.originX << ',' << p.originY << " #" << p.patchIndex;
    *os << " }";
}

std::vector<PatchDef> patchesOf(const TextureList& list, const TextureDef& texture) {
    const auto patches = list.patches(texture);
    return {patches.begin(), patches.end()};
}

std::vector<PatchDef> patchesOf(const TextureList& list, LumpName name) {
    return patchesOf(list, list.textures().get(name));
}

// Puts each definition back together with its patches, in list order, so a single comparison
// covers order, sizes, patch names and places.
std::vector<Texture> texturesOf(const TextureList& list) {
    std::vector<Texture> out;
    list.textures().forEach(
        [&](const TextureDef& t) { out.push_back({t.name, t.width, t.height, patchesOf(list, t)}); });
    return out;
}

std::vector<std::string> namesOf(const TextureList& list) {
    std::vector<std::string> out;
    for (const auto& t : texturesOf(list))
        out.push_back(t.name.str());
    return out;
}

Texture tex(std::string name, int16_t w, int16_t h, std::vector<PatchDef> patches) {
    return Texture{std::move(name), w, h, std::move(patches)};
}

// The parameters run name, x, y, number, while PatchDef stores the number before the origins. The
// number comes last so that tests which have it assigned by rebuildPatchNames can leave it out.
PatchDef patch(std::string name, int16_t x, int16_t y, int16_t index = 0) { return PatchDef{std::move(name), index, x, y}; }

// Builds a list without reading any PNAMES, so its patches have names but no table behind their
// numbers. Tests that look at numbers or write the patches call rebuildPatchNames first.
TextureList listOf(const std::vector<Texture>& textures) {
    TextureList list;
    for (const auto& t : textures)
        list.append(t.definition(), t.patches);
    return list;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Patches are given as x, y and patch number. Two textures need a count and two offsets, 12 bytes.
// In the Doom layout a record is 22 bytes plus 10 per patch, so DOOR1 runs from 12 to 44 and WALL
// from 44 to 86. In the Strife layout it is 18 plus 6 per patch, which gives 12, 36 and 66. The
// offsets patched by later tests rely on these numbers.
const std::vector<TextureSpec> twoTextures = {
    {"DOOR1", 64, 128, {{0, 0, 2}}},
    {"WALL", 128, 72, {{-4, 8, 0}, {64, 0, 1}}},
};

} // namespace

// ---- Reading ----

TEST(TextureListRead, ReadsDoomLayoutAndMarksLumpsUsed) {
    WAD wad = makeWad({{"PNAMES", pnamesLump({"P1", "P2", "P3"})},
                       {"TEXTURE1", textureLump(twoTextures, Layout::doom)},
                       {"TEXTURE2", textureLump({{"EXTRA", 8, 8, {{1, 2, 1}}}}, Layout::doom)}});
    TextureList list;
    list.readWad(wad, "b.wad");

    EXPECT_FALSE(list.strife());
    EXPECT_EQ(list.patchNames(), (std::vector<LumpName>{"P1", "P2", "P3"}));
    // Numbers count from 0, so patch number 2 is P3. TEXTURE2 uses the same PNAMES, and its
    // textures follow those of TEXTURE1.
    EXPECT_EQ(texturesOf(list),
              (std::vector<Texture>{tex("DOOR1", 64, 128, {patch("P3", 0, 0, 2)}),
                                       tex("WALL", 128, 72, {patch("P1", -4, 8, 0), patch("P2", 64, 0, 1)}),
                                       tex("EXTRA", 8, 8, {patch("P2", 1, 2, 1)})}));
    wad.lumps().forEach([](const LumpRef& lump) { EXPECT_TRUE(lump->used()) << lump->name(); });
}

TEST(TextureListRead, ReadsStrifeLayoutAndSetsStrife) {
    TextureList list = readList({{"PNAMES", pnamesLump({"P1", "P2", "P3"})},
                                 {"TEXTURE1", textureLump(twoTextures, Layout::strife)}});
    EXPECT_TRUE(list.strife());
    EXPECT_EQ(texturesOf(list),
              (std::vector<Texture>{tex("DOOR1", 64, 128, {patch("P3", 0, 0, 2)}),
                                       tex("WALL", 128, 72, {patch("P1", -4, 8, 0), patch("P2", 64, 0, 1)})}));
}

TEST(TextureListRead, StrifeRecordWithoutPatchesReadsAsDoom) {
    // The zero patch count stands where a Doom record has its column directory, so the
    // record is read as Doom: two more bytes skipped, then the count.
    auto texture1 = textureLump({{"EMPTY", 16, 16, {}}}, Layout::strife);
    // A Doom header has 22 bytes and a Strife header 18, so the record needs four more bytes to be
    // readable as Doom; without them it would be cut short.
    texture1.insert(texture1.end(), 4, 0);
    TextureList list = readList({{"PNAMES", pnamesLump({"P1"})}, {"TEXTURE1", texture1}});
    EXPECT_FALSE(list.strife());
    EXPECT_EQ(texturesOf(list), (std::vector<Texture>{tex("EMPTY", 16, 16, {})}));
}

TEST(TextureListRead, StrifeFlagStaysSetForTheRestOfTheInput) {
    // After a Strife record, a Doom record's 10-byte patch entries are read as 6-byte
    // ones: its second entry starts at the first one's step direction.
    TextureList list = readList({{"PNAMES", pnamesLump({"P1", "P2", "P3", "P4"})},
                                 {"TEXTURE1", textureLump({{"S", 8, 8, {{0, 0, 0}}}}, Layout::strife)},
                                 {"TEXTURE2", textureLump({{"D", 8, 8, {{5, 6, 0}, {3, 4, 2}}}}, Layout::doom)}});
    EXPECT_TRUE(list.strife());
    // Worked through: the first entry of D is x 5, y 6, number 0, hence P1. Six bytes on, the
    // reader takes the first entry's step direction 1 as x, its colour map 0 as y and the second
    // entry's x of 3 as the patch number, hence P4 at 1,0. Four names in PNAMES keep that number
    // in range.
    EXPECT_EQ(patchesOf(list, "D"),
              (std::vector<PatchDef>{patch("P1", 5, 6, 0), patch("P4", 1, 0, 3)}));
}

TEST(TextureListRead, LastLumpOfANameCountsAndDuplicateTexturesStaySideBySide) {
    TextureList list = readList({{"PNAMES", pnamesLump({"OLD"})},
                                 {"TEXTURE1", textureLump({{"A", 1, 1, {{0, 0, 0}}}, {"A", 2, 2, {}}}, Layout::doom)},
                                 {"PNAMES", pnamesLump({"NEW"})}});
    // The second PNAMES stands after TEXTURE1 and still decides, so the lumps have to be looked up
    // before any texture is resolved: number 0 is NEW, not OLD.
    EXPECT_EQ(list.patchNames(), (std::vector<LumpName>{"NEW"}));
    EXPECT_EQ(texturesOf(list), (std::vector<Texture>{tex("A", 1, 1, {patch("NEW", 0, 0, 0)}), tex("A", 2, 2, {})}));
}

TEST(TextureListRead, LastPatchNameCutShortReadsAsFarAsItGoes) {
    auto pnames = pnamesLump({"P1", "LONGNAME"});
    // Two names take 4 + 16 = 20 bytes. Cutting 4 leaves the count at 2 and the second name with
    // its first four letters, which is accepted; contrast the cases below where a whole name is
    // missing.
    pnames.resize(pnames.size() - 4);
    TextureList list = readList({{"PNAMES", pnames}, {"TEXTURE1", textureLump({}, Layout::doom)}});
    EXPECT_EQ(list.patchNames(), (std::vector<LumpName>{"P1", "LONG"}));
}

TEST(TextureListRead, WadMissingPnamesOrTexture1IsLeftAlone) {
    for (const char* present : {"PNAMES", "TEXTURE1"}) {
        SCOPED_TRACE(present);
        auto data = std::string(present) == "PNAMES" ? pnamesLump({"P1"}) : textureLump(twoTextures, Layout::doom);
        // TEXTURE2 is in the Strife layout so that reading it by mistake would show up in the
        // strife flag as well as in the texture count. The lumps must stay unclaimed, so that they
        // can still pass as loose lumps.
        WAD wad = makeWad({{present, data}, {"TEXTURE2", textureLump(twoTextures, Layout::strife)}});
        TextureList list;
        list.readWad(wad, "b.wad");
        EXPECT_EQ(list.textures().length(), 0u);
        EXPECT_TRUE(list.patchNames().empty());
        EXPECT_FALSE(list.strife());
        wad.lumps().forEach([](const LumpRef& lump) { EXPECT_FALSE(lump->used()) << lump->name(); });
    }
}

// ---- Malformed lumps ----

struct MalformedCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* label;
    std::string lumpName; // the lump that is broken
    testwad::Bytes bytes;
    std::string message;
};

// Takes the bytes by value, so one well-formed lump can serve as the base of many damaged ones.
// The position has to lie inside the lump.
testwad::Bytes patched32(testwad::Bytes b, size_t at, uint32_t v) {
    testwad::putU32(b, at, v);
    return b;
}
testwad::Bytes patched16(testwad::Bytes b, size_t at, uint16_t v) {
    testwad::putU16(b, at, v);
    return b;
}
testwad::Bytes truncated(testwad::Bytes b, size_t by) {
    b.resize(b.size() - by);
    return b;
}

// `count` texture offsets that all point at the lump's first record.
testwad::Bytes sharedRecord(const testwad::Bytes& oneTexture, uint32_t count) {
    // The lump passed in must hold exactly one texture: its count and single offset are the 8
    // bytes skipped below. The new table has 4 + 4 * count bytes, and that is also where the
    // record starts, so the same value goes into all offsets.
    testwad::Bytes b(4 + 4 * count, 0);
    testwad::putU32(b, 0, count);
    for (uint32_t i = 0; i < count; ++i)
        testwad::putU32(b, 4 + 4 * i, 4 + 4 * count);
    b.insert(b.end(), oneTexture.begin() + 8, oneTexture.end());
    return b;
}

// `count` offsets at successive bytes of one run of zeros: records of no patches that
// overlap, each 22 bytes long and one byte after the one before.
testwad::Bytes overlappingRecords(uint32_t count) {
    // The last record starts count - 1 bytes into the run and needs 22, hence count + 21 zeros.
    // For 4 records that makes 20 + 25 = 45 bytes. At 18 bytes as the least a record can take, two
    // need 36 and still fit, while the third brings the sum to 54, the number in the expected
    // message.
    testwad::Bytes b(4 + 4 * count + count + 21, 0);
    testwad::putU32(b, 0, count);
    for (uint32_t i = 0; i < count; ++i)
        testwad::putU32(b, 4 + 4 * i, 4 + 4 * count + i);
    return b;
}

std::vector<MalformedCase> malformedCases() {
    const auto pnames = pnamesLump({"P1", "P2", "P3"});
    const auto doom = textureLump(twoTextures, Layout::doom); // records at 12 and 44, 86 bytes
    // Positions in the cases below add up record start, header and field. For Doom, 12 + 20 is the
    // patch count of DOOR1 and 12 + 22 + 4 the patch number of its first entry, behind x and y.
    // For Strife the header is shorter, so the same number is at 12 + 18 + 4.
    const auto strife = textureLump(twoTextures, Layout::strife);
    // The limits in the messages follow from the sizes: PNAMES holds (28 - 4) / 8 = 3 names, and
    // TEXTURE1 has room for (86 - 4) / 4 = 20 offsets. An offset of 86 is just past the last byte
    // and so already outside. Cutting 86 - 44 - 14 bytes leaves 14 bytes of WALL, which ends
    // before its height. A patch count of 0x8000 is expected to run out of data, not to pass as
    // negative.
    return {
        {"PnamesTooShortForCount", "PNAMES", {3, 0}, "PNAMES of b.wad is cut short: not enough data in stream"},
        {"PnamesNegativeCount", "PNAMES", patched32(pnames, 0, 0xFFFFFFFF), "PNAMES of b.wad has a negative count (-1)"},
        {"PnamesCountBeyondData", "PNAMES", patched32(pnames, 0, 100),
         "PNAMES of b.wad counts 100 names, but its 28 bytes hold only 3"},
        {"TextureEmptyLump", "TEXTURE1", {}, "TEXTURE1 of b.wad is cut short: not enough data in stream"},
        {"TextureNegativeCount", "TEXTURE1", patched32(doom, 0, 0x80000000),
         "TEXTURE1 of b.wad has a negative count (-2147483648)"},
        {"TextureCountBeyondData", "TEXTURE1", patched32(doom, 0, 22),
         "TEXTURE1 of b.wad counts 22 textures, but its 86 bytes hold only 20 offsets"},
        {"TextureOffsetOutsideLump", "TEXTURE1", patched32(doom, 8, 86),
         "TEXTURE1 of b.wad places texture entry 1 at offset 86, outside its 86 bytes"},
        {"TextureHugeOffset", "TEXTURE2", patched32(doom, 4, 0xFFFFFFF0),
         "TEXTURE2 of b.wad places texture entry 0 at offset 4294967280, outside its 86 bytes"},
        {"TextureRecordCutShort", "TEXTURE1", truncated(doom, 1),
         "TEXTURE1 of b.wad is cut short in texture WALL: not enough data in stream"},
        {"TextureHeaderCutShort", "TEXTURE1", truncated(doom, 86 - 44 - 14),
         "TEXTURE1 of b.wad is cut short in texture WALL: not enough data in stream"},
        {"StrifeRecordCutShort", "TEXTURE2", truncated(strife, 2),
         "TEXTURE2 of b.wad is cut short in texture WALL: not enough data in stream"},
        {"PatchCountOf32768", "TEXTURE1", patched16(doom, 12 + 20, 0x8000),
         "TEXTURE1 of b.wad is cut short in texture DOOR1: not enough data in stream"},
        {"PatchNumberBeyondPnames", "TEXTURE1", patched16(doom, 12 + 22 + 4, 7),
         "PNAMES of b.wad has 3 entries, but texture DOOR1 in TEXTURE1 uses entry 7"},
        {"PatchNumberNegative", "TEXTURE2", patched16(strife, 12 + 18 + 4, 0xFFFF),
         "PNAMES of b.wad has 3 entries, but texture DOOR1 in TEXTURE2 uses entry -1"},
        // 4 records of at least 18 bytes each in a lump of 45
        {"RecordsSharingTheirBytes", "TEXTURE1", overlappingRecords(4),
         "TEXTURE1 of b.wad reads texture records that need at least 54 bytes, but it has only 45: its records "
         "overlap or repeat"},
    };
}

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

class TextureListMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(TextureListMalformed, EndsWithMessageNamingFileAndLump) {
    const MalformedCase& c = GetParam();
    // Starts from three good lumps and swaps in the damaged one by name, so the error can come
    // from that lump alone. The plain TEXTURE2 holds no textures.
    std::vector<NamedLump> lumps = {{"PNAMES", pnamesLump({"P1", "P2", "P3"})},
                                    {"TEXTURE1", textureLump(twoTextures, Layout::doom)},
                                    {"TEXTURE2", textureLump({}, Layout::doom)}};
    for (auto& lump : lumps)
        if (lump.name == c.lumpName)
            lump.data = c.bytes;
    WAD wad = makeWad(lumps);
    TextureList list;
    EXPECT_THROW_MSG(list.readWad(wad, "b.wad"), TextureError, c.message);
}

INSTANTIATE_TEST_SUITE_P(Lumps, TextureListMalformed, testing::ValuesIn(malformedCases()),
                         [](const auto& test) { return std::string(test.param.label); });

// ---- Writing ----

TEST(TextureListWrite, RecordOffsetsAndSizesFollowTheLayout) {
    struct Case {
        bool strife;
        uint32_t second;
        size_t size;
    };
    // The first record starts at 12 in both layouts. A has one patch and B two: in Doom, B starts
    // at 12 + 32 = 44 and ends at 44 + 42 = 86; in Strife, at 12 + 24 = 36 and 36 + 30 = 66.
    for (Case c : {Case{false, 44, 86}, Case{true, 36, 66}}) {
        SCOPED_TRACE(c.strife ? "strife" : "doom");
        TextureList list = listOf({tex("A", 8, 8, {patch("P1", 0, 0)}), tex("B", 8, 8, {patch("P1", 0, 0), patch("P2", 1, 1)})});
        // Gives P1 and P2 their numbers and fills the name table; listOf left the numbers of all
        // patches at 0.
        list.rebuildPatchNames();
        list.setStrife(c.strife);
        WAD out(WADType::pwad);
        list.writeTextures(out);
        ASSERT_EQ(out.lumps().length(), 2u);
        EXPECT_EQ(out.lumps().at(0)->name(), "TEXTURE1");
        EXPECT_EQ(out.lumps().at(1)->name(), "PNAMES");
        const auto t1 = out.lumps().at(0)->data().toBytes();
        EXPECT_EQ(t1.size(), c.size);
        EXPECT_EQ(testwad::getU32(t1, 4), 12u);
        EXPECT_EQ(testwad::getU32(t1, 8), c.second);
    }
}

TEST(TextureListWrite, RoundTripsAndPadsNamesWithZeros) {
    for (Layout layout : {Layout::doom, Layout::strife}) {
        SCOPED_TRACE(layout == Layout::strife ? "strife" : "doom");
        // No call to setStrife is needed before writing: reading a Strife record has set the flag,
        // and the output follows it.
        TextureList read = readList({{"PNAMES", pnamesLump({"P1", "P2", "P3"})}, {"TEXTURE1", textureLump(twoTextures, layout)}});
        WAD out(WADType::pwad);
        read.writeTextures(out);
        const auto t1 = out.lumps().get("TEXTURE1")->data().toBytes();
        const auto pn = out.lumps().get("PNAMES")->data().toBytes();
        EXPECT_EQ(testwad::parseTextureLump(t1, layout), twoTextures);
        EXPECT_EQ(pn, pnamesLump({"P1", "P2", "P3"}));
        EXPECT_EQ(pn.size(), 28u);
        EXPECT_EQ(std::vector<uint8_t>(t1.begin() + 12, t1.begin() + 20),
                  (std::vector<uint8_t>{'D', 'O', 'O', 'R', '1', 0, 0, 0}));
        // The input's flags, column directory, step direction and colour map are not
        // carried over: they are written as zeros.
        auto zeros = [&](size_t from, size_t to) {
            return std::all_of(t1.begin() + static_cast<std::ptrdiff_t>(from), t1.begin() + static_cast<std::ptrdiff_t>(to),
                               [](uint8_t v) { return v == 0; });
        };
        // Relative to the record at 12, the flags are bytes 8 to 11 and the Doom column directory
        // bytes 16 to 19. In the first patch entry, which follows the 22-byte header, step
        // direction and colour map are bytes 6 to 9. A Strife record has neither of the last two,
        // so they are checked for Doom only.
        EXPECT_TRUE(zeros(12 + 8, 12 + 12));
        if (layout == Layout::doom) {
            EXPECT_TRUE(zeros(12 + 16, 12 + 20));
            EXPECT_TRUE(zeros(12 + 22 + 6, 12 + 22 + 10));
        }
    }
}

TEST(TextureListWrite, TextureWithoutPatchesIsWrittenWithCountZero) {
    TextureList list = listOf({tex("EMPTY", 4, 4, {})});
    WAD out(WADType::pwad);
    list.writeTextures(out);
    const auto t1 = out.lumps().get("TEXTURE1")->data().toBytes();
    // The count and one offset take 8 bytes and the record without patches 22. PNAMES is still
    // written, with a count of zero, unlike the empty list in the next test, which writes no lump
    // at all.
    EXPECT_EQ(t1.size(), 8u + 22u);
    EXPECT_EQ(testwad::getU16(t1, 8 + 20), 0u);
    EXPECT_EQ(out.lumps().get("PNAMES")->data(), pnamesLump({}));
}

TEST(TextureListWrite, EmptyListWritesNothing) {
    WAD out(WADType::pwad);
    TextureList().writeTextures(out);
    EXPECT_EQ(out.lumps().length(), 0u);
}

// ---- Merging ----

TEST(TextureListMerge, SameTextureComparesNamesNotPatchNumbers) {
    auto same = [](const Texture& a, const Texture& b) {
        return sameTexture(a.definition(), a.patches, b.definition(), b.patches);
    };
    const Texture base = tex("DOOR", 64, 128, {patch("P1", 0, 0, 0), patch("P2", 32, 0, 1)});
    Texture renumbered = base;
    // A patch number has meaning only within its own PNAMES, so a changed number under the same
    // name must not make the textures differ.
    renumbered.patches[0].patchIndex = 5;
    EXPECT_TRUE(same(base, renumbered));

    struct Change {
        const char* label;
        void (*apply)(Texture&);
    };
    const Change changes[] = {
        {"name", [](Texture& t) { t.name = "door"; }},
        {"width", [](Texture& t) { t.width = 63; }},
        {"height", [](Texture& t) { t.height = 127; }},
        {"patch count", [](Texture& t) { t.patches.pop_back(); }},
        {"patch name", [](Texture& t) { t.patches[1].name = "P3"; }},
        {"originX", [](Texture& t) { t.patches[1].originX = 31; }},
        {"originY", [](Texture& t) { t.patches[1].originY = 1; }},
    };
    for (const Change& change : changes) {
        // Each change is made to a fresh copy of base, so every comparison differs in one property
        // alone. The name change also shows that upper and lower case count as different.
        Texture other = base;
        change.apply(other);
        EXPECT_FALSE(same(base, other)) << change.label;
    }
}

TEST(TextureListMerge, SameTextureThroughDifferentPnamesOrderIsSilent) {
    // T uses numbers 0 and 1 in the first input and 2 and 0 in the second, yet both mean P1 at 0,0
    // and P2 at 4,0. Comparing numbers would report an overwrite here.
    TextureList a = readList({{"PNAMES", pnamesLump({"P1", "P2"})}, {"TEXTURE1", textureLump({{"T", 8, 8, {{0, 0, 0}, {4, 0, 1}}}}, Layout::doom)}});
    TextureList b = readList({{"PNAMES", pnamesLump({"P2", "X", "P1"})}, {"TEXTURE1", textureLump({{"T", 8, 8, {{0, 0, 2}, {4, 0, 0}}}}, Layout::doom)}});
    std::ostringstream out;
    Console console(out, false);
    TextureList merged;
    merged.merge(a, console);
    merged.merge(b, console);
    merged.rebuildPatchNames();
    EXPECT_EQ(out.str(), "");
    // The last PNAMES keeps its names where they were, unused X included.
    EXPECT_EQ(texturesOf(merged), (std::vector<Texture>{tex("T", 8, 8, {patch("P1", 0, 0, 2), patch("P2", 4, 0, 0)})}));
    EXPECT_EQ(merged.patchNames(), (std::vector<LumpName>{"P2", "X", "P1"}));
}

TEST(TextureListMerge, DifferentDefinitionReplacesInPlaceWithWarning) {
    std::ostringstream out;
    Console console(out, false);
    TextureList merged;
    // The second list brings D first, yet the result is A, B, C, D: a known name is replaced where
    // it stands and a new one goes to the end. B differs in nothing but its patch's y, which is
    // enough for the warning.
    merged.merge(listOf({tex("A", 8, 8, {}), tex("B", 8, 8, {patch("P1", 0, 0)}), tex("C", 8, 8, {})}), console);
    merged.merge(listOf({tex("D", 8, 8, {}), tex("B", 8, 8, {patch("P1", 0, 1)})}), console);
    EXPECT_EQ(out.str(), "Overwriting texture B\n");
    EXPECT_EQ(namesOf(merged), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(patchesOf(merged, "B")[0].originY, 1);
}

TEST(TextureListMerge, DuplicateWithinOneInputIsSettledByTheLaterOne) {
    // Copied or moved in, and first into an empty list too, where an input whose names
    // all differ is taken whole.
    for (const bool moved : {false, true}) {
        std::ostringstream out;
        Console console(out, false);
        // Runs the same checks through both overloads of merge. After the moving one the source
        // list must not be used again, so each list passed in here is merged just once.
        auto mergeInto = [&](TextureList& into, TextureList& from) {
            if (moved)
                into.merge(std::move(from), console);
            else
                into.merge(from, console);
        };
        TextureList input = readList({{"PNAMES", pnamesLump({"P1", "P2"})},
                                      {"TEXTURE1", textureLump({{"A", 1, 1, {{0, 0, 0}}}, {"Z", 1, 1, {}}, {"A", 2, 2, {{3, 4, 1}}}},
                                                               Layout::doom)}});
        TextureList merged;
        mergeInto(merged, input);
        EXPECT_EQ(out.str(), "Overwriting texture A\n") << moved;
        // A keeps the first place with the second definition, and its patch is the later one's P2.
        // The merged list holds two textures where the input had three.
        EXPECT_EQ(texturesOf(merged), (std::vector<Texture>{tex("A", 2, 2, {patch("P2", 3, 4, 1)}), tex("Z", 1, 1, {})}))
            << moved;

        TextureList distinct = readList({{"PNAMES", pnamesLump({"P1", "P2"})},
                                         {"TEXTURE1", textureLump({{"B", 1, 1, {{0, 0, 1}}}, {"C", 2, 2, {{5, 6, 0}}}},
                                                                  Layout::doom)}});
        TextureList first;
        mergeInto(first, distinct);
        // A list that was taken whole must still be able to find its textures by name: B arrives
        // with the same definition and changes nothing, while D is new and is added at the end.
        first.merge(listOf({tex("B", 1, 1, {patch("P2", 0, 0, 1)}), tex("D", 4, 4, {})}), console);
        EXPECT_EQ(texturesOf(first), (std::vector<Texture>{tex("B", 1, 1, {patch("P2", 0, 0, 1)}),
                                                           tex("C", 2, 2, {patch("P1", 5, 6, 0)}), tex("D", 4, 4, {})}))
            << moved;
        EXPECT_EQ(out.str(), "Overwriting texture A\n") << moved; // B came again the same
    }
}

TEST(TextureListMerge, RebuiltPatchTableHoldsExactlyThePatchesInUse) {
    // The numbers 7, 3, 1 and 9 fit no table and must be replaced. Names are numbered in order of
    // first use: WALL gets 0, wall 1 because case counts, STEP 2, and the second WALL gets 0
    // again.
    TextureList merged = listOf({tex("A", 8, 8, {patch("WALL", 0, 0, 7), patch("wall", 0, 0, 3)}),
                                 tex("B", 8, 8, {patch("STEP", 0, 0, 1), patch("WALL", 1, 0, 9)}),
                                 tex("C", 8, 8, {})});
    merged.rebuildPatchNames();
    EXPECT_EQ(merged.patchNames(), (std::vector<LumpName>{"WALL", "wall", "STEP"}));
    std::vector<int16_t> numbers;
    for (const auto& t : texturesOf(merged))
        for (const auto& p : t.patches)
            numbers.push_back(p.patchIndex);
    EXPECT_EQ(numbers, (std::vector<int16_t>{0, 1, 2, 0}));
}

TEST(TextureListMerge, PatchTableReachesAtMost32768Names) {
    auto manyPatches = [](size_t n) {
        std::vector<PatchDef> patches;
        for (size_t i = 0; i < n; ++i)
            patches.push_back(patch("P" + std::to_string(i), 0, 0));
        return patches;
    };
    // A brings P0 to P32766, which are 32767 names; B repeats P0 and adds LAST as name 32768. Its
    // number is 32767, the largest a signed 16-bit field can hold.
    TextureList full = listOf({tex("A", 8, 8, manyPatches(32767)), tex("B", 8, 8, {patch("P0", 0, 0), patch("LAST", 0, 0)})});
    full.rebuildPatchNames();
    EXPECT_EQ(full.patchNames().size(), 32768u);
    EXPECT_EQ(patchesOf(full, "B")[1].patchIndex, 32767);

    // Here A alone fills the table with 32768 names, so ONEMORE is the first that has no number
    // left, and the message has to name it and its texture.
    TextureList over = listOf({tex("A", 8, 8, manyPatches(32768)), tex("B", 8, 8, {patch("ONEMORE", 0, 0)})});
    EXPECT_THROW_MSG(over.rebuildPatchNames(), TextureError,
                     "The merged PNAMES cannot hold patch ONEMORE of texture B: it would be name number 32769, but "
                     "16-bit patch numbers reach only 32768 names");
}

// ---- Sorting ----

TEST(TextureListSort, NullTextureNamesInOrder) {
    EXPECT_EQ(std::vector<std::string>(nullTextureNames.begin(), nullTextureNames.end()),
              (std::vector<std::string>{"AASTINKY", "AASHITTY", "BADPATCH", "ABADONE"}));
}

TEST(TextureListSort, NullTextureFirstThenByteOrder) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> sorted;
        bool warns;
    };
    // In the second case ABADONE comes before AAA although its bytes sort after it, since it is a
    // null texture name. The third has two such names: both go to the front, in byte order between
    // themselves, and a warning is due. The fourth has near misses, one in lower case and one with
    // another last letter, which sort like ordinary names.
    const Case cases[] = {
        {{"WALL", "AASTINKY", "DOOR"}, {"AASTINKY", "DOOR", "WALL"}, false},
        {{"ZZZ", "ABADONE", "AAA"}, {"ABADONE", "AAA", "ZZZ"}, false},
        {{"DOORS", "AASTINKY", "DOOR", "AASHITTY", "door"}, {"AASHITTY", "AASTINKY", "DOOR", "DOORS", "door"}, true},
        {{"aastinky", "AASTINKZ", "A"}, {"A", "AASTINKZ", "aastinky"}, false},
    };
    for (const Case& c : cases) {
        std::vector<Texture> defs;
        // Each texture gets a patch of its own, named after it. The first texture's patch is
        // therefore number 0, and finding that number after sorting shows that the patches moved
        // along with their definition.
        for (const auto& name : c.names)
            defs.push_back(tex(name, 1, 1, {patch(name + "P", 0, 0)}));
        TextureList list = listOf(defs);
        list.rebuildPatchNames();
        const auto patchNamesBefore = list.patchNames();
        std::ostringstream out;
        Console console(out, false);
        list.sortByName(console);
        EXPECT_EQ(namesOf(list), c.sorted);
        EXPECT_EQ(list.patchNames(), patchNamesBefore);
        EXPECT_EQ(patchesOf(list, c.names[0])[0].patchIndex, 0);
        // The warning may appear more than once and name the two textures in either order,
        // depending on how the sort compares them, so the test asks for at least one and accepts
        // both wordings.
        if (c.warns) {
            EXPECT_GE(count(out.str(), "Multiple NULL texture names found. Please use only one of "), 1u);
            std::istringstream lines(out.str());
            for (std::string line; std::getline(lines, line);)
                EXPECT_TRUE(line == "Multiple NULL texture names found. Please use only one of AASTINKY or AASHITTY." ||
                            line == "Multiple NULL texture names found. Please use only one of AASHITTY or AASTINKY.")
                    << line;
        } else {
            EXPECT_EQ(out.str(), "");
        }
    }
}

// ---- Whole runs of the program ----

namespace {

namespace fs = std::filesystem;


void writeWad(const fs::path& path, const std::vector<NamedLump>& lumps) {
    testwad::WadBuilder builder;
    for (const auto& lump : lumps)
        builder.lump(lump.name, lump.data);
    builder.write(path);
}

std::vector<std::string> lumpNames(const testwad::ReadWad& wad) { return wad.names(); }

// Returns a reference into wad, so the WAD has to outlive its use. A second lump of the name is
// recorded as a test failure without stopping; a missing one throws, because there is nothing to
// refer to.
const testwad::ReadLump& onlyLump(const testwad::ReadWad& wad, const std::string& name) {
    const testwad::ReadLump* found = nullptr;
    for (const auto& lump : wad.lumps)
        if (lump.name == name) {
            EXPECT_EQ(found, nullptr) << "two lumps named " << name;
            found = &lump;
        }
    if (!found)
        throw std::runtime_error("no lump " + name);
    return *found;
}

// The names of the lumps between a start and an end marker, empty ones left out.
std::set<std::string> lumpsBetween(const testwad::ReadWad& wad, const std::string& start, const std::string& end) {
    // Skipping lumps without data also drops markers nested inside the section. The result is a
    // set, so order and repeats do not matter to the comparison.
    std::set<std::string> names;
    bool inside = false;
    for (const auto& lump : wad.lumps) {
        if (lump.name == start)
            inside = true;
        else if (lump.name == end)
            inside = false;
        else if (inside && !lump.data.empty())
            names.insert(lump.name);
    }
    return names;
}

} // namespace

TEST(TextureRun, StrifeInputSwitchesTheWholeOutputToStrifeLayout) {
    testwad::TempDir dir;
    // In this input WALL uses P2. The next one redefines WALL with P3, after which no texture uses
    // P2, and the patch has to disappear from the output with a notice.
    writeWad(dir / "a.wad", {{"PNAMES", pnamesLump({"P1", "P2"})},
                             {"TEXTURE1", textureLump({{"DOOR1", 64, 128, {{0, 0, 0}}}, {"WALL", 32, 32, {{0, 0, 1}}}}, Layout::doom)},
                             {"P_START", {}},
                             {"P1", testwad::filled(10, 1)},
                             {"P2", testwad::filled(10, 2)},
                             {"P3", testwad::filled(10, 3)},
                             {"P_END", {}}});
    writeWad(dir / "b.wad", {{"PNAMES", pnamesLump({"P3", "P1"})},
                             {"TEXTURE1", textureLump({{"WALL", 32, 32, {{4, 4, 0}}}, {"NEW", 16, 16, {{0, 0, 1}}}}, Layout::strife)}});
    writeWad(dir / "c.wad", {{"PNAMES", pnamesLump({"P1"})},
                             {"TEXTURE1", textureLump({{"OTHER", 8, 8, {{1, 2, 0}}}}, Layout::strife)}});
    // No PNAMES: its TEXTURE1 is no texture lump of ours and passes as a loose lump.
    writeWad(dir / "d.wad", {{"TEXTURE1", testwad::textBytes("loose")}});

    auto r = runTorvanel(dir.path(), {"a.wad", "b.wad", "c.wad", "d.wad", "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The third input is in Strife layout as well, so a count of one shows that the switch is
    // announced once, at the first such input, and not again.
    EXPECT_EQ(count(r.out, "Merging textures in Strife mode.\n"), 1u);
    EXPECT_LT(r.out.find("Adding b.wad..."), r.out.find("Merging textures in Strife mode."));
    EXPECT_EQ(count(r.out, "Overwriting texture WALL\n"), 1u);
    EXPECT_EQ(count(r.out, "Not adding unused lump PP:P2\n"), 1u);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "colours in a pipe";

    auto out = testwad::readWadFile(dir / "out.wad");
    // The first TEXTURE1 is d.wad's loose lump and the second the merged one, which is why the
    // checks below go by index and not by name.
    EXPECT_EQ(lumpNames(out), (std::vector<std::string>{"TEXTURE1", "TEXTURE1", "PNAMES", "PP_START", "P1", "P3", "PP_END"}));
    EXPECT_EQ(out.lumps[0].data, testwad::textBytes("loose"));
    // b.wad's PNAMES, the longest, keeps its positions.
    EXPECT_EQ(testwad::parsePnames(out.lumps[2].data), (std::vector<std::string>{"P3", "P1"}));
    // Numbers refer to the written table, where P3 is 0 and P1 is 1, so DOOR1 and OTHER, which had
    // P1 as number 0 in their inputs, now say 1.
    const std::vector<TextureSpec> expected = {
        {"DOOR1", 64, 128, {{0, 0, 1}}}, {"WALL", 32, 32, {{4, 4, 0}}}, {"NEW", 16, 16, {{0, 0, 1}}}, {"OTHER", 8, 8, {{1, 2, 1}}}};
    // A count, four offsets and four Strife records of 18 + 6 bytes: 4 + 16 + 96 = 116 bytes. The
    // Doom textures of a.wad are written in the short layout too.
    EXPECT_EQ(out.lumps[1].data.size(), 4u + 4 * 4 + 4 * (18 + 6));
    EXPECT_EQ(testwad::parseTextureLump(out.lumps[1].data, Layout::strife), expected);
}

TEST(TextureRun, SortTexturesPutsTheNullTextureFirst) {
    testwad::TempDir dir;
    auto textures = textureLump({{"WALL", 8, 8, {{0, 0, 0}}}, {"AASTINKY", 8, 8, {{0, 0, 0}}}, {"DOOR", 8, 8, {{0, 0, 0}}}}, Layout::doom);
    writeWad(dir / "a.wad", {{"PNAMES", pnamesLump({"P1"})}, {"TEXTURE1", textures}});
    writeWad(dir / "b.wad", {{"LOOSE", testwad::textBytes("x")}});
    struct Case {
        std::string option;
        std::vector<std::string> order;
    };
    for (const Case& c : {Case{"--sort-textures=true", {"AASTINKY", "DOOR", "WALL"}},
                          Case{"--sort-textures=false", {"WALL", "AASTINKY", "DOOR"}}}) {
        SCOPED_TRACE(c.option);
        // Both cases write the same out.wad, so the second run needs -w to replace the file of the
        // first.
        auto r = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad", "-w", c.option});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> order;
        for (const auto& t : testwad::parseTextureLump(onlyLump(testwad::readWadFile(dir / "out.wad"), "TEXTURE1").data, Layout::doom))
            order.push_back(t.name);
        EXPECT_EQ(order, c.order);
    }
}

TEST(TextureRun, WithoutTexturesNothingIsWrittenOrFiltered) {
    testwad::TempDir dir;
    writeWad(dir / "a.wad", {{"P_START", {}}, {"WALL", testwad::filled(10, 1)}, {"P_END", {}}});
    writeWad(dir / "b.wad", {{"PP_START", {}}, {"STEP", testwad::filled(10, 2)}, {"PP_END", {}}});
    auto r = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.err;
    // No texture refers to WALL or STEP, but with no textures in the inputs there is nothing to
    // judge use by, so the patches have to stay.
    EXPECT_EQ(r.out.find("Not adding unused lump"), std::string::npos);
    EXPECT_EQ(lumpNames(testwad::readWadFile(dir / "out.wad")),
              (std::vector<std::string>{"PP_START", "STEP", "WALL", "PP_END"})); // sorted by default
}

namespace {

struct RunFailureCase {
    const char* label;
    std::vector<NamedLump> lumps; // of b.wad
    std::string message;
};

void PrintTo(const RunFailureCase& c, std::ostream* os) { *os << c.label; }

std::vector<RunFailureCase> runFailureCases() {
    const auto pnames = pnamesLump({"P1", "P2", "P3"});
    const auto doom = textureLump(twoTextures, Layout::doom);
    std::vector<RunFailureCase> cases = {
        {"PnamesCutShort", {{"PNAMES", {1, 0, 0}}, {"TEXTURE1", doom}}, "PNAMES of b.wad is cut short: not enough data in stream"},
        {"PnamesCountTooLarge", {{"PNAMES", patched32(pnames, 0, 4)}, {"TEXTURE1", doom}},
         "PNAMES of b.wad counts 4 names, but its 28 bytes hold only 3"},
        {"TextureCountNegative", {{"PNAMES", pnames}, {"TEXTURE1", patched32(doom, 0, 0xFFFFFFFE)}},
         "TEXTURE1 of b.wad has a negative count (-2)"},
        {"TextureOffsetOutside", {{"PNAMES", pnames}, {"TEXTURE1", doom}, {"TEXTURE2", patched32(doom, 4, 1000)}},
         "TEXTURE2 of b.wad places texture entry 0 at offset 1000, outside its 86 bytes"},
        {"TextureCutShort", {{"PNAMES", pnames}, {"TEXTURE1", truncated(doom, 3)}},
         "TEXTURE1 of b.wad is cut short in texture WALL: not enough data in stream"},
        {"PatchNumberOutside", {{"PNAMES", pnames}, {"TEXTURE1", patched16(doom, 12 + 22 + 4, 3)}},
         "PNAMES of b.wad has 3 entries, but texture DOOR1 in TEXTURE1 uses entry 3"},
    };
    // One input reaches at most 32768 names; with a.wad's P1 the merged table needs
    // 32769. A texture holds at most 32767 patches, so two textures share them.
    std::vector<std::string> names;
    std::vector<TextureSpec> halves = {{"HALF1", 8, 8, {}}, {"HALF2", 8, 8, {}}};
    // Numbers 0 to 16383 go to HALF1 and the rest to HALF2. The last, 32767, still fits the 16-bit
    // field. The Q names cannot clash with P1 of a.wad, so that patch is sure to need an entry of
    // its own.
    for (int i = 0; i < 32768; ++i) {
        names.push_back("Q" + std::to_string(i));
        halves[i < 16384 ? 0 : 1].patches.push_back({0, 0, static_cast<int16_t>(i)});
    }
    // The table of b.wad is the longest and keeps its places, which leaves P1 from a.wad's texture
    // OK as the one without a number, although a.wad was read first.
    cases.push_back({"MergedTableTooLarge",
                     {{"PNAMES", pnamesLump(names)}, {"TEXTURE1", textureLump(halves, Layout::doom)}},
                     "The merged PNAMES cannot hold patch P1 of texture OK: it would be name number 32769, "
                     "but 16-bit patch numbers reach only 32768 names"});
    return cases;
}

} // namespace

class TextureRunFailure : public testing::TestWithParam<RunFailureCase> {};

TEST_P(TextureRunFailure, EndsWithStatus1AndLeavesTheOutputAlone) {
    const RunFailureCase& c = GetParam();
    testwad::TempDir dir;
    writeWad(dir / "a.wad", {{"PNAMES", pnamesLump({"P1"})}, {"TEXTURE1", textureLump({{"OK", 8, 8, {{0, 0, 0}}}}, Layout::doom)}});
    writeWad(dir / "b.wad", c.lumps);
    const testwad::Bytes original = testwad::textBytes("an existing output");
    testwad::writeFile(dir / "out.wad", original);

    // With --overwrite given, the existing output cannot be the reason for stopping; status 1 has
    // to come from the damaged input. The old bytes must survive even though replacing them was
    // allowed.
    auto r = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad", "--overwrite"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: " + c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Writing out.wad..."), std::string::npos);
    EXPECT_EQ(testwad::readFile(dir / "out.wad"), original);
}

INSTANTIATE_TEST_SUITE_P(Lumps, TextureRunFailure, testing::ValuesIn(runFailureCases()),
                         [](const auto& test) { return std::string(test.param.label); });

namespace {

// Each texture as its patch names and places, through the lump's own PNAMES.
struct ResolvedPatch {
    std::string name;
    int16_t originX, originY;
    bool operator==(const ResolvedPatch&) const = default;
};
// Holds patch names in place of numbers, because the same texture has different numbers in the
// inputs and in the output and could not be compared otherwise.
struct ResolvedTexture {
    int16_t width, height;
    std::vector<ResolvedPatch> patches;
    bool operator==(const ResolvedTexture&) const = default;
};

std::map<std::string, ResolvedTexture> resolvedTextures(const testwad::ReadWad& wad) {
    auto pnames = testwad::parsePnames(onlyLump(wad, "PNAMES").data);
    std::map<std::string, ResolvedTexture> textures;
    // TEXTURE1 goes first so that a definition in TEXTURE2 replaces one of the same name. A WAD
    // without one of the lumps is fine.
    for (const char* lumpName : {"TEXTURE1", "TEXTURE2"}) {
        auto lump = std::find_if(wad.lumps.begin(), wad.lumps.end(), [&](const auto& l) { return l.name == lumpName; });
        if (lump == wad.lumps.end())
            continue;
        for (const auto& t : testwad::parseTextureLump(lump->data, Layout::doom)) {
            ResolvedTexture resolved{t.width, t.height, {}};
            for (const auto& p : t.patches) {
                if (p.patch < 0 || static_cast<size_t>(p.patch) >= pnames.size())
                    throw std::runtime_error("texture " + t.name + " refers to a patch outside PNAMES");
                resolved.patches.push_back({pnames[static_cast<size_t>(p.patch)], p.originX, p.originY});
            }
            textures[t.name] = resolved; // a later definition wins
        }
    }
    return textures;
}

} // namespace

TEST(TextureRun, MergesFreedoomTexturesAgainstARebuiltPatchTable) {
    const fs::path doom2 = "/usr/share/games/doom/freedoom2.wad", freedm = "/usr/share/games/doom/freedm.wad";
    if (!fs::exists(doom2) || !fs::exists(freedm))
        GTEST_SKIP() << "freedoom2.wad or freedm.wad not installed";
    testwad::TempDir dir;
    auto r = runTorvanel(dir.path(), {doom2.string(), freedm.string(), "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.err;

    const auto inputA = testwad::readWadFile(doom2), inputB = testwad::readWadFile(freedm);
    const auto out = testwad::readWadFile(dir / "out.wad");
    const auto pnames = testwad::parsePnames(onlyLump(out, "PNAMES").data);
    const auto written = testwad::parseTextureLump(onlyLump(out, "TEXTURE1").data, Layout::doom);
    const auto outNames = lumpNames(out);
    // The textures of both inputs are written into one TEXTURE1, so no TEXTURE2 may remain.
    EXPECT_EQ(std::count(outNames.begin(), outNames.end(), "TEXTURE2"), 0);

    // Every reference resolves. PNAMES starts with freedm's, each name where it was, and
    // holds each other patch in use once and nothing else.
    const auto keptNames = testwad::parsePnames(onlyLump(inputB, "PNAMES").data);
    // Has to stop the test when the table is too short: the comparison below reads
    // keptNames.size() entries of pnames, and the later count starts at that position.
    ASSERT_GE(pnames.size(), keptNames.size());
    EXPECT_TRUE(std::equal(keptNames.begin(), keptNames.end(), pnames.begin()));
    std::vector<bool> usedEntry(pnames.size(), false);
    for (const auto& t : written)
        for (const auto& p : t.patches) {
            ASSERT_GE(p.patch, 0) << t.name;
            ASSERT_LT(static_cast<size_t>(p.patch), pnames.size()) << t.name;
            usedEntry[static_cast<size_t>(p.patch)] = true;
        }
    // Looks only at entries behind freedm's own names: those were added by the merge and must be
    // in use, while a kept name may be unused.
    EXPECT_EQ(std::count(usedEntry.begin() + static_cast<std::ptrdiff_t>(keptNames.size()), usedEntry.end(), false), 0);
    EXPECT_EQ(std::set<std::string>(pnames.begin(), pnames.end()).size(), pnames.size());

    // The textures are those of both inputs, freedm's definition winning, each with the
    // same patches at the same places as in its input.
    auto expected = resolvedTextures(inputA);
    for (auto& [name, texture] : resolvedTextures(inputB))
        expected[name] = texture;
    EXPECT_EQ(resolvedTextures(out), expected);
    // The map holds one entry per name and would hide a texture written twice, so the number of
    // written records is compared as well.
    EXPECT_EQ(written.size(), expected.size());

    // The filter keeps exactly the input patches that PNAMES names.
    std::set<std::string> inputPatches = lumpsBetween(inputA, "P_START", "P_END");
    inputPatches.merge(lumpsBetween(inputB, "P_START", "P_END"));
    // PNAMES may also list names for which the inputs have no patch lump between these markers;
    // those are left out here, since the output cannot contain them.
    std::set<std::string> named;
    for (const auto& name : pnames)
        if (inputPatches.contains(name))
            named.insert(name);
    EXPECT_FALSE(named.empty());
    EXPECT_EQ(lumpsBetween(out, "PP_START", "PP_END"), named);
}

// ---- Records shared by several offsets ----

namespace {

// A texture lump whose offsets point at the records `records`, entry i at record
// `uses[i]`: each record is stored once, however many offsets point at it, and
// `padding` zero bytes follow them.
testwad::Bytes sharingLump(const std::vector<TextureSpec>& records, const std::vector<size_t>& uses, Layout layout,
                           size_t padding = 0) {
    const testwad::Bytes once = textureLump(records, layout);
    const size_t table = 4 + 4 * records.size(), newTable = 4 + 4 * uses.size();
    testwad::Bytes b(newTable, 0);
    testwad::putU32(b, 0, static_cast<uint32_t>(uses.size()));
    // Moves each offset from the old table to the new one. With 3 records and 10 uses the tables
    // have 16 and 44 bytes, so a record at 16 moves to 16 - 16 + 44 = 44. An index in uses has to
    // be below the number of records.
    for (size_t i = 0; i < uses.size(); ++i)
        testwad::putU32(b, 4 + 4 * i, static_cast<uint32_t>(testwad::getU32(once, 4 + 4 * uses[i]) - table + newTable));
    b.insert(b.end(), once.begin() + static_cast<std::ptrdiff_t>(table), once.end());
    b.insert(b.end(), padding, 0);
    return b;
}

struct Merged {
    std::vector<Texture> textures;
    std::string messages;
    size_t read = 0; // textures in the input's own list
};

Merged readAndMerge(const testwad::Bytes& texture1) {
    TextureList input = readList({{"PNAMES", pnamesLump({"P1", "P2", "P3"})}, {"TEXTURE1", texture1}});
    std::ostringstream out;
    Console console(out, false);
    TextureList merged;
    // With an A of another size already in the list, the first A of the input counts as an
    // overwrite, so the messages can be compared too.
    merged.merge(listOf({tex("A", 1, 1, {})}), console); // an earlier input's A
    merged.merge(input, console);
    merged.rebuildPatchNames();
    // The input was merged as a copy, so its own list is still whole and its length tells how many
    // textures the reader stored.
    return {texturesOf(merged), out.str(), input.textures().length()};
}

} // namespace

TEST(TextureListShared, OffsetsAtOneRecordMergeAsIfEachHadItsOwnCopy) {
    const std::vector<TextureSpec> records = {
        {"A", 8, 8, {{0, 0, 0}, {4, 0, 1}}}, // 0
        {"A", 8, 8, {{0, 0, 2}}},            // 1: another definition of A
        {"B", 16, 8, {{1, 2, 1}}},           // 2
    };
    struct Case {
        const char* label;
        std::vector<size_t> uses;
        size_t read; // what the input's list holds: one texture per record, and copies only where needed
    };
    // An offset needs a copy when another definition of its name came since the record was last
    // used; otherwise it would change nothing. In 0, 1, 0, 1, 0 the definition of A changes every
    // time, which gives 5. In 0, 2, 0, 2, 2, 0 the B between does not touch A, which gives 2. In
    // the mixed case B, A, the other A and the first A again give 4.
    const Case cases[] = {
        {"one record, forty offsets", std::vector<size_t>(40, 0), 1},
        {"others of the name between", {0, 1, 0, 1, 0}, 5},
        {"other names between", {0, 2, 0, 2, 2, 0}, 2},
        {"mixed", {2, 0, 0, 1, 2, 1, 0, 0, 2}, 4},
    };
    for (Layout layout : {Layout::doom, Layout::strife}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (layout == Layout::strife ? ", strife" : ", doom"));
            std::vector<TextureSpec> copies;
            for (size_t use : c.uses)
                copies.push_back(records[use]);
            // Room for the copies: a copy needs the bytes a record of its own would.
            const Merged shared = readAndMerge(sharingLump(records, c.uses, layout, 256));
            const Merged separate = readAndMerge(textureLump(copies, layout));
            EXPECT_EQ(shared.textures, separate.textures);
            EXPECT_EQ(shared.messages, separate.messages);
            EXPECT_EQ(shared.read, c.read);
        }
    }

    // Without that room, definitions that keep coming back are refused like records that
    // overlap: each needs its bytes.
    std::vector<size_t> alternating;
    for (int i = 0; i < 10; ++i)
        alternating.push_back(i % 2);
    // The lump has 44 bytes of count and offsets and 42 + 32 + 32 of records, 150 in all. Counted
    // at their smallest size, 18 plus 6 per patch, the two definitions of A need 30 and 24 bytes.
    // Five alternating uses come to 138 and fit; the sixth makes 162 and is refused.
    EXPECT_THROW_MSG(readAndMerge(sharingLump(records, alternating, Layout::doom)), TextureError,
                     "TEXTURE1 of b.wad reads texture records that need at least 162 bytes, but it has only 150: its "
                     "records overlap or repeat");
}

TEST(TextureRun, ManyOffsetsAtOneRecordMergeAsItsOneTexture) {
    // 100000 offsets at one record of 20 patches: 2 million placements from a 400 KB
    // lump, were each offset read for itself.
    testwad::TempDir dir;
    // A patch is x 2, y 3, number 1, which is P2. P1 is in the table but used by no texture.
    const auto record = textureLump({{"SHARED", 64, 64, std::vector<testwad::PatchSpec>(20, {2, 3, 1})}}, Layout::doom);
    writeWad(dir / "a.wad", {{"PNAMES", pnamesLump({"P1", "P2"})}, {"TEXTURE1", sharedRecord(record, 100000)}});
    writeWad(dir / "b.wad", {{"PNAMES", pnamesLump({"P3"})}, {"TEXTURE1", textureLump({{"OTHER", 8, 8, {{0, 0, 0}}}}, Layout::doom)}});

    auto r = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Overwriting texture"), std::string::npos);
    const auto out = testwad::readWadFile(dir / "out.wad");
    // The first input's table has two names and the second's one, so the longer one keeps its
    // places, unused P1 included. P3 is added behind it, which turns OTHER's patch number from 0
    // into 2.
    EXPECT_EQ(testwad::parsePnames(onlyLump(out, "PNAMES").data), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(testwad::parseTextureLump(onlyLump(out, "TEXTURE1").data, Layout::doom),
              (std::vector<TextureSpec>{{"SHARED", 64, 64, std::vector<testwad::PatchSpec>(20, {2, 3, 1})},
                                        {"OTHER", 8, 8, {{0, 0, 2}}}}));
}
