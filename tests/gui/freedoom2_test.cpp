// Integration test on Debian's freedoom2.wad (package freedoom 0.12.1): the
// model reads the real IWAD without writing to it and writes its textures,
// patch names and maps again into a destination that reads back the same.
#include "clsMapList.h"
#include "clsResourceList.h"
#include "clsTextureList.h"
#include "clsWAD.h"
#include "modSHA256.h"
#include "wadfixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

using namespace fixture;

namespace {

const char* const IwadPath = "/usr/share/games/doom/freedoom2.wad";

// Each test gets the installed IWAD freshly opened by SetUp, and TearDown compares the file's size
// and modification time with those taken before the open. A test that changed the real file
// through iwad_ therefore fails even if its own checks pass.
class Freedoom2 : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp, but TearDown still runs; it finds iwad_ null and returns at
        // once.
        if (!std::filesystem::exists(IwadPath)) GTEST_SKIP() << IwadPath << " is not installed (package freedoom)";
        // Taken before WadOpen, so that a change made by the open itself shows too.
        ASSERT_EQ(stat(IwadPath, &before_), 0);
        iwad_ = std::make_shared<clsWAD>();
        iwad_->WadOpen(IwadPath);
    }
    void TearDown() override {
        if (!iwad_) return;
        // Released before the second stat, so that whatever closing does to the file is part of
        // the comparison. Lists filled by the test body were its locals and are already gone.
        iwad_.reset();
        struct stat after{};
        ASSERT_EQ(stat(IwadPath, &after), 0);
        EXPECT_EQ(after.st_size, before_.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before_.st_mtim.tv_sec);
        // A rewrite of the same size within the same second would pass the two checks above.
        EXPECT_EQ(after.st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
    }

    std::shared_ptr<clsWAD> iwad_;
    struct stat before_{};
};

}  // namespace

TEST_F(Freedoom2, OpensReadOnlyWithItsDirectory) {
    EXPECT_EQ(iwad_->ID(), "IWAD");
    EXPECT_FALSE(iwad_->IsWritable());
    // The exact counts in these tests belong to one release of the IWAD; a release with other
    // lumps fails them without a fault in the model.
    EXPECT_EQ(iwad_->NumLumps(), 3649);
    std::int32_t playpal = iwad_->NumForName("playpal");
    ASSERT_NE(playpal, -1);
    // 14 palettes of 256 colours at 3 bytes each, 10752 bytes.
    EXPECT_EQ(iwad_->LumpSize(playpal), 14 * 768);
}

TEST_F(Freedoom2, LoadsPatchesFlatsAndSprites) {
    clsResourceList patches, flats, sprites;
    // The type is set before LoadFromWAD, which selects lumps by it; patches keeps the type a new
    // list starts with.
    flats.SetResourceType(FlatType);
    sprites.SetResourceType(SpriteType);
    for (clsResourceList* list : {&patches, &flats, &sprites}) list->LoadFromWAD(iwad_, true);
    EXPECT_EQ(patches.nLumps(), 993);
    EXPECT_EQ(flats.nLumps(), 233);
    EXPECT_EQ(sprites.nLumps(), 1461);
    EXPECT_FALSE(patches.PWADLumps());
    EXPECT_EQ(patches.GetLump(0)->Name(), "AG128_1");
    EXPECT_EQ(flats.GetLump(0)->Name(), "BLOOD1");
    EXPECT_EQ(sprites.GetLump(0)->Name(), "BBRNA0");
    EXPECT_EQ(patches.NumForName("AG128_1"), 0);
    EXPECT_EQ(flats.NumForName("F1_START"), -1);  // sub-markers are not flats
    // 64 × 64 pixels at one byte each. An empty marker lump taken for a flat would fail here.
    for (std::int32_t i = 0; i < flats.nLumps(); ++i) EXPECT_EQ(iwad_->LumpSize(flats.GetLump(i)->LumpIndex), 4096);

    auto blood = flats.GetLump(0);
    EXPECT_EQ(blood->GetHash(), SHA256(iwad_->LumpGet(blood->LumpIndex)));
    EXPECT_NE(blood->GetHash(), flats.GetLump(1)->GetHash());
}

