// The merge of a texture-carrying PWAD, made with the IWAD it is played over as the base
// of its textures, loads and plays in a real source port: Debian's chocolate-doom, with
// SDL's dummy drivers, runs the IWAD's first demo over it and reports its timing. Any
// "missing patch" or "not found" line fails the test.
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
const fs::path kPort = "/usr/games/chocolate-doom";

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

testproc::Result play(const TempDir& dir, const std::string& pwad) {
    testproc::Run launch;
    launch.args = {kPort.string(), "-iwad", (kDoom / "freedoom1.wad").string(), "-file", pwad, "-timedemo", "demo1",
                   "-nodraw", "-nosound", "-nogui"};
    launch.cwd = dir.path();
    launch.setEnv = {{"HOME", dir.path().string()}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    launch.closeInput = false;
    return testproc::run(launch);
}

} // namespace

TEST(PortLoad, TexturesMergedOverTheIwadLoadInASourcePort) {
    ASSERT_TRUE(fs::exists(kPort)) << "scripts/setup installs chocolate-doom";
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
    const std::vector<std::string> names = readWadFile(dir / "merged.wad").names();
    EXPECT_EQ(names, (std::vector<std::string>{"CREDITS", "TEXTURE1", "PNAMES", "TEXTURE2"}));

    auto played = play(dir, "merged.wad");
    const std::string said = lowered(played.out + played.err);
    EXPECT_NE(said.find("timed "), std::string::npos) << played.out << played.err;
    EXPECT_EQ(said.find("missing patch"), std::string::npos) << played.out << played.err;
    EXPECT_EQ(said.find("not found"), std::string::npos) << played.out << played.err;
    EXPECT_EQ(said.find("without a patch"), std::string::npos) << played.out << played.err;
}
