/*
 * Builds small WADs, reads them back and feeds them to a MapList, to check which lumps are taken
 * as maps, how equal names are settled and what is written out. addWad scans one input, marks the
 * lumps it takes as used and stores a MapMarker for each map, holding a lump range and a pointer
 * to its WAD. The WADs must therefore stay alive as long as the list is read or written.
 * Renumbering and placements are set before the first addWad, sorting comes after the last, and
 * writeMaps follows the order the list then has. Messages go through a Console into a string
 * stream, where they are compared.
 */
#include "maplist.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "wadbuilder.h"

using torvanel::MapList;
using torvanel::MapMarker;
using torvanel::MapType;
using torvanel::WAD;
using testwad::WadBuilder;

namespace {

// Reads the builder's WAD through the program's own reader, as the merge run does.
std::unique_ptr<WAD> readBuilt(const WadBuilder& builder) {
    testwad::TempDir dir;
    builder.write(dir / "in.wad");
    // Held by pointer so that the WAD's address stays the same: markers are compared by the WAD
    // they point to.
    return std::make_unique<WAD>((dir / "in.wad").string());
}

// Every lump gets data of its own, except that a leading '-' makes an empty marker:
// "-MAP01" is an empty lump named MAP01.
WadBuilder build(const std::vector<std::string>& names) {
    WadBuilder b;
    // Data depends on the name alone, so two THINGS lumps have equal content. Tests that must tell
    // them apart compare indexes or lump references.
    for (const std::string& n : names) {
        if (n.starts_with("-"))
            b.marker(n.substr(1));
        else
            b.lump(n, n + " data");
    }
    return b;
}

// Character i belongs to lump i, so "..U." means that only the third lump is claimed.
std::string usedFlags(const WAD& wad) {
    std::string flags;
    wad.lumps().forEach([&](const torvanel::LumpRef& l) { flags += l->used() ? 'U' : '.'; });
    return flags;
}

std::vector<MapMarker> stored(const MapList& list) {
    std::vector<MapMarker> out;
    list.maps().forEach([&](const MapMarker& m) { out.push_back(m); });
    return out;
}

std::vector<std::string> names(const WAD& wad) {
    std::vector<std::string> out;
    wad.lumps().forEach([&](const torvanel::LumpRef& l) { out.push_back(l->name()); });
    return out;
}

// A map's start is the lump behind its marker and its end is one past its last lump. For -MAP01,
// THINGS, LINEDEFS that gives 1 and 3, with the marker at 0; the marker is flagged as used too.
struct Scan {
    const char* what;
    std::vector<std::string> lumps;
    // name, type, start, end of each stored map, in order (the wad is filled in)
    std::vector<MapMarker> maps;
    std::string used; // one flag per lump: 'U' used, '.' left to the later lists
};

void PrintTo(const Scan& c, std::ostream* os) { *os << c.what; }

class MapScan : public testing::TestWithParam<Scan> {};

TEST_P(MapScan, FindsMapsAndMarksTheirLumps) {
    const Scan& c = GetParam();
    auto wad = readBuilt(build(c.lumps));
    std::ostringstream out;
    torvanel::Console console(out, false);
    MapList list(console);
    list.addWad(*wad);

    // The table is built before any WAD is read, so the pointer can only be filled in here.
    std::vector<MapMarker> expected = c.maps;
    for (auto& m : expected)
        m.wad = wad.get();
    EXPECT_EQ(stored(list), expected);
    EXPECT_EQ(usedFlags(*wad), c.used);
    // Finding a map prints nothing, and neither does giving up an unfinished text map.
    EXPECT_EQ(out.str(), "");
}

const auto doom = MapType::doom, hexen = MapType::hexen, textmap = MapType::textmap;

// In the first case the marker is lump 0 and the ten map lumps are 1 to 10, so the end is 11 and
// LOOSE, at 11, stays unclaimed. A binary map ends at the first lump whose name is not a map
// lump's; that lump may be the next marker, but a TEXTMAP there opens nothing. Text maps go by
// ENDMAP alone, which is why THINGS and DIALOGUE can stand inside one. Without ENDMAP all their
// flags return to '.'.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapScan,
    testing::Values(
        Scan{"ten lumps then a loose lump",
             {"-MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
              "REJECT", "BLOCKMAP", "LOOSE"},
             {{"MAP01", doom, 1, 11}},
             "UUUUUUUUUUU."},
        Scan{"back to back: the next marker ends the map and names the next one",
             {"-MAP01", "THINGS", "LINEDEFS", "-MAP02", "THINGS", "VERTEXES"},
             {{"MAP01", doom, 1, 3}, {"MAP02", doom, 4, 6}},
             "UUUUUU"},
        Scan{"a lone THINGS at the end of the input is a map too",
             {"LOOSE", "-MAP01", "THINGS"}, {{"MAP01", doom, 2, 3}}, ".UU"},
        Scan{"a lone THINGS before another lump", {"-MAP01", "THINGS", "DEMO1"}, {{"MAP01", doom, 1, 2}}, "UU."},
        Scan{"BEHAVIOR makes it hexen, SCRIPTS after it belongs to it",
             {"-MAP01", "THINGS", "LINEDEFS", "BEHAVIOR", "SCRIPTS", "LOOSE"},
             {{"MAP01", hexen, 1, 5}},
             "UUUUU."},
        Scan{"lump order is free and a repeated name is another member",
             {"-MAP01", "THINGS", "BLOCKMAP", "THINGS", "NODES", "LOOSE"},
             {{"MAP01", doom, 1, 5}},
             "UUUUU."},
        Scan{"names are case-sensitive",
             {"-MAP01", "THINGS", "linedefs", "-MAP02", "things", "LINEDEFS"},
             {{"MAP01", doom, 1, 2}},
             "UU...."},
        Scan{"the lump that ends a binary map cannot open one",
             {"-MAP01", "THINGS", "TEXTMAP", "ENDMAP"}, {{"MAP01", doom, 1, 2}}, "UU.."},
        Scan{"a marker with data still names the map", {"MAP01", "THINGS"}, {{"MAP01", doom, 1, 2}}, "UU"},
        Scan{"text map: every lump up to ENDMAP, whatever its name",
             {"-MAP01", "TEXTMAP", "ZNODES", "THINGS", "DIALOGUE", "ENDMAP", "LOOSE"},
             {{"MAP01", textmap, 1, 6}},
             "UUUUUU."},
        Scan{"text map then binary map",
             {"-MAP01", "TEXTMAP", "ENDMAP", "-MAP02", "THINGS"},
             {{"MAP01", textmap, 1, 3}, {"MAP02", doom, 4, 5}},
             "UUUUU"},
        Scan{"a text map without ENDMAP is no map and gives its lumps back",
             {"LOOSE", "-MAP01", "TEXTMAP", "ZNODES", "OTHER"}, {}, "....."},
        Scan{"THINGS first: nothing names the map, so none is opened",
             {"THINGS", "LINEDEFS", "-MAP01", "THINGS"}, {{"MAP01", doom, 3, 4}}, "..UU"},
        Scan{"TEXTMAP first opens no map", {"TEXTMAP", "ZNODES", "ENDMAP"}, {}, "..."},
        Scan{"no maps at all", {"LOOSE", "-F_START", "FLAT", "-F_END"}, {}, "...."}),
    [](const testing::TestParamInfo<Scan>& param) { return "case" + std::to_string(param.index); });

