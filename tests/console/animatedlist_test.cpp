/*
 * Feeds hand-built ANIMATED and SWITCHES tables to an AnimatedList and compares the merged
 * entries, the console text and the bytes written back with fixed expectations. The first tests
 * call the class directly, handing it tables through a ReadStream or lumps through addWad; the
 * later ones put the same kinds of table into WAD files, run the built program on them and read
 * its output WAD, status and error text. One list of malformed tables serves the direct reads,
 * addWad and the whole program, so a case added there is tried at all three levels.
 */
#include "animatedlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "expectthrow.h"
#include "process.h"
#include "runtorvanel.h"
#include "tablebuilder.h"
#include "wadbuilder.h"

using namespace torvanel;

namespace {

// Table records laid out by the fixture kit, independently of the code under test.
constexpr auto* anim = &testwad::animatedRecord;
// Takes the two names and then a 16-bit number. A number of 0 makes the record a terminator even
// when its names are filled in, so an entry that should be kept needs a nonzero number.
constexpr auto* sw = &testwad::switchRecord;

// Full-length terminators: 23 bytes for ANIMATED and 20 for SWITCHES, the same sizes as their
// ordinary records. kMalformed is built from both while the program starts, so they have to stay
// defined above it in this file.
const Bytes kAnimEnd = testwad::animatedEnd();
const Bytes kSwEnd = testwad::switchesEnd();

// Joins records into the bytes of one lump. No terminator is added, so each table spells out its
// own or leaves it out on purpose.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Keeps the first `size` bytes. The argument is a copy, so cutting kSwEnd leaves the shared
// constant whole. A size beyond the end would pad with zeros instead of cutting.
Bytes cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// The members are built in the order they are declared, and each takes the one before it, so that
// order must stay. The false turns colour off, which lets tests compare messages as plain text.
struct Fixture {
    std::ostringstream out;
    Console console{out, false};
    AnimatedList list{console};
};

// One merge: lumps to read in order, and the complete state expected afterwards. Both entry lists
// and the message text are compared whole, so an empty list or "" asserts that nothing was kept or
// printed.
struct MergeCase {
    const char* title;
    std::vector<Bytes> animatedLumps;
    std::vector<Bytes> switchesLumps;
    std::vector<AnimateDef> animated;
    std::vector<SwitchesDef> switches;
    std::string messages;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MergeCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.title; }

class AnimatedListMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(AnimatedListMerge, KeepsOneEntryPerNamePair) {
    const MergeCase& c = GetParam();
    Fixture f;
    // Each lump gets a stream of its own while the list stays the same, so a second lump is read
    // from its first byte and merged over the entries of the one before.
    for (const Bytes& lump : c.animatedLumps) {
        ReadStream s(lump);
        f.list.readAnimated(s);
    }
    for (const Bytes& lump : c.switchesLumps) {
        ReadStream s(lump);
        f.list.readSwitches(s);
    }
    EXPECT_EQ(f.list.animated(), c.animated);
    EXPECT_EQ(f.list.switches(), c.switches);
    EXPECT_EQ(f.out.str(), c.messages);
}

// An entry is matched by its two names, in order and with case. A match replaces the whole entry
// but keeps its place: BLODGR4 - BLODGR1 read with speed 8 and later 16 stays at index 0 with 16,
// and SLIME04 - SLIME01 goes from kind 0 to kind 1. Each match prints one warning, even if nothing
// changes. In ANIMATED a first byte of 255 ends the table, whatever follows it. The titles become
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatedListMerge,
    testing::Values(
        MergeCase{"LaterSpeedKeepsFirstPosition",
                  {cat({anim(1, "BLODGR4", "BLODGR1", 8), anim(0, "NUKAGE3", "NUKAGE1", 8), kAnimEnd}),
                   cat({anim(1, "BLODGR4", "BLODGR1", 16), kAnimEnd})},
                  {},
                  {{1, "BLODGR4", "BLODGR1", 16}, {0, "NUKAGE3", "NUKAGE1", 8}},
                  {},
                  "Overwriting animated texture BLODGR4 - BLODGR1\n"},
        MergeCase{"KindIsNotPartOfTheMatch",
                  {cat({anim(0, "SLIME04", "SLIME01", 8), kAnimEnd}), cat({anim(1, "SLIME04", "SLIME01", 8), kAnimEnd})},
                  {},
                  {{1, "SLIME04", "SLIME01", 8}},
                  {},
                  "Overwriting animated texture SLIME04 - SLIME01\n"},
        MergeCase{"NamesMatchExactlyWithCase",
                  {cat({anim(0, "SLIME04", "SLIME01", 8), anim(0, "slime04", "SLIME01", 8),
                        anim(0, "SLIME01", "SLIME04", 8), kAnimEnd})},
                  {},
                  {{0, "SLIME04", "SLIME01", 8}, {0, "slime04", "SLIME01", 8}, {0, "SLIME01", "SLIME04", 8}},
                  {},
                  ""},
        MergeCase{"IdenticalEntryInSameLumpStillWarns",
                  {cat({anim(0, "FWATER4", "FWATER1", 8), anim(0, "FWATER4", "FWATER1", 8), kAnimEnd})},
                  {},
                  {{0, "FWATER4", "FWATER1", 8}},
                  {},
                  "Overwriting animated texture FWATER4 - FWATER1\n"},
        MergeCase{"TerminatorByteAloneAndBytesAfterIt",
                  {Bytes{255}, cat({anim(1, "A2", "A1", 3), Bytes{255, 1, 2, 3}})},
                  {},
                  {{1, "A2", "A1", 3}},
                  {},
                  ""},
        MergeCase{"NineCharacterNamesFillTheField",
                  {cat({anim(1, "ABCDEFGHI", "123456789", 0xFFFFFFFF), kAnimEnd})},
                  {},
                  {{1, "ABCDEFGHI", "123456789", 0xFFFFFFFF}},
                  {},
                  ""},
        MergeCase{"LaterEpisodeWins",
                  {},
                  {cat({sw("SW1BRCOM", "SW2BRCOM", 1), sw("SW1STONE", "SW2STONE", 2), kSwEnd}),
                   cat({sw("SW1BRCOM", "SW2BRCOM", 3), kSwEnd})},
                  {},
                  {{"SW1BRCOM", "SW2BRCOM", 3}, {"SW1STONE", "SW2STONE", 2}},
                  "Overwriting switch textures SW1BRCOM - SW2BRCOM\n"},
        MergeCase{"TerminatorWithNamesIsStillTheTerminator",
                  {},
                  {cat({sw("SW1A", "SW2A", 1), sw("SW1B", "SW2B", 0), sw("SW1C", "SW2C", 1)})},
                  {},
                  {{"SW1A", "SW2A", 1}},
                  ""},
        MergeCase{"SwitchMatchInSameLump",
                  {},
                  {cat({sw("SW1A", "SW2A", 1), sw("SW1A", "SW2B", 1), sw("SW1A", "SW2A", 1), kSwEnd})},
                  {},
                  {{"SW1A", "SW2A", 1}, {"SW1A", "SW2B", 1}},
                  "Overwriting switch textures SW1A - SW2A\n"}),
    [](const auto& p) { return std::string(p.param.title); });