TEST_F(Freedoom2, LoadsTexturesAndMaps) {
    clsTextureList textures;
    textures.LoadFromWAD(*iwad_, true);
    textures.RemapPatchNames();
    // Two more than the 993 patch lumps, which agrees with the two borrowed sprites.
    EXPECT_EQ(textures.nPatchNames(), 995);
    ASSERT_EQ(textures.nTextures(), 903);
    EXPECT_EQ(textures.GetTexture(0)->Name(), "AASHITTY");
    EXPECT_EQ(textures.GetTexture(0)->SourceName, IwadPath);
    EXPECT_FALSE(textures.PWADTextures());

    // Every placement names a lump of the patch namespace, or one of the two
    // sprites the IWAD's textures borrow.
    clsResourceList patches, sprites;
    sprites.SetResourceType(SpriteType);
    patches.LoadFromWAD(iwad_, true);
    sprites.LoadFromWAD(iwad_, true);
    std::int32_t placements = 0;
    for (std::int32_t t = 0; t < textures.nTextures(); ++t) {
        auto texture = textures.GetTexture(t);
        EXPECT_GT(texture->nPatches(), 0);
        // placements advances with p but is not reset per texture, so it ends as the total over
        // the whole list.
        for (std::int32_t p = 0; p < texture->nPatches(); ++p, ++placements) {
            const std::string& name = texture->GetPatch(p)->PatchName;
            EXPECT_TRUE(patches.NumForName(name) != -1 || sprites.NumForName(name) != -1) << name;
        }
    }
    EXPECT_EQ(placements, 2351);

    clsMapList maps;
    maps.LoadFromWAD(iwad_);
    ASSERT_EQ(maps.nMaps(), 32);
    for (std::int32_t i = 0; i < maps.nMaps(); ++i) {
        auto map = maps.GetMap(i);
        EXPECT_EQ(map->Episode, 0);
        EXPECT_EQ(map->Map, i + 1);
        EXPECT_FALSE(map->HexenFormat);
        EXPECT_EQ(map->InfoData, "");
        // LumpIndex is the map's marker, so the map's data starts one lump later.
        EXPECT_EQ(iwad_->LumpName(map->LumpIndex + 1), "THINGS");
    }
}

TEST_F(Freedoom2, WritesTexturesPatchNamesAndMapsThatReadBack) {
    clsResourceList patches;
    patches.LoadFromWAD(iwad_, true);
    clsTextureList textures;
    textures.LoadFromWAD(*iwad_, true);
    textures.RemapPatchNames();
    clsMapList maps, merged;
    maps.LoadFromWAD(iwad_);
    for (std::int32_t i = 0; i < maps.nMaps(); ++i) {
        auto map = merged.AddMap();
        map->ReplaceWith(*maps.GetMap(i));
        // Nine maps to an episode: i = 0 gives E1M1, 8 gives E1M9, 9 gives E2M1 and 31 gives E4M5.
        // Set after ReplaceWith, so that these numbers stand over the source map's.
        map->Episode = 1 + i / 9;
        map->Map = 1 + i % 9;
    }

    TempDir dir;
    clsWAD out;
    out.WadNew(dir.File("merged.wad"));
    // Renumbers the placements by position in patches, the list PNAMES is written from. It must
    // precede SaveToWAD, or the texture lump would hold numbers of the IWAD's own PNAMES.
    textures.RemapPatchIndices(patches);
    patches.CompilePNAMESToWAD(out);
    textures.SaveToWAD(out);
    merged.SaveToWAD(out);
    out.Update();
    out.WadClose();

    clsWAD back;
    back.WadOpen(dir.File("merged.wad"));
    // PNAMES, one texture lump, and 32 maps of a marker and ten lumps: 354.
    EXPECT_EQ(back.NumLumps(), 2 + 32 * 11);
    clsTextureList reread;
    reread.LoadFromWAD(back, false);
    reread.RemapPatchNames();
    EXPECT_EQ(reread.nPatchNames(), 993);
    ASSERT_EQ(reread.nTextures(), textures.nTextures());
    std::int32_t unresolved = 0;
    for (std::int32_t t = 0; t < reread.nTextures(); ++t) {
        auto texture = textures.GetTexture(t);
        bool borrowsSprite = false;
        for (std::int32_t p = 0; p < texture->nPatches(); ++p)
            if (texture->GetPatch(p)->PatchIndex == -1) borrowsSprite = true, ++unresolved;
        // Textures whose sprites are not in the patch list lose those names; all others come back equal.
        if (!borrowsSprite) {
            EXPECT_TRUE(reread.GetTexture(t)->IsEqual(*texture)) << texture->Name();
        }
    }
    // Shows that the skipped case does occur, so the exception above is not idle.
    EXPECT_GT(unresolved, 0);

    EXPECT_EQ(back.LumpName(2), "E1M1");
    EXPECT_EQ(back.LumpName(2 + 11 * 31), "E4M5");
    auto map32 = maps.GetMap(31);
    // Lumps 344 to 353, the last ten of the file, against MAP32 in the IWAD.
    for (std::int32_t k = 1; k <= 10; ++k)
        EXPECT_EQ(back.LumpGet(2 + 11 * 31 + k), iwad_->LumpGet(map32->LumpIndex + k)) << k;
}
