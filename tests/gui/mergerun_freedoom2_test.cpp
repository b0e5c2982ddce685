// The merge run end to end on Debian's freedoom2.wad (read only) as the IWAD,
// with PWADs built in code that overlap it and each other, auto-pilot on and
// every kind merged; and on freedoom1.wad, whose TEXTURE2 must keep finding
// its patches through the destination's PNAMES.
#include "appfixture.h"
#include "clsResourceList.h"
#include "clsTextureList.h"
#include "clsWAD.h"
#include "modUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

using namespace fixture;

namespace {

const char* const IwadPath = "/usr/share/games/doom/freedoom2.wad";

std::size_t IndexOf(const std::vector<LumpRecord>& Lumps, const std::string& Name) {
    for (std::size_t i = 0; i < Lumps.size(); ++i)
        if (Lumps[i].Name == Name) return i;
    return Lumps.size();
}

}  // namespace

TEST(MergeRunFreedoom2, AutoPilotMergeOfEveryKind) {
    if (!std::filesystem::exists(IwadPath)) GTEST_SKIP() << IwadPath << " is not installed (package freedoom)";
    auto iwad = std::make_shared<clsWAD>();
    iwad->WadOpen(IwadPath);
    clsResourceList patches, flats;
    patches.LoadFromWAD(iwad, true);
    flats.SetResourceType(FlatType);
    flats.LoadFromWAD(iwad, true);
    ASSERT_GT(patches.nLumps(), 2);
    const std::string changed = patches.GetLump(0)->Name();  // a's version differs from the IWAD's
    const std::string copied = patches.GetLump(1)->Name();   // a's version is the IWAD's bytes
    const ByteString copiedData = iwad->LumpGet(patches.GetLump(1)->LumpIndex);
    const std::string flat = flats.GetLump(0)->Name();

    TempDir dir;
    ByteString ownPatch = pictureLump(2, 2, {{{0, {1, 2}}}, {{0, {3, 4}}}});
    std::string a = dir.Write(
        "a.wad", WadBuilder()
                     .marker("P_START")
                     .lump(changed, pictureLump(1, 1, {{{0, {7}}}}))
                     .lump(copied, copiedData)
                     .lump("TVPATCH", ownPatch)
                     .marker("P_END")
                     .marker("F_START")
                     .lump(flat, filled(4096, 9))
                     .lump("TVFLAT", filled(4096, 10))
                     .marker("F_END")
                     .marker("S_START")
                     .lump("TVSPA1", ownPatch)
                     .marker("S_END")
                     .lump("PNAMES", pnamesLump({"TVPATCH", copied}))
                     .lump("TEXTURE1", textureLump({{"TVTEX", 64, 64, {{0, 0, 0}, {2, 2, 1}}}}))
                     .map("MAP02", 2)
                     .map("MAP01", 1)
                     .lump("MAPINFO", "map MAP02 \"Second\"\nmap MAP01 \"First\"\n")
                     .bytes());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .marker("PP_START")
                                           .lump("TVPATCH", pictureLump(1, 1, {{{0, {8}}}}))
                                           .marker("PP_END")
                                           .map("E1M1", 3)
                                           .bytes());
    RunHarness run;
    run.Settings({"AutoPilot", "MergePatches", "MergeTextures", "MergeFlats", "MergeSprites", "MergeMaps"});
    std::string dest = dir.File("merged.wad");
    ASSERT_EQ(run.Run(IwadPath, dest, {a, b}), clsMergeRun::Finished);
    EXPECT_TRUE(run.Errors.empty());
    EXPECT_TRUE(run.Questions.empty());

    for (const std::string& line : {std::string("Auto-pilot enabled."), std::string("    3 patches"),
                                    "    Duplicate patch " + changed, "    Duplicate patch " + copied,
                                    std::string("      Exact duplicate, using original version"),
                                    "    Duplicate flat " + flat, std::string("    1 textures"),
                                    std::string("    2 maps"), std::string("    1 patches"),
                                    std::string("    Duplicate patch TVPATCH"), std::string("    1 maps"),
                                    std::string("  Writing sprites..."), std::string("  Writing maps..."),
                                    std::string("Finished.")})
        EXPECT_TRUE(run.Logged(line)) << line;
    EXPECT_EQ(run.Palette.size(), 14u * 768);

    auto lumps = ReadLumps(dest);
    std::vector<std::string> sections;
    for (const auto& lump : lumps)
        if (lump.Name.ends_with("_START") || lump.Name.ends_with("_END") || lump.Name == "PNAMES" ||
            lump.Name == "TEXTURE1" || lump.Name.starts_with("MAP"))
            sections.push_back(lump.Name);
    EXPECT_EQ(sections, (std::vector<std::string>{"PP_START", "PP_END", "FF_START", "FF_END", "SS_START", "SS_END",
                                                  "PNAMES", "TEXTURE1", "MAP01", "MAP02", "MAP03", "MAPINFO"}));
    // Patches: the replaced IWAD patch and the new one (b's version, in a's place); the exact copy is left out.
    std::size_t pp = IndexOf(lumps, "PP_START");
    EXPECT_EQ(lumps[pp + 1].Name, changed);
    EXPECT_EQ(lumps[pp + 2].Name, "TVPATCH");
    EXPECT_EQ(lumps[pp + 2].Data, pictureLump(1, 1, {{{0, {8}}}}));
    EXPECT_EQ(lumps[pp + 3].Name, "PP_END");
    std::size_t ff = IndexOf(lumps, "FF_START");
    EXPECT_EQ(lumps[ff + 1].Name, flat);
    EXPECT_EQ(lumps[ff + 2].Name, "TVFLAT");

    // PNAMES: the merged patch list, then the texture patches it lacks; no patch number is -1.
    std::vector<std::string> expected;
    for (std::int32_t i = 0; i < patches.nLumps(); ++i) expected.push_back(patches.GetLump(i)->Name());
    expected.push_back("TVPATCH");
    auto pnames = PnamesOf(lumps[IndexOf(lumps, "PNAMES")].Data);
    ASSERT_GT(pnames.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pnames.begin()));
    std::vector<std::string> extra(pnames.begin() + static_cast<std::ptrdiff_t>(expected.size()), pnames.end());
    EXPECT_NE(std::find(extra.begin(), extra.end(), "TFOGF0"), extra.end());
    EXPECT_NE(std::find(extra.begin(), extra.end(), "TFOGI0"), extra.end());
    EXPECT_EQ(std::set<std::string>(pnames.begin(), pnames.end()).size(), pnames.size());

    // Every number names, in that PNAMES, the patch the texture was made of.
    clsTextureList original;
    original.LoadFromWAD(*iwad, true);
    original.RemapPatchNames();
    std::vector<std::string> used;
    for (std::int32_t t = 0; t < original.nTextures(); ++t)
        for (std::int32_t p = 0; p < original.GetTexture(t)->nPatches(); ++p)
            used.push_back(original.GetTexture(t)->GetPatch(p)->PatchName);
    used.push_back("TVPATCH");
    used.push_back(copied);
    auto numbers = PatchNumbersOf(lumps[IndexOf(lumps, "TEXTURE1")].Data);
    ASSERT_EQ(numbers.size(), used.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_GE(numbers[i], 0);
        ASSERT_LT(static_cast<std::size_t>(numbers[i]), pnames.size());
        EXPECT_EQ(pnames[static_cast<std::size_t>(numbers[i])], used[i]) << "placement " << i;
    }

    // Maps renumbered in load order: a's MAP01, MAP02 (sorted), then b's E1M1.
    std::size_t m = IndexOf(lumps, "MAP01");
    EXPECT_EQ(lumps[m + 1].Data, (ByteString{1, 1}));
    EXPECT_EQ(lumps[IndexOf(lumps, "MAP03") + 1].Data, (ByteString{3, 1}));
    const auto& info = lumps[IndexOf(lumps, "MAPINFO")].Data;
    EXPECT_EQ(std::string(info.begin(), info.end()), "map MAP01 \"First\"\nmap MAP02 \"Second\"");
}

