// DEHACKED: by default the loose-lump rule keeps the last input's, and a check names the
// inputs whose patches that leaves out; with --merge-dehacked every input's patch reaches
// the output in order, and a check names each field two inputs set differently. The
// reader of the patch format finds the fields of every kind of section.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dehacked.h"
#include "runtorvanel.h"
#include "wadbuilder.h"

using namespace testwad;
using nlohmann::json;
using torvanel::DehackedField;

namespace {

const char* const kPatchA = "Patch File for DeHackEd v3.0\n# by a\nDoom version = 19\nPatch format = 6\n\n"
                            "Thing 11 (Imp)\nHit points = 60\nSpeed = 8\n";
const char* const kPatchB = "Patch File for DeHackEd v3.0\n\nThing 11\nhit points = 80\nMass = 50";

// Two patches that set one long string differently.
const char* const kLongA = "[STRINGS]\nSTARTUP5 = This is the first of two texts that are long enough to be cut\n";
const char* const kLongB = "[STRINGS]\nSTARTUP5 = Another one\n";

} // namespace

TEST(DehackedReader, FindsTheFieldsOfEverySection) {
    const std::string patch =
        "Patch File for DeHackEd v3.0\nDoom version = 21\nPatch format = 6\n\n"
        "Thing 3 (Shotgun guy)\nHit points = 30\n  Bits = SOLID+SHOOTABLE  \n\n"
        "Frame 12\nDuration = 4\n# a comment = not a field\n"
        "Misc 0\nInitial Health = 150\n\n"
        "Text 4 6\nE1M1HANGAR\n"
        "Weapon 2 (Shotgun)\nAmmo per shot = 2\n\n"
        "[CODEPTR]\nFRAME 12 = Look\n\n"
        "[STRINGS]\nGOTARMOR = Picked \\\n  up armor.\n\n"
        "[PARS]\npar 1 2 90\npar 7 120\n"
        "INCLUDE other.deh\n";
    const std::vector<DehackedField> expected = {
        {"Thing 3", "Hit points", "30"},       {"Thing 3", "Bits", "SOLID+SHOOTABLE"},
        {"Frame 12", "Duration", "4"},         {"Misc 0", "Initial Health", "150"},
        {"Text", "E1M1", "HANGAR"},            {"Weapon 2", "Ammo per shot", "2"},
        {"[CODEPTR]", "FRAME 12", "Look"},     {"[STRINGS]", "GOTARMOR", "Picked up armor."},
        {"[PARS]", "par 1 2", "90"},           {"[PARS]", "par 7", "120"},
    };
    EXPECT_EQ(torvanel::readDehacked(patch), expected);
    // Nothing is refused: a cut-short text and lines it does not know are passed over.
    EXPECT_EQ(torvanel::readDehacked("Text 10 10\nshort"), (std::vector<DehackedField>{{"Text", "short", ""}}));
    EXPECT_TRUE(torvanel::readDehacked("garbage\n= =\n\x01\x02").empty());
}

TEST(Dehacked, ByDefaultTheLastIsKeptAndTheOthersAreNamed) {
    TempDir dir;
    WadBuilder().lump("DEHACKED", kPatchA).write(dir / "a.wad");
    WadBuilder().lump("DEHACKED", kPatchA).write(dir / "same.wad");
    WadBuilder().lump("DEHACKED", kPatchB).write(dir / "b.wad");
    auto result = runTorvanel(dir.path(), {"a.wad", "same.wad", "b.wad", "-o", "out.wad", "--report=report.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Overwriting loose lump DEHACKED\n"), std::string::npos) << result.out;
    EXPECT_EQ(readWadFile(dir / "out.wad").textOf("DEHACKED"), kPatchB);
    const json checks = json::parse(readFile(dir / "report.json"))["checks"];
    ASSERT_EQ(checks.size(), 1u) << result.out;
    EXPECT_EQ(checks[0]["kind"], "dehacked-dropped");
    EXPECT_EQ(checks[0]["message"], "the DEHACKED of a.wad, same.wad is left out: the output holds b.wad's alone, "
                                    "while ports that read every file's DEHACKED apply each input's in turn.");
    EXPECT_EQ(checks[0]["remedy"], "Merge with --merge-dehacked=true to keep every input's patch, in input order.");
    EXPECT_EQ(checks[0]["lumps"], json::parse(R"([{"input": 0, "position": 0}, {"input": 1, "position": 0},
                                                  {"input": 2, "position": 0}])"));

    // The same patch twice leaves nothing out.
    auto twice = runTorvanel(dir.path(), {"a.wad", "same.wad", "-o", "twice.wad"});
    ASSERT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(twice.out.find("Check: "), std::string::npos) << twice.out;
}

