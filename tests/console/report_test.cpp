// Whole-process tests of the dry run and the merge report: what a dry run leaves alone,
// and that the report accounts for every input lump, entry by entry, against the bytes
// of the WAD that was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "process.h"
#include "report.h"
#include "runtorvanel.h"
#include "tablebuilder.h"
#include "texturebuilder.h"
#include "wadbuilder.h"

using namespace testwad;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const fs::path kDoom = "/usr/share/games/doom";


// Two inputs with one lump of every fate: replaced, identical, a marker, an empty lump
// outside any namespace, a replaced map, a joined text lump, tables, textures and a
// patch that no texture uses.
void writeInputs(const TorvanelFolder& run) {
    WadBuilder()
        .lump("LOOSE", filled(4, 1))
        .lump("SAME", filled(4, 7))
        .marker("EMPTY")
        .lump("DECORATE", textBytes("actor A {}"))
        .marker("MAP01")
        .lump("THINGS", filled(10, 1))
        .lump("VERTEXES", filled(4, 1))
        .lump("PNAMES", pnamesLump({"WALL1"}))
        .lump("TEXTURE1", textureLump({{"WALLTEX", 64, 64, {{0, 0, 0}}}}, Layout::doom))
        .marker("P_START")
        .lump("WALL1", filled(16, 1))
        .lump("SPARE", filled(16, 2))
        .marker("P_END")
        .write(run / "a.wad");
    WadBuilder()
        .lump("LOOSE", filled(4, 2))
        .lump("SAME", filled(4, 7))
        .lump("DECORATE", textBytes("actor B {}"))
        .marker("MAP01")
        .lump("THINGS", filled(10, 2))
        .marker("FF_START")
        .lump("FLAT1", filled(64, 3))
        .marker("FF_END")
        .write(run / "b.wad");
}

// A name of the report as a WAD directory writes it: bytes of 128 and above as "?".
// The names of these tests are ASCII but for single bytes that are no UTF-8, which the
// report escapes as "\u00XX": each character beyond ASCII (two bytes here) was one byte.
std::string writtenName(const std::string& utf8) {
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0) { // two bytes: U+0080 to U+00FF
            bytes += '?';
            ++i;
        } else {
            bytes += static_cast<char>(c);
        }
    }
    return bytes;
}

// Every lump of every read input is in some "from" or in exactly one "dropped" entry;
// "lumps" is the written directory, name by name, size by size.
void expectAccountsForEverything(const json& report, const fs::path& folder) {
    std::set<std::pair<int, int>> reached;
    for (const json& lump : report["lumps"])
        for (const json& from : lump["from"])
            reached.emplace(from["input"].get<int>(), from["position"].get<int>());
    std::map<std::pair<int, int>, int> dropped;
    for (const json& drop : report["dropped"])
        ++dropped[{drop["input"].get<int>(), drop["position"].get<int>()}];
    for (size_t i = 0; i < report["inputs"].size(); ++i) {
        const json& input = report["inputs"][i];
        if (!input["read"].get<bool>())
            continue;
        for (int p = 0; p < input["lumps"].get<int>(); ++p) {
            std::pair<int, int> at{static_cast<int>(i), p};
            EXPECT_TRUE(reached.contains(at) != (dropped[at] == 1))
                << "input " << i << " lump " << p << ": reached " << reached.contains(at) << ", dropped " << dropped[at];
        }
    }
    if (!report["written"].get<bool>())
        return;
    const ReadWad written = readWadFile(folder / report["output"].get<std::string>());
    ASSERT_EQ(written.lumps.size(), report["lumps"].size());
    for (size_t i = 0; i < written.lumps.size(); ++i) {
        EXPECT_EQ(written.lumps[i].name, writtenName(report["lumps"][i]["name"].get<std::string>())) << i;
        EXPECT_EQ(written.lumps[i].data.size(), report["lumps"][i]["size"].get<size_t>()) << i;
    }
}