// Giving back an unfinished map must undo only the scan's own claims. ANIMATED lies in the middle
// of the range and was claimed before, so clearing the whole range would turn "..U." into "....".
TEST(MapList, UnfinishedTextMapLeavesLumpsClaimedByEarlierListsClaimed) {
    auto wad = readBuilt(build({"-MAP01", "TEXTMAP", "ANIMATED", "ZNODES"}));
    wad->lumps().at(2)->setUsed(true); // taken by the ANIMATED reader before the maps
    std::ostringstream out;
    torvanel::Console console(out, false);
    MapList list(console);
    list.addWad(*wad);
    EXPECT_EQ(list.maps().length(), 0u);
    EXPECT_EQ(usedFlags(*wad), "..U.");
}

// The second input opens with the ENDMAP that the first lacks. If an open map were carried over to
// the next addWad, it would be closed here and ENDMAP would be claimed.
TEST(MapList, MapDoesNotRunOnIntoTheNextInput) {
    auto first = readBuilt(build({"-MAP01", "TEXTMAP", "ZNODES"}));
    auto second = readBuilt(build({"ENDMAP", "LOOSE"}));
    std::ostringstream out;
    torvanel::Console console(out, false);
    MapList list(console);
    list.addWad(*first);
    list.addWad(*second);
    EXPECT_EQ(list.maps().length(), 0u);
    EXPECT_EQ(usedFlags(*second), "..");
}

