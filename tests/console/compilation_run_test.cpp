// Whole-process runs of torvanel that compile map packs: maps renumbered or placed by
// hand, their definitions following them, what the report and a dry run say of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process.h"
#include "runtorvanel.h"
#include "wadbuilder.h"

using namespace testwad;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {


// a.wad holds MAP01; b.wad MAP01 and MAP02, with the definitions that name them.
void writeInputs(const TorvanelFolder& run) {
    // Lump order matters in both files, because the report assertions address input lumps by a
    // position counted from 0. In a.wad that gives MAPINFO 0, MAP01 1, THINGS 2.
    WadBuilder()
        .lump("MAPINFO", textBytes("map MAP01 \"Alpha\"\n"))
        .marker("MAP01")
        .lump("THINGS", "a things")
        .write(run / "a.wad");
    // Positions here run MAPINFO 0, DEHACKED 1, SCRIPTS 2, MAP01 3, THINGS 4, LINEDEFS 5, MAP02 6,
    // THINGS 7; inserting a lump shifts the positions the tests expect. The two maps lead to each
    // other, so renaming MAP01 has to change both its own heading and the next line under MAP02.
    // LINEDEFS occurs only in this MAP01, which makes the map easy to recognise in an output
    // directory.
    WadBuilder()
        .lump("MAPINFO", textBytes("map MAP01 \"Bravo\"\nnext MAP02\n\nmap MAP02 \"Charlie\"\nnext MAP01\n"))
        .lump("DEHACKED", textBytes("[STRINGS]\nHUSTR_1 = Bravo\n[PARS]\npar 1 30\n"))
        .lump("SCRIPTS", textBytes("ChangeLevel(\"MAP01\", 0);\n"))
        .marker("MAP01")
        .lump("THINGS", "b things 1")
        .lump("LINEDEFS", "b linedefs 1")
        .marker("MAP02")
        .lump("THINGS", "b things 2")
        .write(run / "b.wad");
}

} // namespace

