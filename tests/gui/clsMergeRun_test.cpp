// The merge run behind Start, headless: input checks, the duplicate rules
// with each answer, map numbering, the destination's sections and PNAMES
// against TEXTURE1, and runs that stop on an error.
#include "appfixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>

using namespace fixture;

namespace {

// An IWAD with a palette, two patches, a flat, a sprite, PNAMES and two textures.
ByteString SmallIwad() {
    return WadBuilder("IWAD")
        .Lump("PLAYPAL", Playpal())
        .Lump("PNAMES", Pnames({"WALL1", "WALL2"}))
        .Lump("TEXTURE1", Texture1({{"TEX1", 64, 128, {{0, 0, 0}}}, {"TEX2", 64, 128, {{0, 0, 1}}}}))
        .Marker("P_START")
        .Lump("WALL1", Filled(40, 1))
        .Lump("WALL2", Filled(40, 2))
        .Marker("P_END")
        .Marker("F_START")
        .Lump("FLOOR1", Filled(4096, 3))
        .Marker("F_END")
        .Marker("S_START")
        .Lump("TROOA1", Filled(30, 4))
        .Marker("S_END")
        .Build();
}

std::vector<std::string> Names(const std::vector<LumpRecord>& Lumps) {
    std::vector<std::string> names;
    for (const auto& lump : Lumps) names.push_back(lump.Name);
    return names;
}

const LumpRecord& Find(const std::vector<LumpRecord>& Lumps, const std::string& Name) {
    for (const auto& lump : Lumps)
        if (lump.Name == Name) return lump;
    throw std::runtime_error("no lump " + Name);
}

class MergeRun : public ::testing::Test {
protected:
    TempDir dir;
    RunHarness run;
    std::string iwad = dir.Write("iwad.wad", SmallIwad());
    std::string dest = dir.File("out.wad");
};

}  // namespace

TEST_F(MergeRun, InputChecksShowTheirMessageAndLogNothing) {
    std::string pwad = dir.Write("a.wad", WadBuilder().Build());
    struct Case {
        std::string Iwad, Dest;
        std::vector<std::string> Pwads;
        const char* Message;
    } cases[] = {
        {"", dest, {pwad}, "No IWAD selected."},
        {dir.File("missing.wad"), dest, {pwad}, "No IWAD selected."},
        {dir.File(""), dest, {pwad}, "No IWAD selected."},
        {iwad, "", {pwad}, "No destination WAD selected."},
        {"", "", {}, "No IWAD selected."},
        {iwad, dest, {}, "No PWADs added to the list."},
    };
    for (const Case& c : cases) {
        RunHarness h;
        EXPECT_EQ(h.Run(c.Iwad, c.Dest, c.Pwads), clsMergeRun::InputRejected) << c.Message;
        EXPECT_EQ(h.Inputs, std::vector<std::string>{c.Message});
        EXPECT_TRUE(h.Log.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dest));
}

TEST_F(MergeRun, AllSettingsClearWritesAnEmptyPwad) {
    run.Settings({});
    std::string a = dir.Write("a.wad", WadBuilder().Marker("P_START").Lump("X", Filled(9, 9)).Marker("P_END").Build());
    std::filesystem::copy_file(iwad, dest);  // an existing destination is replaced
    ASSERT_EQ(run.Run(iwad, dest, {a, a}), clsMergeRun::Finished);
    EXPECT_EQ(run.Log, (std::vector<std::string>{"Loading IWAD...", "  Loading palette...", "Loading WAD " + a + "...",
                                                 "Loading WAD " + a + "...", "Creating " + dest + "...",
                                                 "Cleaning up...", "Finished."}));
    EXPECT_EQ(ReadFile(dest), (WadBuilder("PWAD").Build()));
    // iwad.wad, a.wad and out.wad: no temporary file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 3);
}

