// Generates the inputs of the scale benchmark: N PWADs of 54 lumps and about 107 KB
// each, with sprites, flats and patches in namespaces, one binary map, and PNAMES with
// TEXTURE1. Half of each file's names are its own and half are shared with the other
// files, with different data, so the merge replaces entries all the way through.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bytestream.h"
#include "util.h"
#include "wad.h"

using namespace torvanel;

namespace {

Bytes pattern(size_t size, uint32_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(seed * 31 + i * 7);
    return b;
}

void add(WAD& wad, const std::string& name, Bytes data) { wad.addLump(std::make_shared<Lump>(name, std::move(data))); }

std::string name(const char* prefix, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, n);
    return buf;
}

constexpr int kSprites = 12;
constexpr int kFlats = 12;
constexpr int kPatches = 11;
constexpr int kTextures = 20;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_scale <folder> <count>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    int count = std::stoi(argv[2]);
    std::filesystem::create_directories(dir);
    for (int f = 0; f < count; ++f) {
        WAD wad(WADType::pwad);
        // Odd entries carry names of the file's own, even ones names every file shares.
        auto pick = [&](int i) { return i % 2 ? (f * 100 + i) % 100000 : i; };
        wad.addLump("S_START");
        for (int i = 0; i < kSprites; ++i)
            add(wad, name("SPR", pick(i)), pattern(512, static_cast<uint32_t>(f + i)));
        wad.addLump("S_END");
        wad.addLump("F_START");
        for (int i = 0; i < kFlats; ++i)
            add(wad, name("FLT", pick(i)), pattern(4096, static_cast<uint32_t>(f + i)));
        wad.addLump("F_END");
        wad.addLump("P_START");
        std::vector<std::string> patches;
        for (int i = 0; i < kPatches; ++i) {
            patches.push_back(name("PAT", pick(i)));
            add(wad, patches.back(), pattern(1024, static_cast<uint32_t>(f + i)));
        }
        wad.addLump("P_END");

        WriteStream pn;
        pn.writeI32(static_cast<int32_t>(patches.size()));
        for (const auto& p : patches)
            writeName(pn, p, 8);
        add(wad, "PNAMES", pn.take());
        WriteStream records;
        std::vector<uint32_t> offsets;
        for (int t = 0; t < kTextures; ++t) {
            offsets.push_back(4 + 4 * kTextures + static_cast<uint32_t>(records.bytes().size()));
            writeName(records, name("TEX", pick(t)), 8);
            records.writeU32(0);
            records.writeI16(64);
            records.writeI16(128);
            records.writeU32(0);
            records.writeU16(2);
            for (int p = 0; p < 2; ++p) {
                records.writeI16(static_cast<int16_t>(p * 32));
                records.writeI16(0);
                records.writeI16(static_cast<int16_t>((t * 7 + p + f) % kPatches));
                records.writeU32(0);
            }
        }
        WriteStream tx;
        tx.writeI32(kTextures);
        for (uint32_t o : offsets)
            tx.writeU32(o);
        tx.writeBlock(records.bytes().data(), records.bytes().size());
        add(wad, "TEXTURE1", tx.take());

        char map[8];
        std::snprintf(map, sizeof map, "MAP%02d", f % 100);
        wad.addLump(map);
        for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES",
                                 "SECTORS", "REJECT", "BLOCKMAP"})
            add(wad, lump, pattern(4096, static_cast<uint32_t>(f)));
        wad.save((dir / name("in", f)).string() + ".wad");
    }
    return 0;
}