json readReport(const fs::path& path) { return json::parse(readFile(path)); }

// The report of merging the folder's a.wad and b.wad, which must account for every lump.
json reportOfMerge(const TorvanelFolder& run) {
    auto result = run({"a.wad", "b.wad", "-o", "out.wad", "--report=report.json"});
    EXPECT_EQ(result.status, 0) << result.err;
    const json report = readReport(run / "report.json");
    expectAccountsForEverything(report, run.dir.path());
    return report;
}


// The dropped entry of the input lump at (input, position).
json dropOf(const json& report, int input, int position) {
    for (const json& drop : report["dropped"])
        if (drop["input"] == input && drop["position"] == position)
            return drop;
    return json();
}

} // namespace

TEST(Report, AccountsForEveryLumpWithItsFate) {
    TorvanelFolder run;
    writeInputs(run);
    auto result = run({"a.wad", "b.wad", "-o", "out.wad", "--report=report.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json report = readReport(run / "report.json");
    EXPECT_EQ(report["version"], 1);
    EXPECT_EQ(report["output"], "out.wad");
    EXPECT_EQ(report["written"], true);
    EXPECT_EQ(report["inputs"], json::parse(R"([{"path": "a.wad", "lumps": 13, "read": true},
                                               {"path": "b.wad", "lumps": 8, "read": true}])"));
    expectAccountsForEverything(report, run.dir.path());

    // Fates, each by its reason and, where there is one, the lump that decided it.
    EXPECT_EQ(dropOf(report, 0, 0), json::parse(R"({"input": 0, "position": 0, "name": "LOOSE", "reason": "replaced",
                                                   "by": {"input": 1, "position": 0}})"));
    EXPECT_EQ(dropOf(report, 1, 1), json::parse(R"({"input": 1, "position": 1, "name": "SAME", "reason": "identical",
                                                   "by": {"input": 0, "position": 1}})"));
    EXPECT_EQ(dropOf(report, 0, 2)["reason"], "empty-outside-namespace");
    EXPECT_EQ(dropOf(report, 0, 4)["reason"], "replaced"); // MAP01's marker and lumps
    EXPECT_EQ(dropOf(report, 0, 6)["by"], json::parse(R"({"input": 1, "position": 3})"));
    EXPECT_EQ(dropOf(report, 0, 9)["reason"], "input-marker");
    EXPECT_EQ(dropOf(report, 0, 11)["reason"], "unused-patch");

    // Output entries made of several input lumps, and their parts of the output.
    std::map<std::string, json> byName;
    for (const json& lump : report["lumps"])
        byName[lump["name"]] = lump;
    EXPECT_EQ(byName["DECORATE"]["section"], "text");
    EXPECT_EQ(byName["DECORATE"]["from"], json::parse(R"([{"input": 0, "position": 3}, {"input": 1, "position": 2}])"));
    EXPECT_EQ(byName["TEXTURE1"]["section"], "textures");
    EXPECT_EQ(byName["TEXTURE1"]["from"], json::parse(R"([{"input": 0, "position": 7}, {"input": 0, "position": 8}])"));
    EXPECT_EQ(byName["PNAMES"]["section"], "pnames");
    EXPECT_EQ(byName["PNAMES"]["from"], json::parse(R"([{"input": 0, "position": 7}])"));
    EXPECT_EQ(byName["MAP01"]["section"], "map");
    EXPECT_EQ(byName["MAP01"]["map"], "MAP01");
    EXPECT_EQ(byName["MAP01"]["from"], json::parse(R"([{"input": 1, "position": 3}])"));
    EXPECT_EQ(byName["FLAT1"]["namespace"], "FF");
    EXPECT_EQ(byName["FF_START"]["section"], "namespace");
    EXPECT_EQ(byName["FF_START"]["namespace"], "FF");
    EXPECT_EQ(byName["F_END"]["namespace"], "FF");
    EXPECT_EQ(byName["F_END"]["from"], json::array());
}

// ANIMATED and SWITCHES are parts of their own; a table read but left with no entry is
// not written, and says so.
TEST(Report, TablesAndTheirFates) {
    TorvanelFolder run;
    WadBuilder()
        .lump("ANIMATED", animatedTable({animatedRecord(0, "NUKAGE3", "NUKAGE1", 8)}))
        .lump("SWITCHES", switchesTable({}))
        .write(run / "a.wad");
    WadBuilder().lump("LOOSE", filled(4, 1)).write(run / "b.wad");
    const json report = reportOfMerge(run);
    ASSERT_EQ(report["lumps"].size(), 2u);
    EXPECT_EQ(report["lumps"][1]["name"], "ANIMATED");
    EXPECT_EQ(report["lumps"][1]["section"], "animated");
    EXPECT_EQ(dropOf(report, 0, 1), json::parse(R"({"input": 0, "position": 1, "name": "SWITCHES",
                                                   "reason": "empty-table"})"));
}

// Loose lumps and SWITCHES are parts of their own; texture lumps that define no texture
// write no table.
TEST(Report, LooseLumpsSwitchesAndTexturesThatDefineNone) {
    TorvanelFolder run;
    WadBuilder()
        .lump("LOOSE", filled(4, 1))
        .lump("SWITCHES", switchesTable({switchRecord("SW1OFF", "SW1ON", 1)}))
        .lump("PNAMES", pnamesLump({"WALL1"}))
        .lump("TEXTURE1", textureLump({}, Layout::doom))
        .write(run / "a.wad");
    WadBuilder().lump("OTHER", filled(4, 2)).write(run / "b.wad");
    const json report = reportOfMerge(run);
    ASSERT_EQ(report["lumps"].size(), 3u);
    EXPECT_EQ(report["lumps"][0]["name"], "LOOSE");
    EXPECT_EQ(report["lumps"][0]["section"], "loose");
    EXPECT_EQ(report["lumps"][1]["section"], "loose");
    EXPECT_EQ(report["lumps"][2]["name"], "SWITCHES");
    EXPECT_EQ(report["lumps"][2]["section"], "switches");
    EXPECT_EQ(dropOf(report, 0, 2)["reason"], "no-textures");
    EXPECT_EQ(dropOf(report, 0, 3)["reason"], "no-textures");
}

TEST(Report, UnreadInputsAndNamesThatAreNotAscii) {
    TorvanelFolder run;
    WadBuilder().lump("\x80" "A\"\\", filled(2, 1)).write(run / "a.wad");
    writeFile(run / "bad.wad", textBytes("not a wad"));
    auto result = run({"a.wad", "bad.wad", "-o", "out.wad", "--report", "report.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string text(reinterpret_cast<const char*>(readFile(run / "report.json").data()),
                           readFile(run / "report.json").size());
    EXPECT_NE(text.find(R"("name": "\u0080A\"\\")"), std::string::npos) << text;
    const json report = json::parse(text);
    EXPECT_EQ(report["inputs"][1], json::parse(R"({"path": "bad.wad", "lumps": 0, "read": false,
                                                   "message": "bad.wad is not a valid WAD file."})"));
    expectAccountsForEverything(report, run.dir.path());
}

// Valid UTF-8 is written as it is, so a JSON reader gets the characters; a byte that
// is not part of a valid sequence is escaped alone, the bytes around it kept.
TEST(Report, StringsAreUtf8WhereValidAndBytesEscapedWhereNot) {
    struct Case {
        std::string bytes, literal;
    };
    for (const Case& c : {
             Case{"\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 wad", "\"\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 wad\""},
             Case{"\xe2\x9c\x93\xf0\x9f\x8e\xae", "\"\xe2\x9c\x93\xf0\x9f\x8e\xae\""},  // three and four bytes
             Case{"\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\"\xef\xbf\xbf\xf4\x8f\xbf\xbf\""},  // U+FFFF, U+10FFFF
             Case{"\x80" "A\xff", "\"\\u0080A\\u00ff\""},                              // lone bytes
             Case{"\xc3", "\"\\u00c3\""},                                             // cut short at the end
             Case{"\xe2\x9c" "A", "\"\\u00e2\\u009cA\""},                             // cut short before a letter
             Case{"\xc0\xaf\xe0\x80\xaf", "\"\\u00c0\\u00af\\u00e0\\u0080\\u00af\""}, // overlong
             Case{"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},                       // a surrogate
             Case{"\xf4\x90\x80\x80\xf5", "\"\\u00f4\\u0090\\u0080\\u0080\\u00f5\""}, // above U+10FFFF
             Case{"\xc3\xa9\xa9", "\"\xc3\xa9\\u00a9\""},                             // one continuation too many
             Case{std::string("\"\\\n\x1f\x7f\0", 6), "\"\\\"\\\\\\u000a\\u001f\\u007f\\u0000\""},
             Case{"", "\"\""},
         }) {
        EXPECT_EQ(torvanel::jsonString(c.bytes), c.literal) << c.literal;
        json parsed;
        EXPECT_NO_THROW(parsed = json::parse(torvanel::jsonString(c.bytes))) << c.literal;
    }
}

// A path that is valid UTF-8 reads back through a JSON reader as the same characters,
// on Windows too (where it reaches the program as UTF-16).
TEST(Report, UnicodePathsReadBackAsTheirCharacters) {
    TorvanelFolder run;
    writeInputs(run);
    const std::u8string input = u8"\u00dcn\u00efc\u00f8d\u00e9 wad.wad", output = u8"\u00c6r\u00f8 \u2713.wad";
    fs::copy_file(run / "b.wad", run.dir.path() / input);
    const auto utf8 = [](const std::u8string& s) { return std::string(s.begin(), s.end()); };
    auto result = run({"a.wad", utf8(input), "-o", utf8(output), "--report=report.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json report = readReport(run / "report.json");
    EXPECT_EQ(report["output"].get<std::string>(), utf8(output));
    EXPECT_EQ(report["inputs"][1]["path"].get<std::string>(), utf8(input));
    EXPECT_TRUE(fs::exists(run.dir.path() / output));
}

TEST(Report, FreedoomMergesAccountForEveryLump) {
    TorvanelFolder run;
    auto result = run({(kDoom / "freedoom2.wad").string(), (kDoom / "freedm.wad").string(),
                       (kDoom / "freedoom1.wad").string(), "-o", "out.wad", "--report=report.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json report = readReport(run / "report.json");
    expectAccountsForEverything(report, run.dir.path());
    EXPECT_GT(report["dropped"].size(), 1000u);
}

#ifndef _WIN32 // /dev/stdout
// A report sent down the standard output comes alone: the progress goes to the
// standard error.
TEST(Report, ToTheStandardOutputComesAlone) {
    TorvanelFolder run;
    writeInputs(run);
    auto result = run({"a.wad", "b.wad", "-o", "out.wad", "--report=/dev/stdout"});
    ASSERT_EQ(result.status, 0) << result.err;
    const json report = json::parse(result.out);
    EXPECT_EQ(report["output"], "out.wad");
    EXPECT_NE(result.err.find("Writing out.wad...\nDone.\n"), std::string::npos) << result.err;
}
#endif

// The report never takes the place of the output, an input or the IWAD, however the
// path is spelt, whether or not the file exists yet, and through links: the output that
// a dangling link names is the file the link leads to.
TEST(Report, NeverGoesOverTheOutputAnInputOrTheIwad) {
    TorvanelFolder run;
    writeInputs(run);
    fs::copy_file(run / "a.wad", run / "iw.wad");
    fs::create_directory(run / "sub");
#ifndef _WIN32 // no symbolic links: the C++ library there cannot make them, nor Wine keep them
    fs::create_symlink("target.wad", run / "dl.wad");
    fs::create_symlink("iw.wad", run / "li.wad");
#endif
    const Bytes a = readFile(run / "a.wad");
    struct Case {
        std::string output, report, err;
    };
    for (const Case& c : std::vector<Case>{
             {"out.wad", "out.wad", "Error: Cannot write the report to out.wad: it is the output.\n"},
             {"out.wad", "./out.wad", "Error: Cannot write the report to ./out.wad: it is the output.\n"},
             {"out.wad", "sub/../out.wad", "Error: Cannot write the report to sub/../out.wad: it is the output.\n"},
             {"out.wad", "a.wad", "Error: Cannot write the report to a.wad: it is the input a.wad.\n"},
             {"out.wad", "iw.wad", "Error: Cannot write iw.wad: it is the IWAD iw.wad.\n"},
#ifndef _WIN32
             {"dl.wad", "target.wad", "Error: Cannot write the report to target.wad: it is the output.\n"},
             {"target.wad", "dl.wad", "Error: Cannot write the report to dl.wad: it is the output.\n"},
             {"out.wad", "li.wad", "Error: Cannot write li.wad: it is the IWAD iw.wad.\n"},
#endif
         }) {
        SCOPED_TRACE(c.output + " " + c.report);
        auto result = run({"a.wad", "b.wad", "-o", c.output, "--report=" + c.report, "--iwad=iw.wad"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out.find("Adding"), std::string::npos) << result.out;
        EXPECT_FALSE(fs::exists(run / "out.wad"));
        EXPECT_FALSE(fs::exists(run / "target.wad"));
        EXPECT_EQ(readFile(run / "a.wad"), a);
        EXPECT_EQ(readFile(run / "iw.wad"), a);
    }
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(run / "dl.wad"));
#endif
}

// A dry run does everything but write: no output, no temporary, no question, and the
// counts of the WAD the real run writes.
TEST(DryRun, WritesNothingButTheReport) {
    TorvanelFolder run;
    writeInputs(run);
    ASSERT_EQ(run({"a.wad", "b.wad", "-o", "real.wad"}).status, 0);
    const size_t bytes = fs::file_size(run / "real.wad");
    const size_t lumps = readWadFile(run / "real.wad").lumps.size();
    writeFile(run / "old.wad", Bytes{1, 2, 3});

    for (const std::string form : {"-n", "--dry-run", "--DRY-RUN=true"}) {
        SCOPED_TRACE(form);
        for (const std::string output : {"new.wad", "old.wad"}) {
            auto result = run({"a.wad", "b.wad", form, "-o", output, "--report=r.json"});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, ""); // no question, not even for the existing output
            EXPECT_NE(result.out.find("Would write " + output + ": " + std::to_string(lumps) + " lumps, " +
                                      std::to_string(bytes) + " bytes.\nDone.\n"),
                      std::string::npos) << result.out;
            EXPECT_EQ(result.out.find("Writing"), std::string::npos);
            const json report = readReport(run / "r.json");
            EXPECT_EQ(report["written"], false);
            EXPECT_EQ(report["dryRun"], true);
            EXPECT_EQ(report["lumps"].size(), lumps);
        }
        EXPECT_FALSE(fs::exists(run / "new.wad"));
        EXPECT_EQ(readFile(run / "old.wad"), (Bytes{1, 2, 3}));
    }
    for (const auto& entry : fs::directory_iterator(run.dir.path()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();

    // --dry-run=false is an ordinary run; a dry run fails where the real one would.
    auto real = run({"a.wad", "b.wad", "--dry-run=false", "-o", "new.wad"});
    EXPECT_EQ(real.status, 0);
    EXPECT_TRUE(fs::exists(run / "new.wad"));
    auto folder = run({"a.wad", "b.wad", "-n", "-o", "/"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "Error: Cannot write /: it is a folder.\n");
}