namespace {

// What a port sees: the last PNAMES and the textures of the last TEXTURE1 and
// TEXTURE2, each texture as the patch names its numbers pick in that PNAMES.
// Read straight from the bytes, not through the model under test.
struct PortView {
    std::vector<std::string> Pnames;
    std::vector<std::pair<std::string, std::vector<std::string>>> Textures;  // TEXTURE1's, then TEXTURE2's
    std::size_t InTexture2 = 0;
};

PortView Resolve(const std::vector<LumpRecord>& Lumps) {
    const ByteString* pnames = nullptr;
    const ByteString* textures[2] = {nullptr, nullptr};
    for (const auto& lump : Lumps) {
        if (lump.Name == "PNAMES") pnames = &lump.Data;
        if (lump.Name == "TEXTURE1") textures[0] = &lump.Data;
        if (lump.Name == "TEXTURE2") textures[1] = &lump.Data;
    }
    PortView view;
    if (pnames == nullptr) return view;
    for (const std::string& name : PnamesOf(*pnames)) view.Pnames.push_back(UpperCase(name));
    for (int k = 0; k < 2; ++k) {
        if (textures[k] == nullptr) continue;
        const ByteString& lump = *textures[k];
        std::int32_t count = GetS32(lump, 0);
        for (std::int32_t t = 0; t < count; ++t) {
            std::size_t at = static_cast<std::size_t>(GetS32(lump, 4 + 4 * static_cast<std::size_t>(t)));
            std::string name = TrimNulls(std::string(reinterpret_cast<const char*>(lump.data() + at), 8));
            std::vector<std::string> patches;
            for (std::int16_t p = 0; p < GetS16(lump, at + 20); ++p) {
                std::int16_t number = GetS16(lump, at + 22 + 10 * static_cast<std::size_t>(p) + 4);
                patches.push_back(number >= 0 && static_cast<std::size_t>(number) < view.Pnames.size()
                                      ? view.Pnames[static_cast<std::size_t>(number)]
                                      : "?");
            }
            view.Textures.emplace_back(UpperCase(name), std::move(patches));
            if (k == 1) ++view.InTexture2;
        }
    }
    return view;
}

// The first texture of Name, as a port looks it up.
const std::vector<std::string>* Find(const PortView& View, const std::string& Name) {
    for (const auto& [name, patches] : View.Textures)
        if (name == Name) return &patches;
    return nullptr;
}

}  // namespace