// MAP01 is supplied by a, then b, then c. It stays first in the list, where a put it, while MAP03
// is added at the end. The final range 1 to 3 counts in c's lumps; in b the same map stood at 3 to
// 5.
TEST(MapList, LaterMapOfANameWinsInPlaceAndWarnsEvenWhenIdentical) {
    auto a = readBuilt(build({"-MAP01", "THINGS", "LINEDEFS", "-MAP02", "THINGS"}));
    auto b = readBuilt(build({"-MAP03", "THINGS", "-MAP01", "TEXTMAP", "ENDMAP"}));
    auto c = readBuilt(build({"-MAP01", "TEXTMAP", "ENDMAP"})); // the same data as b's MAP01
    std::ostringstream out;
    torvanel::Console console(out, false);
    MapList list(console);
    list.addWad(*a);
    EXPECT_EQ(out.str(), "");
    list.addWad(*b);
    EXPECT_EQ(out.str(), "Overwriting map MAP01.\n");
    list.addWad(*c);
    EXPECT_EQ(out.str(), "Overwriting map MAP01.\nOverwriting map MAP01.\n");

    EXPECT_EQ(stored(list), (std::vector<MapMarker>{{"MAP01", textmap, 1, 3, c.get()},
                                                    {"MAP02", doom, 4, 5, a.get()},
                                                    {"MAP03", doom, 1, 2, b.get()}}));
    // The replaced map's lumps stay claimed: they must not turn up as loose lumps.
    EXPECT_EQ(usedFlags(*a), "UUUUU");
}

// LOOSE ends the first MAP01, and the second has its marker at 3, so the surviving range is 4 to
// 6: THINGS and NODES.
TEST(MapList, SameNameTwiceInOneInputKeepsTheSecond) {
    auto wad = readBuilt(build({"-MAP01", "THINGS", "LOOSE", "-MAP01", "THINGS", "NODES"}));
    std::ostringstream out;
    torvanel::Console console(out, false);
    MapList list(console);
    list.addWad(*wad);
    EXPECT_EQ(out.str(), "Overwriting map MAP01.\n");
    EXPECT_EQ(stored(list), (std::vector<MapMarker>{{"MAP01", doom, 4, 6, wad.get()}}));
}

TEST(MapList, WarningIsLightRedOnAColourConsole) {
    auto a = readBuilt(build({"-MAP01", "THINGS"}));
    std::ostringstream out;
    torvanel::Console console(out, true);
    MapList list(console);
    list.addWad(*a);
    // Adding the same WAD again is enough for a clash: the map is found a second time although its
    // lumps are already marked as used. The colour is reset before the line break, not after it.
    list.addWad(*a);
    EXPECT_EQ(out.str(), torvanel::colorSequence(torvanel::Color::lightRed) + "Overwriting map MAP01.\x1b[0m\n");
}

TEST(MapList, WritesFreshMarkersAndTheSourceLumpsUnchanged) {
    // The input's marker carries data, which must not reach the output.
    auto a = readBuilt(build({"MAP01", "THINGS", "LINEDEFS", "LOOSE", "-E1M1", "TEXTMAP", "ZNODES", "ENDMAP"}));
    std::ostringstream out;
    torvanel::Console console(out, false);
    MapList list(console);
    list.addWad(*a);

    // Writing needs only an empty WAD. Two new markers and five source lumps make the seven
    // counted below; LOOSE belongs to no map and is not written.
    WAD output(torvanel::WADType::pwad);
    list.writeMaps(output);
    EXPECT_EQ(names(output),
              (std::vector<std::string>{"MAP01", "THINGS", "LINEDEFS", "E1M1", "TEXTMAP", "ZNODES", "ENDMAP"}));
    EXPECT_EQ(output.lumps().at(0)->size(), 0u);
    EXPECT_NE(output.lumps().at(0), a->lumps().at(0));
    EXPECT_EQ(output.lumps().at(3)->size(), 0u);
    // Map lumps are the input's own objects, not copies.
    EXPECT_EQ(output.lumps().at(1), a->lumps().at(1));
    // Indexes shift by one from E1M1 on because LOOSE, lump 3 of the input, is left out: ENDMAP is
    // 7 there and 6 here.
    EXPECT_EQ(output.lumps().at(6), a->lumps().at(7));
    EXPECT_EQ(output.lumpCount(), 7);
}

