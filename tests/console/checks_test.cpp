// Whole-process tests of the output checks: one small merge for each kind of finding, and
// a clean merge that reports nothing. Each finding is a "Check: " line of the run and an
// entry of the report's "checks" that names the input lumps it is about.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "runtorvanel.h"
#include "tablebuilder.h"
#include "texturebuilder.h"
#include "wadbuilder.h"

using namespace testwad;
using nlohmann::json;

namespace {

struct CheckCase {
    const char* name;
    std::function<void(const TempDir&)> write; // writes a.wad and b.wad
    std::vector<std::string> options;
    std::string line; // the whole "Check: " line, or "" for a clean merge
    const char* kind;
    json lumps; // the input lumps the report names
};

void clean(const TempDir& dir) {
    WadBuilder().lump("PLAYPAL", filled(4, 1)).marker("FF_START").lump("NUKAGE1", filled(8, 1))
        .lump("NUKAGE2", filled(8, 1)).lump("NUKAGE3", filled(8, 1)).marker("FF_END").write(dir / "a.wad");
    WadBuilder().marker("SS_START").lump("TROOA1", filled(8, 2)).lump("TROOA2A8", filled(8, 2))
        .lump("TROOB0", filled(8, 2)).marker("SS_END").write(dir / "b.wad");
}

// A binary map of one sidedef and one sector naming those textures and flats.
void writeMapWad(const TempDir& dir, const std::string& texture, const std::string& flat) {
    Bytes side(4, 0);
    appendName(side, "-", 8);
    appendName(side, texture, 8);
    appendName(side, "", 8);
    appendU16(side, 0);
    Bytes sector(4, 0);
    appendName(sector, flat, 8);
    appendName(sector, "FLOOR1", 8);
    appendU16(sector, 160);
    appendU16(sector, 0);
    appendU16(sector, 0);
    WadBuilder().marker("MAP01").lump("THINGS", filled(10, 0)).lump("SIDEDEFS", side).lump("SECTORS", sector)
        .write(dir / "a.wad");
}

// An IWAD with one patch, one texture of it and one flat.
void writeIwad(const TempDir& dir) {
    WadBuilder("IWAD")
        .lump("PNAMES", pnamesLump({"WALLA"}))
        .lump("TEXTURE1", textureLump({{"STONE", 8, 8, {{0, 0, 0}}}}, Layout::doom))
        .marker("P_START").lump("WALLA", filled(16, 1)).marker("P_END")
        .marker("F_START").lump("FLOOR1", filled(4096, 1)).marker("F_END")
        .write(dir / "iwad.wad");
}

const CheckCase kCases[] = {
    {"Clean", clean, {}, "", "", json::array()},
    {"LumpLimit",
     [](const TempDir& dir) {
         WadBuilder many;
         for (int i = 0; i < 4047; ++i)
             many.lump("L" + std::to_string(i), filled(1, 1));
         many.write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {},
     "Check: the output has 4047 lumps; the original engine and ports that keep to it refuse a PWAD of more than 4046.",
     "lump-limit",
     json::array()},
    {"SpriteRotationTwice",
     [](const TempDir& dir) {
         WadBuilder().marker("S_START").lump("TROOA2A8", filled(8, 1)).marker("S_END").write(dir / "a.wad");
         WadBuilder().marker("S_START").lump("TROOA2", filled(8, 2)).marker("S_END").write(dir / "b.wad");
     },
     {},
     "Check: sprite frame TROOA rotation 2 is covered by more than one lump: TROOA2 (b.wad, lump 1), TROOA2A8 (a.wad, "
     "lump 1).",
     "sprite-frame",
     json::parse(R"([{"input": 1, "position": 1}, {"input": 0, "position": 1}])")},
    {"SpriteRotationZeroAndRotated",
     [](const TempDir& dir) {
         WadBuilder().marker("S_START").lump("TROOB0", filled(8, 1)).marker("S_END").write(dir / "a.wad");
         WadBuilder().marker("S_START").lump("TROOB1", filled(8, 2)).marker("S_END").write(dir / "b.wad");
     },
     {},
     "Check: sprite frame TROOB has both a rotation-0 lump (TROOB0 (a.wad, lump 1)) and rotated lumps (TROOB1 (b.wad, "
     "lump 1)).",
     "sprite-frame",
     json::parse(R"([{"input": 0, "position": 1}, {"input": 1, "position": 1}])")},
    {"SortingSlipsAFlatIntoAnAnimation",
     [](const TempDir& dir) {
         WadBuilder().marker("F_START").lump("NUKAGE1", filled(8, 1)).lump("NUKAGE2", filled(8, 1))
             .lump("NUKAGE3", filled(8, 1)).marker("F_END").write(dir / "a.wad");
         WadBuilder().marker("F_START").lump("NUKAGE1X", filled(8, 2)).marker("F_END").write(dir / "b.wad");
     },
     {},
     "Check: the flat animation from NUKAGE1 to NUKAGE3 runs over NUKAGE1 (a.wad, lump 1), NUKAGE1X (b.wad, lump 1), "
     "NUKAGE2 (a.wad, lump 2), NUKAGE3 (a.wad, lump 3) in the output, but a.wad, which defines it, has NUKAGE1, "
     "NUKAGE2, NUKAGE3.",
     "animation-range",
     json::parse(R"([{"input": 0, "position": 1}, {"input": 1, "position": 1}, {"input": 0, "position": 2},
                     {"input": 0, "position": 3}])")},
    {"AnimationWithoutItsLastFrame",
     [](const TempDir& dir) {
         WadBuilder().marker("FF_START").lump("LAVA1", filled(8, 1)).marker("FF_END").write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {},
     "Check: the flat animation from LAVA1 to LAVA4 has LAVA1 (a.wad, lump 1) but no LAVA4 in the output's flats.",
     "animation-range",
     json::parse(R"([{"input": 0, "position": 1}])")},
    {"TextureAnimationEndsBeforeItStarts",
     [](const TempDir& dir) {
         WadBuilder()
             .lump("ANIMATED", animatedTable({animatedRecord(1, "AAWATER", "ZZWATER", 8)}))
             .lump("PNAMES", pnamesLump({"P1"}))
             .lump("TEXTURE1", textureLump({{"ZZWATER", 8, 8, {{0, 0, 0}}}, {"AAWATER", 8, 8, {{0, 0, 0}}}}, Layout::doom))
             .write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {"--sort-textures"},
     "Check: the texture animation from ZZWATER to AAWATER ends before it starts: AAWATER comes before ZZWATER in the "
     "output's TEXTURE1.",
     "animation-range",
     json::array()},
    {"FlatAndPatchOfOneName",
     [](const TempDir& dir) {
         WadBuilder().marker("FF_START").lump("ROCK1", filled(8, 1)).marker("FF_END").write(dir / "a.wad");
         WadBuilder().marker("PP_START").lump("ROCK1", filled(8, 2)).marker("PP_END").write(dir / "b.wad");
     },
     {},
     "Check: ROCK1 is both a flat (ROCK1 (a.wad, lump 1)) and a patch (ROCK1 (b.wad, lump 1)).",
     "name-clash",
     json::parse(R"([{"input": 0, "position": 1}, {"input": 1, "position": 1}])")},
    {"CleanOverAnIwad",
     [](const TempDir& dir) {
         writeIwad(dir);
         writeMapWad(dir, "STONE", "FLOOR1");
         WadBuilder().lump("PNAMES", pnamesLump({"WALLA"}))
             .lump("TEXTURE1", textureLump({{"NEWWALL", 8, 8, {{0, 0, 0}}}}, Layout::doom)).write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"}, "", "", json::array()},
    {"MissingPatch",
     [](const TempDir& dir) {
         writeIwad(dir);
         WadBuilder().lump("PNAMES", pnamesLump({"GONE"}))
             .lump("TEXTURE1", textureLump({{"NEWWALL", 8, 8, {{0, 0, 0}}}}, Layout::doom)).write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     "Check: texture NEWWALL names the patch GONE, which neither the output nor iwad.wad holds.",
     "missing-patch",
     json::parse(R"([{"input": 0, "position": 0}, {"input": 0, "position": 1}])")},
    {"MissingTexture",
     [](const TempDir& dir) {
         writeIwad(dir);
         writeMapWad(dir, "NOSUCH", "FLOOR1");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     "Check: map MAP01 uses the texture NOSUCH, which neither the output nor iwad.wad defines.",
     "missing-texture",
     json::parse(R"([{"input": 0, "position": 2}])")},
    {"MissingFlat",
     [](const TempDir& dir) {
         writeIwad(dir);
         writeMapWad(dir, "STONE", "NOFLAT");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     "Check: map MAP01 uses the flat NOFLAT, which neither the output nor iwad.wad defines.",
     "missing-flat",
     json::parse(R"([{"input": 0, "position": 3}])")},
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class OutputChecks : public ::testing::TestWithParam<CheckCase> {};

} // namespace

TEST_P(OutputChecks, AreWarnedOfAndReported) {
    const CheckCase& c = GetParam();
    TempDir dir;
    c.write(dir);
    std::vector<std::string> args{"a.wad", "b.wad", "-o", "out.wad", "--report=report.json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto result = runTorvanel(dir.path(), args);
    ASSERT_EQ(result.status, 0) << result.err;

    std::vector<std::string> lines;
    for (size_t at = result.out.find("Check: "); at != std::string::npos; at = result.out.find("Check: ", at + 1))
        lines.push_back(result.out.substr(at, result.out.find('\n', at) - at));
    const json checks = json::parse(readFile(dir / "report.json"))["checks"];
    if (c.line.empty()) {
        EXPECT_TRUE(lines.empty()) << result.out;
        EXPECT_EQ(checks, json::array());
        return;
    }
    ASSERT_EQ(lines.size(), 1u) << result.out;
    EXPECT_EQ(lines[0], c.line);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]["kind"], c.kind);
    EXPECT_EQ("Check: " + checks[0]["message"].get<std::string>(), c.line);
    EXPECT_EQ(checks[0]["lumps"], c.lumps);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputChecks, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A TEXTMAP's names are its keys' quoted values, keys in any case with spaces around the
// '='; an unquoted value names nothing (and does not take the next quoted one in its
// place). Textures come first, key by key, then flats; each missing name once per map.
TEST(MapNames, TextmapValuesAreReadByKey) {
    TempDir dir;
    writeIwad(dir);
    const std::string textmap = "namespace=\"zdoom\";\n"
                                "sidedef{texturetop=\"STONE\";TextureMiddle = \"GONE1\" ;texturebottom=\"-\";}\n"
                                "sidedef{texturetop=unquoted;texturemiddle=\"gone2\";texturebottom  =\n\"GONE3\";}\n"
                                "sector{texturefloor=\"FLOOR1\";TEXTURECEILING=\"NOFLAT\";}\n"
                                "sector{texturefloor=\"floor1\";textureceiling=\"noflat\";texturetop=\"GONE4\";}\n";
    WadBuilder().marker("MAP01").lump("TEXTMAP", textmap).marker("ENDMAP").write(dir / "a.wad");
    WadBuilder().write(dir / "b.wad");
    auto result = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad", "--iwad=iwad.wad"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    for (size_t at = result.out.find("Check: "); at != std::string::npos; at = result.out.find("Check: ", at + 1))
        lines.push_back(result.out.substr(at, result.out.find('\n', at) - at));
    std::vector<std::string> expected;
    for (const char* used : {"texture GONE4", "texture GONE1", "texture gone2", "texture GONE3", "flat NOFLAT"})
        expected.push_back("Check: map MAP01 uses the " + std::string(used) +
                           ", which neither the output nor iwad.wad defines.");
    EXPECT_EQ(lines, expected);
}

// A long animation range is checked as a whole and told of in one line, whatever its
// length: the first frames listed, with how many more there are. Here F00-F19 has a
// flat of b.wad sorted into it; G00-G19, given three times, is whole; H00-H09 are
// empty lumps, so a.wad has no frames between them.
TEST(AnimationRanges, LongRangesGiveOneBoundedLineEach) {
    TempDir dir;
    WadBuilder a;
    a.lump("ANIMATED", animatedTable({animatedRecord(0, "F19", "F00", 8), animatedRecord(0, "G19", "G00", 8),
                                      animatedRecord(0, "G19", "G00", 8), animatedRecord(0, "G19", "G00", 8),
                                      animatedRecord(0, "H09", "H00", 8)}));
    a.marker("FF_START");
    for (const char* prefix : {"F", "G", "H"})
        for (int i = 0; i < (prefix[0] == 'H' ? 10 : 20); ++i)
            a.lump(prefix + std::string(i < 10 ? "0" : "") + std::to_string(i),
                   prefix[0] == 'H' ? Bytes{} : filled(8, static_cast<uint8_t>(i)));
    a.marker("FF_END").write(dir / "a.wad");
    WadBuilder().marker("FF_START").lump("F05X", filled(8, 99)).marker("FF_END").write(dir / "b.wad");

    auto result = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad", "--report=r.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    for (size_t at = result.out.find("Check: "); at != std::string::npos; at = result.out.find("Check: ", at + 1))
        lines.push_back(result.out.substr(at, result.out.find('\n', at) - at));
    std::string f, h;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "F0" + std::to_string(i + (i > 5 ? -1 : 0));
        f += (i ? ", " : "") + (i == 6 ? std::string("F05X (b.wad, lump 1)")
                                       : name + " (a.wad, lump " + std::to_string(2 + i - (i > 6)) + ")");
        h += (i ? ", " : "") + std::string("H0") + std::to_string(i) + " (a.wad, lump " + std::to_string(42 + i) + ")";
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Check: the flat animation from F00 to F19 runs over " + f +
                             " and 13 more (21 in all) in the output, but a.wad, which defines it, has F00, F01, F02, "
                             "F03, F04, F05, F06, F07 and 12 more (20 in all).",
                         "Check: the flat animation from H00 to H09 runs over " + h +
                             " and 2 more (10 in all) in the output, but a.wad, which defines it, has none.",
                     }));
    const json checks = json::parse(readFile(dir / "r.json"))["checks"];
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0]["lumps"].size(), 8u);
    EXPECT_EQ(checks[0]["lumps"][6], json::parse(R"({"input": 1, "position": 1})"));
}

// With --sprite-frames a later input's frame replaces every earlier lump of that frame,
// whatever its rotations, so the frame comes out whole and the check has nothing to find;
// without it, lumps are replaced by name and the mixed frame is pointed out.
TEST(SpriteFrames, ALaterFrameReplacesEveryEarlierLumpOfIt) {
    TempDir dir;
    WadBuilder().marker("S_START").lump("TROOA1", filled(8, 1)).lump("TROOA2A8", filled(8, 1))
        .lump("TROOB1", filled(8, 1)).marker("S_END").write(dir / "a.wad");
    WadBuilder().marker("S_START").lump("TROOA0", filled(8, 2)).marker("S_END").write(dir / "b.wad");

    auto whole = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "whole.wad", "--sprite-frames", "--report=r.json"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.out.find("Replacing sprite frame TROOA from b.wad\n"), std::string::npos) << whole.out;
    EXPECT_EQ(whole.out.find("Replacing sprite frame TROOB"), std::string::npos);
    EXPECT_EQ(whole.out.find("Check: "), std::string::npos) << whole.out;
    EXPECT_EQ(readWadFile(dir / "whole.wad").names(),
              (std::vector<std::string>{"SS_START", "TROOA0", "TROOB1", "S_END"}));
    // TROOA1 and TROOA2A8 of a.wad, each replaced by b.wad's TROOA0.
    std::vector<json> replacedFrames;
    const json report = json::parse(readFile(dir / "r.json"));
    for (const json& drop : report["dropped"])
        if (drop["reason"] == "replaced-frame")
            replacedFrames.push_back(drop);
    EXPECT_EQ(replacedFrames, (std::vector<json>{
        json::parse(R"({"input": 0, "position": 1, "name": "TROOA1", "reason": "replaced-frame",
                        "by": {"input": 1, "position": 1}})"),
        json::parse(R"({"input": 0, "position": 2, "name": "TROOA2A8", "reason": "replaced-frame",
                        "by": {"input": 1, "position": 1}})")}));

    auto byName = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "names.wad", "--sprite-frames=false"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(readWadFile(dir / "names.wad").names(),
              (std::vector<std::string>{"SS_START", "TROOA0", "TROOA1", "TROOA2A8", "TROOB1", "S_END"}));
    EXPECT_NE(byName.out.find("Check: sprite frame TROOA has both a rotation-0 lump"), std::string::npos) << byName.out;
}

// A mirrored lump stands for a rotation of two frames: when a later input's frame B
// takes away TROOB2C8, frame C is left without rotation 8, and the check says so. By
// name alone, TROOB2C8 stays beside TROOB2, and B's rotation 2 is covered twice. A
// frame an input brought without some rotations is not the merge's doing.
TEST(SpriteFrames, AFrameLeftWithoutARotationIsPointedOut) {
    TempDir dir;
    WadBuilder a;
    a.marker("S_START").lump("TROOB1", filled(8, 1)).lump("TROOB2C8", filled(8, 1));
    for (int r = 3; r <= 8; ++r)
        a.lump("TROOB" + std::to_string(r), filled(8, 1));
    for (int r = 1; r <= 7; ++r)
        a.lump("TROOC" + std::to_string(r), filled(8, 1));
    a.lump("TROOD1", filled(8, 1)).marker("S_END").write(dir / "a.wad");
    WadBuilder b;
    b.marker("S_START");
    for (int r = 1; r <= 8; ++r)
        b.lump("TROOB" + std::to_string(r), filled(8, 2));
    b.marker("S_END").write(dir / "b.wad");

    auto whole = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "whole.wad", "--sprite-frames", "--report=r.json"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::vector<std::string> lines;
    for (size_t at = whole.out.find("Check: "); at != std::string::npos; at = whole.out.find("Check: ", at + 1))
        lines.push_back(whole.out.substr(at, whole.out.find('\n', at) - at));
    EXPECT_EQ(lines, (std::vector<std::string>{"Check: sprite frame TROOC has no lump for rotation 8, though the "
                                               "inputs had TROOB2C8 (a.wad, lump 2): the original engine refuses a "
                                               "rotated frame that lacks any of the eight."}));
    const json checks = json::parse(readFile(dir / "r.json"))["checks"];
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]["kind"], "sprite-frame");
    EXPECT_EQ(checks[0]["lumps"].size(), 8u); // TROOC1-TROOC7 and TROOB2C8

    auto byName = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "names.wad"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    EXPECT_NE(byName.out.find("Check: sprite frame TROOB rotation 2 is covered by more than one lump"), std::string::npos)
        << byName.out;
    EXPECT_EQ(byName.out.find("no lump for rotation"), std::string::npos) << byName.out;
}

// With --iwad, the IWAD's textures are the base the inputs' merge over: each name as a
// port resolves it (TEXTURE1 before TEXTURE2), an input's definition replacing it, all
// numbered against the one PNAMES; an empty TEXTURE2 stands in for the IWAD's.
TEST(Iwad, TexturesMergeOverItsOwnInThePortsOrder) {
    TempDir dir;
    WadBuilder("IWAD")
        .lump("PNAMES", pnamesLump({"P1", "P2"}))
        .lump("TEXTURE1", textureLump({{"A", 8, 8, {{0, 0, 0}}}, {"B", 8, 8, {{0, 0, 0}}}}, Layout::doom))
        .lump("TEXTURE2", textureLump({{"B", 16, 16, {{0, 0, 1}}}, {"C", 8, 8, {{0, 0, 1}}}}, Layout::doom))
        .write(dir / "iwad.wad");
    WadBuilder()
        .lump("PNAMES", pnamesLump({"P3"}))
        .lump("TEXTURE1", textureLump({{"C", 32, 32, {{1, 2, 0}}}, {"D", 8, 8, {{0, 0, 0}}}}, Layout::doom))
        .write(dir / "a.wad");
    WadBuilder().write(dir / "b.wad");

    auto result = runTorvanel(dir.path(), {"a.wad", "b.wad", "--iwad=iwad.wad", "-o", "out.wad"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Reading IWAD iwad.wad...\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Overwriting texture C\n"), std::string::npos) << result.out;
    const ReadWad out = readWadFile(dir / "out.wad");
    ASSERT_EQ(out.names(), (std::vector<std::string>{"TEXTURE1", "PNAMES", "TEXTURE2"}));
    EXPECT_EQ(parsePnames(out.lumps[1].data), (std::vector<std::string>{"P1", "P3"}));
    EXPECT_EQ(parseTextureLump(out.lumps[0].data, Layout::doom),
              (std::vector<TextureSpec>{{"A", 8, 8, {{0, 0, 0}}},
                                        {"B", 8, 8, {{0, 0, 0}}},
                                        {"C", 32, 32, {{1, 2, 1}}},
                                        {"D", 8, 8, {{0, 0, 1}}}}));
    EXPECT_EQ(out.lumps[2].data, (Bytes{0, 0, 0, 0}));

    // Without textures of its own, the output carries none: the IWAD's stay its own.
    auto none = runTorvanel(dir.path(), {"b.wad", "b.wad", "--iwad=iwad.wad", "-o", "none.wad"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(readWadFile(dir / "none.wad").names().empty());
}

// Over a Strife IWAD, the port reads the output's TEXTURE1 in the Strife layout, so it
// is written in that layout, whatever the layout of the inputs' own.
TEST(Iwad, AStrifeIwadsLayoutIsTheOutputs) {
    TempDir dir;
    WadBuilder("IWAD")
        .lump("PNAMES", pnamesLump({"P1"}))
        .lump("TEXTURE1", textureLump({{"A", 8, 8, {{0, 0, 0}}}}, Layout::strife))
        .write(dir / "iwad.wad");
    WadBuilder()
        .lump("PNAMES", pnamesLump({"P2"}))
        .lump("TEXTURE1", textureLump({{"B", 16, 16, {{1, 2, 0}}}}, Layout::doom))
        .write(dir / "a.wad");
    WadBuilder().write(dir / "b.wad");

    auto result = runTorvanel(dir.path(), {"a.wad", "b.wad", "--iwad=iwad.wad", "-o", "out.wad"});
    ASSERT_EQ(result.status, 0) << result.err;
    const ReadWad out = readWadFile(dir / "out.wad");
    ASSERT_EQ(out.names(), (std::vector<std::string>{"TEXTURE1", "PNAMES"}));
    EXPECT_EQ(parseTextureLump(out.lumps[0].data, Layout::strife),
              (std::vector<TextureSpec>{{"A", 8, 8, {{0, 0, 0}}}, {"B", 16, 16, {{1, 2, 1}}}}));
}

TEST(Iwad, IsNeverWrittenAndMustBeThere) {
    TempDir dir;
    WadBuilder("IWAD").lump("PLAYPAL", filled(4, 1)).write(dir / "iwad.wad");
    WadBuilder().lump("A", filled(1, 1)).write(dir / "a.wad");
    const Bytes iwad = readFile(dir / "iwad.wad");
    writeFile(dir / "bad.wad", textBytes("nope"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    for (const Case& c : {
             Case{{"-o", "iwad.wad", "-w"}, 1, "Error: Cannot write iwad.wad: it is the IWAD iwad.wad.\n"},
             Case{{"-o", "out.wad", "--report=./iwad.wad"}, 1, "Error: Cannot write ./iwad.wad: it is the IWAD iwad.wad.\n"},
         }) {
        std::vector<std::string> args{"a.wad", "a.wad", "--iwad=iwad.wad"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = runTorvanel(dir.path(), args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(readFile(dir / "iwad.wad"), iwad);
    }
    auto missing = runTorvanel(dir.path(), {"a.wad", "a.wad", "--iwad=gone.wad"});
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.err, "The file gone.wad does not exists.\n");
    auto unreadable = runTorvanel(dir.path(), {"a.wad", "a.wad", "--iwad=bad.wad", "-o", "out.wad"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "Error: Cannot read IWAD: bad.wad is not a valid WAD file.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wad"));
}