TEST(Dehacked, MergedEveryPatchReachesTheOutputInOrder) {
    TempDir dir;
    WadBuilder().lump("DEHACKED", kPatchA).write(dir / "a.wad");
    WadBuilder().lump("OTHER", "x").write(dir / "none.wad");
    WadBuilder().lump("DEHACKED", kPatchB).write(dir / "b.wad");
    auto result = runTorvanel(dir.path(), {"a.wad", "none.wad", "b.wad", "-o", "out.wad", "--merge-dehacked=true",
                                           "--report=report.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Merging DEHACKED of b.wad\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Overwriting loose lump DEHACKED"), std::string::npos) << result.out;
    // b.wad's patch has no newline at its end: one is added, and a blank line parts them.
    EXPECT_EQ(readWadFile(dir / "out.wad").textOf("DEHACKED"), std::string(kPatchA) + "\n" + kPatchB + "\n\n");

    const json report = json::parse(readFile(dir / "report.json"));
    for (const json& lump : report["lumps"]) {
        if (lump["name"] == "DEHACKED") {
            EXPECT_EQ(lump["section"], "text");
            EXPECT_EQ(lump["from"], json::parse(R"([{"input": 0, "position": 0}, {"input": 2, "position": 0}])"));
        }
    }
    // Speed is set by a.wad alone, Mass by b.wad alone; Hit points by both, in any case.
    const json& checks = report["checks"];
    ASSERT_EQ(checks.size(), 1u) << result.out;
    EXPECT_EQ(checks[0]["kind"], "dehacked-field");
    EXPECT_EQ(checks[0]["message"], "DEHACKED Thing 11 Hit points: a.wad 60, b.wad 80; b.wad's wins.");
    EXPECT_EQ(checks[0]["remedy"], nullptr);
    EXPECT_EQ(checks[0]["lumps"], json::parse(R"([{"input": 0, "position": 0}, {"input": 2, "position": 0}])"));

    // A long value is shown by its start.
    WadBuilder().lump("DEHACKED", kLongA).write(dir / "long1.wad");
    WadBuilder().lump("DEHACKED", kLongB).write(dir / "long2.wad");
    auto longer = runTorvanel(dir.path(), {"long1.wad", "long2.wad", "-o", "long.wad", "--merge-dehacked"});
    ASSERT_EQ(longer.status, 0) << longer.err;
    EXPECT_NE(longer.out.find("Check: DEHACKED [STRINGS] STARTUP5: long1.wad This is the first of two texts that are "
                              "..., long2.wad Another one; long2.wad's wins.\n"),
              std::string::npos)
        << longer.out;

    // One input's patch is written as it stands.
    auto one = runTorvanel(dir.path(), {"b.wad", "none.wad", "-o", "one.wad", "--merge-dehacked"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(readWadFile(dir / "one.wad").textOf("DEHACKED"), kPatchB);
}

// Directory entries that all point at one patch cannot make the merged lump, or the
// UMAPINFO read, many times larger than the inputs: the run ends instead.
TEST(Dehacked, RepeatedEntriesOfOneLumpAreBounded) {
    TempDir dir;
    auto writeRepeated = [&](const std::string& name) {
        const size_t size = 1 << 20, entries = 200;
        Bytes wad = wadHeader("PWAD", static_cast<int32_t>(entries), static_cast<int32_t>(12 + size));
        Bytes data = textBytes(name == "UMAPINFO" ? "MAP MAP01 { }" : "Thing 1\nSpeed = 1\n");
        data.resize(size, '\n');
        wad.insert(wad.end(), data.begin(), data.end());
        for (size_t i = 0; i < entries; ++i) {
            appendU32(wad, 12);
            appendU32(wad, static_cast<uint32_t>(size));
            appendName(wad, name);
        }
        writeFile(dir / "a.wad", wad);
    };
    WadBuilder().write(dir / "b.wad");
    for (const std::string name : {"DEHACKED", "UMAPINFO"}) {
        writeRepeated(name);
        auto result = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad", "-w", "--merge-dehacked=true"});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_NE(result.err.find("Error: The " + name + " lumps of the inputs would hold more than"), std::string::npos)
            << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wad"));
    }
    // Left to the loose-lump rule, DEHACKED is only noted: the merge goes on.
    writeRepeated("DEHACKED");
    auto loose = runTorvanel(dir.path(), {"a.wad", "b.wad", "-o", "out.wad", "-w"});
    EXPECT_EQ(loose.status, 0) << loose.err;
}
