// UMAPINFO merged map by map: a later input's entry replaces the earlier one of its map,
// the rest kept in order, every entry as its input wrote it; maps left without an entry
// are a check; a UMAPINFO whose entries cannot be told apart ends the run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "expectthrow.h"
#include "runtorvanel.h"
#include "umapinfo.h"
#include "wadbuilder.h"

using namespace testwad;
using nlohmann::json;

namespace {

// Appends one map: its marker and two filler lumps, so each call takes three directory positions.
// It returns the builder it was given, which lets the last call of a chain go straight on to
// write().
WadBuilder& addMap(WadBuilder& wad, const std::string& name) {
    return wad.marker(name).lump("THINGS", filled(10, 1)).lump("LINEDEFS", filled(14, 1));
}

} // namespace

TEST(Umapinfo, EntriesAreMergedMapByMap) {
    TempDir dir;
    WadBuilder a;
    // The MAP02 entry carries braces inside a quoted string and a closing brace inside a block
    // comment. Neither may end the entry: only the last brace on that line does.
    a.lump("UMAPINFO", "// the first episode\nMAP MAP01\n{\n  levelname = \"Entry\"\n  next = \"MAP02\"\n}\n\n"
                       "MAP MAP02 { levelname = \"Old {braces} name\" /* } */ }\n");
    addMap(a, "MAP01");
    addMap(a, "MAP02").write(dir / "a.wad");
    WadBuilder b;
    // "map map02" must replace the other input's "MAP MAP02", so neither the keyword nor the map
    // name is compared by case. The unknown key shows that entries are carried over as text, not
    // rebuilt from known keys.
    b.lump("UMAPINFO", "map map02\n{\n  levelname = \"New\"\n  episode = clear\n  unknownkey = 7, \"x\"\n}\n"
                       "MAP MAP03 { levelname = \"Third\" }\n"
                       "MAP MAP01\n{\n  levelname = \"Entry\"\n  next = \"MAP02\"\n}\n// the end\n");
    addMap(b, "MAP03");
    addMap(b, "MAP04").write(dir / "b.wad");

    auto result = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad", "--report=report.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    // MAP01 comes again the same, with another comment after it: only MAP02 changed.
    EXPECT_NE(result.out.find("Overwriting UMAPINFO entry map02\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Overwriting UMAPINFO entry MAP01"), std::string::npos) << result.out;
    // The lump is merged, so the message for a lump replaced as a whole must not appear beside the
    // one for the entry.
    EXPECT_EQ(result.out.find("Overwriting loose lump UMAPINFO"), std::string::npos) << result.out;
    const ReadWad out = readWadFile(dir / "out.wad");
    // The new MAP02 entry stands in the old one's place, spelled as b.wad has it, and MAP03, new
    // in b.wad, follows. The comment before the first entry stays, while "// the end" after
    // b.wad's last entry is not carried over.
    EXPECT_EQ(out.textOf("UMAPINFO"),
              "// the first episode\nMAP MAP01\n{\n  levelname = \"Entry\"\n  next = \"MAP02\"\n}\n\n"
              "map map02\n{\n  levelname = \"New\"\n  episode = clear\n  unknownkey = 7, \"x\"\n}\n\n"
              "MAP MAP03 { levelname = \"Third\" }\n");

    const json report = json::parse(readFile(dir / "report.json"));
    for (const json& lump : report["lumps"]) {
        if (lump["name"] == "UMAPINFO") {
            EXPECT_EQ(lump["section"], "text");
            // The merged lump names both inputs as its sources; UMAPINFO is the first lump in
            // each, hence position 0 twice.
            EXPECT_EQ(lump["from"], json::parse(R"([{"input": 0, "position": 0}, {"input": 1, "position": 0}])"));
        }
    }
    // MAP01 to MAP03 all have entries after the merge, so MAP04 is the only map left to report.
    // The assertion stops the test here if the list is empty, before its first element is read.
    ASSERT_EQ(report["checks"].size(), 1u) << result.out;
    EXPECT_EQ(report["checks"][0]["kind"], "umapinfo-missing");
    EXPECT_EQ(report["checks"][0]["message"],
              "map MAP04 has no entry in the output's UMAPINFO, which describes other maps: ports that read it give "
              "MAP04 the default name, music and next map.");
    EXPECT_EQ(report["checks"][0]["remedy"], "Add an entry for MAP04 to the UMAPINFO of one input.");
    // In b.wad UMAPINFO is at 0, MAP03 with its two lumps at 1 to 3, and so the MAP04 marker at 4.
    EXPECT_EQ(report["checks"][0]["lumps"], json::parse(R"([{"input": 1, "position": 4}])"));
}

TEST(Umapinfo, OneInputsLumpIsWrittenAsItStands) {
    TempDir dir;
    // The uneven spacing, blank lines and trailing comment would show it if a lump with nothing to
    // merge were taken apart and written again.
    const std::string text = "MAP MAP01 {levelname=\"A\"}   \n\n\n// trailing\n";
    WadBuilder a;
    a.lump("UMAPINFO", text);
    addMap(a, "MAP01").write(dir / "a.wad");
    WadBuilder().lump("OTHER", "x").write(dir / "b.wad");
    auto result = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find("Check: "), std::string::npos) << result.out;
    EXPECT_EQ(readWadFile(dir / "out.wad").textOf("UMAPINFO"), text);
}

TEST(Umapinfo, UnreadableEntriesEndTheRunNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {
             Case{"MAP MAP01 { levelname = \"A\" }\nlevelname = \"B\"\n",
                  "UMAPINFO of b.wad, line 2: expected an entry (MAP name { ... }); it starts on line 2"},
             Case{"MAP { }", "UMAPINFO of b.wad, line 1: the entry of line 1 has no map name"},
             Case{"MAP MAP01\n\nlevelname = \"A\" }", "UMAPINFO of b.wad, line 3: the entry of line 1 has no \"{\" after its map name"},
             Case{"MAP MAP01 {\n levelname = \"A\"\n", "UMAPINFO of b.wad, line 3: the entry that starts on line 1 is never closed"},
             Case{"MAP MAP01 {\n levelname = \"A }\n", "UMAPINFO of b.wad, line 3: a string opened on line 2 is never closed"},
             Case{"/* MAP MAP01 {}\n", "UMAPINFO of b.wad, line 2: a comment opened on line 1 is never closed"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_THROW_MSG(torvanel::readUmapinfo(c.text, "b.wad"), torvanel::UmapinfoError, c.message);
    }
    TempDir dir;
    // Through the whole program, one unclosed entry fails the run even though b.wad's UMAPINFO is
    // well formed: status 1, and no output file is left.
    WadBuilder().lump("UMAPINFO", "MAP MAP01 {").write(dir / "a.wad");
    WadBuilder().lump("UMAPINFO", "MAP MAP01 {}").write(dir / "b.wad");
    auto result = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: UMAPINFO of a.wad, line 1: the entry that starts on line 1 is never closed\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wad"));
}
