// The rewriting of each kind of map definition for renamed maps: text before and after,
// and the lines that are left for the user.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dehackedrewrite.h"
#include "mapinforewrite.h"
#include "maprewrite.h"

using torvanel::MapRename;
using torvanel::RewrittenText;
using torvanel::UnrewrittenReference;

namespace {

using Rewrite = RewrittenText (*)(std::string_view, const torvanel::MapRenames&);

// leftLines counts from 1 and lists mentions of a renamed map that were not rewritten. music and
// sky hold the new names of renamed maps whose own definition sets one. Their defaults are empty,
// so a case that leaves them out still checks that nothing was reported.
struct RewriteCase {
    const char* what;
    Rewrite rewrite;
    std::string before;
    std::string after;
    std::vector<uint32_t> leftLines = {};
    std::set<std::string> music = {};
    std::set<std::string> sky = {};
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.what; }

// MAP01 becomes MAP17 and MAP02 MAP01 (a swap in one pass); E1M1 becomes E2M3.
const std::vector<MapRename> renames{{"MAP01", "MAP17"}, {"MAP02", "MAP01"}, {"E1M1", "E2M3"}};

// MAPINFO without level-name keys renamed by a DEHACKED.
RewrittenText mapinfo(std::string_view text, const torvanel::MapRenames& renamed) {
    // Drops the third argument, for which a Rewrite pointer has no place; the last test passes it
    // directly.
    return torvanel::rewriteMapinfo(text, renamed);
}

} // namespace

// Serves all three formats: the case carries the function to call, and each table below is
// instantiated under its own prefix.
class RewriteDefinitions : public testing::TestWithParam<RewriteCase> {};

// Only the lines of the left references are compared here; the tests further down also check their
// text and map name.
TEST_P(RewriteDefinitions, RenamesWhatNamesTheMap) {
    const RewriteCase& c = GetParam();
    const RewrittenText out = c.rewrite(c.before, renames);
    EXPECT_EQ(out.text, c.after);
    std::vector<uint32_t> lines;
    for (const UnrewrittenReference& left : out.left)
        lines.push_back(left.line);
    EXPECT_EQ(lines, c.leftLines);
    EXPECT_EQ(out.music, c.music);
    EXPECT_EQ(out.sky, c.sky);
}

INSTANTIATE_TEST_SUITE_P(
    Mapinfo, RewriteDefinitions,
    testing::Values(
        RewriteCase{"old syntax: header, next, secretnext; cluster and music untouched",
                    mapinfo,
                    "map MAP01 \"Entryway\"\nnext MAP02\nsecretnext MAP31\ncluster 1\nmusic D_RUNNIN\n\n"
                    "map map02 \"Underhalls\"\nnext MAP03\nsky1 SKY2 0\n",
                    "map MAP17 \"Entryway\"\nnext MAP01\nsecretnext MAP31\ncluster 1\nmusic D_RUNNIN\n\n"
                    "map MAP01 \"Underhalls\"\nnext MAP03\nsky1 SKY2 0\n",
                    {}, {"MAP17"}, {"MAP01"}},
        RewriteCase{"new syntax, quoted and bare, with lookup and comments",
                    mapinfo,
                    "// MAP01 is the first\nmap MAP01 lookup \"HUSTR_1\"\n{\n  next = \"MAP02\"\n"
                    "  secretnext = MAP02 /* MAP01 */\n  cluster = 1\n}\ndefaultmap { music = \"D_X\" }\n",
                    "// MAP01 is the first\nmap MAP17 lookup \"HUSTR_1\"\n{\n  next = \"MAP01\"\n"
                    "  secretnext = MAP01 /* MAP01 */\n  cluster = 1\n}\ndefaultmap { music = \"D_X\" }\n"},
        RewriteCase{"episodes follow their first map; other mentions are left with their lines",
                    mapinfo,
                    "episode E1M1 { name = \"Knee-Deep\" }\nmap E1M2 \"x\" { next = \"E1M3\" intermusic = \"MAP01\" }\n"
                    "; map MAP01 in a comment\nmap 1 \"by number\"\n",
                    "episode E2M3 { name = \"Knee-Deep\" }\nmap E1M2 \"x\" { next = \"E1M3\" intermusic = \"MAP01\" }\n"
                    "; map MAP01 in a comment\nmap 1 \"by number\"\n",
                    {2, 4}},
        RewriteCase{"a map's own keys end with its block; the next block is another map's",
                    mapinfo,
                    "map MAP03 \"x\" { music = \"D_A\" }\nmap MAP01 \"y\" { sky1 = \"SKY3\" }\n"
                    "cluster 1 { music = \"D_C\" }\n",
                    "map MAP03 \"x\" { music = \"D_A\" }\nmap MAP17 \"y\" { sky1 = \"SKY3\" }\n"
                    "cluster 1 { music = \"D_C\" }\n",
                    {}, {}, {"MAP17"}},
        RewriteCase{"text that names no renamed map comes back byte for byte",
                    mapinfo, "map MAP05 \"\xe9t\xe9\"\r\nnext MAP06\r\n", "map MAP05 \"\xe9t\xe9\"\r\nnext MAP06\r\n"}));

