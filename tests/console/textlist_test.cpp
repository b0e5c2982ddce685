/*
 * Checks how a TextList joins the text lumps of several WADs into one lump per name, first on WADs
 * built in memory and then through runs of the whole program. In the in-memory tests, makeWad
 * builds the inputs, addWad joins their unclaimed text lumps and marks them used, and
 * writeTextLumps fills an output WAD that outputLumps turns into plain pairs. Order matters:
 * inputs are added in merge order, and sorting or a size limit must be set before the step it
 * affects. Further tests cover the limits that stop a small input from growing into a huge join.
 */
#include "textlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "expectthrow.h"
#include "memorywad.h"
#include "process.h"
#include "runtorvanel.h"
#include "textlumps.h"
#include "util.h"
#include "wadbuilder.h"

using namespace torvanel;

namespace {

struct InputLump {
    std::string name;
    std::string data;
    bool used = false; // claimed by an earlier list
};

using Input = std::vector<InputLump>;

// Copies the strings by their length, so NUL and high bytes reach the WAD unchanged, and passes
// the used flag on so that addWad can meet lumps that are already claimed.
WAD makeWad(const Input& lumps) {
    std::vector<MemoryLump> memory;
    for (const InputLump& l : lumps)
        memory.push_back({l.name, Bytes(l.data.begin(), l.data.end()), l.used});
    return memoryWad(memory);
}

std::vector<std::pair<std::string, std::string>> outputLumps(const WAD& wad) {
    std::vector<std::pair<std::string, std::string>> out;
    wad.lumps().forEach([&](const LumpRef& l) { out.emplace_back(l->name(), std::string(l->data().begin(), l->data().end())); });
    return out;
}

size_t count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

struct JoinCase {
    const char* title;
    std::vector<Input> inputs;
    std::vector<std::pair<std::string, std::string>> written; // in first-appearance order
    // The complete console text, compared as a whole. A name that occurs n times unclaimed gives n
    // - 1 lines, because the first occurrence joins nothing.
    std::string messages;
};

// GoogleTest finds this through argument-dependent lookup, so it has to sit in the same namespace
// as JoinCase; a failing case then prints its title instead of raw bytes.
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.title; }

class TextListJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(TextListJoin, JoinsOccurrencesInInputOrder) {
    const JoinCase& c = GetParam();
    std::ostringstream out;
    Console console(out, false);
    TextList list(console);
    // The WADs stay in this vector to the end because their used flags are read after the output
    // is written. They are built completely before the first addWad, so growth of the vector
    // cannot move one the list has already seen.
    std::vector<WAD> wads;
    for (const Input& input : c.inputs)
        wads.push_back(makeWad(input));
    for (WAD& wad : wads)
        list.addWad(wad);

    WAD output(WADType::pwad);
    list.writeTextLumps(output);
    EXPECT_EQ(outputLumps(output), c.written);
    EXPECT_EQ(out.str(), c.messages);

    // Every lump that was joined is claimed; everything else is left to the later lists.
    for (WAD& wad : wads)
        wad.lumps().forEach([&](const LumpRef& l) {
            // Going by name alone also fits lumps that arrive claimed: in UsedLumpsAreSkipped two
            // of the three SCRIPTS lumps are used from the start, and the third becomes so when it
            // is added.
            bool joined = std::any_of(c.written.begin(), c.written.end(),
                                      [&](const auto& w) { return w.first == l->name(); });
            EXPECT_EQ(l->used(), joined) << l->name();
        });
}

