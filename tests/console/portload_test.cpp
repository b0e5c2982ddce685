// Merges played in real source ports, headless: Debian's chocolate-doom (which keeps to
// the original engine) and woof (of Boom's family), with SDL's dummy drivers, run the
// IWAD's first demo over the merge and report its timing. Each case is one a port plays
// differently from the inputs loaded side by side unless the merge gets it right: a
// texture pack without --iwad, textures merged over --iwad, and a sprite pack whose
// separate rotations meet the IWAD's mirrored pairs; and a compilation of two map packs
// whose maps share their names, renumbered, played map by map. DeuTex must read every
// texture merge. Two DEHACKED patches merged are both applied by crispy-doom and woof, as
// the outcome of a demo on a map built for it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "process.h"
#include "runtorvanel.h"
#include "texturebuilder.h"
#include "wadbuilder.h"

using namespace testwad;
namespace fs = std::filesystem;

namespace {

const fs::path kDoom = "/usr/share/games/doom";

struct Port {
    fs::path binary;
    std::vector<std::string> extra;
    // How a PWAD with sprites is loaded: a vanilla engine adds sprites only by -merge.
    std::string spriteLoad = "-file";
};
const Port kChocolate{"/usr/games/chocolate-doom", {"-nogui"}, "-merge"};
const Port kWoof{"/usr/games/woof", {}, "-file"};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// What the port printed playing `demo` (a lump or a file) over the PWAD, lower-cased.
std::string play(const TempDir& dir, const Port& port, const fs::path& iwad, const std::string& pwad,
                 const std::string& load = "-file", const std::string& demo = "demo1") {
    testproc::Run launch;
    launch.args = {port.binary.string(), "-iwad", iwad.string(), load, pwad, "-timedemo", demo, "-nodraw",
                   "-nosound"};
    launch.args.insert(launch.args.end(), port.extra.begin(), port.extra.end());
    launch.cwd = dir.path();
    launch.setEnv = {{"HOME", dir.path().string()}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    launch.closeInput = false;
    const testproc::Result played = testproc::run(launch);
    return lowered(played.out + played.err);
}

void expectPlayedCleanly(const std::string& said) {
    EXPECT_NE(said.find("timed "), std::string::npos) << said;
    for (const char* fault : {"missing patch", "not found", "without a patch", "two lumps"})
        EXPECT_EQ(said.find(fault), std::string::npos) << fault << "\n" << said;
}

void requirePorts() {
    for (const Port* port : {&kChocolate, &kWoof})
        ASSERT_TRUE(fs::exists(port->binary)) << "scripts/setup installs " << port->binary;
    ASSERT_TRUE(fs::exists(kDoom / "freedoom1.wad")) << "scripts/setup installs freedoom";
}

const ReadLump& lumpOf(const ReadWad& wad, const std::string& name) {
    for (const ReadLump& lump : wad.lumps)
        if (lump.name == name)
            return lump;
    throw std::runtime_error("no lump " + name);
}

// The IWAD's TEXTURE1 and PNAMES alone, as a texture pack made over it carries them, and
// its episode's maps in a PWAD of their own.
void cutTexturePackAndMaps(const TempDir& dir, const ReadWad& iwad) {
    WadBuilder().lump("PNAMES", lumpOf(iwad, "PNAMES").data).lump("TEXTURE1", lumpOf(iwad, "TEXTURE1").data)
        .write(dir / "pack.wad");
    WadBuilder maps;
    for (size_t i = 0; i < iwad.lumps.size(); ++i) {
        const std::string& name = iwad.lumps[i].name;
        if (name.size() == 4 && name[0] == 'E' && name[2] == 'M' && name[1] == '1')
            for (size_t k = i; k < iwad.lumps.size() && k < i + 11; ++k)
                maps.lump(iwad.lumps[k].name, iwad.lumps[k].data);
    }
    maps.write(dir / "maps.wad");
}

// Each texture of a TEXTURE lump as the patch names its numbers pick in that PNAMES.
std::vector<std::vector<std::string>> patchesOf(const Bytes& texture, const Bytes& pnames) {
    const std::vector<std::string> names = parsePnames(pnames);
    std::vector<std::vector<std::string>> all;
    for (const TextureSpec& definition : parseTextureLump(texture, Layout::doom)) {
        std::vector<std::string> patches;
        for (const PatchSpec& patch : definition.patches)
            patches.push_back(patch.patch >= 0 && static_cast<size_t>(patch.patch) < names.size()
                                  ? names[static_cast<size_t>(patch.patch)]
                                  : "(outside PNAMES)");
        all.push_back(patches);
    }
    return all;
}

void expectDeutexReads(const TempDir& dir, const std::string& wad) {
    const fs::path deutex = "/usr/games/deutex";
    ASSERT_TRUE(fs::exists(deutex)) << "scripts/setup installs deutex";
    for (std::vector<std::string> args : {std::vector<std::string>{"-check", wad},
                                          std::vector<std::string>{"-dir", "extracted", "-xtract", wad}}) {
        fs::create_directories(dir / "extracted");
        testproc::Run launch;
        launch.args = {deutex.string()};
        launch.args.insert(launch.args.end(), args.begin(), args.end());
        launch.cwd = dir.path();
        launch.setEnv = {{"HOME", dir.path().string()}};
        const testproc::Result r = testproc::run(launch);
        EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("Normal exit"), std::string::npos) << args[0] << "\n" << r.out << r.err;
    }
}

// An idle demo on one Doom 2 map: the player stands still for `tics` tics.
Bytes idleDemo(int map, int tics) {
    Bytes demo{109, 2, 1, static_cast<uint8_t>(map), 0, 0, 0, 0, 0, 1, 0, 0, 0};
    demo.resize(demo.size() + 4 * static_cast<size_t>(tics), 0);
    demo.push_back(0x80);
    return demo;
}

// What the port printed playing the idle demo of `map` over the PWAD, lower-cased.
std::string playMap(const TempDir& dir, const Port& port, const fs::path& iwad, const std::string& pwad, int map) {
    // A demo file is added as a lump named after the file: never after a map.
    const std::string demo = "idle" + std::to_string(map) + ".lmp";
    const Bytes bytes = idleDemo(map, 35);
    std::ofstream(dir / demo, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    return play(dir, port, iwad, pwad, port.spriteLoad, demo);
}

bool isMapLump(const std::string& name) {
    for (const char* member : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
                               "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"})
        if (name == member)
            return true;
    return false;
}

// The lumps of map `name` of `wad`, its marker first.
std::vector<ReadLump> mapOf(const ReadWad& wad, const std::string& name) {
    for (size_t i = 0; i < wad.lumps.size(); ++i) {
        if (wad.lumps[i].name != name)
            continue;
        std::vector<ReadLump> lumps{wad.lumps[i]};
        for (size_t k = i + 1; k < wad.lumps.size() && isMapLump(wad.lumps[k].name); ++k)
            lumps.push_back(wad.lumps[k]);
        return lumps;
    }
    return {};
}

std::string mapName(int number) { return (number < 10 ? "MAP0" : "MAP") + std::to_string(number); }

// Maps MAP01 to MAP`count` of a real WAD, as a map pack carries them.
void addMaps(WadBuilder& pack, const ReadWad& wad, int count) {
    for (int n = 1; n <= count; ++n)
        for (const ReadLump& lump : mapOf(wad, mapName(n)))
            pack.lump(lump.name, lump.data);
}

// The merge of `args` has no check to tell of, plays in both ports over freedoom1.wad,
// and DeuTex reads it.
void expectMergePlaysOverFreedoom1(const TempDir& dir, std::vector<std::string> args, const std::string& output) {
    args.insert(args.end(), {"-o", output});
    auto merged = runTorvanel(dir.path(), args);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out.find("Check: "), std::string::npos) << merged.out;
    for (const Port* port : {&kChocolate, &kWoof})
        expectPlayedCleanly(play(dir, *port, kDoom / "freedoom1.wad", output));
    expectDeutexReads(dir, output);
}

} // namespace

