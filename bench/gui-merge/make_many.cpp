// Generates the inputs of the many-PWADs benchmark: a small IWAD (PLAYPAL and a
// few patches, flats and a texture) and N PWADs of 54 lumps, about 107 KB each: ten
// sprites, ten flats and ten patches between their markers, PNAMES and TEXTURE1 of
// three textures, a binary map and four loose sounds. Half of each kind's names are
// the file's own, half are shared by every file with data of its own, so a merge
// replaces entries all the way through.
//
//   make_many <folder> <count>   writes <folder>/iwad.wad and <folder>/in00000.wad ...
#include "picturebuilder.h"
#include "texturebuilder.h"
#include "wadbuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace testwad;

namespace {

Bytes pattern(size_t size, uint32_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 7);
    return b;
}

// A 32 x 64 picture of one post per column whose pixels depend on the seed.
Bytes picture(uint32_t seed) {
    std::vector<std::vector<Post>> columns(32);
    for (size_t x = 0; x < columns.size(); ++x) columns[x].push_back({0, pattern(64, seed + static_cast<uint32_t>(x))});
    return pictureLump(32, 64, columns);
}

std::string name(const char* prefix, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, n);
    return std::string(buf).substr(0, 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_many <folder> <count>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int count = std::stoi(argv[2]);
    std::filesystem::create_directories(dir);

    WadBuilder iwad("IWAD");
    iwad.lump("PLAYPAL", playpalLump());
    iwad.marker("P_START").lump("WALL0", picture(1)).lump("WALL1", picture(2)).marker("P_END");
    iwad.marker("F_START").lump("FLOOR0", pattern(4096, 3)).marker("F_END");
    iwad.lump("PNAMES", pnamesLump({"WALL0", "WALL1"}));
    iwad.lump("TEXTURE1", textureLump({{"BASE", 64, 64, {{0, 0, 0}, {32, 0, 1}}}}, Layout::doom));
    iwad.write(dir / "iwad.wad");

    for (int f = 0; f < count; ++f) {
        // Even numbers are shared by every file, odd ones are this file's own.
        auto pick = [&](const char* prefix, int i) { return i % 2 ? name(prefix, f * 10 + i) : name(prefix, i); };
        const uint32_t seed = static_cast<uint32_t>(f * 100);
        WadBuilder wad;
        wad.marker("S_START");
        for (int i = 0; i < 10; ++i) wad.lump(pick("S", i) + "A0", picture(seed + static_cast<uint32_t>(i)));
        wad.marker("S_END");
        wad.marker("F_START");
        for (int i = 0; i < 10; ++i) wad.lump(pick("F", i), pattern(4096, seed + static_cast<uint32_t>(i)));
        wad.marker("F_END");
        wad.marker("P_START");
        std::vector<std::string> patches;
        for (int i = 0; i < 10; ++i) {
            patches.push_back(pick("P", i));
            wad.lump(patches.back(), picture(seed + 50 + static_cast<uint32_t>(i)));
        }
        wad.marker("P_END");
        wad.lump("PNAMES", pnamesLump(patches));
        std::vector<TextureSpec> textures;
        for (int t = 0; t < 3; ++t)
            textures.push_back({pick("T", t), 64, 64, {{0, 0, static_cast<int16_t>(t)}, {32, 0, static_cast<int16_t>(t + 1)}}});
        wad.lump("TEXTURE1", textureLump(textures, Layout::doom));
        wad.marker("MAP01");
        for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
                                 "REJECT", "BLOCKMAP"})
            wad.lump(lump, pattern(1400, seed + static_cast<uint32_t>(lump[0])));
        for (int i = 0; i < 4; ++i) wad.lump(name("DS", f * 4 + i), pattern(1500, seed + static_cast<uint32_t>(i)));
        char file[32];
        std::snprintf(file, sizeof file, "in%05d.wad", f);
        wad.write(dir / file);
    }
    return 0;
}
