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
    ByteString good = WadBuilder()
                          .Marker("PP_START").Lump("WALL", Filled(40, 1)).Lump("DOOR", Filled(30, 2)).Marker("PP_END")
                          .Marker("F_START").Lump("FLAT", Filled(64, 3)).Marker("F_END")
                          .Marker("S_START").Lump("TROOA1", Filled(20, 4)).Marker("S_END")
                          .Lump("PNAMES", Pnames({"WALL", "DOOR"}))
                          .Lump("TEXTURE1", Texture1({{"T1", 64, 128, {{0, 0, 0}, {8, 8, 1}}}, {"T2", 8, 8, {{0, 0, 1}}}}))
                          .Map("MAP01", 1, true)
                          .Lump("MAPINFO", Bytes("map MAP01 One\nsky1 SKY1\n"))
                          .Build();
    TempDir dir;
    std::mt19937 rng(1234);
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
        ByteString bytes = good;
        int changes = 1 + static_cast<int>(rng() % 6);
        for (int c = 0; c < changes; ++c) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        if (rng() % 8 == 0) bytes.resize(rng() % bytes.size());
        std::string path = dir.Write("bad.wad", bytes);
        try {
            auto wad = std::make_shared<clsWAD>();
            wad->WadOpen(path);
            ++opened;
            clsWAD out;
            out.WadNew(dir.File("out.wad"));
            for (ResourceType type : {PatchType, FlatType, SpriteType}) {
                clsResourceList list;
                list.SetResourceType(type);
                list.LoadFromWAD(wad, false);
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
    EXPECT_GT(opened, 100);  // most damage leaves a readable file
}
