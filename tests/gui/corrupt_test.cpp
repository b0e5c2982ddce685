// Damaged input: a WAD with namespaces, textures, maps and MAPINFO has
// random bytes overwritten, and every loader and writer of the model runs on
// it. Whatever the damage, the only failure allowed is a clsError.
#include "clsError.h"
#include "clsMapList.h"
#include "clsResourceList.h"
#include "clsTextureList.h"
#include "clsWAD.h"
#include "wadfixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace fixture;

TEST(CorruptInput, OnlyModelErrorsAreRaised) {
    // Both textures refer to PNAMES by number, T1 to entries 0 and 1 and T2 to entry 1, so damage
    // can also turn a valid reference into one out of range.
    ByteString good = WadBuilder()
                          .marker("PP_START").lump("WALL", filled(40, 1)).lump("DOOR", filled(30, 2)).marker("PP_END")
                          .marker("F_START").lump("FLAT", filled(64, 3)).marker("F_END")
                          .marker("S_START").lump("TROOA1", filled(20, 4)).marker("S_END")
                          .lump("PNAMES", pnamesLump({"WALL", "DOOR"}))
                          .lump("TEXTURE1", textureLump({{"T1", 64, 128, {{0, 0, 0}, {8, 8, 1}}}, {"T2", 8, 8, {{0, 0, 1}}}}))
                          .map("MAP01", 1, true)
                          .lump("MAPINFO", "map MAP01 One\nsky1 SKY1\n")
                          .bytes();
    TempDir dir;
    // The fixed seed gives the same rounds on each run, so a failure can be repeated. An added or
    // removed draw changes all the damage after it.
    std::mt19937 rng(1234);
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
        // Damage does not add up: each round starts again from the intact bytes and overwrites one
        // to six of them.
        ByteString bytes = good;
        int changes = 1 + static_cast<int>(rng() % 6);
        for (int c = 0; c < changes; ++c) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        // About one round in eight is also cut short, possibly down to an empty file.
        if (rng() % 8 == 0) bytes.resize(rng() % bytes.size());
        std::string path = dir.Write("bad.wad", bytes);
        try {
            auto wad = std::make_shared<clsWAD>();
            wad->WadOpen(path);
            // Counted as soon as the file opens, so a round that fails later, in a loader or
            // writer, still counts.
            ++opened;
            clsWAD out;
            out.WadNew(dir.File("out.wad"));
            for (ResourceType type : {PatchType, FlatType, SpriteType}) {
                clsResourceList list;
                list.SetResourceType(type);
                list.LoadFromWAD(wad, false);
                // The hash is not compared with anything; the call matters only for how it behaves
                // on a damaged lump.
                for (std::int32_t i = 0; i < list.nLumps(); ++i) list.GetLump(i)->GetHash();
                list.CompileToWAD(out);
                list.CompilePNAMESToWAD(out);
            }
            clsTextureList textures;
            textures.LoadFromWAD(*wad, false);
            textures.RemapPatchNames();
            textures.SaveToWAD(out);
            clsMapList maps;
            maps.LoadFromWAD(wad);
            maps.SaveToWAD(out);
            out.Update();
        } catch (const clsError&) {
        }
    }
    // Without this check the test would also pass if opening rejected every file and the loaders
    // never ran.
    EXPECT_GT(opened, 100);  // most damage leaves a readable file
}