// `switches` picks the reader and the lump name; `data` is a table that stops before its
// terminator is complete.
struct MalformedCase {
    const char* title;
    bool switches;
    Bytes data;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.title; }

// The cuts follow the record layouts. An ANIMATED record is 1 byte of kind, two 9-byte names and 4
// bytes of speed, so 21 bytes end halfway through the speed and 5 end inside the first name. A
// SWITCHES record is two 9-byte names and a 2-byte number, so 39 bytes are one whole record and a
// terminator lacking its last byte, and 12 end inside the second name.
const std::vector<MalformedCase> kMalformed{
    {"AnimatedEmpty", false, {}},
    {"AnimatedWithoutTerminator", false, anim(1, "BLODGR4", "BLODGR1", 8)},
    {"AnimatedCutInSpeed", false, cut(cat({anim(1, "BLODGR4", "BLODGR1", 8), kAnimEnd}), 21)},
    {"AnimatedCutInName", false, cut(anim(1, "BLODGR4", "BLODGR1", 8), 5)},
    {"AnimatedCutAfterKind", false, Bytes{1}},
    {"SwitchesEmpty", true, {}},
    {"SwitchesWithoutTerminator", true, cat({sw("SW1A", "SW2A", 1), sw("SW1B", "SW2B", 1)})},
    {"SwitchesTerminatorCutShort", true, cut(cat({sw("SW1A", "SW2A", 1), kSwEnd}), 39)},
    {"SwitchesCutInNames", true, cut(kSwEnd, 12)},
};

class AnimatedListMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(AnimatedListMalformed, TableWithoutItsTerminatorThrows) {
    const MalformedCase& c = GetParam();
    Fixture f;
    ReadStream s(c.data);
    // Read directly, a short table gives the stream's own error. The lump and input names are
    // added a level higher, by addWad.
    EXPECT_THROW_MSG(c.switches ? f.list.readSwitches(s) : f.list.readAnimated(s), StreamError,
                     "not enough data in stream");
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatedListMalformed, testing::ValuesIn(kMalformed),
                         [](const auto& p) { return std::string(p.param.title); });

// With colour on, each warning opens with the light red sequence and is reset before its newline,
// so the colour doesn't run on into the next line.
TEST(AnimatedList, OverwriteWarningsAreLightRed) {
    std::ostringstream out;
    Console console(out, true);
    AnimatedList list(console);
    Bytes animated = cat({anim(0, "A2", "A1", 8), anim(0, "A2", "A1", 4), kAnimEnd});
    Bytes switches = cat({sw("S1", "S2", 1), sw("S1", "S2", 2), kSwEnd});
    ReadStream a(animated), s(switches);
    list.readAnimated(a);
    list.readSwitches(s);
    const std::string red = colorSequence(Color::lightRed);
    EXPECT_EQ(out.str(), red + "Overwriting animated texture A2 - A1\x1b[0m\n" + red +
                             "Overwriting switch textures S1 - S2\x1b[0m\n");
}

TEST(AnimatedList, WritesTablesWithTheirTerminators) {
    Fixture f;
    WAD empty(WADType::pwad);
    // An empty list still writes a table made of the terminator alone. Leaving out a table without
    // entries is decided outside these two methods, as OnlyTheTablesThatHaveEntriesAreWritten
    // shows.
    f.list.writeAnimated(empty);
    f.list.writeSwitches(empty);
    EXPECT_EQ(empty.lumps().get("ANIMATED")->data(), kAnimEnd);
    EXPECT_EQ(empty.lumps().get("SWITCHES")->data(), kSwEnd);

    // The values are chosen to expose layout mistakes: ABCDEFGHI fills all nine bytes while X
    // needs padding, and 0x01020304 and 0xABCD change if their bytes are swapped. The input must
    // come back byte for byte.
    Bytes animated = cat({anim(1, "BLODGR4", "BLODGR1", 8), anim(0, "ABCDEFGHI", "X", 0x01020304), kAnimEnd});
    Bytes switches = cat({sw("SW1BRCOM", "SW2BRCOM", 1), sw("SW1STON1", "SW2STON1", 0xABCD), kSwEnd});
    ReadStream a(animated), s(switches);
    f.list.readAnimated(a);
    f.list.readSwitches(s);
    WAD output(WADType::pwad);
    f.list.writeAnimated(output);
    f.list.writeSwitches(output);
    ASSERT_EQ(output.lumps().length(), 2u);
    EXPECT_EQ(output.lumps().at(0)->name(), "ANIMATED");
    EXPECT_EQ(output.lumps().at(0)->data(), animated);
    // Two entries and the terminator, 23 bytes each, make 69; the switches below make 3 * 20 = 60.
    EXPECT_EQ(output.lumps().at(0)->size(), 23u * 3);
    EXPECT_EQ(output.lumps().at(1)->name(), "SWITCHES");
    EXPECT_EQ(output.lumps().at(1)->data(), switches);
    EXPECT_EQ(output.lumps().at(1)->size(), 20u * 3);
}