// One newline goes between two occurrences whatever the texts end with, so "x\n" twice gives
// "x\n\nx\n", and an empty occurrence leaves just its newline. In the binary case the explicit
// lengths keep the NUL that would otherwise end the literal: 4 bytes, the newline and 1 byte make
// 6. Titles become test names and so must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextListJoin,
    testing::Values(
        JoinCase{"TwoInputs", {{{"DECORATE", "A"}}, {{"DECORATE", "B"}}}, {{"DECORATE", "A\nB"}},
                 "Merging text lump DECORATE\n"},
        JoinCase{"SameInputTwiceAndThirdInput",
                 {{{"MAPINFO", "m1"}, {"MAPINFO", "m2"}}, {{"MAPINFO", "m3"}}},
                 {{"MAPINFO", "m1\nm2\nm3"}},
                 "Merging text lump MAPINFO\nMerging text lump MAPINFO\n"},
        JoinCase{"IdenticalContentsJoinedAgain", {{{"SNDINFO", "x\n"}}, {{"SNDINFO", "x\n"}}},
                 {{"SNDINFO", "x\n\nx\n"}}, "Merging text lump SNDINFO\n"},
        JoinCase{"EmptyOccurrenceAddsOnlyItsSeparator", {{{"GLDEFS", "A"}}, {{"GLDEFS", ""}}}, {{"GLDEFS", "A\n"}},
                 "Merging text lump GLDEFS\n"},
        JoinCase{"EmptyFirstOccurrence", {{{"GLDEFS", ""}}, {{"GLDEFS", "B"}}}, {{"GLDEFS", "\nB"}},
                 "Merging text lump GLDEFS\n"},
        JoinCase{"OnlyTableNamesExactCase",
                 {{{"decorate", "a"}, {"DECORATX", "b"}, {"DECORAT", "c"}, {"LOOSE", "d"}, {"DD_DEFNS", "e"}}},
                 {{"DD_DEFNS", "e"}},
                 ""},
        JoinCase{"UsedLumpsAreSkipped",
                 {{{"SCRIPTS", "in a map", true}, {"SCRIPTS", "loose"}}, {{"SCRIPTS", "later", true}}},
                 {{"SCRIPTS", "loose"}},
                 ""},
        JoinCase{"NamesKeepFirstAppearanceOrder",
                 {{{"MAPINFO", "1"}, {"ANIMDEFS", "2"}}, {{"DECORATE", "3"}, {"MAPINFO", "4"}}},
                 {{"MAPINFO", "1\n4"}, {"ANIMDEFS", "2"}, {"DECORATE", "3"}},
                 "Merging text lump MAPINFO\n"},
        JoinCase{"BinaryBytesUntouched", {{{"LANGUAGE", std::string("\xff\x00\r\n", 4)}}, {{"LANGUAGE", "\x80"}}},
                 {{"LANGUAGE", std::string("\xff\x00\r\n\n\x80", 6)}}, "Merging text lump LANGUAGE\n"}),
    [](const auto& p) { return std::string(p.param.title); });

TEST(TextList, JoiningNeverChangesTheInputLumps) {
    std::ostringstream out;
    Console console(out, false);
    TextList list(console);
    WAD a = makeWad({{"DECORATE", "A"}});
    WAD b = makeWad({{"DECORATE", "B"}});
    list.addWad(a);
    list.addWad(b);
    EXPECT_EQ(a.lumps().get("DECORATE")->data(), Bytes{'A'});
    EXPECT_EQ(b.lumps().get("DECORATE")->data(), Bytes{'B'});
    EXPECT_EQ(list.lumps().get("DECORATE")->data, (Bytes{'A', '\n', 'B'}));
}

TEST(TextList, JoinedTextIsBoundedByWhatAWadCanHold) {
    // Directory entries may all point at the same bytes, so the joins are counted.
    std::ostringstream out;
    Console console(out, false);
    WAD a = makeWad({{"DECORATE", "hello"}, {"MAPINFO", "x"}});
    WAD b = makeWad({{"DECORATE", "world!"}});
    TextList fits(console, 13); // "hello", "x", then a newline and "world!": 13 bytes
    fits.addWad(a);
    fits.addWad(b);
    EXPECT_EQ(fits.lumps().get("DECORATE")->data, testwad::textBytes("hello\nworld!"));

    // Fresh WADs are needed because addWad skips used lumps: a and b again would add nothing, and
    // nothing would throw.
    WAD c = makeWad({{"DECORATE", "hello"}, {"MAPINFO", "x"}}); // a's lumps are claimed now
    WAD d = makeWad({{"DECORATE", "world!"}});
    // The first WAD still fits with 5 + 1 = 6 bytes; the second brings a newline and 6 more, 13 in
    // total, so the throw has to come from the second addWad. The total runs over all names, which
    // is why the one byte of MAPINFO decides the outcome: without it the sum would be 12.
    TextList tooSmall(console, 12);
    tooSmall.addWad(c);
    EXPECT_THROW_MSG(tooSmall.addWad(d), TextError,
                     "Merging text lump DECORATE would make the joined text lumps larger than a WAD can hold (12 bytes)");
}

