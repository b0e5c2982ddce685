// Writes the small example PWADs that scripts/demo merges into the folder given on the
// command line. They overlap on purpose, so that the merge shows every kind of content
// being merged: namespaces and loose lumps, textures (one pack in the Strife layout),
// binary and text maps, text lumps, and the ANIMATED and SWITCHES tables.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bytestream.h"
#include "util.h"
#include "wad.h"

using torvanel::Bytes;
using torvanel::WriteStream;
using torvanel::Lump;
using torvanel::WAD;
using torvanel::WADType;

namespace {

Bytes pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void add(WAD& wad, const std::string& name, Bytes data) { wad.addLump(std::make_shared<Lump>(name, std::move(data))); }

Bytes pnames(std::initializer_list<std::string> names) {
    WriteStream out;
    out.writeI32(static_cast<int32_t>(names.size()));
    for (const std::string& n : names)
        torvanel::writeName(out, n, 8);
    return out.take();
}

struct Placed {
    int16_t x, y, patch;
};
struct Texture {
    std::string name;
    int16_t width, height;
    std::vector<Placed> patches;
};

// TEXTURE1 in the Doom layout (with a column directory and 10-byte patch entries) or the
// shorter Strife layout.
Bytes texture1(const std::vector<Texture>& textures, bool strife) {
    WriteStream records;
    std::vector<uint32_t> offsets;
    const uint32_t start = 4 + 4 * static_cast<uint32_t>(textures.size());
    for (const Texture& t : textures) {
        offsets.push_back(start + static_cast<uint32_t>(records.bytes().size()));
        torvanel::writeName(records, t.name, 8);
        records.writeU32(0);
        records.writeI16(t.width);
        records.writeI16(t.height);
        if (!strife)
            records.writeU32(0);
        records.writeU16(static_cast<uint16_t>(t.patches.size()));
        for (const Placed& p : t.patches) {
            records.writeI16(p.x);
            records.writeI16(p.y);
            records.writeI16(p.patch);
            if (!strife)
                records.writeU32(0);
        }
    }
    WriteStream out;
    out.writeI32(static_cast<int32_t>(textures.size()));
    for (uint32_t o : offsets)
        out.writeU32(o);
    out.writeBlock(records.bytes().data(), records.bytes().size());
    return out.take();
}

Bytes animated(uint8_t kind, const std::string& last, const std::string& first, uint32_t speed) {
    WriteStream out;
    out.writeU8(kind);
    torvanel::writeName(out, last, 9);
    torvanel::writeName(out, first, 9);
    out.writeU32(speed);
    out.writeU8(255);
    for (int i = 0; i < 22; ++i)
        out.writeU8(0);
    return out.take();
}

Bytes switches(const std::string& off, const std::string& on, uint16_t episode) {
    WriteStream out;
    torvanel::writeName(out, off, 9);
    torvanel::writeName(out, on, 9);
    out.writeU16(episode);
    for (int i = 0; i < 20; ++i)
        out.writeU8(0);
    return out.take();
}

// A binary map: its marker and the lumps that make it up (contents are stand-ins).
void binaryMap(WAD& wad, const std::string& name, uint8_t seed) {
    wad.addLump(name);
    for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
                             "REJECT", "BLOCKMAP"})
        add(wad, lump, pattern(40, seed++));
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
    WAD base(WADType::pwad);
    add(base, "PLAYPAL", pattern(768, 1));
    add(base, "CREDITS", text("Example resource pack\n"));
    base.addLump("S_START");
    add(base, "TROOA1", pattern(64, 10));
    add(base, "POSSA1", pattern(64, 20));
    base.addLump("S_END");
    base.addLump("F_START");
    add(base, "FLOOR1", pattern(4096, 30));
    add(base, "CEIL1", pattern(4096, 40));
    base.addLump("F_END");
    base.addLump("P_START");
    add(base, "WALL1", pattern(128, 50));
    add(base, "WALL2", pattern(128, 51));
    add(base, "OLDPATCH", pattern(128, 52)); // no texture uses it: the merge leaves it out
    base.addLump("P_END");
    add(base, "PNAMES", pnames({"WALL1", "WALL2", "OLDPATCH"}));
    add(base, "TEXTURE1", texture1({{"AASTINKY", 8, 8, {{0, 0, 0}}},
                                    {"STARTAN", 64, 128, {{0, 0, 0}, {32, 0, 1}}},
                                    {"BIGDOOR", 128, 128, {{0, 0, 1}}}},
                                   false));
    add(base, "ANIMATED", animated(0, "NUKAGE3", "NUKAGE1", 8));
    add(base, "SWITCHES", switches("SW1BRN", "SW2BRN", 1));
    add(base, "DECORATE", text("actor ExampleLamp 20001 { }\n"));
    binaryMap(base, "MAP01", 70);
    base.save((dir / "base.wad").string());

    // A later pack that redraws one sprite, repeats a flat unchanged, adds another and
    // brings its own palette: the merge keeps its versions where they differ.
    WAD retex(WADType::pwad);
    add(retex, "PLAYPAL", pattern(768, 2));
    retex.addLump("SS_START");
    add(retex, "TROOA1", pattern(64, 11));
    add(retex, "BOSSA1", pattern(64, 12));
    retex.addLump("SS_END");
    retex.addLump("FF_START");
    add(retex, "FLOOR1", pattern(4096, 30));
    add(retex, "AFLOOR", pattern(4096, 31));
    retex.addLump("FF_END");
    // Its textures are in the Strife layout: the merged TEXTURE1 switches to it.
    retex.addLump("P_START");
    add(retex, "WALL3", pattern(128, 53));
    retex.addLump("P_END");
    add(retex, "PNAMES", pnames({"WALL3", "WALL1"}));
    add(retex, "TEXTURE1", texture1({{"STARTAN", 64, 128, {{0, 0, 0}}}, {"NEWTEX", 64, 64, {{0, 0, 1}}}}, true));
    add(retex, "ANIMATED", animated(0, "NUKAGE3", "NUKAGE1", 4));
    add(retex, "DECORATE", text("actor ExampleTree 20002 { }\n"));
    binaryMap(retex, "MAP01", 90);
    retex.save((dir / "retex.wad").string());

    // An add-on with a namespace of its own and a loose lump of the same name as the
    // first pack's.
    WAD addon(WADType::pwad);
    add(addon, "CREDITS", text("Example add-on\n"));
    addon.addLump("TX_START");
    add(addon, "BRICKS", pattern(256, 60));
    addon.addLump("TX_END");
    // A map in the text format, and a switch that the first pack defines too.
    addon.addLump("MAP02");
    add(addon, "TEXTMAP", text("namespace = \"example\";\nthing { x = 0.0; y = 0.0; type = 1; }\n"));
    add(addon, "ZNODES", pattern(32, 100));
    addon.addLump("ENDMAP");
    add(addon, "SWITCHES", switches("SW1BRN", "SW2BRN", 2));
    addon.save((dir / "addon.wad").string());

    std::printf("Wrote base.wad, retex.wad and addon.wad to %s\n", dir.string().c_str());
    return 0;
}
