// Writes the small example PWADs that scripts/demo merges into the folder given on the
// command line. They overlap on purpose, so that the merge shows every kind of content
// being merged: namespaces and loose lumps, textures (one pack in the Strife layout),
// binary and text maps, text lumps, and the ANIMATED and SWITCHES tables. They are built
// with the tests' fixture kit, not with either program's writer.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tablebuilder.h"
#include "texturebuilder.h"
#include "wadbuilder.h"

using testwad::Bytes;
using testwad::Layout;
using testwad::WadBuilder;

namespace {

Bytes pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// A binary map: its marker and the lumps that make it up (contents are stand-ins).
void binaryMap(WadBuilder& wad, const std::string& name, uint8_t seed) {
    wad.marker(name);
    for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
                             "REJECT", "BLOCKMAP"})
        wad.lump(lump, pattern(40, seed++));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples <folder>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    // A resource pack: palette, credits, sprites, flats and wall patches.
    WadBuilder base;
    base.lump("PLAYPAL", pattern(768, 1));
    base.lump("CREDITS", testwad::textBytes("Example resource pack\n"));
    base.marker("S_START");
    base.lump("TROOA1", pattern(64, 10));
    base.lump("POSSA1", pattern(64, 20));
    base.marker("S_END");
    base.marker("F_START");
    base.lump("FLOOR1", pattern(4096, 30));
    base.lump("CEIL1", pattern(4096, 40));
    base.marker("F_END");
    base.marker("P_START");
    base.lump("WALL1", pattern(128, 50));
    base.lump("WALL2", pattern(128, 51));
    base.lump("OLDPATCH", pattern(128, 52)); // no texture uses it: the merge leaves it out
    base.marker("P_END");
    base.lump("PNAMES", testwad::pnamesLump({"WALL1", "WALL2", "OLDPATCH"}));
    base.lump("TEXTURE1", testwad::textureLump({{"AASTINKY", 8, 8, {{0, 0, 0}}},
                                                {"STARTAN", 64, 128, {{0, 0, 0}, {32, 0, 1}}},
                                                {"BIGDOOR", 128, 128, {{0, 0, 1}}}},
                                               Layout::doom));
    base.lump("ANIMATED", testwad::animatedTable({testwad::animatedRecord(0, "NUKAGE3", "NUKAGE1", 8)}));
    base.lump("SWITCHES", testwad::switchesTable({testwad::switchRecord("SW1BRN", "SW2BRN", 1)}));
    base.lump("DECORATE", testwad::textBytes("actor ExampleLamp 20001 { }\n"));
    binaryMap(base, "MAP01", 70);
    base.write(dir / "base.wad");

    // A later pack that redraws two sprites, repeats a flat unchanged, adds another and
    // brings its own palette: the merge keeps its versions where they differ.
    WadBuilder retex;
    retex.lump("PLAYPAL", pattern(768, 2));
    retex.marker("SS_START");
    retex.lump("TROOA1", pattern(64, 11));
    retex.lump("BOSSA1", pattern(64, 12));
    // One picture for every angle of a frame the first pack draws from one angle: merged
    // by name, the frame has both, which the output checks point out (--sprite-frames
    // takes the whole frame from this pack instead).
    retex.lump("POSSA0", pattern(64, 21));
    retex.marker("SS_END");
    retex.marker("FF_START");
    retex.lump("FLOOR1", pattern(4096, 30));
    retex.lump("AFLOOR", pattern(4096, 31));
    retex.marker("FF_END");
    // Its textures are in the Strife layout: the merged TEXTURE1 switches to it.
    retex.marker("P_START");
    retex.lump("WALL3", pattern(128, 53));
    retex.marker("P_END");
    retex.lump("PNAMES", testwad::pnamesLump({"WALL3", "WALL1"}));
    retex.lump("TEXTURE1",
               testwad::textureLump({{"STARTAN", 64, 128, {{0, 0, 0}}}, {"NEWTEX", 64, 64, {{0, 0, 1}}}}, Layout::strife));
    retex.lump("ANIMATED", testwad::animatedTable({testwad::animatedRecord(0, "NUKAGE3", "NUKAGE1", 4)}));
    retex.lump("DECORATE", testwad::textBytes("actor ExampleTree 20002 { }\n"));
    binaryMap(retex, "MAP01", 90);
    retex.write(dir / "retex.wad");

    // An add-on with a namespace of its own and a loose lump of the same name as the
    // first pack's.
    WadBuilder addon;
    addon.lump("CREDITS", testwad::textBytes("Example add-on\n"));
    addon.marker("TX_START");
    addon.lump("BRICKS", pattern(256, 60));
    addon.marker("TX_END");
    // A map in the text format, and a switch that the first pack defines too.
    addon.marker("MAP02");
    addon.lump("TEXTMAP", testwad::textBytes("namespace = \"example\";\nthing { x = 0.0; y = 0.0; type = 1; }\n"));
    addon.lump("ZNODES", pattern(32, 100));
    addon.marker("ENDMAP");
    addon.lump("SWITCHES", testwad::switchesTable({testwad::switchRecord("SW1BRN", "SW2BRN", 2)}));
    addon.write(dir / "addon.wad");

    std::printf("Wrote base.wad, retex.wad and addon.wad to %s\n", dir.string().c_str());
    return 0;
}
