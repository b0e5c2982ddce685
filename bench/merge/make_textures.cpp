// Generates the inputs of the texture benchmark: PWADs that hold only PNAMES and
// TEXTURE1, many of both.
//
//   make_textures <folder> <textures> <inputs>
//
// The textures are spread evenly over the inputs, and so are twice as many patch names:
// each input's PNAMES lists names of its own. Every texture places three patches, of
// which only some names of each PNAMES are used, so the merged PNAMES is smaller than
// all of them together. One texture name in eight is shared by all inputs, with other
// patches in each, so later inputs replace those definitions.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bytestream.h"
#include "util.h"
#include "wad.h"

using namespace torvanel;

namespace {

std::string name(const char* prefix, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, n);
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_textures <folder> <textures> <inputs>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    const int textures = std::stoi(argv[2]);
    const int inputs = std::stoi(argv[3]);
    std::filesystem::create_directories(dir);
    const int perInput = textures / inputs;
    const int patchesPerInput = 2 * perInput;
    for (int f = 0; f < inputs; ++f) {
        WAD wad(WADType::pwad);
        WriteStream pn;
        pn.writeI32(patchesPerInput);
        for (int p = 0; p < patchesPerInput; ++p)
            writeName(pn, name("P", f * patchesPerInput + p), 8);
        wad.addLump(std::make_shared<Lump>("PNAMES", pn.take()));

        WriteStream records;
        std::vector<uint32_t> offsets;
        const uint32_t head = 4 + 4 * static_cast<uint32_t>(perInput);
        for (int t = 0; t < perInput; ++t) {
            offsets.push_back(head + static_cast<uint32_t>(records.bytes().size()));
            const bool shared = t % 8 == 0;
            writeName(records, shared ? name("SHR", t) : name("T", f * perInput + t), 8);
            records.writeU32(0);
            records.writeI16(static_cast<int16_t>(64 + 64 * (t % 4)));
            records.writeI16(128);
            records.writeU32(0);
            records.writeU16(3);
            for (int p = 0; p < 3; ++p) {
                records.writeI16(static_cast<int16_t>(p * 64));
                records.writeI16(static_cast<int16_t>(p * 8));
                // The first half of the input's names, and a quarter of the second half.
                const int index = p < 2 ? (t + p * 7) % perInput : perInput + (t * 13) % (perInput / 4);
                records.writeI16(static_cast<int16_t>(index));
                records.writeU32(0);
            }
        }
        WriteStream tx;
        tx.writeI32(perInput);
        for (uint32_t o : offsets)
            tx.writeU32(o);
        tx.writeBlock(records.bytes().data(), records.bytes().size());
        wad.addLump(std::make_shared<Lump>("TEXTURE1", tx.take()));
        wad.save((dir / name("tx", f)).string() + ".wad");
    }
    return 0;
}