TEST(PortLoad, TexturesMergedOverTheIwadLoadInASourcePort) {
    requirePorts();
    TempDir dir;
    // A new texture of one of the IWAD's own patches (WALL00_3 is 16 x 144 there).
    WadBuilder()
        .lump("PNAMES", pnamesLump({"WALL00_3"}))
        .lump("TEXTURE1", textureLump({{"TORVTEX", 16, 144, {{0, 0, 0}}}}, Layout::doom))
        .write(dir / "textures.wad");
    WadBuilder().lump("CREDITS", textBytes("a texture pack")).write(dir / "other.wad");

    expectMergePlaysOverFreedoom1(dir, {"textures.wad", "other.wad", "--iwad=" + (kDoom / "freedoom1.wad").string()},
                                  "merged.wad");
    // The IWAD's TEXTURE2 is written again, read through the new PNAMES.
    const ReadWad out = readWadFile(dir / "merged.wad");
    EXPECT_EQ(out.names(), (std::vector<std::string>{"CREDITS", "TEXTURE1", "PNAMES", "TEXTURE2"}));
    const ReadWad iwad = readWadFile(kDoom / "freedoom1.wad");
    EXPECT_EQ(patchesOf(lumpOf(out, "TEXTURE2").data, lumpOf(out, "PNAMES").data),
              patchesOf(lumpOf(iwad, "TEXTURE2").data, lumpOf(iwad, "PNAMES").data));
}

