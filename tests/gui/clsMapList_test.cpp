/*
 * Checks how maps are found in WADs, named, sorted, given their MAPINFO text and written out under
 * new numbers. Most tests build small WADs in a temporary folder, load them into a list and
 * compare markers, lump positions and InfoData. The save tests use two kinds of list: one filled
 * by LoadFromWAD, and a merged one whose entries take over a loaded map through ReplaceWith, get
 * new numbers and go out through SaveToWAD, with Update called before the result is read. Loading
 * sorts the list, so the indexes used here are sorted positions.
 */
#include "clsMapList.h"
#include "clsWAD.h"
#include "wadfixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fixture;

namespace {

std::vector<std::string> Markers(const clsMapList& list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.nMaps(); ++i) names.push_back(list.GetMap(i)->MarkerName());
    return names;
}

}  // namespace

// Episode 0 selects the MAP form, padded to two digits but not cut at them: 9 gives MAP09 and 100
// gives MAP100. A nonzero episode gives the other form without padding, so 2 and 10 give E2M10.
TEST(clsMap, MarkerNameFromNumbers) {
    struct Row { std::int32_t episode, map; const char* name; };
    for (const Row& row : std::vector<Row>{{0, 1, "MAP01"}, {0, 0, "MAP00"}, {0, 9, "MAP09"}, {0, 10, "MAP10"},
                                           {0, 100, "MAP100"}, {1, 1, "E1M1"}, {2, 10, "E2M10"}}) {
        clsMap map;
        map.Episode = row.episode;
        map.Map = row.map;
        EXPECT_EQ(map.MarkerName(), row.name);
    }
    // Clear leaves map number 1 behind and keeps InfoData, so code that reuses an entry still has
    // its old MAPINFO text.
    clsMap map;
    map.InfoData = "map MAP01";
    map.Clear();
    EXPECT_EQ(map.Map, 1);
    EXPECT_EQ(map.InfoData, "map MAP01");
}

// The digits read are limited: one after the M, so E1M10 reads as 1 and 1, and two after MAP, so
// MAP100 reads as 10. Lower-case, unknown and digitless names give 0 and 0. Starting from -9 shows
// that the outputs are written even then.
TEST(clsMapList, ParsesMarkerNames) {
    struct Row { const char* name; std::int32_t episode, map; };
    for (const Row& row : std::vector<Row>{{"E1M3", 1, 3}, {"E1M10", 1, 1}, {"E4M9", 4, 9}, {"MAP07", 0, 7},
                                           {"MAP7", 0, 7}, {"MAP32", 0, 32}, {"MAP100", 0, 10}, {"START", 0, 0},
                                           {"e1m1", 0, 0}, {"map01", 0, 0}, {"E", 0, 0}, {"MAP", 0, 0}}) {
        std::int32_t episode = -9, map = -9;
        clsMapList::ParseMapName(row.name, episode, map);
        EXPECT_EQ(episode, row.episode) << row.name;
        EXPECT_EQ(map, row.map) << row.name;
    }
}