// '0' sorts before '1', so MAP01 precedes MAP1; MAP comes before both as their prefix, and
// lower-case e1m1 follows every upper-case name.
TEST(MapList, SortByKeyIsByteOrder) {
    auto a = readBuilt(build({"-MAP1", "THINGS", "-MAP01", "THINGS", "-E1M1", "THINGS", "-MAP", "THINGS",
                              "-e1m1", "THINGS"}));
    std::ostringstream out;
    torvanel::Console console(out, false);
    MapList list(console);
    list.addWad(*a);
    list.maps().sortByKey();
    WAD output(torvanel::WADType::pwad);
    list.writeMaps(output);
    EXPECT_EQ(names(output), (std::vector<std::string>{"E1M1", "THINGS", "MAP", "THINGS", "MAP01", "THINGS",
                                                       "MAP1", "THINGS", "e1m1", "THINGS"}));
}


// Renumbering: each input's map names (leading '-' markers as above), the placements,
// and the names the maps end up with in order, with the lines printed.
struct Renumbering {
    const char* what;
    // The position in this list is the input's number, which placements refer to and which also
    // gives the name in messages: inputs[1] is in1.wad.
    std::vector<std::vector<std::string>> inputs;
    // Each is an input number, the map's name in that input and the name it is to get.
    std::vector<torvanel::MapPlacement> placements;
    std::vector<std::string> names;
    std::string printed;
};

void PrintTo(const Renumbering& c, std::ostream* os) { *os << c.what; }

class MapRenumbering : public testing::TestWithParam<Renumbering> {};

TEST_P(MapRenumbering, GivesTheNextFreeNameOfItsKind) {
    const Renumbering& c = GetParam();
    std::ostringstream out;
    torvanel::Console console(out, false);
    MapList list(console);
    // Both settings must be in place before the first addWad, since names are given while an input
    // is added.
    list.setRenumber(true);
    list.setPlacements(c.placements);
    // Keeps every input alive until the list has been read. The vector may move its pointers as it
    // grows, but the WADs stay where they are.
    std::vector<std::unique_ptr<WAD>> wads;
    for (size_t i = 0; i < c.inputs.size(); ++i) {
        wads.push_back(readBuilt(build(c.inputs[i])));
        list.addWad(*wads.back(), "in" + std::to_string(i) + ".wad", i);
    }
    std::vector<std::string> got;
    list.maps().forEach([&](const MapMarker& m) { got.push_back(m.name); });
    EXPECT_EQ(got, c.names);
    EXPECT_EQ(out.str(), c.printed);
}