TEST(MergeRunFreedoom1, IwadTexture2KeepsItsPatchesOverTheNewPnames) {
    const char* const iwad = "/usr/share/games/doom/freedoom1.wad";
    if (!std::filesystem::exists(iwad)) GTEST_SKIP() << iwad << " is not installed (package freedoom)";
    const auto iwadLumps = ReadLumps(iwad);
    const PortView before = Resolve(iwadLumps);
    ASSERT_EQ(before.InTexture2, 162u);
    ASSERT_EQ(*Find(before, "ASHWALL"), std::vector<std::string>{"W104_1"});

    TempDir dir;
    std::string pwad = dir.Write("new.wad", WadBuilder()
                                                .marker("P_START")
                                                .lump("TVPATCH", pictureLump(2, 2, {{{0, {1, 2}}}, {{0, {3, 4}}}}))
                                                .marker("P_END")
                                                .lump("PNAMES", pnamesLump({"TVPATCH"}))
                                                .lump("TEXTURE1", textureLump({{"TVTEX", 64, 64, {{0, 0, 0}}}}))
                                                .bytes());
    struct Case {
        const char* What;
        std::initializer_list<const char*> Settings;
        std::vector<std::string> Written;
    } cases[] = {
        // The destination's PNAMES is the merged patch list, in the IWAD's directory
        // order: its TEXTURE2 is carried again.
        {"patches and textures", {"MergePatches", "MergeTextures"}, {"PNAMES", "TEXTURE1", "TEXTURE2"}},
        // Only the patches: its TEXTURE1 is carried too.
        {"patches only", {"MergePatches"}, {"PNAMES", "TEXTURE1", "TEXTURE2"}},
        // Only the textures: the PNAMES starts with the IWAD's, whose TEXTURE2 still fits.
        {"textures only", {"MergeTextures"}, {"PNAMES", "TEXTURE1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        RunHarness run;
        run.Settings(c.Settings);
        std::string dest = dir.File("merged.wad");
        ASSERT_EQ(run.Run(iwad, dest, {pwad}), clsMergeRun::Finished);
        auto lumps = ReadLumps(dest);
        std::vector<std::string> names;
        for (const auto& lump : lumps)
            if (lump.Name == "PNAMES" || lump.Name.starts_with("TEXTURE")) names.push_back(lump.Name);
        EXPECT_EQ(names, c.Written);
        const bool merged = run.Logged("  Writing textures...");
        EXPECT_EQ(merged, run.Config.Flag("MergeTextures"));
        EXPECT_EQ(run.Logged("  Writing the IWAD's TEXTURE1 against the new patch names..."), !merged);
        EXPECT_EQ(run.Logged("  Writing the IWAD's TEXTURE2 against the new patch names..."), c.Written.size() == 3);

        // Over the IWAD, every texture the IWAD defines finds the patches it found before.
        auto seen = iwadLumps;
        seen.insert(seen.end(), lumps.begin(), lumps.end());
        const PortView after = Resolve(seen);
        EXPECT_EQ(*Find(after, "ASHWALL"), std::vector<std::string>{"W104_1"});
        std::size_t checked = 0;
        for (const auto& [name, patches] : before.Textures) {
            if (Find(before, name) != &patches) continue;  // a TEXTURE2 texture that TEXTURE1 hides
            const auto* now = Find(after, name);
            ASSERT_NE(now, nullptr) << name;
            EXPECT_EQ(*now, patches) << name;
            ++checked;
        }
        EXPECT_EQ(checked, 741u + 162u);
        if (merged) {
            EXPECT_EQ(*Find(after, "TVTEX"), std::vector<std::string>{"TVPATCH"});
        }
    }
}