TEST(AnimatedList, FindReturnsPositionOfThePairOrMinusOne) {
    Fixture f;
    Bytes animated = cat({anim(1, "A2", "A1", 8), anim(1, "B2", "B1", 8), kAnimEnd});
    Bytes switches = cat({sw("S1", "S2", 1), kSwEnd});
    ReadStream a(animated), s(switches);
    f.list.readAnimated(a);
    f.list.readSwitches(s);
    // Kind 0 and speed 99 differ from the stored entry, yet position 1 is found, because the names
    // alone decide. Swapping the names gives another pair and -1.
    EXPECT_EQ(f.list.findAnimated({0, "B2", "B1", 99}), 1);
    EXPECT_EQ(f.list.findAnimated({1, "B1", "B2", 8}), -1);
    EXPECT_EQ(f.list.findSwitch({"S1", "S2", 7}), 0);
    EXPECT_EQ(f.list.findSwitch({"S2", "S1", 1}), -1);
}

TEST(AnimatedList, AddWadReadsTheLastLumpOfEachNameAndClaimsOnlyIt) {
    Fixture f;
    WAD wad(WADType::pwad);
    // Of two ANIMATED lumps the later one is read and the earlier contributes nothing. Only a lump
    // that was read is marked used, so OLD2 - OLD1 stays unclaimed, as does the ANIMDEFS lump.
    auto firstAnimated = wad.addLump(std::make_shared<Lump>("ANIMATED", cat({anim(0, "OLD2", "OLD1", 8), kAnimEnd})));
    auto lastAnimated = wad.addLump(std::make_shared<Lump>("ANIMATED", cat({anim(0, "NEW2", "NEW1", 8), kAnimEnd})));
    auto switches = wad.addLump(std::make_shared<Lump>("SWITCHES", cat({sw("SW1A", "SW2A", 1), kSwEnd})));
    auto other = wad.addLump(std::make_shared<Lump>("ANIMDEFS", Bytes{'x'}));
    f.list.addWad(wad, "a.wad");
    EXPECT_EQ(f.list.animated(), (std::vector<AnimateDef>{{0, "NEW2", "NEW1", 8}}));
    EXPECT_EQ(f.list.switches(), (std::vector<SwitchesDef>{{"SW1A", "SW2A", 1}}));
    EXPECT_FALSE(firstAnimated->used());
    EXPECT_TRUE(lastAnimated->used());
    EXPECT_TRUE(switches->used());
    EXPECT_FALSE(other->used());

    // A WAD without either table is no error and leaves the entries of earlier inputs in place.
    WAD none(WADType::pwad);
    none.addLump(std::make_shared<Lump>("LOOSE", Bytes{'x'}));
    f.list.addWad(none, "b.wad");
    EXPECT_EQ(f.list.animated().size(), 1u);
}

TEST(AnimatedList, AddWadNamesTheInputAndLumpOfAMalformedTable) {
    for (const MalformedCase& c : kMalformed) {
        // A fresh fixture for each case keeps entries read before one error out of the next case.
        // The loop is a single test, so the trace below is what names the failing case.
        Fixture f;
        WAD wad(WADType::pwad);
        const std::string lumpName = c.switches ? "SWITCHES" : "ANIMATED";
        wad.addLump(std::make_shared<Lump>(lumpName, c.data));
        SCOPED_TRACE(c.title);
        // addWad turns the StreamError into an AnimatedError that names the lump and the input as
        // given, and keeps the stream's text at the end.
        EXPECT_THROW_MSG(f.list.addWad(wad, "dir/b.wad"), AnimatedError,
                         lumpName + " of dir/b.wad ends before its terminator record: not enough data in stream");
    }
}

// Whole-process runs of the built program.


