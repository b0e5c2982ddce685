// Whole-process tests of the output checks: one small merge for each kind of finding, and
// a clean merge that reports nothing. Each finding is a "Check: " line of the run and an
// entry of the report's "checks" that names the input lumps it is about.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include <nlohmann/json.hpp>

#include "runtorvanel.h"
#include "tablebuilder.h"
#include "texturebuilder.h"
#include "wadbuilder.h"

using namespace testwad;
using nlohmann::json;

namespace {

// A merge with at most one finding, given as the text and the report entry it must produce. In
// `lumps`, `input` counts the inputs from 0 in command-line order, and `position` counts the lumps
// of that input from 0 with markers included, so the first lump after S_START is at 1.
struct CheckCase {
    const char* name;
    std::function<void(const TempDir&)> write; // writes a.wad and b.wad
    std::vector<std::string> options;
    std::string line;   // the "Check: " line up to its remedy, or "" for a clean merge
    std::string remedy; // what the line and the report say to do about it
    const char* kind;
    json lumps; // the input lumps the report names
};

// Comes close to several findings without causing one: the NUKAGE flats run from 1 to 3 with
// nothing between them, TROOA1 and TROOA2A8 cover the separate rotations 1, 2 and 8, and TROOB0 is
// the only lump of its frame.
void clean(const TempDir& dir) {
    WadBuilder().lump("PLAYPAL", filled(4, 1)).marker("FF_START").lump("NUKAGE1", filled(8, 1))
        .lump("NUKAGE2", filled(8, 1)).lump("NUKAGE3", filled(8, 1)).marker("FF_END").write(dir / "a.wad");
    WadBuilder().marker("SS_START").lump("TROOA1", filled(8, 2)).lump("TROOA2A8", filled(8, 2))
        .lump("TROOB0", filled(8, 2)).marker("SS_END").write(dir / "b.wad");
}

// A binary map of one sidedef and one sector naming those textures and flats.
void writeMapWad(const TempDir& dir, const std::string& texture, const std::string& flat) {
    // A sidedef record of 30 bytes: two 16-bit offsets, three 8-byte names and a 16-bit sector
    // number. The name under test goes into the second field; "-" is the usual mark for no texture
    // and is not looked up.
    Bytes side(4, 0);
    appendName(side, "-", 8);
    appendName(side, texture, 8);
    appendName(side, "", 8);
    appendU16(side, 0);
    // A sector record of 26 bytes: two 16-bit heights, two 8-byte flat names and three 16-bit
    // numbers. The ceiling is fixed to FLOOR1, which writeIwad provides, so `flat` is the one name
    // that can be missing.
    Bytes sector(4, 0);
    appendName(sector, flat, 8);
    appendName(sector, "FLOOR1", 8);
    appendU16(sector, 160);
    appendU16(sector, 0);
    appendU16(sector, 0);
    // The order of the lumps fixes the positions the cases expect: MAP01 is 0, SIDEDEFS 2 and
    // SECTORS 3. A lump added ahead of them would shift the numbers in MissingTexture and
    // MissingFlat.
    WadBuilder().marker("MAP01").lump("THINGS", filled(10, 0)).lump("SIDEDEFS", side).lump("SECTORS", sector)
        .write(dir / "a.wad");
}

// An IWAD with one patch, one texture of it and one flat.
void writeIwad(const TempDir& dir) {
    // These names are the base the --iwad cases count on: the patch WALLA, the texture STONE and
    // the flat FLOOR1. The last number in a texture's patch is an index into PNAMES, so 0 is WALLA
    // here.
    WadBuilder("IWAD")
        .lump("PNAMES", pnamesLump({"WALLA"}))
        .lump("TEXTURE1", textureLump({{"STONE", 8, 8, {{0, 0, 0}}}}, Layout::doom))
        .marker("P_START").lump("WALLA", filled(16, 1)).marker("P_END")
        .marker("F_START").lump("FLOOR1", filled(4096, 1)).marker("F_END")
        .write(dir / "iwad.wad");
}

// Each row is built to give exactly one finding, or none when its line is "". The runner rejects a
// second finding, so an input must not trip another check by accident.
const CheckCase kCases[] = {
    {"Clean", clean, {}, "", "", "", json::array()},
    {"LumpLimit",
     [](const TempDir& dir) {
         // 4047 is one more than the 4046 a PWAD may hold before the check speaks. The names L0 to
         // L4046 all differ, so none replaces another and the output has as many lumps as the
         // input. The empty b.wad adds none.
         WadBuilder many;
         for (int i = 0; i < 4047; ++i)
             many.lump("L" + std::to_string(i), filled(1, 1));
         many.write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {},
     "Check: the output has 4047 lumps; the original engine and ports that keep to it refuse a PWAD of more than 4046.",
     "Merge the inputs into two outputs, each under the limit.",
     "lump-limit",
     json::array()},
    {"SpriteRotationTwice",
     [](const TempDir& dir) {
         // TROOA2A8 serves rotation 2 and, mirrored, rotation 8, so it overlaps TROOA2. The names
         // differ, so replacing by name leaves both in the output. Sorted, TROOA2 comes first,
         // which is why the report lists input 1 before input 0.
         WadBuilder().marker("S_START").lump("TROOA2A8", filled(8, 1)).marker("S_END").write(dir / "a.wad");
         WadBuilder().marker("S_START").lump("TROOA2", filled(8, 2)).marker("S_END").write(dir / "b.wad");
     },
     {},
     "Check: sprite frame TROOA rotation 2 is covered by more than one lump: TROOA2 (b.wad, lump 1), TROOA2A8 (a.wad, "
     "lump 1).",
     "Merge with --sprite-frames=true: the last input's lumps of a frame then replace every earlier one.",
     "sprite-frame",
     json::parse(R"([{"input": 1, "position": 1}, {"input": 0, "position": 1}])")},
    {"SpriteRotationTwiceInOneInput",
     [](const TempDir& dir) {
         // Both lumps come from the last input that has this frame, so replacing whole frames
         // drops neither, even with --sprite-frames=true. The remedy therefore asks for a change
         // to a.wad instead of suggesting the option.
         WadBuilder().marker("S_START").lump("TROOA2A8", filled(8, 1)).lump("TROOA2", filled(8, 2)).marker("S_END")
             .write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {"--sprite-frames=true"},
     "Check: sprite frame TROOA rotation 2 is covered by more than one lump: TROOA2 (a.wad, lump 2), TROOA2A8 (a.wad, "
     "lump 1).",
     "Rename or leave out one of the lumps in a.wad.",
     "sprite-frame",
     json::parse(R"([{"input": 0, "position": 2}, {"input": 0, "position": 1}])")},
    {"SpriteRotationZeroAndRotated",
     [](const TempDir& dir) {
         // Sorting puts TROOB0 ahead of TROOB1. The wording depends on that order: the rotated
         // lump comes last, so the message says it is the one engines show.
         WadBuilder().marker("S_START").lump("TROOB0", filled(8, 1)).marker("S_END").write(dir / "a.wad");
         WadBuilder().marker("S_START").lump("TROOB1", filled(8, 2)).marker("S_END").write(dir / "b.wad");
     },
     {},
     "Check: sprite frame TROOB has both a rotation-0 lump (TROOB0 (a.wad, lump 1)) and rotated lumps (TROOB1 (b.wad, "
     "lump 1)): engines show the rotated lumps and ignore the rotation-0 one, which comes before them.",
     "Merge with --sprite-frames=true: the last input's lumps of a frame then replace every earlier one.",
     "sprite-frame",
     json::parse(R"([{"input": 0, "position": 1}, {"input": 1, "position": 1}])")},
    {"SortingSlipsAFlatIntoAnAnimation",
     [](const TempDir& dir) {
         // Sorting puts NUKAGE1X between NUKAGE1 and NUKAGE2, so the range covers four flats where
         // a.wad has three. Neither input has an ANIMATED lump: this range is checked without one.
         WadBuilder().marker("F_START").lump("NUKAGE1", filled(8, 1)).lump("NUKAGE2", filled(8, 1))
             .lump("NUKAGE3", filled(8, 1)).marker("F_END").write(dir / "a.wad");
         WadBuilder().marker("F_START").lump("NUKAGE1X", filled(8, 2)).marker("F_END").write(dir / "b.wad");
     },
     {},
     "Check: the flat animation from NUKAGE1 to NUKAGE3 runs over NUKAGE1 (a.wad, lump 1), NUKAGE1X (b.wad, lump 1), "
     "NUKAGE2 (a.wad, lump 2), NUKAGE3 (a.wad, lump 3) in the output, but a.wad, which defines it, has NUKAGE1, "
     "NUKAGE2, NUKAGE3.",
     "Merge with --sort-ns=false to keep each input's order of flats.",
     "animation-range",
     json::parse(R"([{"input": 0, "position": 1}, {"input": 1, "position": 1}, {"input": 0, "position": 2},
                     {"input": 0, "position": 3}])")},
    {"AnimationWithoutItsLastFrame",
     [](const TempDir& dir) {
         // The range LAVA1 to LAVA4 is also checked without an ANIMATED lump. Having the first
         // flat but not the last is enough for a finding, and the report points at the one lump
         // that is there.
         WadBuilder().marker("FF_START").lump("LAVA1", filled(8, 1)).marker("FF_END").write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {},
     "Check: the flat animation from LAVA1 to LAVA4 has LAVA1 (a.wad, lump 1) but no LAVA4 in the output's flats.",
     "Add LAVA4 to an input, or rename LAVA1.",
     "animation-range",
     json::parse(R"([{"input": 0, "position": 1}])")},
    {"TextureAnimationEndsBeforeItStarts",
     [](const TempDir& dir) {
         // The record gives the last name before the first, so the animation runs from ZZWATER to
         // AAWATER. TEXTURE1 has them in that order, and only --sort-textures turns them round.
         // The report names no lumps for this finding. The patch P1 is in neither input, but
         // missing patches are not reported here, where no --iwad is given.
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
     "Merge with --sort-textures=false to keep each input's order of textures.",
     "animation-range",
     json::array()},
    {"FlatAndPatchOfOneName",
     [](const TempDir& dir) {
         // Flats and patches are merged apart, so neither ROCK1 replaces the other and both reach
         // the output under one name.
         WadBuilder().marker("FF_START").lump("ROCK1", filled(8, 1)).marker("FF_END").write(dir / "a.wad");
         WadBuilder().marker("PP_START").lump("ROCK1", filled(8, 2)).marker("PP_END").write(dir / "b.wad");
     },
     {},
     "Check: ROCK1 is both a flat (ROCK1 (a.wad, lump 1)) and a patch (ROCK1 (b.wad, lump 1)).",
     "Rename the flat or the patch ROCK1 in its input (and what uses it).",
     "name-clash",
     json::parse(R"([{"input": 0, "position": 1}, {"input": 1, "position": 1}])")},
    {"CleanOverAnIwad",
     [](const TempDir& dir) {
         // The map's texture and flat, and the patch of b.wad's NEWWALL, are found only in the
         // IWAD. The case holds that a name is missing only when both the output and the IWAD lack
         // it.
         writeIwad(dir);
         writeMapWad(dir, "STONE", "FLOOR1");
         WadBuilder().lump("PNAMES", pnamesLump({"WALLA"}))
             .lump("TEXTURE1", textureLump({{"NEWWALL", 8, 8, {{0, 0, 0}}}}, Layout::doom)).write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"}, "", "", "", json::array()},
    {"MissingPatch",
     [](const TempDir& dir) {
         // GONE is listed in PNAMES, but no lump of that name exists in the output or the IWAD.
         // The report points at the two lumps that bring it in: PNAMES at position 0 and TEXTURE1
         // at 1.
         writeIwad(dir);
         WadBuilder().lump("PNAMES", pnamesLump({"GONE"}))
             .lump("TEXTURE1", textureLump({{"NEWWALL", 8, 8, {{0, 0, 0}}}}, Layout::doom)).write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     "Check: texture NEWWALL names the patch GONE, which neither the output nor iwad.wad holds.",
     "Add the patch GONE to an input between P_START and P_END, or merge with --iwad=PATH of an IWAD that holds it.",
     "missing-patch",
     json::parse(R"([{"input": 0, "position": 0}, {"input": 0, "position": 1}])")},
    {"MissingTexture",
     [](const TempDir& dir) {
         // STONE is replaced by NOSUCH while the flats stay known, so the finding is about the
         // texture alone and points at SIDEDEFS, position 2.
         writeIwad(dir);
         writeMapWad(dir, "NOSUCH", "FLOOR1");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     "Check: map MAP01 uses the texture NOSUCH, which neither the output nor iwad.wad defines.",
     "Merge with --iwad=PATH of the IWAD the map was made for, or add the texture NOSUCH to an input.",
     "missing-texture",
     json::parse(R"([{"input": 0, "position": 2}])")},
    {"MissingFlat",
     [](const TempDir& dir) {
         // The reverse of the case above: the texture is known and the floor flat is not, so the
         // finding points at SECTORS, position 3.
         writeIwad(dir);
         writeMapWad(dir, "STONE", "NOFLAT");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     "Check: map MAP01 uses the flat NOFLAT, which neither the output nor iwad.wad defines.",
     "Merge with --iwad=PATH of the IWAD the map was made for, or add the flat NOFLAT to an input.",
     "missing-flat",
     json::parse(R"([{"input": 0, "position": 3}])")},
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class OutputChecks : public ::testing::TestWithParam<CheckCase> {};

// Merges a.wad and b.wad of `dir` with a report and the options.
testproc::Result mergeWithReport(const TempDir& dir, const std::vector<std::string>& options) {
    // The file names are relative because the program runs inside `dir`. The report is always
    // asked for, since the tests read the findings from it.
    std::vector<std::string> args{"a.wad", "b.wad", "-o", "out.wad", "--report=report.json"};
    args.insert(args.end(), options.begin(), options.end());
    return runTorvanel(dir.path(), args);
}

} // namespace

TEST_P(OutputChecks, AreWarnedOfAndReported) {
    const CheckCase& c = GetParam();
    TempDir dir;
    c.write(dir);
    // Findings are warnings: the merge still has to succeed with status 0, whichever case is run.
    auto result = mergeWithReport(dir, c.options);
    ASSERT_EQ(result.status, 0) << result.err;

    std::vector<std::string> lines;
    // Collects the text from each "Check: " to the end of its line. Going on from at + 1 moves
    // past the match just found; searching from `at` again would find the same one forever.
    for (size_t at = result.out.find("Check: "); at != std::string::npos; at = result.out.find("Check: ", at + 1))
        lines.push_back(result.out.substr(at, result.out.find('\n', at) - at));
    // If the report had no "checks" key, this would yield null, which is not equal to an empty
    // array. So a merge without findings must still write "checks" as [].
    const json checks = json::parse(readFile(dir / "report.json"))["checks"];
    if (c.line.empty()) {
        EXPECT_TRUE(lines.empty()) << result.out;
        EXPECT_EQ(checks, json::array());
        return;
    }
    ASSERT_EQ(lines.size(), 1u) << result.out;
    // The printed line is the message and the remedy joined by a space, while the report keeps
    // them in two fields and leaves out the "Check: " prefix. Both are held to the same strings,
    // so they can't drift apart.
    EXPECT_EQ(lines[0], c.line + " " + c.remedy);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]["kind"], c.kind);
    EXPECT_EQ("Check: " + checks[0]["message"].get<std::string>(), c.line);
    EXPECT_EQ(checks[0]["remedy"], c.remedy);
    // JSON arrays compare in order, so the lumps must be listed in the expected sequence, not
    // merely be the right ones.
    EXPECT_EQ(checks[0]["lumps"], c.lumps);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputChecks, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// With --sprite-frames a later input's frame replaces every earlier lump of that frame,
// whatever its rotations, so the frame comes out whole and the check has nothing to find;
// without it, lumps are replaced by name and the mixed frame is pointed out.
TEST(SpriteFrames, ALaterFrameReplacesEveryEarlierLumpOfIt) {
    TempDir dir;
    WadBuilder().marker("S_START").lump("TROOA1", filled(8, 1)).lump("TROOA2A8", filled(8, 1))
        .lump("TROOB1", filled(8, 1)).marker("S_END").write(dir / "a.wad");
    // TROOA0 shares no name with the TROOA lumps of a.wad, so replacing by name alone would keep
    // all three. b.wad has nothing for frame B, so TROOB1 has to survive in both runs.
    WadBuilder().marker("S_START").lump("TROOA0", filled(8, 2)).marker("S_END").write(dir / "b.wad");

    auto whole = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "whole.wad", "--sprite-frames", "--report=r.json"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.out.find("Replacing sprite frame TROOA from b.wad\n"), std::string::npos) << whole.out;
    EXPECT_EQ(whole.out.find("Replacing sprite frame TROOB"), std::string::npos);
    EXPECT_EQ(whole.out.find("Check: "), std::string::npos) << whole.out;
    EXPECT_EQ(readWadFile(dir / "whole.wad").names(),
              (std::vector<std::string>{"SS_START", "TROOA0", "TROOB1", "S_END"}));
    size_t replacedFrames = 0;
    const json report = json::parse(readFile(dir / "r.json"));
    // The comparison adds 1 for each lump dropped because its frame was replaced. Lumps dropped
    // for another reason don't count.
    for (const json& drop : report["dropped"])
        replacedFrames += drop["reason"] == "replaced-frame";
    EXPECT_EQ(replacedFrames, 2u); // TROOA1 and TROOA2A8 of a.wad

    // The same inputs with the option off: the three TROOA lumps stay side by side, and the check
    // below reports the mixed frame.
    auto byName = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "names.wad", "--sprite-frames=false"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(readWadFile(dir / "names.wad").names(),
              (std::vector<std::string>{"SS_START", "TROOA0", "TROOA1", "TROOA2A8", "TROOB1", "S_END"}));
    EXPECT_NE(byName.out.find("Check: sprite frame TROOA has both a rotation-0 lump"), std::string::npos) << byName.out;
}

// With --iwad, the IWAD's textures are the base the inputs' merge over: its TEXTURE1 is
// merged into, an input's definition replacing one of its own in place; its TEXTURE2 is
// written again as the output's, and an input's texture of a name there goes into
// TEXTURE1, which ports search first. All are numbered against the one PNAMES.
TEST(Iwad, TexturesMergeOverItsOwnInThePortsOrder) {
    TempDir dir;
    // B is in both lists of the IWAD with different sizes, 8 and 16, which shows later that each
    // list keeps its own definition. TEXTURE1 uses only P1 and TEXTURE2 only P2, so the
    // renumbering can be followed patch by patch.
    WadBuilder("IWAD")
        .lump("PNAMES", pnamesLump({"P1", "P2"}))
        .lump("TEXTURE1", textureLump({{"A", 8, 8, {{0, 0, 0}}}, {"B", 8, 8, {{0, 0, 0}}}}, Layout::doom))
        .lump("TEXTURE2", textureLump({{"B", 16, 16, {{0, 0, 1}}}, {"C", 8, 8, {{0, 0, 1}}}}, Layout::doom))
        .write(dir / "iwad.wad");
    // C exists only in the IWAD's TEXTURE2, and D is new. Both use patch 0 of this input's own
    // PNAMES, which is P3.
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
    // The patches are numbered in order of use, TEXTURE1 before TEXTURE2: A and B bring P1 as 0, C
    // and D bring P3 as 1, and the IWAD's TEXTURE2 brings P2 as 2.
    EXPECT_EQ(parsePnames(out.lumps[1].data), (std::vector<std::string>{"P1", "P3", "P2"}));
    // The input's C is added after the IWAD's A and B, and its patch number goes from 0 to 1
    // because P3 is now second. The offsets 1 and 2 are left as they were.
    EXPECT_EQ(parseTextureLump(out.lumps[0].data, Layout::doom),
              (std::vector<TextureSpec>{{"A", 8, 8, {{0, 0, 0}}},
                                        {"B", 8, 8, {{0, 0, 0}}},
                                        {"C", 32, 32, {{1, 2, 1}}},
                                        {"D", 8, 8, {{0, 0, 1}}}}));
    // TEXTURE2 keeps the IWAD's own B and C although the C in TEXTURE1 is now a different one.
    // Only their patch number changes, from 1 to 2.
    EXPECT_EQ(parseTextureLump(out.lumps[2].data, Layout::doom),
              (std::vector<TextureSpec>{{"B", 16, 16, {{0, 0, 2}}}, {"C", 8, 8, {{0, 0, 2}}}}));

    // Without textures of its own, the output carries none: the IWAD's stay its own.
    auto none = runTorvanel(dir.path(), {"b.wad", "b.wad", "--iwad=iwad.wad", "-o", "none.wad"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(readWadFile(dir / "none.wad").names().empty());
}

TEST(Iwad, IsNeverWrittenAndMustBeThere) {
    TempDir dir;
    WadBuilder("IWAD").lump("PLAYPAL", filled(4, 1)).write(dir / "iwad.wad");
    WadBuilder().lump("A", filled(1, 1)).write(dir / "a.wad");
    const Bytes iwad = readFile(dir / "iwad.wad");
    // A file that exists but is no WAD, for the error that differs from that of a missing file.
    writeFile(dir / "bad.wad", textBytes("nope"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // The IWAD is named once as the output and once as the report. -w permits overwriting, so it
    // is not the existing file that stops the first run. ./iwad.wad is spelled differently from
    // --iwad=iwad.wad, so a plain comparison of the two names would let it through.
    for (const Case& c : {
             Case{{"-o", "iwad.wad", "-w"}, 1, "Error: Cannot write iwad.wad: it is the IWAD iwad.wad.\n"},
             Case{{"-o", "out.wad", "--report=./iwad.wad"}, 1, "Error: Cannot write ./iwad.wad: it is the IWAD iwad.wad.\n"},
         }) {
        std::vector<std::string> args{"a.wad", "a.wad", "--iwad=iwad.wad"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = runTorvanel(dir.path(), args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        // An error message is not enough: the bytes must be the same after each refused run.
        EXPECT_EQ(readFile(dir / "iwad.wad"), iwad);
    }
    auto missing = runTorvanel(dir.path(), {"a.wad", "a.wad", "--iwad=gone.wad"});
    // A missing IWAD ends with status 255, like a wrong argument, while one that is there but
    // can't be read ends with 1.
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.err, "The file gone.wad does not exists.\n");
    auto unreadable = runTorvanel(dir.path(), {"a.wad", "a.wad", "--iwad=bad.wad", "-o", "out.wad"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "Error: Cannot read IWAD: bad.wad is not a valid WAD file.\n");
    // The unreadable IWAD must stop the run before any output file is left behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wad"));
}

// Without --iwad, an input that brings TEXTURE1 and PNAMES but no TEXTURE2 relies on an
// IWAD's TEXTURE2, whose patch numbers are read through that PNAMES: the longest such
// PNAMES keeps its names at their positions, unused ones and the patches they name
// included, and new names come after. An input with a TEXTURE2 of its own relies on
// nothing: PNAMES is rebuilt from use.
TEST(TexturePack, KeepsThePatchNumbersAnIwadsTexture2ReadsThrough) {
    TempDir dir;
    // The second W1 and the unused ONLYT2 are what a rebuilt PNAMES would lose. WALL uses index 1,
    // W2. Of the two patch lumps only ONLYT2 is named in PNAMES; STRAY is named nowhere.
    WadBuilder()
        .lump("PNAMES", pnamesLump({"W1", "W2", "ONLYT2", "W1"}))
        .lump("TEXTURE1", textureLump({{"WALL", 8, 8, {{0, 0, 1}}}}, Layout::doom))
        .marker("P_START").lump("ONLYT2", filled(16, 1)).lump("STRAY", filled(16, 2)).marker("P_END")
        .write(dir / "pack.wad");
    WadBuilder()
        .lump("PNAMES", pnamesLump({"N1"}))
        .lump("TEXTURE1", textureLump({{"NEW", 8, 8, {{0, 0, 0}}}, {"WALL0", 8, 8, {{0, 0, 0}}}}, Layout::doom))
        .write(dir / "other.wad");

    // The pack comes second on purpose: its names must still take the first positions, ahead of
    // those of an input read earlier.
    auto result = runTorvanel(dir.path(), {"other.wad", "pack.wad", "-o", "out.wad"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Not adding unused lump PP:STRAY\n"), std::string::npos) << result.out;
    // ONLYT2 is used by no texture here, yet it must not be reported as left out, because its name
    // in PNAMES keeps it. STRAY has no such name and is dropped.
    EXPECT_EQ(result.out.find("PP:ONLYT2"), std::string::npos) << result.out;
    const ReadWad out = readWadFile(dir / "out.wad");
    // The pack's four names keep positions 0 to 3, the repeated W1 among them, and N1 follows at
    // 4.
    EXPECT_EQ(parsePnames(out.lumps[1].data), (std::vector<std::string>{"W1", "W2", "ONLYT2", "W1", "N1"}));
    // NEW and WALL0 move from patch 0 to 4, where N1 now is, and WALL keeps 1. The textures stay
    // in input order; sorting would put WALL before WALL0.
    EXPECT_EQ(parseTextureLump(out.lumps[0].data, Layout::doom),
              (std::vector<TextureSpec>{{"NEW", 8, 8, {{0, 0, 4}}}, {"WALL0", 8, 8, {{0, 0, 4}}},
                                        {"WALL", 8, 8, {{0, 0, 1}}}}));

    // The pack's positions hold in either order, and when a later input's textures come
    // with a TEXTURE2 of their own.
    WadBuilder()
        .lump("PNAMES", pnamesLump({"X", "N1"}))
        .lump("TEXTURE1", textureLump({{"NEW", 8, 8, {{0, 0, 1}}}}, Layout::doom))
        .lump("TEXTURE2", textureLump({{"T2", 8, 8, {{0, 0, 1}}}}, Layout::doom))
        .write(dir / "full.wad");
    // Paired with pack.wad, either input adds only N1 at the end; the X of full.wad is used by no
    // texture and is left out. With full.wad alone nothing has to be preserved, so PNAMES shrinks
    // to N1.
    for (const auto& [order, names] :
         {std::pair{std::vector<std::string>{"pack.wad", "other.wad"}, std::vector<std::string>{"W1", "W2", "ONLYT2", "W1", "N1"}},
          std::pair{std::vector<std::string>{"pack.wad", "full.wad"}, std::vector<std::string>{"W1", "W2", "ONLYT2", "W1", "N1"}},
          std::pair{std::vector<std::string>{"full.wad", "full.wad"}, std::vector<std::string>{"N1"}}}) {
        std::vector<std::string> args = order;
        // -w is needed because each round writes order.wad again. The arguments are a copy, as
        // `order` is also used in the failure text.
        args.insert(args.end(), {"-o", "order.wad", "-w"});
        auto run = runTorvanel(dir.path(), args);
        ASSERT_EQ(run.status, 0) << run.err;
        // PNAMES is lump 1 in each of these outputs, since TEXTURE1 is written before it, and a
        // TEXTURE2, if there is one, after it.
        EXPECT_EQ(parsePnames(readWadFile(dir / "order.wad").lumps[1].data), names) << order[0] << " " << order[1];
    }
}

// --iwad=NAME without a folder is looked for as ports look for an IWAD: the current
// folder, DOOMWADDIR, then each folder of DOOMWADPATH.
TEST(Iwad, NameWithoutAFolderIsFoundInTheWadFolders) {
    TempDir dir;
    std::filesystem::create_directories(dir / "dir");
    std::filesystem::create_directories(dir / "p1");
    std::filesystem::create_directories(dir / "p2");
    auto iwadIn = [&](const std::string& folder, const std::string& texture) {
        WadBuilder("IWAD")
            .lump("PNAMES", pnamesLump({"WALLA"}))
            .lump("TEXTURE1", textureLump({{texture, 8, 8, {{0, 0, 0}}}}, Layout::doom))
            .write(dir / folder / "game.wad");
    };
    // Only p2 has a game.wad at first. The copies that should win are added one at a time further
    // down, so each run has a less preferred file to pass over; creating them all here would leave
    // the later places untested.
    iwadIn("p2", "FROMP2");
    WadBuilder().lump("A", filled(1, 1)).write(dir / "a.wad");
    // Starts the program directly because these runs need their own environment. Both variables
    // are listed for unsetting, so that values from the shell running the tests can't decide which
    // IWAD is found.
    auto run = [&](std::vector<std::pair<std::string, std::string>> env, const std::string& iwad) {
        testproc::Run launch;
        launch.args = {TORVANEL_EXE, "a.wad", "a.wad", "--iwad=" + iwad, "-n"};
        launch.cwd = dir.path();
        launch.unsetEnv = {"DOOMWADDIR", "DOOMWADPATH"};
        launch.setEnv = std::move(env);
        return testproc::run(launch);
    };
#ifdef _WIN32
    // Windows paths contain a colon after the drive letter, so lists of folders there are split at
    // semicolons.
    const std::string separator = ";";
#else
    const std::string separator = ":";
#endif
    const std::string path = (dir / "p1").string() + separator + (dir / "p2").string();
    // The leading separator puts an empty entry at the front of the list. The search has to get
    // past it, and past p1, which has no game.wad yet, to reach the file in p2.
    auto fromPath = run({{"DOOMWADPATH", separator + path}}, "game.wad");
    EXPECT_EQ(fromPath.status, 0) << fromPath.err;
    EXPECT_NE(fromPath.out.find("Reading IWAD " + (dir / "p2" / "game.wad").string() + "...\n"), std::string::npos)
        << fromPath.out;

    iwadIn("p1", "FROMP1");
    iwadIn("dir", "FROMDIR");
    // All three folders hold the file now, so the result shows that DOOMWADDIR is tried before
    // DOOMWADPATH.
    auto fromDir = run({{"DOOMWADDIR", (dir / "dir").string()}, {"DOOMWADPATH", path}}, "game.wad");
    EXPECT_NE(fromDir.out.find("Reading IWAD " + (dir / "dir" / "game.wad").string() + "...\n"), std::string::npos)
        << fromDir.out;
    // Without DOOMWADDIR the list is searched from left to right, so p1 wins although p2 would do
    // as well.
    auto firstOfPath = run({{"DOOMWADPATH", path}}, "game.wad");
    EXPECT_NE(firstOfPath.out.find("Reading IWAD " + (dir / "p1" / "game.wad").string() + "...\n"), std::string::npos)
        << firstOfPath.out;

    iwadIn(".", "HERE");
    // The current folder comes before DOOMWADDIR, and the file is then reported by its bare name
    // with no folder in front.
    auto here = run({{"DOOMWADDIR", (dir / "dir").string()}}, "game.wad");
    EXPECT_NE(here.out.find("Reading IWAD game.wad...\n"), std::string::npos) << here.out;

    // A name with a folder is taken as it is; one found nowhere is missing.
    auto withFolder = run({{"DOOMWADDIR", (dir / "dir").string()}}, "./none/game.wad");
    EXPECT_EQ(withFolder.status, 255);
    EXPECT_EQ(withFolder.err, "The file ./none/game.wad does not exists.\n");
    auto nowhere = run({{"DOOMWADDIR", (dir / "dir").string()}, {"DOOMWADPATH", path}}, "other.wad");
    EXPECT_EQ(nowhere.status, 255);
    EXPECT_EQ(nowhere.err, "The file other.wad does not exists.\n");
}

namespace {

// Maps of binary sidedefs and sectors, each record's names given in order (a sidedef's
// upper, middle and lower texture; a sector's floor and ceiling flat).
Bytes sidedefs(const std::vector<std::array<std::string, 3>>& sides) {
    // Each record is 30 bytes: two 16-bit offsets, the three names at 8 bytes each and a 16-bit
    // sector number. A wrong length would shift the records after the first.
    Bytes data;
    for (const auto& side : sides) {
        appendU16(data, 0);
        appendU16(data, 0);
        for (const std::string& name : side)
            appendName(data, name, 8);
        appendU16(data, 0);
    }
    return data;
}

Bytes sectors(const std::vector<std::array<std::string, 2>>& flats) {
    // Each record is 26 bytes: heights 0 and 128, two 8-byte names and three 16-bit numbers, all
    // zero.
    Bytes data;
    for (const auto& sector : flats) {
        appendU16(data, 0);
        appendU16(data, 128);
        for (const std::string& name : sector)
            appendName(data, name, 8);
        for (int k = 0; k < 3; ++k)
            appendU16(data, 0);
    }
    return data;
}

// For merges with several findings or with none. Only the message texts are compared, without the
// "Check: " prefix, the remedies or the lumps, which CheckCase covers.
struct FindingsCase {
    const char* name;
    std::function<void(const TempDir&)> write; // writes a.wad and b.wad (and iwad.wad)
    std::vector<std::string> options;
    std::vector<std::string> messages; // of the report's checks, in any order
};

// These rows try the limits of each check, so what must not be reported matters as much as what
// must. An empty message list says the merge gives no finding.
const FindingsCase kFindings[] = {
    {"ExactlyAtTheLumpLimit",
     [](const TempDir& dir) {
         // The counterpart of LumpLimit: 4046 lumps are exactly the limit and must pass without a
         // finding.
         WadBuilder many;
         for (int i = 0; i < 4046; ++i)
             many.lump("L" + std::to_string(i), filled(1, 1));
         many.write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {},
     {}},
    {"EverySidedefAndSectorIsRead",
     [](const TempDir& dir) {
         // The first sidedef and the first sector use known names, and the unknown ones are all in
         // the second records. Reading only one record, or stepping by a wrong length, would miss
         // them.
         writeIwad(dir);
         WadBuilder().marker("MAP01").lump("THINGS", filled(10, 0))
             .lump("SIDEDEFS", sidedefs({{"-", "STONE", "-"}, {"UPPER2", "MIDDLE2", "LOWER2"}}))
             .lump("SECTORS", sectors({{"FLOOR1", "FLOOR1"}, {"FLOOR2", "CEIL2"}}))
             .write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     {"map MAP01 uses the texture UPPER2, which neither the output nor iwad.wad defines.",
      "map MAP01 uses the texture MIDDLE2, which neither the output nor iwad.wad defines.",
      "map MAP01 uses the texture LOWER2, which neither the output nor iwad.wad defines.",
      "map MAP01 uses the flat FLOOR2, which neither the output nor iwad.wad defines.",
      "map MAP01 uses the flat CEIL2, which neither the output nor iwad.wad defines."}},
    {"NamesAreLookedUpWithoutRegardToCase",
     [](const TempDir& dir) {
         // The IWAD has STONE and FLOOR1 in capitals while the map names them in small letters,
         // and still nothing may be reported.
         writeIwad(dir);
         writeMapWad(dir, "stone", "floor1");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     {}},
    {"OneFindingPerNameAndMap",
     [](const TempDir& dir) {
         // Each map names the missing texture three times, once in small letters. That is one
         // finding for the map, but MAP02 gets its own, so two are expected rather than six or
         // one.
         writeIwad(dir);
         const Bytes sides = sidedefs({{"NOSUCH", "NOSUCH", "-"}, {"nosuch", "-", "-"}});
         const Bytes flats = sectors({{"FLOOR1", "FLOOR1"}});
         WadBuilder()
             .marker("MAP01").lump("THINGS", filled(10, 0)).lump("SIDEDEFS", sides).lump("SECTORS", flats)
             .marker("MAP02").lump("THINGS", filled(10, 0)).lump("SIDEDEFS", sides).lump("SECTORS", flats)
             .write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     {"map MAP01 uses the texture NOSUCH, which neither the output nor iwad.wad defines.",
      "map MAP02 uses the texture NOSUCH, which neither the output nor iwad.wad defines."}},
    {"TextmapFloorAndCeilingAreFlats",
     [](const TempDir& dir) {
         // STONE exists, but as a texture, so using it for a ceiling is a finding: floors and
         // ceilings are looked up among the flats. TextureFloor in mixed case shows that the key
         // is recognised whatever its case.
         writeIwad(dir);
         WadBuilder().marker("MAP01")
             .lump("TEXTMAP", textBytes("namespace = \"doom\";\n"
                                        "sidedef { texturemiddle = \"STONE\"; sector = 0; }\n"
                                        "sector { texturefloor = \"FLOOR1\"; textureceiling = \"STONE\"; }\n"
                                        "sector { TextureFloor = \"NOFLAT\"; textureceiling = \"FLOOR1\"; }\n"))
             .marker("ENDMAP").write(dir / "a.wad");
         WadBuilder().write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     {"map MAP01 uses the flat STONE, which neither the output nor iwad.wad defines.",
      "map MAP01 uses the flat NOFLAT, which neither the output nor iwad.wad defines."}},
    {"MapTexturesAreFoundInTheOutputsOwnTexture1",
     [](const TempDir& dir) {
         // NEWWALL is in neither the map's own input nor the IWAD. The texture comes from b.wad,
         // so the check has to look at the merged result.
         writeIwad(dir);
         writeMapWad(dir, "NEWWALL", "FLOOR1");
         WadBuilder().lump("PNAMES", pnamesLump({"WALLA"}))
             .lump("TEXTURE1", textureLump({{"NEWWALL", 8, 8, {{0, 0, 0}}}}, Layout::doom)).write(dir / "b.wad");
     },
     {"--iwad=iwad.wad"},
     {}},
    {"MirroredPairCoversBothFrames",
     [](const TempDir& dir) {
         // TROOA2C8 is rotation 2 of frame A and rotation 8 of frame C, so it clashes with TROOC0
         // but not with TROOA1. Sorted, TROOC0 comes last, which gives the wording in which the
         // rotation-0 lump wins.
         WadBuilder().marker("S_START").lump("TROOA2C8", filled(8, 1)).marker("S_END").write(dir / "a.wad");
         WadBuilder().marker("S_START").lump("TROOC0", filled(8, 2)).lump("TROOA1", filled(8, 2)).marker("S_END")
             .write(dir / "b.wad");
     },
     {},
     {"sprite frame TROOC has both a rotation-0 lump (TROOC0 (b.wad, lump 1)) and rotated lumps (TROOA2C8 (a.wad, "
      "lump 1)): engines show the rotation-0 lump from every angle and ignore the rotated ones, which come before "
      "it."}},
    {"RotationZeroAmongRotations",
     [](const TempDir& dir) {
         // Without sorting the order is TROOA1, TROOA0, TROOA2, with the rotation-0 lump in the
         // middle, so neither kind wins outright and a third wording is used. Sorting would move
         // TROOA0 to the front and lose the case.
         WadBuilder().marker("S_START").lump("TROOA1", filled(8, 1)).marker("S_END").write(dir / "a.wad");
         WadBuilder().marker("S_START").lump("TROOA0", filled(8, 2)).lump("TROOA2", filled(8, 2)).marker("S_END")
             .write(dir / "b.wad");
     },
     {"--sort-ns=false"},
     {"sprite frame TROOA has both a rotation-0 lump (TROOA0 (b.wad, lump 1)) and rotated lumps (TROOA1 (a.wad, lump "
      "1), TROOA2 (b.wad, lump 2)): engines show, from each angle, whichever of them comes last in the output."}},
    {"EveryPairIsMatchedByItsOwnFrame",
     [](const TempDir& dir) {
         // Rotation 8 of frame A and rotation 7 of frame B are each covered twice. TROOB8 is the
         // trap: the 8 in TROOA2A8 belongs to frame A, so a check that ignored the frame letter
         // would report a third finding.
         WadBuilder().marker("S_START").lump("TROOA2A8", filled(8, 1)).lump("TROOB3B7", filled(8, 1)).marker("S_END")
             .write(dir / "a.wad");
         WadBuilder().marker("S_START").lump("TROOA8", filled(8, 2)).lump("TROOB7", filled(8, 2))
             .lump("TROOB8", filled(8, 2)).marker("S_END").write(dir / "b.wad");
     },
     {},
     {"sprite frame TROOA rotation 8 is covered by more than one lump: TROOA2A8 (a.wad, lump 1), TROOA8 (b.wad, lump "
      "1).",
      "sprite frame TROOB rotation 7 is covered by more than one lump: TROOB3B7 (a.wad, lump 2), TROOB7 (b.wad, lump "
      "2)."}},
};

void PrintTo(const FindingsCase& c, std::ostream* os) { *os << c.name; }

class CheckFindings : public ::testing::TestWithParam<FindingsCase> {};

} // namespace

TEST_P(CheckFindings, AreExactlyThese) {
    const FindingsCase& c = GetParam();
    TempDir dir;
    c.write(dir);
    auto result = mergeWithReport(dir, c.options);
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> messages;
    const json report = json::parse(readFile(dir / "report.json"));
    for (const json& check : report["checks"])
        messages.push_back(check["message"]);
    // Which findings, not their order, is what the cases hold.
    std::vector<std::string> expected = c.messages;
    // Sorting both lists removes the order but keeps repeats, so a finding reported twice still
    // fails the test, as does an extra or a lost one.
    std::sort(messages.begin(), messages.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(messages, expected) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckFindings, ::testing::ValuesIn(kFindings),
                         [](const auto& row) { return std::string(row.param.name); });