TEST(clsMapList, FindsBinaryMapsAndSortsThem) {
    TempDir dir;
    struct Row { std::string name; WadBuilder wad; std::vector<std::string> markers; };
    // A map is the lump in front of its THINGS, whatever its name. START therefore counts, and a
    // THINGS at position 0 has no marker to belong to.
    std::vector<Row> rows = {
        {"one MAPxx map", WadBuilder().map("MAP01", 1), {"MAP01"}},
        {"sorted within the file", WadBuilder().map("E1M3", 3).map("E1M1", 1), {"E1M1", "E1M3"}},
        {"MAP10 after MAP09", WadBuilder().map("MAP10", 1).map("MAP09", 2), {"MAP09", "MAP10"}},
        {"unknown marker reads as MAP00", WadBuilder().map("START", 1), {"MAP00"}},
        {"THINGS at position 0 is no map", WadBuilder().lump("THINGS", "t").lump("LINEDEFS", "l"), {}},
        {"text maps are not maps", WadBuilder().marker("MAP01").lump("TEXTMAP", "x").marker("ENDMAP"), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clsMapList list;
        auto wad = Open(dir, "m.wad", row.wad);
        list.LoadFromWAD(wad);
        EXPECT_EQ(Markers(list), row.markers);
        for (std::int32_t i = 0; i < list.nMaps(); ++i) EXPECT_EQ(list.GetMap(i)->Source, wad);
    }
    clsMapList list;
    list.LoadFromWAD(Open(dir, "m.wad", WadBuilder().map("E1M3", 3).map("E1M1", 1)));
    // map() writes a marker and ten lumps, so E1M3 fills positions 0 to 10 and E1M1 starts at 11.
    // Sorting changes the list order, while LumpIndex keeps the position in the file.
    EXPECT_EQ(list.GetMap(0)->LumpIndex, 11);
    EXPECT_EQ(list.GetMap(1)->LumpIndex, 0);
    EXPECT_EQ(list.GetMapFromMarker("E1M3"), list.GetMap(1));
    EXPECT_EQ(list.GetMapFromMarker("E2M1"), nullptr);
}

TEST(clsMapList, SortIsByTextAndStable) {
    clsMapList list;
    for (std::int32_t n : {11, 100, 5}) list.AddMap()->Map = n;
    // This is the second MAP05 added, after the 5 from the loop and before the last one, so a
    // stable sort must leave it at index 1. MAP100 sorts before MAP11 because 0 comes before 1 at
    // the fifth character.
    auto firstFive = list.AddMap();
    firstFive->Map = 5;
    firstFive->LumpIndex = 1;
    list.AddMap()->Map = 5;
    list.Sort();
    EXPECT_EQ(Markers(list), (std::vector<std::string>{"MAP05", "MAP05", "MAP05", "MAP100", "MAP11"}));
    EXPECT_EQ(list.GetMap(1), firstFive);
}

TEST(clsMapList, BehaviorMarksTheMapBeforeIt) {
    TempDir dir;
    clsMapList list;
    list.LoadFromWAD(Open(dir, "h.wad", WadBuilder().map("MAP01", 1, true).map("MAP02", 2)));
    ASSERT_EQ(list.nMaps(), 2);
    EXPECT_TRUE(list.GetMap(0)->HexenFormat);
    EXPECT_FALSE(list.GetMap(1)->HexenFormat);
}

TEST(clsMapList, SaveTakesEachMapLumpByItsName) {
    TempDir dir;
    // SECTORS right after THINGS: still written as SECTORS, in the standard order.
    WadBuilder odd;
    odd.marker("MAP05").lump("THINGS", "t").lump("SECTORS", "s");
    for (const char* n : {"LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "REJECT", "BLOCKMAP"})
        odd.lump(n, textBytes(n));
    odd.lump("BEHAVIOR", "b").lump("SCRIPTS", "not carried");
    auto source = Open(dir, "odd.wad", odd);
    auto cut = Open(dir, "cut.wad", WadBuilder().marker("MAP02").lump("THINGS", "t2").lump("LINEDEFS", "l2"));
    // A map without REJECT followed by MAPINFO, and one whose BLOCKMAP is followed by
    // DEHACKED and a stray BEHAVIOR: lumps that are not the map's stay out of it.
    WadBuilder short1;
    short1.marker("MAP03");
    for (const char* n : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS"})
        short1.lump(n, textBytes(n));
    short1.lump("BLOCKMAP", "bm").lump("MAPINFO", "map MAP03 x");
    short1.marker("MAP04").lump("THINGS", "t4").lump("DEHACKED", "Patch File").lump("BEHAVIOR", "stray");
    auto shorter = Open(dir, "short.wad", short1);

    clsMapList files, merged;
    files.LoadFromWAD(source);
    files.LoadFromWAD(cut);
    files.LoadFromWAD(shorter);
    ASSERT_EQ(files.nMaps(), 4);
    // Every load sorts the whole list: MAP02 (cut), MAP03 and MAP04 (short), MAP05 (odd).
    EXPECT_FALSE(files.GetMap(2)->HexenFormat);  // MAP04: its BEHAVIOR is not among its lumps
    EXPECT_TRUE(files.GetMap(3)->HexenFormat);
    for (std::int32_t i = 0; i < files.nMaps(); ++i) {
        auto map = merged.AddMap();
        map->ReplaceWith(*files.GetMap(i));
        // The numbers are set after ReplaceWith, and the new marker comes from them: MAP02, first
        // in the sorted list, goes out as E1M1 and MAP05 as E1M4.
        map->Episode = 1;
        map->Map = i + 1;
    }
    clsWAD out;
    out.WadNew(dir.File("out.wad"));
    merged.SaveToWAD(out);
    out.Update();
    const std::vector<std::string> lumps = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                            "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"};
    // Each map takes a marker and ten lumps, missing ones included, so the maps start at 0, 11, 22
    // and 33. The offsets in the checks below build on this.
    std::vector<std::string> expected;
    for (const char* marker : {"E1M1", "E1M2", "E1M3", "E1M4"}) {
        expected.push_back(marker);
        expected.insert(expected.end(), lumps.begin(), lumps.end());
    }
    // BEHAVIOR is written for the Hexen-format map alone, behind its ten lumps at 44, and MAPINFO
    // follows at 45. SCRIPTS has no place in the output.
    expected.push_back("BEHAVIOR");
    expected.push_back("MAPINFO");
    ASSERT_EQ(Names(out), expected);
    auto data = [&](std::int32_t i) { return Text(out.LumpGet(i)); };
    EXPECT_EQ(data(1), "t2");  // E1M1, the cut map: what it lacks is written empty
    EXPECT_EQ(data(2), "l2");
    for (std::int32_t i = 3; i <= 10; ++i) EXPECT_EQ(out.LumpSize(i), 0) << i;
    EXPECT_EQ(data(11 + 3), "SIDEDEFS");  // E1M2: no REJECT, and MAPINFO is not taken for it
    EXPECT_EQ(out.LumpSize(11 + 9), 0);
    EXPECT_EQ(data(11 + 10), "bm");
    EXPECT_EQ(data(22 + 1), "t4");  // E1M3: DEHACKED is not its LINEDEFS
    for (std::int32_t i = 22 + 2; i <= 22 + 10; ++i) EXPECT_EQ(out.LumpSize(i), 0) << i;
    EXPECT_EQ(data(33 + 1), "t");  // E1M4, the odd order: each lump under its own name
    EXPECT_EQ(data(33 + 2), "LINEDEFS");
    EXPECT_EQ(data(33 + 8), "s");
    EXPECT_EQ(data(44), "b");
    EXPECT_EQ(data(45), "map E1M2 x");
}

TEST(clsMapList, SplitsMapinfoIntoPerMapTexts) {
    TempDir dir;
    struct Row { std::string name, mapinfo; std::vector<std::string> texts; };
    // The text is cut at spaces and line feeds and joined again with single spaces, even inside
    // quotes; a carriage return stays part of its token. An entry runs from one map token to the
    // next, and its keyword and marker come out in their normal case.
    std::vector<Row> rows = {
        {"two entries", "map MAP01 Hangar\nsky1 SKY1\nmap map02 Plant\n",
         {"map MAP01 Hangar sky1 SKY1", "map MAP02 Plant"}},
        {"runs of separators, leading tokens dropped", "// header\n\n  MAP   MAP02   \"The  Plant\"\n",
         {"", "map MAP02 \"The Plant\""}},
        {"CR LF keeps the carriage return", "map MAP01 Hangar\r\nmap MAP02 Plant\r\n",
         {"map MAP01 Hangar\r", "map MAP02 Plant\r"}},
        {"no map token", "sky1 SKY1\n", {"", ""}},
        {"entry for a map the file lacks is dropped", "map MAP07 Lost\nmap MAP01 Here", {"map MAP01 Here", ""}},
        {"map as the last token is dropped", "map MAP02 Plant map", {"", "map MAP02 Plant"}},
        {"map as the last token before a line end", "map MAP02 Plant\nmap\n", {"", "map MAP02 Plant"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clsMapList list;
        // The file holds MAP02 first, but sorting puts MAP01 at index 0, so the first expected
        // text belongs to MAP01.
        list.LoadFromWAD(Open(dir, "i.wad", WadBuilder().map("MAP02", 2).map("MAP01", 1).lump("MAPINFO", textBytes(row.mapinfo))));
        ASSERT_EQ(list.nMaps(), 2);
        EXPECT_EQ(list.GetMap(0)->InfoData, row.texts[0]);
        EXPECT_EQ(list.GetMap(1)->InfoData, row.texts[1]);
    }
}

// When b is loaded, the MAP01 of a is already in the list and b's entry names MAP01. The entry
// must not reach a map from another file.
TEST(clsMapList, MapinfoEntriesMatchOnlyTheirOwnFile) {
    TempDir dir;
    clsMapList list;
    list.LoadFromWAD(Open(dir, "a.wad", WadBuilder().map("MAP01", 1)));
    list.LoadFromWAD(Open(dir, "b.wad", WadBuilder().map("MAP02", 2).lump("MAPINFO", "map MAP01 Elsewhere\n")));
    ASSERT_EQ(list.nMaps(), 2);
    EXPECT_EQ(list.GetMap(0)->InfoData, "");
    EXPECT_EQ(list.GetMap(1)->InfoData, "");
}

TEST(clsMapList, MapinfoEntryGoesToTheFirstMapOfItsNumbers) {
    TempDir dir;
    // MAP1X and MAP01 both read as map 1 (and are both named MAP01), so an entry for
    // MAP01 goes to the first of them in the sorted list; E1M1 is found among many
    // entries for maps the file lacks, in any case of the marker.
    std::string mapinfo;
    for (int i = 0; i < 200; ++i) mapinfo += "map E9M" + std::to_string(i % 10) + " Lost\n";
    mapinfo += "map MAP01 One\nmap e1m1 Base\n";
    clsMapList list;
    // The file positions are 0 for MAP1X, 11 for E1M1 and 22 for MAP01. The stable sort keeps
    // MAP1X ahead of MAP01, since both compare as MAP01.
    list.LoadFromWAD(Open(dir, "a.wad", WadBuilder().map("MAP1X", 1).map("E1M1", 2).map("MAP01", 3).lump("MAPINFO", textBytes(mapinfo))));
    ASSERT_EQ(list.nMaps(), 3);
    EXPECT_EQ(list.GetMap(0)->MarkerName(), "E1M1");
    EXPECT_EQ(list.GetMap(0)->InfoData, "map E1M1 Base");
    EXPECT_EQ(list.GetMap(1)->LumpIndex, 0);  // MAP1X, first in the file
    EXPECT_EQ(list.GetMap(1)->InfoData, "map MAP01 One");
    EXPECT_EQ(list.GetMap(2)->InfoData, "");
}

TEST(clsMapList, SaveJoinsMapinfoUnderTheNewMarkers) {
    TempDir dir;
    auto a = Open(dir, "a.wad", WadBuilder().map("MAP01", 1).map("MAP02", 2).lump("MAPINFO", "map MAP01 Hangar\nmap MAP02 Plant\n"));
    auto b = Open(dir, "b.wad", WadBuilder().map("E1M1", 3).lump("MAPINFO", "map e1m1 Base\r\nsky1 SKY2\r\n"));
    clsMapList merged;
    std::int32_t number = 0;
    // Each source list ends with its loop pass, before SaveToWAD, so the merged entries must hold
    // what they need. The numbers run on across the files: 5 and 10 for a, 15 for b.
    for (const auto& wad : {a, b}) {
        clsMapList file;
        file.LoadFromWAD(wad);
        for (std::int32_t i = 0; i < file.nMaps(); ++i) {
            auto map = merged.AddMap();
            map->ReplaceWith(*file.GetMap(i));
            map->Episode = 0;
            map->Map = number += 5;
        }
    }
    clsWAD out;
    out.WadNew(dir.File("out.wad"));
    merged.SaveToWAD(out);
    out.Update();
    EXPECT_EQ(out.LumpName(0), "MAP05");
    EXPECT_EQ(out.LumpName(22), "MAP15");
    EXPECT_EQ(Text(out.LumpGet(23)), (std::string{'\3', '\1'}));  // b's THINGS
    std::int32_t info = out.NumForName("MAPINFO");
    ASSERT_EQ(info, out.NumLumps() - 1);
    // Entries are joined with a line feed and no final one. The line feed inside b's entry became
    // a space, while its carriage returns stayed.
    EXPECT_EQ(Text(out.LumpGet(info)), "map MAP05 Hangar\nmap MAP10 Plant\nmap MAP15 Base\r sky1 SKY2\r");
}

// The second token is replaced when the first is the map keyword in either case, and the first
// keeps its spelling. Text without the keyword, or with nothing after it, comes back unchanged.
TEST(clsMapList, RenameInfoTouchesOnlyTheMarkerToken) {
    struct Row { const char* text; const char* renamed; };
    for (const Row& row : std::vector<Row>{{"map MAP01 Hangar", "map E1M1 Hangar"},
                                           {"map MAP01", "map E1M1"},
                                           {"MAP MAP01 x", "MAP E1M1 x"},
                                           {"sky1 SKY1", "sky1 SKY1"},
                                           {"map", "map"}})
        EXPECT_EQ(clsMapList::RenameInfo(row.text, "E1M1"), row.renamed) << row.text;
}