TEST(AnimatedInOutput, TablesOfTwoInputsAreMergedAndWrittenAfterTheTextLumps) {
    testwad::TempDir dir;
    testwad::WadBuilder()
        .lump("LOOSE", "l")
        .lump("ANIMATED", cat({anim(1, "BLODGR4", "BLODGR1", 8), anim(0, "NUKAGE3", "NUKAGE1", 8), kAnimEnd}))
        .lump("SWITCHES", cat({sw("SW1BRCOM", "SW2BRCOM", 1), kSwEnd}))
        .marker("FF_START")
        .lump("FLAT1", "f")
        .marker("FF_END")
        .write(dir / "a.wad");
    // b.wad holds its tables in the opposite order to a.wad. The run still reports and writes
    // ANIMATED before SWITCHES, so the order of lumps in an input has no say.
    testwad::WadBuilder()
        .lump("SWITCHES", cat({sw("SW1BRCOM", "SW2BRCOM", 2), sw("SW1STONE", "SW2STONE", 3), kSwEnd}))
        .lump("ANIMATED", cat({anim(1, "BLODGR4", "BLODGR1", 16), kAnimEnd}))
        .lump("DECORATE", "d")
        .write(dir / "b.wad");

    testproc::Result r = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Searching for the three lines as one string also checks that both warnings directly follow
    // the line of the input that caused them.
    EXPECT_NE(r.out.find("Adding b.wad...\n"
                         "Overwriting animated texture BLODGR4 - BLODGR1\n"
                         "Overwriting switch textures SW1BRCOM - SW2BRCOM\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "");

    testwad::ReadWad out = testwad::readWadFile(dir / "out.wad");
    ASSERT_EQ(out.names(),
              (std::vector<std::string>{"LOOSE", "DECORATE", "ANIMATED", "SWITCHES", "FF_START", "FLAT1", "F_END"}));
    // BLODGR4 keeps the first place it got from a.wad but has the speed 16 of b.wad.
    EXPECT_EQ(out.lumps[2].data,
              cat({anim(1, "BLODGR4", "BLODGR1", 16), anim(0, "NUKAGE3", "NUKAGE1", 8), kAnimEnd}));
    EXPECT_EQ(out.lumps[3].data, cat({sw("SW1BRCOM", "SW2BRCOM", 2), sw("SW1STONE", "SW2STONE", 3), kSwEnd}));
}

TEST(AnimatedInOutput, OnlyTheTablesThatHaveEntriesAreWritten) {
    testwad::TempDir dir;
    testwad::WadBuilder().lump("SWITCHES", cat({sw("SW1A", "SW2A", 1), kSwEnd})).write(dir / "a.wad");
    // The lone 255 is a valid table with no entries, so the output gets no ANIMATED lump at all.
    testwad::WadBuilder().lump("ANIMATED", Bytes{255}).lump("LOOSE", "l").write(dir / "b.wad");
    testproc::Result r = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    testwad::ReadWad out = testwad::readWadFile(dir / "out.wad");
    ASSERT_EQ(out.names(), (std::vector<std::string>{"LOOSE", "SWITCHES"}));
    // One entry and the terminator, 20 bytes each.
    EXPECT_EQ(out.lumps[1].data.size(), 40u);
}

class AnimatedInOutputMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(AnimatedInOutputMalformed, EndsTheRunAndLeavesTheOutputAlone) {
    const MalformedCase& c = GetParam();
    const std::string lumpName = c.switches ? "SWITCHES" : "ANIMATED";
    testwad::TempDir dir;
    testwad::WadBuilder().lump("LOOSE", "l").write(dir / "a.wad");
    testwad::WadBuilder().lump(lumpName, c.data).write(dir / "b.wad");
    // The earlier output has known bytes, so the test can tell an untouched file from one that was
    // rewritten.
    const testwad::Bytes before = testwad::textBytes("an earlier output");
    testwad::writeFile(dir / "out.wad", before);

    // --overwrite is given so that the existing out.wad is not itself a reason to stop: the
    // malformed table has to be what ends the run.
    testproc::Result r = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad", "--overwrite"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: " + lumpName + " of b.wad ends before its terminator record: not enough data in stream\n");
    EXPECT_EQ(r.out.find("Writing"), std::string::npos) << r.out;
    EXPECT_EQ(testwad::readFile(dir / "out.wad"), before);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 3u); // a.wad, b.wad, out.wad: no stray file beside the output
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatedInOutputMalformed, testing::ValuesIn(kMalformed),
                         [](const auto& p) { return std::string(p.param.title); });

} // namespace