// In the first case in1's MAP01 clashes. The highest number in use is 5, from in1 itself, so it
// becomes MAP06; MAP05 is free and stays, and MAP02 then becomes MAP07. In the placement case
// MAP09 is reserved for in1's MAP02, so in1's clashing MAP01 gets MAP10. Numbers end at MAP99:
// with that taken, no name is left and the later map replaces the earlier one. A START clash also
// replaces, as the name has no number to raise.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapRenumbering,
    testing::Values(
        Renumbering{"MAPxx after the highest in use, this input's own names included",
                    {{"-MAP01", "THINGS", "-MAP02", "THINGS"}, {"-MAP01", "THINGS", "-MAP05", "THINGS", "-MAP02", "THINGS"}},
                    {},
                    {"MAP01", "MAP02", "MAP06", "MAP05", "MAP07"},
                    "Renaming map MAP01 of in1.wad to MAP06\nRenaming map MAP02 of in1.wad to MAP07\n"},
        Renumbering{"ExMy: the next slot of the episode, then the next episode",
                    {{"-E1M1", "THINGS", "-E1M8", "THINGS"}, {"-E1M1", "THINGS", "-E1M2", "THINGS", "-E1M3", "THINGS"}},
                    {},
                    {"E1M1", "E1M8", "E1M9", "E1M2", "E1M3"},
                    "Renaming map E1M1 of in1.wad to E1M9\n"},
        Renumbering{"a full episode sends the map on to the next",
                    {{"-E1M1", "THINGS", "-E1M9", "THINGS", "-E2M1", "THINGS"}, {"-E1M1", "THINGS"}},
                    {},
                    {"E1M1", "E1M9", "E2M1", "E2M2"},
                    "Renaming map E1M1 of in1.wad to E2M2\n"},
        Renumbering{"a name of no kind replaces the earlier map as before",
                    {{"-START", "THINGS"}, {"-START", "TEXTMAP", "ENDMAP"}},
                    {},
                    {"START"},
                    "Overwriting map START.\n"},
        Renumbering{"a name twice in one input: the second follows the first's new name",
                    {{"-MAP01", "THINGS"}, {"-MAP01", "THINGS", "LOOSE", "-MAP01", "THINGS"}},
                    {},
                    {"MAP01", "MAP02"},
                    "Renaming map MAP01 of in1.wad to MAP02\nOverwriting map MAP02.\n"},
        Renumbering{"the first input is never renamed",
                    {{"-MAP03", "THINGS", "-MAP01", "THINGS"}, {"-MAP02", "THINGS"}},
                    {},
                    {"MAP03", "MAP01", "MAP02"},
                    ""},
        Renumbering{"a placed map takes its name; the names placed are kept free of renumbering",
                    {{"-MAP01", "THINGS"}, {"-MAP01", "THINGS", "-MAP02", "THINGS"}, {"-MAP01", "THINGS"}},
                    {{1, "MAP02", "MAP09"}, {2, "MAP01", "MAP03"}},
                    {"MAP01", "MAP10", "MAP09", "MAP03"},
                    "Renaming map MAP01 of in1.wad to MAP10\nRenaming map MAP02 of in1.wad to MAP09\n"
                    "Renaming map MAP01 of in2.wad to MAP03\n"},
        Renumbering{"a placement onto a held name replaces that map; one whose map is missing says so",
                    {{"-MAP01", "THINGS", "-MAP02", "THINGS"}, {"-MAP05", "THINGS"}},
                    {{1, "MAP05", "MAP02"}, {1, "MAP07", "MAP08"}},
                    {"MAP01", "MAP02"},
                    "Renaming map MAP05 of in1.wad to MAP02\nin1.wad has no map MAP07 to place as MAP08.\n"
                    "Overwriting map MAP02.\n"},
        Renumbering{"no free name left: the earlier map is replaced, with a warning",
                    {{"-MAP01", "THINGS", "-MAP99", "THINGS"}, {"-MAP01", "THINGS"}},
                    {},
                    {"MAP01", "MAP99"},
                    "No free map name for map MAP01 of in1.wad: it replaces the earlier one.\n"
                    "Overwriting map MAP01.\n"}));

// The last member of a marker is the name the map had in its input, given here just for the
// renamed one. The range still counts in b's lumps, so writeMaps puts b's own lumps behind a
// marker with the new name.
TEST(MapList, RenamedMapKeepsItsInputNameAndIsNotedWithItsInput) {
    auto a = readBuilt(build({"-MAP01", "THINGS"}));
    auto b = readBuilt(build({"-MAP01", "THINGS", "LINEDEFS"}));
    std::ostringstream out;
    torvanel::Console console(out, false);
    MapList list(console);
    list.setRenumber(true);
    list.addWad(*a, "a.wad", 0);
    list.addWad(*b, "b.wad", 1);
    EXPECT_EQ(stored(list), (std::vector<MapMarker>{{"MAP01", doom, 1, 2, a.get()},
                                                    {"MAP02", doom, 1, 3, b.get(), "MAP01"}}));
    // Asserted rather than expected, because the next checks index the first entry.
    ASSERT_EQ(list.renamingsOf(*b).size(), 1u);
    EXPECT_EQ(list.renamingsOf(*b)[0].from, "MAP01");
    EXPECT_EQ(list.renamingsOf(*b)[0].to, "MAP02");
    EXPECT_TRUE(list.renamingsOf(*a).empty());
    WAD output(torvanel::WADType::pwad);
    list.writeMaps(output);
    EXPECT_EQ(names(output), (std::vector<std::string>{"MAP01", "THINGS", "MAP02", "THINGS", "LINEDEFS"}));
    EXPECT_EQ(output.lumps().at(3), b->lumps().at(1));
}

} // namespace