INSTANTIATE_TEST_SUITE_P(
    Umapinfo, RewriteDefinitions,
    testing::Values(
        RewriteCase{"header, next, nextsecret; music and sky of the renamed map",
                    torvanel::rewriteUmapinfo,
                    "MAP MAP01\n{\n  levelname = \"Entryway\"\n  next = \"MAP02\"\n  nextsecret = \"MAP02\"\n"
                    "  music = \"D_RUNNIN\"\n  skytexture = \"SKY1\"\n}\n\nmap MAP02 { levelname = \"Two\" }\n",
                    "MAP MAP17\n{\n  levelname = \"Entryway\"\n  next = \"MAP01\"\n  nextsecret = \"MAP01\"\n"
                    "  music = \"D_RUNNIN\"\n  skytexture = \"SKY1\"\n}\n\nmap MAP01 { levelname = \"Two\" }\n",
                    {}, {"MAP17"}, {"MAP17"}},
        RewriteCase{"episode entries stay with their block; an unknown key naming a map is left",
                    torvanel::rewriteUmapinfo,
                    "MAP E1M1 { episode = \"M_EPI1\", \"Knee-Deep\", \"k\" endpic = \"E1M1\" }\n",
                    "MAP E2M3 { episode = \"M_EPI1\", \"Knee-Deep\", \"k\" endpic = \"E1M1\" }\n", {1}},
        RewriteCase{"what stands between entries stays; lines count from the start of the lump",
                    torvanel::rewriteUmapinfo,
                    "// first\nMAP MAP03 { next = \"MAP04\" }\n\n/* MAP01 */\nMAP MAP01 {\n  endpic = \"MAP02\"\n}\n",
                    "// first\nMAP MAP03 { next = \"MAP04\" }\n\n/* MAP01 */\nMAP MAP17 {\n  endpic = \"MAP02\"\n}\n",
                    {6}},
        RewriteCase{"a UMAPINFO that cannot be read is left for its list to refuse",
                    torvanel::rewriteUmapinfo, "MAP MAP01 { next = \"MAP02\"\n", "MAP MAP01 { next = \"MAP02\"\n"}));

// The number behind HUSTR_, PHUSTR_ or THUSTR_ is the map's, so MAP01 to MAP17 turns 1 into 17. A
// par line with two numbers is map and time; with three it is episode, map and time, so par 1 1 30
// becomes par 2 3 30. Spacing is kept. Text 17 8 announces 17 characters of old text and 8 of new,
// running together as "level 1: entrywayEntrance"; changing them would break those lengths.
INSTANTIATE_TEST_SUITE_P(
    Dehacked, RewriteDefinitions,
    testing::Values(
        RewriteCase{"BEX level names of every mission and Doom's episodes",
                    torvanel::rewriteDehacked,
                    "Patch File for DeHackEd v3.0\n\n[STRINGS]\nHUSTR_1 = level 1: entryway\n"
                    "PHUSTR_2 = level 2: two\nTHUSTR_1 = x\nhustr_e1m1 = E1M1: Hangar\nHUSTR_3 = three\n",
                    "Patch File for DeHackEd v3.0\n\n[STRINGS]\nHUSTR_17 = level 1: entryway\n"
                    "PHUSTR_1 = level 2: two\nTHUSTR_17 = x\nhustr_E2M3 = E1M1: Hangar\nHUSTR_3 = three\n"},
        RewriteCase{"a continued string's next line is not a key; another section ends [STRINGS]",
                    torvanel::rewriteDehacked,
                    "[STRINGS]\nGOTARMOR = a \\\nHUSTR_1 = b\n[CODEPTR]\nHUSTR_1 = c\n",
                    "[STRINGS]\nGOTARMOR = a \\\nHUSTR_1 = b\n[CODEPTR]\nHUSTR_1 = c\n"},
        RewriteCase{"par times of both kinds",
                    torvanel::rewriteDehacked,
                    "[PARS]\npar 1 30\npar  2   90\npar 1 1 30\npar 1 2 75\npar 5 10\n",
                    "[PARS]\npar 17 30\npar  1   90\npar 2 3 30\npar 1 2 75\npar 5 10\n"},
        RewriteCase{"a Text block replacing a level name is left; its texts are skipped whole",
                    torvanel::rewriteDehacked,
                    "Text 17 8\nlevel 1: entrywayEntrance\n[STRINGS]\nHUSTR_2 = two\n"
                    "Text 11 3\n[PARS]\npar 1Hi!\n",
                    "Text 17 8\nlevel 1: entrywayEntrance\n[STRINGS]\nHUSTR_1 = two\n"
                    "Text 11 3\n[PARS]\npar 1Hi!\n",
                    {1}}));