TEST_F(MergeRun, AutoPilotTakesTheNewerEntryInPlace) {
    run.Settings({"AutoPilot", "MergePatches", "MergeFlats", "MergeSprites"});
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .Marker("P_START")
                                           .Lump("WALL1", Filled(40, 1))  // equals the IWAD's
                                           .Lump("NEWP", Filled(20, 5))
                                           .Lump("NEXT", Filled(20, 6))
                                           .Marker("P_END")
                                           .Build());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .Marker("PP_START")
                                           .Lump("NEWP", Filled(20, 7))
                                           .Marker("PP_END")
                                           .Marker("FF_START")
                                           .Lump("FLOOR1", Filled(4096, 8))  // replaces the IWAD's
                                           .Marker("FF_END")
                                           .Build());
    ASSERT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
    EXPECT_TRUE(run.Questions.empty());
    EXPECT_EQ(run.Log, (std::vector<std::string>{
                           "Auto-pilot enabled.", "Loading IWAD...", "  Loading palette...", "  Loading patches...",
                           "  Loading flats...", "  Loading sprites...", "Loading WAD " + a + "...",
                           "  Loading patches...", "    3 patches", "    Duplicate patch WALL1",
                           "      Exact duplicate, using original version", "  Loading flats...", "    0 flats",
                           "  Loading sprites...", "    0 sprites", "Loading WAD " + b + "...", "  Loading patches...",
                           "    1 patches", "    Duplicate patch NEWP", "  Loading flats...", "    1 flats",
                           "    Duplicate flat FLOOR1", "  Loading sprites...", "    0 sprites",
                           "Creating " + dest + "...", "  Writing patches...", "  Writing flats...",
                           "  Mapping texture patches to indices...", "  Writing patch names...", "Cleaning up...",
                           "Finished."}));
    auto lumps = ReadLumps(dest);
    EXPECT_EQ(Names(lumps), (std::vector<std::string>{"PP_START", "NEWP", "NEXT", "PP_END", "FF_START", "FLOOR1",
                                                      "FF_END", "PNAMES"}));
    EXPECT_EQ(lumps[1].Data, Filled(20, 7));
    EXPECT_EQ(lumps[5].Data, Filled(4096, 8));
    EXPECT_EQ(PnamesOf(lumps[7].Data), (std::vector<std::string>{"WALL1", "WALL2", "NEWP", "NEXT"}));
    EXPECT_EQ(run.Palette, Playpal());
}

TEST_F(MergeRun, DialogAnswersDecideWhatIsWritten) {
    std::string a = dir.Write("a.wad", WadBuilder().Marker("P_START").Lump("NEWP", Filled(20, 5)).Marker("P_END").Build());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .Marker("P_START")
                                           .Lump("NEWP", Filled(20, 7))
                                           .Lump("LATER", Filled(20, 8))
                                           .Marker("P_END")
                                           .Build());
    struct Case {
        const char* What;
        std::function<void(clsDuplicateChoice&)> Answer;
        std::vector<std::string> Written;
        std::uint8_t NewpData;
    } cases[] = {
        {"first", [](clsDuplicateChoice& c) { c.Choose(1); }, {"NEWP", "LATER"}, 5},
        {"second", [](clsDuplicateChoice& c) { c.Choose(2); }, {"NEWP", "LATER"}, 7},
        {"rename", [](clsDuplicateChoice& c) { c.Rename("newp_two_x"); }, {"NEWP", "NEWP_TWO", "LATER"}, 5},
        {"rename, pick second, rename wins",
         [](clsDuplicateChoice& c) {
             c.Rename("other");
             c.Choose(2);
         },
         {"NEWP", "OTHER", "LATER"},
         5},
        {"rename then restore",
         [](clsDuplicateChoice& c) {
             c.Rename("other");
             c.Restore();
         },
         {"NEWP", "LATER"},
         5},
    };
    for (const Case& c : cases) {
        RunHarness h;
        h.Settings({"MergePatches"});
        h.Answer = [&](const clsDuplicateQuestion&, clsDuplicateChoice& choice) { c.Answer(choice); };
        ASSERT_EQ(h.Run(iwad, dest, {a, b}), clsMergeRun::Finished) << c.What;
        ASSERT_EQ(h.Questions.size(), 1u) << c.What;
        const auto& q = h.Questions[0];
        EXPECT_EQ(q.Name, "NEWP");
        EXPECT_EQ(q.TypeName, "Patch");
        EXPECT_EQ(q.WAD1, a);
        EXPECT_EQ(q.WAD2, b);
        auto lumps = ReadLumps(dest);
        auto names = Names(lumps);
        std::vector<std::string> written(names.begin() + 1, names.end() - 2);
        EXPECT_EQ(written, c.Written) << c.What;
        EXPECT_EQ(Find(lumps, "NEWP").Data, Filled(20, c.NewpData)) << c.What;
        bool renamed = c.Written.size() == 3;
        EXPECT_EQ(h.Logged("      Renamed to " + c.Written[1]), renamed) << c.What;
        if (renamed) {
            EXPECT_EQ(Find(lumps, c.Written[1]).Data, Filled(20, 7));
        }
    }
}

