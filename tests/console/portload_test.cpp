// Merges played in real source ports, headless: Debian's chocolate-doom (which keeps to
// the original engine) and woof (of Boom's family), with SDL's dummy drivers, run the
// IWAD's first demo over the merge and report its timing. Each case is one a port plays
// differently from the inputs loaded side by side unless the merge gets it right: a
// texture pack without --iwad, textures merged over --iwad, and a sprite pack whose
// separate rotations meet the IWAD's mirrored pairs. DeuTex, where installed, must read
// every texture merge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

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
    std::string spriteLoad;
};
const Port kChocolate{"/usr/games/chocolate-doom", {"-nogui"}, "-merge"};
const Port kWoof{"/usr/games/woof", {}, "-file"};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// What the port printed, lower-cased.
std::string play(const TempDir& dir, const Port& port, const fs::path& iwad, const std::string& pwad,
                 const std::string& load = "-file") {
    testproc::Run launch;
    launch.args = {port.binary.string(), "-iwad", iwad.string(), load, pwad, "-timedemo", "demo1", "-nodraw",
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
    for (const TextureSpec& spec : parseTextureLump(texture, Layout::doom)) {
        std::vector<std::string> patches;
        for (const PatchSpec& patch : spec.patches)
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

    auto merged = runTorvanel(dir.path(), {"textures.wad", "other.wad", "--iwad=" + (kDoom / "freedoom1.wad").string(),
                                           "-o", "merged.wad"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out.find("Check: "), std::string::npos) << merged.out;
    // The IWAD's TEXTURE2 is written again, read through the new PNAMES.
    const ReadWad out = readWadFile(dir / "merged.wad");
    EXPECT_EQ(out.names(), (std::vector<std::string>{"CREDITS", "TEXTURE1", "PNAMES", "TEXTURE2"}));
    const ReadWad iwad = readWadFile(kDoom / "freedoom1.wad");
    EXPECT_EQ(patchesOf(lumpOf(out, "TEXTURE2").data, lumpOf(out, "PNAMES").data),
              patchesOf(lumpOf(iwad, "TEXTURE2").data, lumpOf(iwad, "PNAMES").data));

    for (const Port* port : {&kChocolate, &kWoof})
        expectPlayedCleanly(play(dir, *port, kDoom / "freedoom1.wad", "merged.wad"));
    expectDeutexReads(dir, "merged.wad");
}

// A texture pack that carries the IWAD's PNAMES and TEXTURE1, merged with maps and no
// --iwad: the IWAD's own TEXTURE2 still reads its patch numbers through the output's
// PNAMES, so every one of them must name the patch it named in the IWAD's.
TEST(PortLoad, TexturePackWithoutIwadKeepsTheIwadsTexture2Right) {
    requirePorts();
    TempDir dir;
    const ReadWad iwad = readWadFile(kDoom / "freedoom1.wad");
    cutTexturePackAndMaps(dir, iwad);
    auto merged = runTorvanel(dir.path(), {"pack.wad", "maps.wad", "-o", "merged.wad"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out.find("Check: "), std::string::npos) << merged.out;
    const ReadWad out = readWadFile(dir / "merged.wad");
    EXPECT_EQ(patchesOf(lumpOf(iwad, "TEXTURE2").data, lumpOf(out, "PNAMES").data),
              patchesOf(lumpOf(iwad, "TEXTURE2").data, lumpOf(iwad, "PNAMES").data));

    for (const Port* port : {&kChocolate, &kWoof})
        expectPlayedCleanly(play(dir, *port, kDoom / "freedoom1.wad", "merged.wad"));
    expectDeutexReads(dir, "merged.wad");

    // The same with --iwad: the output carries the IWAD's TEXTURE2 itself.
    auto over = runTorvanel(dir.path(), {"pack.wad", "maps.wad", "--iwad=" + (kDoom / "freedoom1.wad").string(), "-o",
                                         "over.wad"});
    ASSERT_EQ(over.status, 0) << over.err;
    EXPECT_EQ(over.out.find("Check: "), std::string::npos) << over.out;
    for (const Port* port : {&kChocolate, &kWoof})
        expectPlayedCleanly(play(dir, *port, kDoom / "freedoom1.wad", "over.wad"));
    expectDeutexReads(dir, "over.wad");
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