TEST(RewriteDefinitions, ANameWithoutASlotOfItsOwnIsLeft) {
    // The engine has level names and par times for MAP01 to MAP32 only.
    const std::vector<MapRename> far{{"MAP01", "MAP33"}};
    const RewrittenText out =
        torvanel::rewriteDehacked("[STRINGS]\nHUSTR_1 = one\n[PARS]\npar 1 30\n", far);
    EXPECT_EQ(out.text, "[STRINGS]\nHUSTR_1 = one\n[PARS]\npar 1 30\n");
    // Both mentions are reported with the map's old name, so the user can find them in the
    // unchanged text.
    EXPECT_EQ(out.left, (std::vector<UnrewrittenReference>{{2, "HUSTR_1 = one", "MAP01"}, {4, "par 1 30", "MAP01"}}));
}

TEST(MapReferences, AreFoundInScriptsWithTheirLines) {
    const std::string script = "script 1 (void)\n{\n    ChangeLevel(\"MAP01\", 0, 0);\n    // map01 again: \"map01\"\n"
                               "    Teleport_NewMap(1, 0);\n}\n";
    EXPECT_EQ(torvanel::findMapReferences(script, renames),
              (std::vector<UnrewrittenReference>{{3, "ChangeLevel(\"MAP01\", 0, 0);", "MAP01"}}));
}

// Collects targets, not the maps being defined, so MAP32 and MAP35 are absent. Names come back in
// upper case, and EndGame1 is kept although it is no map. An episode adds the map it starts with:
// MAP40 from a MAPINFO episode, MAP50 because its UMAPINFO block has an episode entry. Comments
// and quoted level names add nothing.
TEST(MapReferences, MapsLedToByNextOrStartingAnEpisode) {
    EXPECT_EQ(torvanel::mapsLedTo("map MAP32 \"x\"\nnext MAP33\nsecretnext map34 ; next MAP99\n"
                                  "map MAP35 { next = \"EndGame1\" }\nepisode MAP40 { name = \"E\" }\n"),
              (std::set<std::string>{"MAP33", "MAP34", "ENDGAME1", "MAP40"}));
    EXPECT_EQ(torvanel::mapsLedTo("MAP MAP50 { episode = \"M_EPI5\", \"Five\", \"f\" nextsecret = \"MAP51\" }\n"
                                  "MAP MAP52 { levelname = \"next MAP53\" }\n"),
              (std::set<std::string>{"MAP50", "MAP51"}));
}

// DEHACKED has to be rewritten first, because the keys it renamed are what the MAPINFO lookups
// must follow.
TEST(RewriteDefinitions, LookupsFollowTheLevelNameKeysDehackedRenamed) {
    const RewrittenText dehacked =
        torvanel::rewriteDehacked("[STRINGS]\nHUSTR_1 = Bravo\nhustr_e1m1 = x\nHUSTR_5 = Echo\n", renames);
    // Keys are stored in upper case on both sides, whatever the lump's spelling. HUSTR_5 is
    // missing because MAP05 is not renamed, so its lookup below stays as it is.
    EXPECT_EQ(dehacked.keys, (std::map<std::string, std::string>{{"HUSTR_1", "HUSTR_17"}, {"HUSTR_E1M1", "HUSTR_E2M3"}}));
    const RewrittenText out = torvanel::rewriteMapinfo(
        "map MAP01 lookup \"HUSTR_1\" { next = \"MAP05\" }\nmap MAP05 lookup \"HUSTR_5\" {}\n"
        "map E1M1 lookup hustr_e1m1\n",
        renames, dehacked.keys);
    EXPECT_EQ(out.text, "map MAP17 lookup \"HUSTR_17\" { next = \"MAP05\" }\nmap MAP05 lookup \"HUSTR_5\" {}\n"
                        "map E2M3 lookup HUSTR_E2M3\n");
}