TEST_F(MergeRun, AlwaysAnswersTheRestOfOneKindInOnePwad) {
    run.Settings({"MergePatches", "MergeFlats"});
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .Marker("P_START")
                                           .Lump("P1", Filled(8, 1))
                                           .Lump("P2", Filled(8, 1))
                                           .Marker("P_END")
                                           .Marker("F_START")
                                           .Lump("F1", Filled(4096, 1))
                                           .Marker("F_END")
                                           .Build());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .Marker("P_START")
                                           .Lump("P1", Filled(8, 2))
                                           .Lump("P2", Filled(8, 2))
                                           .Marker("P_END")
                                           .Marker("F_START")
                                           .Lump("F1", Filled(4096, 2))
                                           .Marker("F_END")
                                           .Build());
    run.Answer = [](const clsDuplicateQuestion& q, clsDuplicateChoice& c) {
        c.Choose(q.Kind == PatchType ? 2 : 1);
        c.AlwaysTicked = true;
    };
    ASSERT_EQ(run.Run(iwad, dest, {a, b, b}), clsMergeRun::Finished);
    // b: P1 is asked and P2 follows the tick; the flats start unticked, so F1 is asked.
    // The second b: its patches equal the merged ones; F1 differs again and is asked again.
    ASSERT_EQ(run.Questions.size(), 3u);
    EXPECT_EQ(run.Questions[0].Name, "P1");
    EXPECT_EQ(run.Questions[1].Name, "F1");
    EXPECT_EQ(run.Questions[1].Kind, FlatType);
    EXPECT_EQ(run.Questions[2].Name, "F1");
    auto lumps = ReadLumps(dest);
    EXPECT_EQ(Find(lumps, "P1").Data, Filled(8, 2));
    EXPECT_EQ(Find(lumps, "P2").Data, Filled(8, 2));
    EXPECT_EQ(Find(lumps, "F1").Data, Filled(4096, 1));
}