// Both inputs hold MAP01, so one must move. The first input keeps the name, and the later one
// takes the number after the highest in use: 2 + 1 gives MAP03.
TEST(Compilation, RenumberedMapTakesItsDefinitionsAlong) {
    TorvanelFolder run;
    writeInputs(run);
    auto merged = run({"a.wad", "b.wad", "--renumber-maps=true", "-o", "out.wad", "--report=r.json"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    // The highest name in use, b.wad's own MAP02 included, is MAP02.
    EXPECT_NE(merged.out.find("Adding b.wad...\nRenaming map MAP01 of b.wad to MAP03\n"), std::string::npos)
        << merged.out;
    // With the clash resolved by renaming, neither map replaces the other, so the overwrite
    // warning must be absent.
    EXPECT_EQ(merged.out.find("Overwriting map"), std::string::npos) << merged.out;
    EXPECT_NE(merged.out.find("Check: SCRIPTS of b.wad, line 1, names map MAP01, which is now MAP03; it is not "
                              "rewritten: ChangeLevel(\"MAP01\", 0); Write MAP03 there by hand.\n"),
              std::string::npos)
        << merged.out;

    const ReadWad out = readWadFile(run / "out.wad");
    // These indices are used again below: 0 is DEHACKED, 3 is a.wad's MAP01, 5 is b.wad's MAP02,
    // and 7 to 9 are the renamed map with its two lumps.
    EXPECT_EQ(out.names(), (std::vector<std::string>{"DEHACKED", "MAPINFO", "SCRIPTS", "MAP01", "THINGS", "MAP02",
                                                     "THINGS", "MAP03", "THINGS", "LINEDEFS"}));
    // Both MAPINFO texts are joined with a blank line between them. In b.wad's part the heading
    // and the next line that named MAP01 now say MAP03, while a.wad's own MAP01 heading stays.
    EXPECT_EQ(out.textOf("MAPINFO"),
              "map MAP01 \"Alpha\"\n\nmap MAP03 \"Bravo\"\nnext MAP02\n\nmap MAP02 \"Charlie\"\nnext MAP03\n");
    // DEHACKED names maps by number instead of lump name, so the 1 in HUSTR_1 and in par 1 must
    // both become 3. The par time of 30 is not a map number and stays.
    EXPECT_EQ(out.textOf("DEHACKED"), "[STRINGS]\nHUSTR_3 = Bravo\n[PARS]\npar 3 30\n");
    // Names alone could not tell the THINGS lumps apart; the bytes prove that MAP03 carries the
    // data of b.wad's MAP01.
    EXPECT_EQ(out.lumps[8].data, textBytes("b things 1"));

    // The renamed map's entries keep its input name and give the new one; the rewritten
    // DEHACKED still stands for b.wad's.
    const json report = json::parse(readFile(run / "r.json"));
    const json& marker = report["lumps"][7];
    EXPECT_EQ(marker["name"], "MAP03");
    EXPECT_EQ(marker["map"], "MAP01");
    EXPECT_EQ(marker["renamed"], "MAP03");
    EXPECT_EQ(marker["from"], json::parse(R"([{"input": 1, "position": 3}])"));
    EXPECT_EQ(report["lumps"][9]["renamed"], "MAP03");
    // Maps that keep their names have no renamed key at all, rather than one repeating the old
    // name.
    EXPECT_FALSE(report["lumps"][3].contains("renamed"));
    EXPECT_FALSE(report["lumps"][5].contains("renamed"));
    EXPECT_EQ(report["lumps"][0]["from"], json::parse(R"([{"input": 1, "position": 1}])"));
    // The check is searched for by kind and lump, so other checks may come before or after it.
    // Input 1, position 2 is the SCRIPTS lump of b.wad.
    bool named = false;
    for (const json& check : report["checks"])
        named = named || (check["kind"] == "map-reference" && check["lumps"] == json::parse(R"([{"input": 1, "position": 2}])"));
    EXPECT_TRUE(named) << report["checks"].dump();
}

TEST(Compilation, DryRunShowsTheRenamedMaps) {
    TorvanelFolder run;
    writeInputs(run);
    // A name placed by hand is in use: the renumbered map comes after it.
    auto dry = run({"a.wad", "b.wad", "--renumber-maps", "--map=b.wad:MAP02=MAP07", "-n"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    // The expected list follows the maps' order in b.wad, not their new names, since MAP08 stands
    // before MAP07. Only the map placed by hand carries the (--map) mark.
    EXPECT_NE(dry.out.find(" bytes.\nRenamed maps:\n  MAP08  from MAP01 of b.wad\n  MAP07  from MAP02 of b.wad (--map)\n"
                           "Done.\n"),
              std::string::npos)
        << dry.out;
    // No -o is passed here, so the file looked for is merged.wad, not the out.wad of the other
    // tests.
    EXPECT_FALSE(fs::exists(run / "merged.wad"));
    // Without renumbering there is nothing to show, and the later map replaces the earlier.
    auto plain = run({"a.wad", "b.wad", "-n"});
    EXPECT_EQ(plain.out.find("Renamed maps:"), std::string::npos);
    EXPECT_NE(plain.out.find("Overwriting map MAP01.\n"), std::string::npos);
}

TEST(Compilation, PlacementErrorsComeBeforeAnythingIsRead) {
    TorvanelFolder run;
    writeInputs(run);
    // Each case pairs the placement arguments with the complete error output, which is compared
    // for equality, so an extra line would fail too.
    struct Case {
        std::vector<std::string> maps;
        std::string err;
    };
    // The first case gives b.wad's placement before a.wad's: the message blames the later argument
    // and cites the earlier one as the holder of the slot. In the last case c.wad is neither
    // written nor passed as an input.
    for (const Case& c : {Case{{"--map=b.wad:MAP01=MAP05", "--map=a.wad:MAP01=MAP05"},
                               "--map=a.wad:MAP01=MAP05: map MAP05 is already placed by --map=b.wad:MAP01=MAP05.\n"},
                          Case{{"--map=b.wad:MAP01=TITLE"}, "--map=b.wad:MAP01=TITLE: TITLE is not a map name (MAPxx or ExMy).\n"},
                          Case{{"--map=c.wad:MAP01=MAP02"}, "--map=c.wad:MAP01=MAP02: c.wad is not one of the input files.\n"}}) {
        std::vector<std::string> args{"a.wad", "b.wad", "-o", "out.wad"};
        args.insert(args.end(), c.maps.begin(), c.maps.end());
        auto r = run(args);
        // Bad arguments end with status 255, unlike the status 1 that dehacked_test.cpp expects
        // when the contents of the inputs stop a run.
        EXPECT_EQ(r.status, 255) << r.out;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find("Adding"), std::string::npos) << r.out;
        // The cases share one folder, so an output written by one of them would make this fail for
        // the following ones as well.
        EXPECT_FALSE(fs::exists(run / "out.wad"));
    }
}

TEST(Compilation, PlacedMapsAreCheckedForTheirSlots) {
    TorvanelFolder run;
    writeInputs(run);
    // Placement works without --renumber-maps: a.wad's MAP01 stays where it is and both maps of
    // b.wad move away from it.
    auto r = run({"a.wad", "b.wad", "--map=b.wad:MAP01=MAP33", "--map=b.wad:MAP02=MAP12", "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.err;
    // MAP33 is past the ranges, but b.wad's MAPINFO, rewritten, leads there from MAP12.
    EXPECT_EQ(r.out.find("Check: Maps past"), std::string::npos) << r.out;
    // Here the maps are listed by their new names, so MAP12 comes first although it was the second
    // map of b.wad.
    EXPECT_NE(r.out.find("Check: Renamed maps play the music of their new slot: MAP12 (MAP02 of b.wad), MAP33 (MAP01 of b.wad). To keep "
                         "their own, give it with music in UMAPINFO or MAPINFO.\n"),
              std::string::npos)
        << r.out;
    // Doom II changes its sky at MAP12 and again at MAP21. Moving MAP02 to MAP12 therefore crosses
    // from SKY1 to SKY2, and MAP33 is counted with the last range, SKY3.
    EXPECT_NE(r.out.find("Check: Renamed maps show the sky of their new slot: MAP12 (MAP02 of b.wad): SKY2 instead "
                         "of SKY1; MAP33 (MAP01 of b.wad): SKY3 instead of SKY1. To keep their own, give it with skytexture in UMAPINFO or sky1 in MAPINFO.\n"),
              std::string::npos)
        << r.out;
    // Level names and par times have no slot past MAP32: that line is left, and said.
    EXPECT_NE(r.out.find("Check: DEHACKED of b.wad names renamed maps on 2 lines, which are not rewritten: line 2 "
                         "(MAP01, now MAP33): HUSTR_1 = Bravo; line 4 (MAP01, now MAP33): par 1 30. Give the renamed "
                         "maps their level names and par times in UMAPINFO or MAPINFO.\n"),
              std::string::npos)
        << r.out;
    const ReadWad out = readWadFile(run / "out.wad");
    EXPECT_EQ(out.textOf("DEHACKED"), "[STRINGS]\nHUSTR_1 = Bravo\n[PARS]\npar 1 30\n");
}

TEST(Compilation, AMapPastTheRangesThatADefinitionLeadsToIsReachable) {
    TorvanelFolder run;
    WadBuilder().marker("MAP01").lump("THINGS", "a").write(run / "a.wad");
    WadBuilder()
        .lump("UMAPINFO", textBytes("MAP MAP32 { next = \"MAP33\" }\nMAP MAP33 { levelname = \"Bonus\" }\n"))
        .marker("MAP32").lump("THINGS", "b 32")
        .marker("MAP33").lump("THINGS", "b 33")
        .marker("MAP34").lump("THINGS", "b 34")
        .write(run / "b.wad");
    // No map is renamed in this run, so reachability depends on b.wad's UMAPINFO alone: MAP32
    // leads to MAP33, and nothing leads to MAP34. Finding MAP34 directly after the colon shows
    // that MAP33 is not listed.
    auto r = run({"a.wad", "b.wad", "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Check: Maps past MAP32 and E4M9, which no level sequence of the engines leads to: MAP34 "
                         "(b.wad). Place"),
              std::string::npos)
        << r.out;
}

// The report lists each slot finding under its kind, with the maps' input lumps.
TEST(Compilation, TheReportNamesTheSlotFindingsByKind) {
    TorvanelFolder run;
    writeInputs(run);
    // MAP34 has no definition leading to it, so it supplies the unreachable map. The two
    // placements of b.wad's maps supply the music and sky findings.
    WadBuilder().marker("MAP34").lump("THINGS", "c 34").write(run / "c.wad");
    auto r = run({"a.wad", "b.wad", "c.wad", "--map=b.wad:MAP01=MAP33", "--map=b.wad:MAP02=MAP12", "-o", "out.wad",
                  "--report=r.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json report = json::parse(readFile(run / "r.json"));
    // A later check of the same kind replaces an earlier one here, which is enough for asking
    // whether each kind occurs.
    std::map<std::string, json> byKind;
    for (const json& check : report["checks"])
        byKind[check["kind"].get<std::string>()] = check;
    for (const char* kind : {"slot-music", "slot-sky", "unreachable-map"}) {
        // This must stop the test on a missing kind, because the square brackets used below would
        // insert an empty entry for it.
        ASSERT_TRUE(byKind.contains(kind)) << kind << "\n" << report["checks"].dump();
        EXPECT_FALSE(byKind[kind]["lumps"].empty()) << kind;
    }
    EXPECT_TRUE(byKind["slot-music"]["message"].get<std::string>().starts_with("Renamed maps play the music"));
    EXPECT_TRUE(byKind["slot-sky"]["message"].get<std::string>().starts_with("Renamed maps show the sky"));
    EXPECT_TRUE(byKind["unreachable-map"]["message"].get<std::string>().starts_with("Maps past MAP32 and E4M9"));
}