TEST(TextList, JoinNoticeIsLightGreen) {
    std::ostringstream out;
    Console console(out, true);
    TextList list(console);
    WAD a = makeWad({{"DECORATE", "A"}, {"DECORATE", "B"}});
    list.addWad(a);
    EXPECT_EQ(out.str(), colorSequence(Color::lightGreen) + "Merging text lump DECORATE\x1b[0m\n");
}

TEST(TextList, SortByKeyWritesInByteOrderOfNames) {
    std::ostringstream out;
    Console console(out, false);
    TextList list(console);
    WAD a = makeWad({{"MAPINFO", "m"}, {"DECORATE", "d"}, {"ANIMDEFS", "a"}, {"DD_DEFNS", "x"}});
    list.addWad(a);
    // Sorting has to come before writeTextLumps, which writes the list in its current order.
    // Comparison is by bytes: DD_DEFNS precedes DECORATE because its second letter D is lower than
    // E.
    list.lumps().sortByKey();
    WAD output(WADType::pwad);
    list.writeTextLumps(output);
    EXPECT_EQ(outputLumps(output), (std::vector<std::pair<std::string, std::string>>{
                                       {"ANIMDEFS", "a"}, {"DD_DEFNS", "x"}, {"DECORATE", "d"}, {"MAPINFO", "m"}}));
}

