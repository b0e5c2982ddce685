// Writes the small example PWADs that scripts/demo merges into the folder given on the
// command line. They overlap on purpose, so that the merge shows what later inputs
// replace and what stays.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "wad.h"

using torvanel::Bytes;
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
    base.addLump("P_END");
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
    retex.save((dir / "retex.wad").string());

    // An add-on with a namespace of its own and a loose lump of the same name as the
    // first pack's.
    WAD addon(WADType::pwad);
    add(addon, "CREDITS", text("Example add-on\n"));
    addon.addLump("TX_START");
    add(addon, "BRICKS", pattern(256, 60));
    addon.addLump("TX_END");
    addon.save((dir / "addon.wad").string());

    std::printf("Wrote base.wad, retex.wad and addon.wad to %s\n", dir.string().c_str());
    return 0;
}