TEST_F(MergeRun, MapsAreRenumberedAcrossPwads) {
    auto withMaps = [&](const char* Name, std::initializer_list<const char*> Markers, const char* Info) {
        WadBuilder b;
        std::uint8_t tag = 1;
        for (const char* m : Markers) b.Map(m, tag++);
        if (Info != nullptr) b.Lump("MAPINFO", Bytes(Info));
        return dir.Write(Name, b.Build());
    };
    std::string a = withMaps("a.wad", {"MAP07", "MAP03", "MAP01", "E1M1", "MAP09"}, "map MAP03 \"Third\"\n");
    std::string b = withMaps("b.wad", {"E2M1", "E2M2", "E2M3", "E2M4", "E2M5", "E2M6", "E2M7"}, nullptr);
    struct Case {
        const char* Setting;
        std::vector<std::string> Markers;
    } cases[] = {
        {"MergeMaps",
         {"MAP01", "MAP02", "MAP03", "MAP04", "MAP05", "MAP06", "MAP07", "MAP08", "MAP09", "MAP10", "MAP11", "MAP12"}},
        {"EpisodeMapNames",
         {"E1M1", "E1M2", "E1M3", "E1M4", "E1M5", "E1M6", "E1M7", "E1M8", "E1M9", "E2M1", "E2M2", "E2M3"}},
    };
    for (const Case& c : cases) {
        RunHarness h;
        h.Settings({"MergeMaps", c.Setting});
        ASSERT_EQ(h.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
        EXPECT_TRUE(h.Logged("    5 maps") && h.Logged("    7 maps") && h.Logged("  Writing maps..."));
        auto lumps = ReadLumps(dest);
        ASSERT_EQ(lumps.size(), 12u * 11 + 1);
        std::vector<std::string> markers;
        for (std::size_t i = 0; i < 12; ++i) markers.push_back(lumps[11 * i].Name);
        EXPECT_EQ(markers, c.Markers);
        // a's maps sorted by marker: E1M1, MAP01, MAP03, ... so MAP03 (tag 2) is the third map written.
        EXPECT_EQ(lumps[11 * 2 + 1].Data, (ByteString{2, 1}));
        EXPECT_EQ(lumps.back().Name, "MAPINFO");
        EXPECT_EQ(std::string(lumps.back().Data.begin(), lumps.back().Data.end()),
                  "map " + c.Markers[2] + " \"Third\"");
    }
}

// TEXTURE1's patch numbers index the PNAMES written with it.
TEST_F(MergeRun, PnamesAlwaysMatchesTexture1) {
    // b's texture uses a patch of its own (NEWP), the IWAD's WALL2 and, where asked, a
    // number outside b's PNAMES, which names the empty patch.
    struct Case {
        const char* What;
        std::initializer_list<const char*> Settings;
        bool PwadHasNewPatch, OutsideNumber;
        std::vector<std::string> Pnames;
    } cases[] = {
        // Patches merged and every texture patch in the list: PNAMES is the merged list.
        {"patches merged", {"MergePatches", "MergeTextures"}, true, false, {"WALL1", "WALL2", "NEWP"}},
        {"patches merged, a number outside", {"MergePatches", "MergeTextures"}, true, true, {"WALL1", "WALL2", "NEWP", ""}},
        // Every PWAD patch an exact duplicate: PNAMES is still written, the merged list plus the rest.
        {"exact duplicates", {"MergePatches", "MergeTextures"}, false, true, {"WALL1", "WALL2", "NEWP", ""}},
        // Patches not merged: the IWAD's PNAMES plus the names it lacks.
        {"patches off", {"MergeTextures"}, true, true, {"WALL1", "WALL2", "NEWP", ""}},
    };
    for (const Case& c : cases) {
        TextureDef newtex{"NEWTEX", 32, 32, {{0, 0, 0}, {4, 4, 1}}};
        if (c.OutsideNumber) newtex.Patches.push_back({8, 8, 5});
        std::vector<std::int16_t> numbers{0, 1, 2, 1};
        if (c.OutsideNumber) numbers.push_back(3);
        WadBuilder pwad;
        pwad.Lump("PNAMES", Pnames({"NEWP", "WALL2"})).Lump("TEXTURE1", Texture1({newtex})).Marker("P_START");
        pwad.Lump("WALL1", Filled(40, 1));
        if (c.PwadHasNewPatch) pwad.Lump("NEWP", Filled(12, 9));
        pwad.Marker("P_END");
        std::string b = dir.Write("b.wad", pwad.Build());
        RunHarness h;
        h.Settings(c.Settings);
        ASSERT_EQ(h.Run(iwad, dest, {b}), clsMergeRun::Finished) << c.What;
        auto lumps = ReadLumps(dest);
        auto names = Names(lumps);
        auto pn = std::find(names.begin(), names.end(), "PNAMES");
        ASSERT_NE(pn, names.end()) << c.What;
        ASSERT_EQ(*(pn + 1), "TEXTURE1");
        EXPECT_EQ(pn + 2, names.end());
        auto table = PnamesOf(Find(lumps, "PNAMES").Data);
        EXPECT_EQ(table, c.Pnames) << c.What;
        // TEX1 -> WALL1, TEX2 -> WALL2, NEWTEX -> NEWP, WALL2, the empty name.
        EXPECT_EQ(PatchNumbersOf(Find(lumps, "TEXTURE1").Data), numbers) << c.What;
        EXPECT_TRUE(h.Logged("  Mapping texture patches to indices...") && h.Logged("  Writing patch names...") &&
                    h.Logged("  Writing textures..."));
    }
}

TEST_F(MergeRun, TexturesDuplicatesAreLoggedOnlyWhenTheyDiffer) {
    run.Settings({"MergePatches", "MergeTextures"});
    std::string b = dir.Write(
        "b.wad", WadBuilder()
                     .Lump("PNAMES", Pnames({"WALL2", "WALL1"}))
                     .Lump("TEXTURE1", Texture1({{"TEX1", 64, 128, {{0, 0, 1}}}, {"TEX2", 64, 64, {{0, 0, 0}}}}))
                     .Build());
    run.Answer = [](const clsDuplicateQuestion&, clsDuplicateChoice& c) { c.Choose(2); };
    ASSERT_EQ(run.Run(iwad, dest, {b}), clsMergeRun::Finished);
    EXPECT_TRUE(run.Logged("    2 textures"));
    EXPECT_FALSE(run.Logged("    Duplicate Texture TEX1"));
    EXPECT_TRUE(run.Logged("    Duplicate Texture TEX2"));
    ASSERT_EQ(run.Questions.size(), 1u);
    EXPECT_EQ(run.Questions[0].TypeName, "Texture");
    EXPECT_EQ(run.Questions[0].WAD1, iwad);
    EXPECT_EQ(run.Questions[0].WAD2, b);
    auto lumps = ReadLumps(dest);
    ByteString t1 = Find(lumps, "TEXTURE1").Data;
    EXPECT_EQ(GetS16(t1, GetS32(t1, 8) + 14), 64);  // TEX2's height, now the PWAD's
}

TEST_F(MergeRun, AnErrorStopsTheRunAndKeepsTheDestination) {
    run.Settings({"MergePatches"});
    std::string good = dir.Write("a.wad", WadBuilder().Marker("P_START").Lump("NEWP", Filled(8, 1)).Marker("P_END").Build());
    std::string bad = dir.Write("bad.wad", Bytes("not a wad at all"));
    ByteString before = Bytes("an earlier destination");
    dir.Write("out.wad", before);
    struct Case {
        std::string Pwad;
        const char* Error;
    } cases[] = {{dir.File("gone.wad"), "File does not exist"}, {bad, "File is not a valid WAD file."}};
    for (const Case& c : cases) {
        RunHarness h;
        h.Settings({"MergePatches"});
        EXPECT_EQ(h.Run(iwad, dest, {good, c.Pwad}), clsMergeRun::Stopped);
        EXPECT_EQ(h.Errors, std::vector<std::string>{c.Error});
        EXPECT_EQ(h.Log.back(), "Merge stopped.");
        EXPECT_EQ(ReadFile(dest), before);
    }
    // A destination in a folder that does not exist fails while it is being created.
    EXPECT_EQ(run.Run(iwad, dir.File("nofolder/out.wad"), {good}), clsMergeRun::Stopped);
    ASSERT_EQ(run.Errors.size(), 1u);
    EXPECT_NE(run.Errors[0].find("nofolder"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 4);
}

TEST_F(MergeRun, AStopWhileWritingRemovesTheTemporary) {
    // A patch far larger than the file size limit set below.
    std::string a = dir.Write("a.wad", WadBuilder().Marker("P_START").Lump("NEWP", Filled(1 << 16, 1)).Marker("P_END").Build());
    ByteString before = Bytes("an earlier destination");
    dir.Write("out.wad", before);
    auto temporaries = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
            n += entry.path().filename().string().ends_with(".tmp");
        return n;
    };
    struct Case {
        const char* What;
        bool Exit;  // else the disk fills up
    } cases[] = {{"exit while writing", true}, {"full disk while writing", false}};
    for (const Case& c : cases) {
        RunHarness h;
        h.Settings({"MergePatches"});
        int seen = -1;
        rlimit unlimited{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        h.Cancel = [&] {
            if (h.Log.back() != "  Writing patches...") return false;
            seen = temporaries();
            if (c.Exit) return true;
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = unlimited;
            small.rlim_cur = 1000;
            ::setrlimit(RLIMIT_FSIZE, &small);
            return false;
        };
        clsMergeRun::Result result = h.Run(iwad, dest, {a});
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, SIG_DFL);
        EXPECT_EQ(result, clsMergeRun::Stopped) << c.What;
        EXPECT_EQ(seen, 1) << c.What;  // the temporary was there when the run stopped
        EXPECT_EQ(temporaries(), 0) << c.What;
        EXPECT_EQ(ReadFile(dest), before) << c.What;
        if (c.Exit) {
            EXPECT_TRUE(h.Errors.empty());
        } else {
            ASSERT_EQ(h.Errors.size(), 1u);
            EXPECT_TRUE(h.Errors[0].ends_with(": File too large")) << h.Errors[0];
        }
    }
}

TEST_F(MergeRun, DestinationThatIsAlsoAnInput) {
    run.Settings({"AutoPilot", "MergePatches"});
    std::string a = dir.Write("a.wad", WadBuilder().Marker("P_START").Lump("NEWP", Filled(8, 1)).Marker("P_END").Build());
    std::string b = dir.Write("b.wad", WadBuilder().Marker("P_START").Lump("MORE", Filled(8, 2)).Marker("P_END").Build());
    ASSERT_EQ(run.Run(iwad, b, {a, b}), clsMergeRun::Finished);
    auto lumps = ReadLumps(b);
    EXPECT_EQ(Names(lumps), (std::vector<std::string>{"PP_START", "NEWP", "MORE", "PP_END", "PNAMES"}));
    EXPECT_EQ(lumps[2].Data, Filled(8, 2));
}