TEST(TextLumpNames, TableHoldsTheFortyOneDistinctNames) {
    for (const char* name : {"DMXGUS", "MAPINFO", "ZMAPINFO", "S_SKIN", "X11R6RGB", "DD_DEFNS", "TEXTURES", "SCRIPTS"})
        EXPECT_GE(findName(textLumpNames, name), 0) << name;
    std::vector<std::string> sorted(textLumpNames.begin(), textLumpNames.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (const std::string& name : textLumpNames)
        EXPECT_LE(name.size(), 8u) << name;
}

// Whole-process runs of the built program.


struct ProcessCase {
    const char* title;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> written;
    // Expected both as the number of DECORATE notices and as the number of notices for any name,
    // so a join of another lump fails the case.
    size_t joinMessages;
    size_t looseOverwrites;
};

void PrintTo(const ProcessCase& c, std::ostream* os) { *os << c.title; }

class TextLumpsInOutput : public testing::TestWithParam<ProcessCase> {};

TEST_P(TextLumpsInOutput, WrittenRightAfterTheLooseLumps) {
    const ProcessCase& c = GetParam();
    testwad::TempDir dir;
    testwad::WadBuilder()
        .lump("LOOSE1", "l1")
        .lump("MAPINFO", "m1")
        .lump("DECORATE", "A")
        .marker("FF_START")
        .lump("FLAT1", "f")
        .marker("FF_END")
        .write(dir / "a.wad");
    testwad::WadBuilder().lump("DECORATE", "B").lump("ANIMDEFS", "x").lump("LOOSE2", "l2").write(dir / "b.wad");

    std::vector<std::string> args{"a.wad", "b.wad", "-o", "out.wad"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testproc::Result r = runTorvanel(dir.path(), args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(count(r.out, "Merging text lump DECORATE\n"), c.joinMessages);
    EXPECT_EQ(count(r.out, "Merging text lump"), c.joinMessages);
    EXPECT_EQ(count(r.out, "Overwriting loose lump DECORATE\n"), c.looseOverwrites);

    testwad::ReadWad out = testwad::readWadFile(dir / "out.wad");
    std::vector<std::pair<std::string, std::string>> lumps;
    for (const auto& l : out.lumps)
        lumps.emplace_back(l.name, std::string(l.data.begin(), l.data.end()));
    EXPECT_EQ(lumps, c.written);
}

using Lumps = std::vector<std::pair<std::string, std::string>>;
// The flat namespace as the output holds it: the input closes it with FF_END, the output with
// F_END. Markers are lumps without data.
const Lumps kNamespace{{"FF_START", ""}, {"FLAT1", "f"}, {"F_END", ""}};

Lumps concat(Lumps a, const Lumps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// With merging on, the loose lumps come first and the joined ones follow, by default in name
// order, otherwise as they first appeared: MAPINFO and DECORATE from a.wad, then ANIMDEFS from
// b.wad. With merging off, text lumps are ordinary loose lumps: the later DECORATE replaces the
// earlier one in its place, so its text is B alone.
INSTANTIATE_TEST_SUITE_P(
    Runs, TextLumpsInOutput,
    testing::Values(
        ProcessCase{"SortedByDefault",
                    {},
                    concat({{"LOOSE1", "l1"}, {"LOOSE2", "l2"}, {"ANIMDEFS", "x"}, {"DECORATE", "A\nB"}, {"MAPINFO", "m1"}},
                           kNamespace),
                    1,
                    0},
        ProcessCase{"UnsortedKeepsFirstAppearance",
                    {"--sort-text=false"},
                    concat({{"LOOSE1", "l1"}, {"LOOSE2", "l2"}, {"MAPINFO", "m1"}, {"DECORATE", "A\nB"}, {"ANIMDEFS", "x"}},
                           kNamespace),
                    1,
                    0},
        ProcessCase{"MergeTextOffLeavesLooseLumps",
                    {"--merge-text=false"},
                    concat({{"LOOSE1", "l1"}, {"MAPINFO", "m1"}, {"DECORATE", "B"}, {"ANIMDEFS", "x"}, {"LOOSE2", "l2"}},
                           kNamespace),
                    0,
                    1}),
    [](const auto& p) { return std::string(p.param.title); });

// Being a member of the flat namespace does not keep TEXTURES out of the join: t1 and t2 make the
// lump in front, and t1 remains alone between the markers. The names are asserted first because
// the indexes 0 and 2 below rely on them.
TEST(TextLumpsInOutput, LumpInsideANamespaceIsJoinedAndAlsoAMember) {
    testwad::TempDir dir;
    testwad::WadBuilder().marker("FF_START").lump("TEXTURES", "t1").marker("FF_END").write(dir / "a.wad");
    testwad::WadBuilder().lump("TEXTURES", "t2").write(dir / "b.wad");
    testproc::Result r = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    testwad::ReadWad out = testwad::readWadFile(dir / "out.wad");
    ASSERT_EQ(out.names(), (std::vector<std::string>{"TEXTURES", "FF_START", "TEXTURES", "F_END"}));
    EXPECT_EQ(out.lumps[0].data, testwad::textBytes("t1\nt2"));
    EXPECT_EQ(out.lumps[2].data, testwad::textBytes("t1"));
}

// Debian's freedoom WADs: of the mergeable names, freedm.wad carries ZMAPINFO and
// freedoom2.wad none, so freedm.wad given twice is what makes a real join.
TEST(TextLumpsInOutput, RealWadsJoinTheirTextLumps) {
    const std::filesystem::path doom = "/usr/share/games/doom";
    if (!std::filesystem::exists(doom / "freedoom2.wad") || !std::filesystem::exists(doom / "freedm.wad"))
        GTEST_SKIP() << "freedoom WADs are not installed";
    testwad::ReadWad freedm = testwad::readWadFile(doom / "freedm.wad");
    testwad::Bytes zmapinfo;
    for (const auto& l : freedm.lumps)
        if (l.name == "ZMAPINFO")
            zmapinfo = l.data;
    ASSERT_FALSE(zmapinfo.empty());
    testwad::Bytes twice = zmapinfo;
    twice.push_back('\n');
    twice.insert(twice.end(), zmapinfo.begin(), zmapinfo.end());

    struct Case {
        std::vector<std::string> inputs;
        testwad::Bytes expected;
        size_t joinMessages;
    };
    for (const Case& c : {Case{{"freedoom2.wad", "freedm.wad"}, zmapinfo, 0},
                          Case{{"freedoom2.wad", "freedm.wad", "freedm.wad"}, twice, 1}}) {
        testwad::TempDir dir;
        std::vector<std::string> args;
        for (const std::string& input : c.inputs)
            args.push_back((doom / input).string());
        args.insert(args.end(), {"-o", "out.wad"});
        testproc::Result r = runTorvanel(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count(r.out, "Merging text lump ZMAPINFO\n"), c.joinMessages);
        EXPECT_EQ(count(r.out, "Merging text lump"), c.joinMessages);

        testwad::ReadWad out = testwad::readWadFile(dir / "out.wad");
        std::vector<size_t> found;
        for (size_t i = 0; i < out.lumps.size(); ++i)
            if (findName(textLumpNames, out.lumps[i].name) >= 0)
                found.push_back(i);
        ASSERT_EQ(found.size(), 1u);
        const testwad::ReadLump& text = out.lumps[found[0]];
        EXPECT_EQ(text.name, "ZMAPINFO");
        EXPECT_EQ(text.data, c.expected);
        // After the loose lumps: nothing before it opens a namespace, and everything up
        // to the first namespace marker after it is a text lump or a later section.
        for (size_t i = 0; i < found[0]; ++i)
            EXPECT_EQ(out.lumps[i].name.find("_START"), std::string::npos) << out.lumps[i].name;
        // The index is unsigned, so without this check a value of 0 would make found[0] - 1 wrap
        // round and read far outside the vector.
        ASSERT_GT(found[0], 0u);
        EXPECT_FALSE(out.lumps[found[0] - 1].data.empty()); // a loose lump, never a marker
    }
}

} // namespace

TEST(TextList, JoinOfOneNameIsBoundedBy64TimesTheInputsPlus64MiB) {
    // 64 times 0 plus 64 MiB is 64 MiB; 64 times 1 MiB plus 64 MiB is 128 MiB. The third value is
    // too large for 64 bits, so the limit has to stop at the maximum instead of wrapping to a
    // small number.
    EXPECT_EQ(joinLimit(0), 64u << 20);
    EXPECT_EQ(joinLimit(1 << 20), 128u << 20);
    EXPECT_EQ(joinLimit(UINT64_MAX / 2), UINT64_MAX);

    // Directory entries that all point at the same bytes: one lump object, many times.
    auto wadOf = [&](size_t entries, bool oneMore) {
        const auto block = std::make_shared<Lump>("DECORATE", Bytes(1 << 20, 'a'));
        WAD wad(WADType::pwad);
        wad.addLump(std::make_shared<Lump>("MAPINFO", Bytes(100, 'm')));
        // The first DECORATE is one byte longer than the shared block, which together with 63
        // separators brings the join exactly to the limit. It counts as one of the entries, so the
        // loop starts at 1.
        wad.addLump(std::make_shared<Lump>("DECORATE", Bytes((1 << 20) + 1, 'b')));
        for (size_t i = 1; i < entries; ++i)
            wad.addLump(block);
        if (oneMore)
            wad.addLump(std::make_shared<Lump>("DECORATE", Bytes{}));
        return wad;
    };
    std::ostringstream out;
    Console console(out, false);

    // 1 MiB + 1, then 63 times a newline and 1 MiB: 64 MiB + 64 bytes, the limit for
    // inputs of 1 byte.
    TextList fits(console);
    // The limit is set before addWad, since the check happens while lumps are added. The 1 stands
    // for the inputs' total size, far less than this WAD holds, which keeps the limit low enough
    // to reach.
    fits.limitJoins(1);
    WAD full = wadOf(64, false);
    fits.addWad(full);
    EXPECT_EQ(fits.lumps().get("DECORATE")->data.size(), joinLimit(1));

    // One more (empty) entry adds its newline, and the input is refused whole: nothing
    // of it is joined or claimed.
    TextList over(console);
    over.limitJoins(1);
    WAD more = wadOf(64, true);
    EXPECT_THROW_MSG(over.addWad(more), TextError,
                     "Merging text lump DECORATE would make it larger than 64 times the inputs' total size of 1 bytes, "
                     "plus 64 MiB (67108928 bytes)");
    // MAPINFO comes before DECORATE in the WAD, so an empty list shows that a lump which would
    // have fitted was not kept either.
    EXPECT_EQ(over.lumps().length(), 0u);
    more.lumps().forEach([](const LumpRef& lump) { EXPECT_FALSE(lump->used()) << lump->name(); });
}

namespace {

// A WAD of one block of `blockSize` bytes and `entries` DECORATE entries that all point
// at it, made by hand: what a builder of honest WADs cannot make.
testwad::Bytes aliasedText(size_t blockSize, uint32_t entries) {
    // A WAD header is 12 bytes: the magic, the entry count and the directory's position. A
    // directory entry is 16: data position, size and an 8-byte name. With a block of 1024 bytes
    // and 100 entries the directory starts at 12 + 1024 = 1036 and the file ends at 1036 + 1600 =
    // 2636.
    testwad::Bytes b(12, 0);
    b.insert(b.end(), blockSize, 'x');
    const size_t directory = b.size();
    b.resize(directory + 16 * size_t{entries}, 0);
    std::copy_n("PWAD", 4, b.begin());
    testwad::putU32(b, 4, entries);
    testwad::putU32(b, 8, static_cast<uint32_t>(directory));
    for (uint32_t i = 0; i < entries; ++i) {
        testwad::putU32(b, directory + 16 * i, 12);
        testwad::putU32(b, directory + 16 * i + 4, static_cast<uint32_t>(blockSize));
        std::copy_n("DECORATE", 8, b.begin() + static_cast<std::ptrdiff_t>(directory + 16 * i + 8));
    }
    return b;
}

} // namespace

TEST(TextLumpsInOutput, TextRepeatedPastItsLimitEndsTheRun) {
    testwad::TempDir dir;
    testwad::WadBuilder().lump("DECORATE", "B").write(dir / "b.wad");
    // Placed in out.wad before each run: the refused run must leave these bytes alone, while the
    // accepted one must replace them, which -w permits.
    const testwad::Bytes existing = testwad::textBytes("an existing output");
    struct Case {
        size_t blockSize;
        uint32_t entries;
        int status;
    };
    // 100 times 1 KiB joins; 200 times 1 MiB would be 200 MiB from a 1 MB input.
    for (const Case& c : {Case{1024, 100, 0}, Case{1 << 20, 200, 1}}) {
        SCOPED_TRACE(c.entries);
        testwad::writeFile(dir / "a.wad", aliasedText(c.blockSize, c.entries));
        testwad::writeFile(dir / "out.wad", existing);
        testproc::Result r = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad", "-w"});
        EXPECT_EQ(r.status, c.status) << r.err;
        // The limit follows from the sizes on disk of both inputs. In the large case a.wad has 12
        // + 1048576 + 3200 = 1051788 bytes, so the limit is a little above 128 MiB, well below the
        // 200 MiB its entries name.
        const uint64_t inputs = std::filesystem::file_size(dir / "a.wad") + std::filesystem::file_size(dir / "b.wad");
        if (c.status == 0) {
            testwad::ReadWad out = testwad::readWadFile(dir / "out.wad");
            ASSERT_EQ(out.names(), std::vector<std::string>{"DECORATE"});
            std::string expected;
            // Each block carries the newline that separates it from what follows; the last one
            // separates a.wad's text from the B of b.wad.
            for (uint32_t i = 0; i < c.entries; ++i)
                expected += std::string(c.blockSize, 'x') + "\n";
            EXPECT_EQ(out.lumps[0].data, testwad::textBytes(expected + "B"));
            continue;
        }
        EXPECT_EQ(r.err, "Error: Merging text lump DECORATE would make it larger than 64 times the inputs' total size "
                         "of " + std::to_string(inputs) + " bytes, plus 64 MiB (" +
                             std::to_string(64 * inputs + (64 << 20)) + " bytes)\n");
        EXPECT_EQ(r.out.find("Writing out.wad"), std::string::npos);
        EXPECT_EQ(testwad::readFile(dir / "out.wad"), existing);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
                  3); // a.wad, b.wad, out.wad: no temporary
    }
}