// A texture pack that carries the IWAD's PNAMES and TEXTURE1, merged with maps and no
// --iwad: the IWAD's own TEXTURE2 still reads its patch numbers through the output's
// PNAMES, so every one of them must name the patch it named in the IWAD's.
TEST(PortLoad, TexturePackWithoutIwadKeepsTheIwadsTexture2Right) {
    requirePorts();
    TempDir dir;
    const ReadWad iwad = readWadFile(kDoom / "freedoom1.wad");
    cutTexturePackAndMaps(dir, iwad);
    expectMergePlaysOverFreedoom1(dir, {"pack.wad", "maps.wad"}, "merged.wad");
    const ReadWad out = readWadFile(dir / "merged.wad");
    EXPECT_EQ(patchesOf(lumpOf(iwad, "TEXTURE2").data, lumpOf(out, "PNAMES").data),
              patchesOf(lumpOf(iwad, "TEXTURE2").data, lumpOf(iwad, "PNAMES").data));

    // The same with --iwad: the output carries the IWAD's TEXTURE2 itself.
    expectMergePlaysOverFreedoom1(dir, {"pack.wad", "maps.wad", "--iwad=" + (kDoom / "freedoom1.wad").string()},
                                  "over.wad");
}

// freedoom2's sprites with a pack that draws one monster's mirrored pairs as separate
// rotations (SARGA2 and SARGA8 for SARGA2A8). Merged by name, both stay and the original
// engine stops at the first frame; the checks say so and name --sprite-frames=true,
// whose output both ports play.
TEST(PortLoad, SpritePackWithSeparateRotationsPlaysWithWholeFrames) {
    requirePorts();
    const fs::path iwadPath = kDoom / "freedoom2.wad";
    ASSERT_TRUE(fs::exists(iwadPath));
    TempDir dir;
    const ReadWad iwad = readWadFile(iwadPath);
    WadBuilder sprites, pack;
    pack.marker("S_START");
    bool inside = false;
    for (const ReadLump& lump : iwad.lumps) {
        if (lump.name == "S_START")
            inside = true;
        if (inside)
            sprites.lump(lump.name, lump.data);
        if (lump.name == "S_END")
            inside = false;
        if (inside && lump.name.size() == 8 && lump.name.starts_with("SARG")) {
            pack.lump(lump.name.substr(0, 6), lump.data);
            pack.lump(lump.name.substr(0, 4) + lump.name.substr(6, 2), lump.data);
        }
    }
    pack.marker("S_END");
    sprites.write(dir / "sprites.wad");
    pack.write(dir / "pack.wad");

    auto byName = runTorvanel(dir.path(), {"sprites.wad", "pack.wad", "-o", "names.wad"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    EXPECT_NE(byName.out.find("Check: sprite frame SARGA rotation 2 is covered by more than one lump"),
              std::string::npos) << byName.out;
    EXPECT_NE(byName.out.find("Merge with --sprite-frames=true"), std::string::npos) << byName.out;
    EXPECT_NE(play(dir, kChocolate, iwadPath, "names.wad", kChocolate.spriteLoad).find("two lumps mapped to it"),
              std::string::npos);

    auto whole = runTorvanel(dir.path(), {"sprites.wad", "pack.wad", "-o", "whole.wad", "--sprite-frames=true"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out.find("Check: "), std::string::npos) << whole.out;
    for (const Port* port : {&kChocolate, &kWoof})
        expectPlayedCleanly(play(dir, *port, iwadPath, "whole.wad", port->spriteLoad));
}

// freedoom2's MAP01 to MAP16 and freedm's MAP01 to MAP16 (with the textures and patches
// they need) give 32 maps; MAP17 to MAP32 are freedm's own lumps, and every one of the
// 32 plays in both ports. Each test plays one group of maps, so that CTest runs the
// groups side by side.
class CompilationPlays : public testing::TestWithParam<int> {};

TEST_P(CompilationPlays, InBothPorts) {
    requirePorts();
    const fs::path iwad = kDoom / "freedoom2.wad";
    ASSERT_TRUE(fs::exists(kDoom / "freedm.wad")) << "scripts/setup installs freedm";
    TempDir dir;
    const ReadWad doom2 = readWadFile(iwad), dm = readWadFile(kDoom / "freedm.wad");
    WadBuilder first, second;
    addMaps(first, doom2, 16);
    addMaps(second, dm, 16);
    bool patches = false;
    for (const ReadLump& lump : dm.lumps) {
        patches = patches || lump.name == "P_START";
        if (patches || lump.name == "TEXTURE1" || lump.name == "PNAMES")
            second.lump(lump.name, lump.data);
        patches = patches && lump.name != "P_END";
    }
    first.write(dir / "doom2maps.wad");
    second.write(dir / "dmmaps.wad");

    auto merged = runTorvanel(dir.path(), {"doom2maps.wad", "dmmaps.wad", "--renumber-maps=true",
                                           "--iwad=" + iwad.string(), "-o", "megawad.wad"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find("Renaming map MAP01 of dmmaps.wad to MAP17\n"), std::string::npos) << merged.out;
    const ReadWad out = readWadFile(dir / "megawad.wad");
    // Each map's lumps by name and bytes, its marker (written anew, empty) aside.
    const auto contents = [](const std::vector<ReadLump>& map) {
        std::vector<std::pair<std::string, Bytes>> lumps;
        for (size_t i = 1; i < map.size(); ++i)
            lumps.emplace_back(map[i].name, map[i].data);
        return lumps;
    };
    for (int n = 1; n <= 32; ++n) {
        const std::vector<ReadLump> written = mapOf(out, mapName(n));
        ASSERT_EQ(written.size(), 11u) << mapName(n);
        EXPECT_TRUE(contents(written) == contents(mapOf(n <= 16 ? doom2 : dm, mapName(n <= 16 ? n : n - 16))))
            << mapName(n);
    }

    const int from = GetParam();
    for (int map = from; map < from + 4; ++map)
        for (const Port* port : {&kChocolate, &kWoof}) {
            const std::string said = playMap(dir, *port, iwad, "megawad.wad", map);
            EXPECT_NE(said.find("timed 35 gametics"), std::string::npos) << mapName(map) << "\n" << said;
            for (const char* fault : {"missing patch", "not found", "without a patch", "error"})
                EXPECT_EQ(said.find(fault), std::string::npos) << mapName(map) << ": " << fault << "\n" << said;
        }
}

INSTANTIATE_TEST_SUITE_P(Maps, CompilationPlays, testing::Values(1, 5, 9, 13, 17, 21, 25, 29),
                         [](const testing::TestParamInfo<int>& param) { return mapName(param.param) + "on"; });

// Two map packs, each with a UMAPINFO for its MAP01: the second's map and its entry move
// to MAP02 together, and the merged UMAPINFO names each map with its own level name.
TEST(PortLoad, UmapinfoEntriesFollowTheirRenamedMaps) {
    requirePorts();
    const fs::path iwad = kDoom / "freedoom2.wad";
    TempDir dir;
    const ReadWad doom2 = readWadFile(iwad);
    WadBuilder first, second;
    addMaps(first, doom2, 1);
    first.lump("UMAPINFO", textBytes("MAP MAP01\n{\n  levelname = \"Outpost Alpha\"\n  next = \"MAP02\"\n}\n"));
    for (const ReadLump& lump : mapOf(doom2, "MAP02"))
        second.lump(lump.name == "MAP02" ? "MAP01" : lump.name, lump.data);
    second.lump("UMAPINFO", textBytes("map map01 { levelname = \"Arena Omega\" next = \"MAP01\" }\n"));
    first.write(dir / "alpha.wad");
    second.write(dir / "omega.wad");

    auto merged = runTorvanel(dir.path(), {"alpha.wad", "omega.wad", "--renumber-maps", "-o", "both.wad"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    // The one check: MAP02 now plays MAP02's music, as nothing gives it its own.
    EXPECT_NE(merged.out.find("Check: Renamed maps play the music of their new slot: MAP02 (MAP01 of omega.wad)."),
              std::string::npos) << merged.out;
    EXPECT_EQ(merged.out.find("Check: "), merged.out.rfind("Check: ")) << merged.out;
    const ReadWad out = readWadFile(dir / "both.wad");
    EXPECT_EQ(out.textOf("UMAPINFO"),
              "MAP MAP01\n{\n  levelname = \"Outpost Alpha\"\n  next = \"MAP02\"\n}\n\n"
              "map MAP02 { levelname = \"Arena Omega\" next = \"MAP02\" }\n");
    for (int map : {1, 2}) {
        const std::string said = playMap(dir, kWoof, iwad, "both.wad", map);
        EXPECT_NE(said.find("timed 35 gametics"), std::string::npos) << said;
        EXPECT_NE(said.find("p_setuplevel: " + lowered(mapName(map)) + " (both.wad)"), std::string::npos) << said;
        EXPECT_EQ(said.find("umapinfo"), std::string::npos) << said;
    }
}

namespace {

void appendI16(Bytes& bytes, int16_t value) { appendU16(bytes, static_cast<uint16_t>(value)); }

// MAP01: a room with the player at its west end facing east, a walk-over exit line
// across it 128 units ahead, and beyond that a thing of type 7777 facing away. Its nodes
// are built by zdbsp.
void writeExitMap(const TempDir& dir) {
    const int16_t vertices[][2] = {{0, 0}, {0, 256}, {192, 256}, {512, 256}, {512, 0}, {192, 0}};
    Bytes vertexes, linedefs, sidedefs, sector, things;
    for (const auto& v : vertices) {
        appendI16(vertexes, v[0]);
        appendI16(vertexes, v[1]);
    }
    auto side = [&](const char* middle) {
        appendI16(sidedefs, 0);
        appendI16(sidedefs, 0);
        appendName(sidedefs, "-");
        appendName(sidedefs, "-");
        appendName(sidedefs, middle);
        appendI16(sidedefs, 0);
    };
    auto line = [&](int16_t from, int16_t to, int16_t flags, int16_t special, int16_t right, int16_t left) {
        for (int16_t field : {from, to, flags, special, int16_t{0}, right, left})
            appendI16(linedefs, field);
    };
    for (int16_t wall = 0; wall < 6; ++wall) { // clockwise, so that each right side faces in
        side("STARTAN3");
        line(wall, static_cast<int16_t>((wall + 1) % 6), 1, 0, wall, -1);
    }
    side("-");
    side("-");
    line(5, 2, 4, 52, 6, 7); // two-sided, W1 exit
    appendI16(sector, 0);
    appendI16(sector, 128);
    appendName(sector, "FLOOR4_8");
    appendName(sector, "CEIL3_5");
    for (int16_t field : {int16_t{192}, int16_t{0}, int16_t{0}})
        appendI16(sector, field);
    for (const auto& thing : {std::array<int16_t, 5>{64, 128, 0, 1, 7}, std::array<int16_t, 5>{400, 128, 0, 7777, 7}})
        for (int16_t field : thing)
            appendI16(things, field);
    WadBuilder().marker("MAP01").lump("THINGS", things).lump("LINEDEFS", linedefs).lump("SIDEDEFS", sidedefs)
        .lump("VERTEXES", vertexes).lump("SECTORS", sector).write(dir / "source.wad");
    testproc::Run nodes;
    nodes.args = {"/usr/bin/zdbsp", "-o", "map.wad", "source.wad"};
    nodes.cwd = dir.path();
    const testproc::Result built = testproc::run(nodes);
    ASSERT_EQ(built.status, 0) << built.out << built.err;

    // A demo of MAP01 in which the player runs east for 60 tics, over the exit.
    Bytes demo = {109, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (int tic = 0; tic < 80; ++tic)
        demo.insert(demo.end(), {static_cast<uint8_t>(tic < 60 ? 50 : 0), 0, 0, 0});
    demo.push_back(0x80);
    writeFile(dir / "walk.lmp", demo);
}

// The kill and item lines a port's -statdump wrote for the level the demo finished.
std::string statsOf(const TempDir& dir, const Port& port, const std::string& pwad) {
    testproc::Run launch;
    launch.args = {port.binary.string(), "-iwad", (kDoom / "freedoom2.wad").string(), "-file", pwad, "-timedemo",
                   "walk.lmp", "-nodraw", "-nosound", "-statdump", "stats.txt"};
    launch.args.insert(launch.args.end(), port.extra.begin(), port.extra.end());
    launch.cwd = dir.path();
    launch.setEnv = {{"HOME", dir.path().string()}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    launch.closeInput = false;
    fs::remove(dir / "stats.txt");
    testproc::run(launch);
    std::string stats;
    const Bytes text = fs::exists(dir / "stats.txt") ? readFile(dir / "stats.txt") : Bytes{};
    std::string all(text.begin(), text.end());
    for (const char* key : {"Kills:", "Items:"}) {
        const size_t at = all.find(key);
        stats += at == std::string::npos ? std::string("(no ") + key + ")" : all.substr(at, all.find('\n', at) - at);
        stats += "; ";
    }
    return stats;
}

} // namespace

// Two patches that change different fields of one thing: a.wad makes map things of type
// 7777 zombiemen, b.wad counts zombiemen as items instead of kills. Merged, both apply:
// the demo finishes MAP01 with no kill to make and one item, in crispy-doom and in woof.
// Without the option only b.wad's patch stays, and type 7777 is no thing at all.
TEST(PortLoad, MergedDehackedPatchesBothApply) {
    const Port crispy{"/usr/games/crispy-doom", {"-nogui"}};
    for (const Port* port : {&crispy, &kWoof})
        ASSERT_TRUE(fs::exists(port->binary)) << "scripts/setup installs " << port->binary;
    ASSERT_TRUE(fs::exists("/usr/bin/zdbsp")) << "scripts/setup installs zdbsp";
    TempDir dir;
    writeExitMap(dir);
    WadBuilder().lump("DEHACKED", "Patch File for DeHackEd v3.0\nDoom version = 19\nPatch format = 6\n\n"
                                  "Thing 2 (Zombieman)\nID # = 7777\n")
        .write(dir / "a.wad");
    WadBuilder().lump("DEHACKED", "Patch File for DeHackEd v3.0\nDoom version = 19\nPatch format = 6\n\n"
                                  "Thing 2 (Zombieman)\nBits = 8388614\n")
        .write(dir / "b.wad");

    auto merged = runTorvanel(dir.path(), {"a.wad", "b.wad", "map.wad", "--merge-dehacked=true", "-o", "merged.wad"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out.find("Check: "), std::string::npos) << merged.out;
    auto last = runTorvanel(dir.path(), {"a.wad", "b.wad", "map.wad", "-o", "last.wad"});
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_NE(last.out.find("Check: the DEHACKED of a.wad is left out"), std::string::npos) << last.out;

    for (const Port* port : {&crispy, &kWoof}) {
        EXPECT_EQ(statsOf(dir, *port, "merged.wad"), "Kills: 0; Items: 0 / 1 (0%); ") << port->binary;
        EXPECT_EQ(statsOf(dir, *port, "last.wad"), "Kills: 0; Items: 0; ") << port->binary;
    }
}
