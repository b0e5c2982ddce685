// Whole-process runs of torvanel on inputs that share map names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "process.h"
#include "runtorvanel.h"
#include "wadbuilder.h"

using testwad::ReadLump;
using testwad::ReadWad;
using testwad::WadBuilder;

namespace {

// Counts matches that do not overlap, as the search resumes behind each one. The searched word
// must not be empty, or the search would find the same position forever.
size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// One run of the program: options go behind the arguments that both cases share, and names is the
// whole output directory in order, so an extra lump fails as surely as a missing one.
struct MergeCase {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> names; // the output's lumps
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.what; }

class MapMergeRun : public testing::TestWithParam<MergeCase> {};

// MAP02 stands before MAP01 in a.wad so that sorting and order of first appearance give different
// outputs. Both inputs have a MAP01, a binary map in a.wad and a text map in b.wad, so no THINGS
// or SECTORS of the replaced map may be left over.
TEST_P(MapMergeRun, LaterInputsMapWinsWithAWarning) {
    const MergeCase& c = GetParam();
    testwad::TempDir dir;
    WadBuilder()
        .lump("LOOSEA", "a")
        .marker("MAP02")
        .lump("THINGS", "a things 2")
        .lump("LINEDEFS", "a linedefs 2")
        .marker("MAP01")
        .lump("THINGS", "a things 1")
        .lump("SECTORS", "a sectors 1")
        .marker("S_START")
        .lump("TROOA1", "sprite")
        .marker("S_END")
        .write(dir / "a.wad");
    WadBuilder()
        .lump("MAP01", "marker data")
        .lump("TEXTMAP", "namespace = \"zdoom\";")
        .marker("ENDMAP")
        .lump("LOOSEB", "b")
        .write(dir / "b.wad");

    std::vector<std::string> args{"a.wad", "b.wad", "-o", "out.wad"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testproc::Result r = runTorvanel(dir.path(), args);

    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(countOf(r.out, "Overwriting map MAP01.\n"), 1u) << r.out;
    // The exact line was counted above; this count shows that nothing else was announced, such as
    // MAP02, which only a.wad has.
    EXPECT_EQ(countOf(r.out, "Overwriting"), 1u) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "colour in a pipe";

    ReadWad out = testwad::readWadFile(dir / "out.wad");
    EXPECT_EQ(out.identification, "PWAD");
    EXPECT_EQ(out.names(), c.names);
    // Returns the data of the first lump with that name. A missing lump is reported here and then
    // read as empty, since the comparison with an empty MAP01 would otherwise pass unnoticed.
    auto lump = [&](const std::string& name) {
        auto it = std::find_if(out.lumps.begin(), out.lumps.end(), [&](const ReadLump& l) { return l.name == name; });
        EXPECT_NE(it, out.lumps.end()) << name;
        return it == out.lumps.end() ? testwad::Bytes{} : it->data;
    };
    EXPECT_EQ(lump("MAP01"), testwad::Bytes{}); // a fresh marker: b's marker data stays behind
    EXPECT_EQ(lump("TEXTMAP"), testwad::textBytes("namespace = \"zdoom\";"));
    EXPECT_EQ(lump("LINEDEFS"), testwad::textBytes("a linedefs 2"));
}

// In the second case MAP01 keeps the later place it had in a.wad although its lumps come from
// b.wad. Cases are named by index because a test name cannot hold the spaces of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MapMergeRun,
    testing::Values(
        MergeCase{"sorted maps (the default)",
                  {},
                  {"LOOSEA", "LOOSEB", "MAP01", "TEXTMAP", "ENDMAP", "MAP02", "THINGS", "LINEDEFS", "SS_START",
                   "TROOA1", "S_END"}},
        MergeCase{"maps in order of first appearance",
                  {"--sort-maps=false"},
                  {"LOOSEA", "LOOSEB", "MAP02", "THINGS", "LINEDEFS", "MAP01", "TEXTMAP", "ENDMAP", "SS_START",
                   "TROOA1", "S_END"}}),
    [](const testing::TestParamInfo<MergeCase>& param) { return "case" + std::to_string(param.index); });

// The binary maps of a WAD, found by this test's own reading: the lump in front of
// THINGS names the map, and the run of map lump names that follows makes it up.
std::map<std::string, std::vector<ReadLump>> binaryMaps(const ReadWad& wad) {
    static const std::set<std::string> mapLumps{"THINGS", "VERTEXES", "SIDEDEFS", "SECTORS", "SEGS", "SSECTORS",
                                                "NODES",  "LINEDEFS", "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
    std::map<std::string, std::vector<ReadLump>> maps;
    // Starts at 1 because the name is taken from the lump before; a THINGS in the first slot has
    // none.
    for (size_t i = 1; i < wad.lumps.size(); ++i) {
        if (wad.lumps[i].name != "THINGS")
            continue;
        std::vector<ReadLump>& lumps = maps[wad.lumps[i - 1].name];
        // A name met again drops the earlier lumps, so the last map of that name counts.
        lumps.clear();
        for (size_t j = i; j < wad.lumps.size() && mapLumps.count(wad.lumps[j].name); ++j)
            lumps.push_back(wad.lumps[j]);
    }
    return maps;
}

// The third member of ReadLump is not compared; the expected markers below just carry a 0 there.
bool sameContent(const ReadLump& a, const ReadLump& b) { return a.name == b.name && a.data == b.data; }

TEST(MapMergeRealData, Freedoom2WithFreedmKeepsFreedmsMaps) {
    const std::filesystem::path doom = "/usr/share/games/doom";
    ASSERT_TRUE(std::filesystem::exists(doom / "freedoom2.wad")) << "scripts/setup installs freedoom";
    ASSERT_TRUE(std::filesystem::exists(doom / "freedm.wad")) << "scripts/setup installs freedm";
    auto first = binaryMaps(testwad::readWadFile(doom / "freedoom2.wad"));
    auto later = binaryMaps(testwad::readWadFile(doom / "freedm.wad"));
    ASSERT_EQ(first.size(), 32u);
    ASSERT_EQ(later.size(), 32u);

    testwad::TempDir dir;
    testproc::Result r =
        runTorvanel(dir.path(), {(doom / "freedoom2.wad").string(), (doom / "freedm.wad").string(), "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.err;

    // Starts from all maps of the first input, then lets the second replace or add. As count gives
    // 0 or 1, one check covers both outcomes: a shared name needs exactly one warning, a new name
    // none.
    std::map<std::string, std::vector<ReadLump>> expected = first;
    for (const auto& [name, lumps] : later) {
        EXPECT_EQ(countOf(r.out, "Overwriting map " + name + ".\n"), first.count(name)) << name;
        expected[name] = lumps;
    }

    ReadWad out = testwad::readWadFile(dir / "out.wad");
    // The maps stand together, sorted by name (std::map's order is the byte order),
    // each a fresh empty marker and then the winning input's lumps, in order.
    std::vector<ReadLump> section;
    for (const auto& [name, lumps] : expected) {
        section.push_back({name, {}, 0});
        section.insert(section.end(), lumps.begin(), lumps.end());
    }
    auto begin = std::find_if(out.lumps.begin(), out.lumps.end(),
                              [&](const ReadLump& l) { return l.name == section.front().name; });
    // Keeps begin[i] below within the output. If the first marker was not found, the distance is 0
    // and this fails too.
    ASSERT_LE(section.size(), static_cast<size_t>(out.lumps.end() - begin));
    for (size_t i = 0; i < section.size(); ++i)
        ASSERT_TRUE(sameContent(begin[i], section[i]))
            << "output lump " << (begin - out.lumps.begin()) + i << " is " << begin[i].name << ", expected "
            << section[i].name;

    // No map lump reached the output a second time (as a loose lump, say).
    size_t things = std::count_if(out.lumps.begin(), out.lumps.end(), [](const ReadLump& l) { return l.name == "THINGS"; });
    // Each expected map begins with one THINGS, so a higher count means that lumps of a replaced
    // map came through.
    EXPECT_EQ(things, expected.size());

    // The check above tells the two inputs apart: most of their maps differ.
    size_t differing = 0;
    // The four-iterator form of equal also compares lengths, and first[name] gives an empty list
    // for a name that only the second input has, so such a map counts as differing.
    for (const auto& [name, lumps] : later)
        differing += !std::equal(lumps.begin(), lumps.end(), first[name].begin(), first[name].end(), sameContent);
    EXPECT_GT(differing, 0u);
}

} // namespace
