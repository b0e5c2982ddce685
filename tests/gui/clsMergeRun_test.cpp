// The merge run behind Start, headless: input checks, the duplicate rules
// with each answer, map numbering, the destination's sections and PNAMES
// against TEXTURE1, and runs that stop on an error.
#include "appfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace fixture;

namespace {

using MergeRun = MergeTest;

}  // namespace

// The checks go in the order IWAD, destination, PWADs and stop at the first failure: with all
// three empty, the message is about the IWAD. A path that names a folder, as dir.File("") does,
// counts as no IWAD. InputRejected tells the caller that the run ended before anything was
// created.
TEST_F(MergeRun, InputChecksShowTheirMessageAndLogIt) {
    std::string pwad = dir.Write("a.wad", WadBuilder().bytes());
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
        EXPECT_EQ(h.Log, std::vector<std::string>{c.Message});
        // Kinds runs parallel to Log, one entry for each line, so a single message must leave a
        // single kind.
        EXPECT_EQ(h.Kinds, std::vector<clsLogKind>{clsLogKind::Decision});
    }
    EXPECT_FALSE(std::filesystem::exists(dest));
}

TEST_F(MergeRun, AllSettingsClearWritesAnEmptyPwad) {
    // An empty list turns the merge options off, so the PWADs are opened and logged but none of
    // their lumps is taken. The same path given twice counts as two PWADs: it is logged twice and
    // summed up twice.
    run.Settings({});
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("X", filled(9, 9)).marker("P_END").bytes());
    std::filesystem::copy_file(iwad, dest);  // an existing destination is replaced
    ASSERT_EQ(run.Run(iwad, dest, {a, a}), clsMergeRun::Finished);
    EXPECT_EQ(run.UntilFinished(),
              (std::vector<std::string>{"Loading IWAD...", "  Loading palette...", "Loading WAD " + a + "...",
                                        "Loading WAD " + a + "...", "Creating " + dest + "...", "Cleaning up...",
                                        "Finished."}));
    // Nothing merged: the summary names only what was left out, the markers aside.
    const std::string left = "  Not merged: 1 lump of a.wad (patches); \"Carry every other lump\" in the settings keeps them";
    EXPECT_EQ(run.Summary(), (std::vector<std::string>{"Summary:", left, left}));
    // The bytes equal those of a freshly built empty PWAD, so nothing of the IWAD copy that stood
    // at the destination is carried over or appended to.
    EXPECT_EQ(readFile(dest), (WadBuilder("PWAD").bytes()));
    // iwad.wad, a.wad and out.wad: no temporary file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 3);
}

TEST_F(MergeRun, AutoPilotTakesTheNewerEntryInPlace) {
    run.Settings({"AutoPilot", "MergePatches", "MergeFlats", "MergeSprites"});
    // The patch totals follow from the two files: a brings NEWP and NEXT as new, its WALL1 has the
    // IWAD's bytes and is skipped, and b replaces NEWP. That makes 2 new, 1 replaced and 1 exact
    // duplicate, while FLOOR1 is the one replaced flat.
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("WALL1", filled(40, 1))  // equals the IWAD's
                                           .lump("NEWP", filled(20, 5))
                                           .lump("NEXT", filled(20, 6))
                                           .marker("P_END")
                                           .bytes());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .marker("PP_START")
                                           .lump("NEWP", filled(20, 7))
                                           .marker("PP_END")
                                           .marker("FF_START")
                                           .lump("FLOOR1", filled(4096, 8))  // replaces the IWAD's
                                           .marker("FF_END")
                                           .bytes());
    ASSERT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
    // Auto-pilot settles a differing duplicate by itself in favour of the file loaded later, so no
    // question reaches the host.
    EXPECT_TRUE(run.Questions.empty());
    EXPECT_EQ(run.UntilFinished(), (std::vector<std::string>{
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
    EXPECT_EQ(run.Summary(),
              (std::vector<std::string>{"Summary:",
                                        "  Patches: 2 new, 1 replaced, 0 kept, 0 renamed, 1 exact duplicate skipped",
                                        "  Flats: 0 new, 1 replaced, 0 kept, 0 renamed, 0 exact duplicates skipped",
                                        "  Sprites: 0 new, 0 replaced, 0 kept, 0 renamed, 0 exact duplicates skipped"}));
    auto lumps = ReadLumps(dest);
    // NEWP keeps its place ahead of NEXT although its data now comes from b. The IWAD's patches
    // are not written as lumps, yet PNAMES lists WALL1 and WALL2, because it starts with the
    // IWAD's names and the new ones are appended. There is no sprite section, since no PWAD
    // brought a sprite.
    EXPECT_EQ(Names(lumps), (std::vector<std::string>{"PP_START", "NEWP", "NEXT", "PP_END", "FF_START", "FLOOR1",
                                                      "FF_END", "PNAMES"}));
    EXPECT_EQ(lumps[1].Data, filled(20, 7));
    EXPECT_EQ(lumps[5].Data, filled(4096, 8));
    EXPECT_EQ(PnamesOf(lumps[7].Data), (std::vector<std::string>{"WALL1", "WALL2", "NEWP", "NEXT"}));
    // The host receives the palette as the unchanged PLAYPAL lump of the IWAD.
    EXPECT_EQ(run.Palette, playpalLump());
}

TEST_F(MergeRun, ProgressNamesEachPwadAndKindInTurn) {
    // Three kinds are merged from each of two PWADs, with one step before them for the IWAD and
    // one after for writing: 1 + 2 * 3 + 1 = 8. The first number counts the steps already done, so
    // the last report is 7/8 and not 8/8.
    run.Settings({"AutoPilot", "MergePatches", "MergeSprites", "MergeMaps"});
    std::string a = dir.Write("a.wad", WadBuilder().bytes());
    ASSERT_EQ(run.Run(iwad, dest, {a, a}), clsMergeRun::Finished);
    EXPECT_EQ(run.Progress, (std::vector<std::string>{
                                "IWAD 0/8", "PWAD 1 of 2: patches 1/8", "PWAD 1 of 2: sprites 2/8",
                                "PWAD 1 of 2: maps 3/8", "PWAD 2 of 2: patches 4/8", "PWAD 2 of 2: sprites 5/8",
                                "PWAD 2 of 2: maps 6/8", "Writing the destination 7/8"}));
}

TEST_F(MergeRun, TheSummaryNamesWhatIsNotCarriedAndAMissingPaletteIsWarnedAbout) {
    run.Settings({"AutoPilot", "MergePatches"});
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("NEWP", filled(8, 1))
                                           .marker("P_END")
                                           .marker("S_START")
                                           .lump("TROOA1", filled(8, 2))
                                           .marker("S_END")
                                           .lump("TEXTURE2", filled(8, 3))
                                           .map("MAP01", 1)
                                           .lump("DSPISTOL", filled(8, 4))
                                           .lump("D_RUNNIN", filled(8, 5))
                                           .lump("DEHACKED", "Patch File")
                                           .lump("PLAYPAL", playpalLump())
                                           .lump("DEMO1", filled(8, 6))
                                           .lump("ENDOOM", filled(8, 7))
                                           .bytes());
    std::string noPalette = dir.Write("nopal.wad", WadBuilder("IWAD").lump("COLORMAP", filled(8, 0)).bytes());
    ASSERT_EQ(run.Run(noPalette, dest, {a}), clsMergeRun::Finished);
    // The fixed indexes rest on two lines that come first: the auto-pilot notice at 0 and the
    // IWAD's loading line at 1. A missing palette gives a warning and does not stop the run, which
    // still returns Finished.
    EXPECT_EQ(run.Log[2], "  Loading palette...");
    EXPECT_EQ(run.Log[3], "  Warning: the IWAD has no PLAYPAL; the duplicate dialog shows placeholders instead of pictures.");
    // Thirteen lumps of a lie outside the map: four section markers and nine others. Of those nine
    // NEWP is merged, so 8 plus the map's lumps are reported as left out; the markers are not
    // counted.
    const std::size_t mapLumps = ReadLumps(a).size() - 13;  // the map's marker and lumps
    EXPECT_EQ(run.Summary(),
              (std::vector<std::string>{
                  "Summary:", "  Patches: 1 new, 0 replaced, 0 kept, 0 renamed, 0 exact duplicates skipped",
                  "  Not merged: " + std::to_string(8 + mapLumps) +
                      " lumps of a.wad (sprites, TEXTURE2, maps, sounds, music, DEHACKED, palettes, demos, other "
                      "lumps); \"Carry every other lump\" in the settings keeps them"}));
    // Merged maps are carried, their MAPINFO with them.
    RunHarness maps;
    // With sprites and maps merged as well, TROOA1 and the map's lumps leave the list, and 8 - 1 =
    // 7 lumps remain. The maps line has index 3 in the summary, behind the heading, the patches
    // and the sprites.
    maps.Settings({"AutoPilot", "MergePatches", "MergeSprites", "MergeMaps"});
    ASSERT_EQ(maps.Run(iwad, dest, {a}), clsMergeRun::Finished);
    EXPECT_EQ(maps.Summary().back(),
              "  Not merged: 7 lumps of a.wad (TEXTURE2, sounds, music, DEHACKED, palettes, demos, other lumps); \"Carry "
              "every other lump\" in the settings keeps them");
    EXPECT_EQ(maps.Summary()[3], "  Maps: 1 merged");
}

TEST_F(MergeRun, DialogAnswersDecideWhatIsWritten) {
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(20, 5)).marker("P_END").bytes());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("NEWP", filled(20, 7))
                                           .lump("LATER", filled(20, 8))
                                           .marker("P_END")
                                           .bytes());
    // Both PWADs hold a NEWP with different bytes, so each case is asked exactly one question.
    // Written is the order of the patches in the output, and NewpData is the fill byte expected in
    // NEWP: 5 for the version of a, 7 for that of b.
    struct Case {
        const char* What;
        std::function<void(clsDuplicateChoice&)> Answer;
        std::vector<std::string> Written;
        std::uint8_t NewpData;
        const char* Chose;  // the log line of the answer, or null
        const char* Tally;  // replaced, kept, renamed
    } cases[] = {
        {"first", [](clsDuplicateChoice& c) { c.Choose(1); }, {"NEWP", "LATER"}, 5, "Chose a.wad's version",
         "0 replaced, 1 kept, 0 renamed"},
        {"second", [](clsDuplicateChoice& c) { c.Choose(2); }, {"NEWP", "LATER"}, 7, "Chose b.wad's version",
         "1 replaced, 0 kept, 0 renamed"},
        {"rename", [](clsDuplicateChoice& c) { EXPECT_EQ(c.Rename("newp_two"), ""); }, {"NEWP", "NEWP_TWO", "LATER"}, 5,
         nullptr, "0 replaced, 0 kept, 1 renamed"},
        {"rename, pick second, rename wins",
         [](clsDuplicateChoice& c) {
             // A rename outranks a later choice and stands until Restore. NEWP therefore keeps a's
             // data although the second version was picked, and b's patch goes out as OTHER.
             c.Rename("other");
             c.Choose(2);
         },
         {"NEWP", "OTHER", "LATER"},
         5, nullptr, "0 replaced, 0 kept, 1 renamed"},
        {"rename then restore",
         [](clsDuplicateChoice& c) {
             // Restore drops the rename. With no choice made, the answer falls back to the first
             // version, and the log reports it as if it had been chosen.
             c.Rename("other");
             c.Restore();
         },
         {"NEWP", "LATER"},
         5, "Chose a.wad's version", "0 replaced, 1 kept, 0 renamed"},
    };
    for (const Case& c : cases) {
        RunHarness h;
        h.Settings({"MergePatches"});
        // The answer is whatever state the choice is in when this callback returns, which is why a
        // rename counts without a call to Choose.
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
        // The output is PP_START, the patches, PP_END and PNAMES, so leaving out the first name
        // and the last two gives the patches alone.
        std::vector<std::string> written(names.begin() + 1, names.end() - 2);
        EXPECT_EQ(written, c.Written) << c.What;
        EXPECT_EQ(Find(lumps, "NEWP").Data, filled(20, c.NewpData)) << c.What;
        // Three patches are expected just in the rename cases, where Written[1] is the new name,
        // placed directly behind NEWP. In the other cases Written[1] is LATER, and the log must
        // not say that anything was renamed to it.
        bool renamed = c.Written.size() == 3;
        EXPECT_EQ(h.Logged("      Renamed to " + c.Written[1]), renamed) << c.What;
        if (renamed) {
            // The new name carries the incoming patch, with b's fill byte 7, while NEWP stays at
            // a's 5: a rename keeps both versions.
            EXPECT_EQ(Find(lumps, c.Written[1]).Data, filled(20, 7));
        }
        if (c.Chose != nullptr) {
            EXPECT_TRUE(h.Logged(std::string("      ") + c.Chose)) << c.What;
        }
        // The count of 2 new is the same for each answer: NEWP from a and LATER from b. A renamed
        // patch is counted apart, so the rename cases write three patches and report 2 new and 1
        // renamed.
        EXPECT_EQ(h.Summary(), (std::vector<std::string>{
                                   "Summary:", std::string("  Patches: 2 new, ") + c.Tally + ", 0 exact duplicates skipped"}))
            << c.What;
    }
}

TEST_F(MergeRun, AlwaysAnswersTheRestOfOneKindInOnePwad) {
    run.Settings({"MergePatches", "MergeFlats"});
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("P1", filled(8, 1))
                                           .lump("P2", filled(8, 1))
                                           .marker("P_END")
                                           .marker("F_START")
                                           .lump("F1", filled(4096, 1))
                                           .marker("F_END")
                                           .bytes());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("P1", filled(8, 2))
                                           .lump("P2", filled(8, 2))
                                           .marker("P_END")
                                           .marker("F_START")
                                           .lump("F1", filled(4096, 2))
                                           .marker("F_END")
                                           .bytes());
    // The two kinds are answered differently, which shows whether a tick spills over from one to
    // the other. Taking b's patches makes them exact duplicates when b comes a second time, while
    // keeping a's F1 leaves it different and open to a new question.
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
    EXPECT_TRUE(run.Logged("      Chose b.wad's version, and the same for the rest of the patches of b.wad"));
    EXPECT_TRUE(run.Logged("      Chose a.wad's version, and the same for the rest of the flats of b.wad"));
    auto lumps = ReadLumps(dest);
    EXPECT_EQ(Find(lumps, "P1").Data, filled(8, 2));
    EXPECT_EQ(Find(lumps, "P2").Data, filled(8, 2));
    EXPECT_EQ(Find(lumps, "F1").Data, filled(4096, 1));
}

TEST_F(MergeRun, MapsAreRenumberedAcrossPwads) {
    // The tag goes up with each marker in file order, starts again at 1 for each PWAD and ends up
    // in the lump data. A map can thus be recognised after it was sorted and renamed: MAP03 is the
    // second marker of a and carries tag 2.
    auto withMaps = [&](const char* Name, std::initializer_list<const char*> Markers, const char* Info) {
        WadBuilder b;
        std::uint8_t tag = 1;
        for (const char* m : Markers) b.map(m, tag++);
        if (Info != nullptr) b.lump("MAPINFO", textBytes(Info));
        return dir.Write(Name, b.bytes());
    };
    std::string a = withMaps("a.wad", {"MAP07", "MAP03", "MAP01", "E1M1", "MAP09"}, "map MAP03 \"Third\"\n");
    std::string b = withMaps("b.wad", {"E2M1", "E2M2", "E2M3", "E2M4", "E2M5", "E2M6", "E2M7"}, nullptr);
    // The 5 maps of a and the 7 of b are numbered in one sequence of 12. With EpisodeMapNames an
    // episode holds nine maps, so the tenth map becomes E2M1 and the twelfth E2M3.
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
        // In the first case the setting is MergeMaps given twice, so that case shows the numbering
        // used without EpisodeMapNames.
        h.Settings({"MergeMaps", c.Setting});
        ASSERT_EQ(h.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
        EXPECT_TRUE(h.Logged("    5 maps") && h.Logged("    7 maps") && h.Logged("  Writing maps..."));
        auto lumps = ReadLumps(dest);
        // Twelve maps of one marker and ten lumps make 132, and the MAPINFO at the end makes 133.
        // The same step of 11 finds the markers in the loop below.
        ASSERT_EQ(lumps.size(), 12u * 11 + 1);
        std::vector<std::string> markers;
        for (std::size_t i = 0; i < 12; ++i) markers.push_back(lumps[11 * i].Name);
        EXPECT_EQ(markers, c.Markers);
        // a's maps sorted by marker: E1M1, MAP01, MAP03, ... so MAP03 (tag 2) is the third map written.
        EXPECT_EQ(lumps[11 * 2 + 1].Data, (ByteString{2, 1}));
        EXPECT_EQ(lumps.back().Name, "MAPINFO");
        // The MAPINFO entry follows its map: MAP03 of a is written third, so the entry names MAP03
        // in one case and E1M3 in the other. The line feed that ended it in the source is not
        // kept.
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
        // PwadHasNewPatch says whether b holds a NEWP lump; its PNAMES names NEWP in each case.
        // Without the lump, the name reaches the merged PNAMES through the texture that uses it.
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
        // The last number of each patch entry is an index into b's own PNAMES, where 0 is NEWP and
        // 1 is WALL2. The 5 added below lies past those two names.
        TextureSpec newtex{"NEWTEX", 32, 32, {{0, 0, 0}, {4, 4, 1}}};
        if (c.OutsideNumber) newtex.patches.push_back({8, 8, 5});
        // These are the expected numbers against the merged names, where WALL1 is 0, WALL2 is 1
        // and NEWP is 2. NEWTEX's own 0 and 1 must therefore turn into 2 and 1. Its outside number
        // turns into 3, the position of the empty name appended at the end.
        std::vector<std::int16_t> numbers{0, 1, 2, 1};
        if (c.OutsideNumber) numbers.push_back(3);
        WadBuilder pwad;
        pwad.lump("PNAMES", pnamesLump({"NEWP", "WALL2"})).lump("TEXTURE1", textureLump({newtex})).marker("P_START");
        // This has the same bytes as the IWAD's WALL1. Where NEWP is left out it is the only patch
        // of b, and the merge then has no new patch to write although PNAMES still has to be.
        pwad.lump("WALL1", filled(40, 1));
        if (c.PwadHasNewPatch) pwad.lump("NEWP", filled(12, 9));
        pwad.marker("P_END");
        std::string b = dir.Write("b.wad", pwad.bytes());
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
    // PNAMES of b lists the two names in the opposite order to the IWAD's, so its TEX1 uses number
    // 1 where the IWAD's uses 0. Both mean WALL1: textures are compared by the names behind their
    // numbers, which makes TEX1 an exact duplicate. TEX2 has another height and is asked about.
    std::string b = dir.Write(
        "b.wad", WadBuilder()
                     .lump("PNAMES", pnamesLump({"WALL2", "WALL1"}))
                     .lump("TEXTURE1", textureLump({{"TEX1", 64, 128, {{0, 0, 1}}}, {"TEX2", 64, 64, {{0, 0, 0}}}}))
                     .bytes());
    run.Answer = [](const clsDuplicateQuestion&, clsDuplicateChoice& c) { c.Choose(2); };
    ASSERT_EQ(run.Run(iwad, dest, {b}), clsMergeRun::Finished);
    EXPECT_TRUE(run.Logged("    2 textures"));
    EXPECT_FALSE(run.Logged("    Duplicate Texture TEX1"));
    EXPECT_TRUE(run.Logged("    Duplicate Texture TEX2"));
    ASSERT_EQ(run.Questions.size(), 1u);
    EXPECT_EQ(run.Questions[0].TypeName, "Texture");
    // The first version in a question can come from the IWAD as well as from an earlier PWAD, and
    // WAD1 then holds the IWAD's path.
    EXPECT_EQ(run.Questions[0].WAD1, iwad);
    EXPECT_EQ(run.Questions[0].WAD2, b);
    auto lumps = ReadLumps(dest);
    ByteString t1 = Find(lumps, "TEXTURE1").Data;
    // TEXTURE1 starts with a 32-bit count followed by one 32-bit offset for each texture, so the
    // second texture's offset is at byte 8. Inside an entry the height comes after 8 bytes of
    // name, 4 of flags and 2 of width, which makes 14.
    EXPECT_EQ(GetS16(t1, GetS32(t1, 8) + 14), 64);  // TEX2's height, now the PWAD's
}

// Nothing but the problem is logged, and nothing asked or written, before every
// input is found usable: a and b differ in NEWP, so a question would come
// before the last PWAD opens.
TEST_F(MergeRun, InputsAreCheckedBeforeAnythingIsLoggedOrAsked) {
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    std::string b = dir.Write("b.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 2)).marker("P_END").bytes());
    std::string bad = dir.Write("bad.wad", textBytes("not a wad at all"));
    // A WAD header is four letters, then the lump count as a 32-bit number, so offset 4 holds the
    // count. The file is otherwise well formed, and the count alone must get it refused.
    ByteString negative = WadBuilder().bytes();
    PutS32(negative, 4, -1);
    std::string negativeCount = dir.Write("count.wad", negative);
    ByteString before = textBytes("an earlier destination");
    dir.Write("out.wad", before);
    std::filesystem::create_directory(dir.File("folder.wad"));
    // Both links and the dotted path below lead to the IWAD's file under names whose text differs
    // from the IWAD's path. Comparing path strings would miss them, so the check has to recognise
    // the file itself.
    std::filesystem::create_symlink(iwad, dir.File("link.wad"));
    std::filesystem::create_hard_link(iwad, dir.File("hard.wad"));
    const std::string dotted = dir.File("") + "/./iwad.wad";
    const std::string fifo = dir.File("fifo.wad");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each row has one unusable input. An unusable PWAD comes last, behind a and b, and where the
    // destination is the problem a usable PWAD, a, is simply passed again as the third.
    struct Case {
        std::string Pwad, Dest, Message;
    } cases[] = {
        {dir.File("gone.wad"), dest, "gone.wad: File does not exist"},
        {bad, dest, "bad.wad: File is not a valid WAD file."},
        {negativeCount, dest, "count.wad: File has a negative lump count (-1)."},
        // A named pipe would block the run for good at its first read.
        {fifo, dest, "fifo.wad: File is not a regular file."},
        {a, dir.File("nofolder/out.wad"), "Cannot write " + dir.File("nofolder/out.wad") + ": No such file or directory"},
        {a, dir.File("bad.wad/out.wad"), "Cannot write " + dir.File("bad.wad/out.wad") + ": Not a directory"},
        {a, dir.File("folder.wad"), dir.File("folder.wad") + " is a folder. Choose a destination WAD file."},
        // The IWAD under any spelling or link.
        {a, iwad, "The destination " + iwad + " is the IWAD. Choose another destination WAD."},
        {a, dotted, "The destination " + dotted + " is the IWAD. Choose another destination WAD."},
        {a, dir.File("link.wad"), "The destination " + dir.File("link.wad") + " is the IWAD. Choose another destination WAD."},
        {a, dir.File("hard.wad"), "The destination " + dir.File("hard.wad") + " is the IWAD. Choose another destination WAD."},
    };
    // Four rows point the destination at this file, so its bytes are kept to show afterwards that
    // none of them changed it.
    const ByteString iwadBytes = readFile(iwad);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        RunHarness h;
        h.Settings({"MergePatches"});
        EXPECT_EQ(h.Run(iwad, c.Dest, {a, b, c.Pwad}), clsMergeRun::InputRejected);
        EXPECT_EQ(h.Inputs, std::vector<std::string>{c.Message});
        EXPECT_EQ(h.Log, std::vector<std::string>{c.Message});
        // A rejected input is reported through Inputs, and Errors stays empty. Errors is for
        // problems met once the run is under way, which end it with Stopped.
        EXPECT_TRUE(h.Questions.empty());
        EXPECT_TRUE(h.Errors.empty());
    }
    EXPECT_EQ(readFile(dest), before);
    EXPECT_EQ(readFile(iwad), iwadBytes);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.wad")));
    // iwad.wad, a, b, bad, count.wad, out, folder.wad, link.wad, hard.wad, fifo.wad: no temporary file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 10);
}

TEST_F(MergeRun, AStopWhileWritingRemovesTheTemporary) {
    // A patch far larger than the file size limit set below.
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(1 << 16, 1)).marker("P_END").bytes());
    ByteString before = textBytes("an earlier destination");
    dir.Write("out.wad", before);
    // The temporary is made in the destination's folder under a name that ends in .tmp, so
    // counting such names shows whether one exists. It is used twice: from the hook while the run
    // is writing, and after the run has returned.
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
        // The value -1 cannot be a count, so the later check for 1 also fails if the hook did not
        // get as far as the writing stage.
        int seen = -1;
        rlimit unlimited{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        // The hook waits until the patches heading is the last log line, when the temporary exists
        // and the large patch is still to be written. Returning true ends the run there; returning
        // false lets it go on, in the second case into the lowered limit.
        h.Cancel = [&] {
            if (h.Log.back() != "  Writing patches...") return false;
            seen = temporaries();
            if (c.Exit) return true;
            // Writing past the file size limit raises SIGXFSZ, whose default action ends the whole
            // process. With the signal ignored the write fails with EFBIG instead, and the run
            // gets an error that it can report.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = unlimited;
            // Lowering the soft limit alone leaves the hard limit as it was, so a process without
            // special rights can raise the soft one again after the run. At 1000 bytes it is far
            // below the 65536 bytes of the patch.
            small.rlim_cur = 1000;
            ::setrlimit(RLIMIT_FSIZE, &small);
            return false;
        };
        clsMergeRun::Result result = h.Run(iwad, dest, {a});
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        // The size limit and the signal's handling belong to the whole process. Both are put back
        // before the checks, or they would carry over into the next case and the tests that
        // follow.
        std::signal(SIGXFSZ, SIG_DFL);
        EXPECT_EQ(result, clsMergeRun::Stopped) << c.What;
        EXPECT_EQ(seen, 1) << c.What;  // the temporary was there when the run stopped
        EXPECT_EQ(temporaries(), 0) << c.What;
        EXPECT_EQ(readFile(dest), before) << c.What;
        // Ending the run through the hook is not an error, so it gives no message. The failed
        // write gives exactly one, and it ends with the system's text for EFBIG.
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
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    std::string b = dir.Write("b.wad", WadBuilder().marker("P_START").lump("MORE", filled(8, 2)).marker("P_END").bytes());
    // Unlike the IWAD, a PWAD may be the destination. MORE still has to be read from b while the
    // output is being written, so b can be replaced only once the new file is complete; writing
    // into b directly would destroy MORE before it was copied.
    ASSERT_EQ(run.Run(iwad, b, {a, b}), clsMergeRun::Finished);
    auto lumps = ReadLumps(b);
    EXPECT_EQ(Names(lumps), (std::vector<std::string>{"PP_START", "NEWP", "MORE", "PP_END", "PNAMES"}));
    EXPECT_EQ(lumps[2].Data, filled(8, 2));
}

TEST_F(MergeRun, StoppingInTheDialogKeepsTheDestination) {
    run.Settings({"MergePatches"});
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    std::string b = dir.Write("b.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 2)).marker("P_END").bytes());
    ByteString before = textBytes("an earlier destination");
    dir.Write("out.wad", before);
    run.Answer = [](const clsDuplicateQuestion&, clsDuplicateChoice& c) {
        c.Choose(2);  // a choice made and then stopped does not count
        c.Stop();
    };
    // The destination is created after the PWADs have been loaded, and the question comes up
    // during loading. Stopping there leaves the earlier file as it was.
    EXPECT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Stopped);
    EXPECT_EQ(run.Questions.size(), 1u);
    ExpectNothingWritten(before, 4);
}

TEST_F(MergeRun, RenameRefusesNamesThatAreNotFreeLumpNames) {
    run.Settings({"MergePatches", "MergeFlats", "MergeTextures"});
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("NEWP", filled(8, 1))
                                           .lump("MINE", filled(8, 3))
                                           .marker("P_END")
                                           .bytes());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("NEWP", filled(8, 2))
                                           .marker("P_END")
                                           .lump("PNAMES", pnamesLump({"WALL1"}))
                                           .lump("TEXTURE1", textureLump({{"TEX1", 8, 8, {{0, 0, 0}}}}))
                                           .bytes());
    std::vector<std::string> problems;
    run.Answer = [&](const clsDuplicateQuestion& q, clsDuplicateChoice& c) {
        // Patches are asked about before textures, so the first question gets the long list and
        // the second the short one. In both, the last name is the one that is accepted; the
        // earlier tries must be refused and leave the question open for the next. The names are
        // mixed in case because they are turned into upper case before they are compared.
        std::vector<std::string> tries = q.TypeName == "Patch"
                                             ? std::vector<std::string>{"", "toolongnm", "newp", "wall1", "Floor1",
                                                                        "mine", "PLAYPAL", "trooa1", "Fresh"}
                                             : std::vector<std::string>{"tex1", "tex2", "NEWTEX"};
        // Rename returns the reason for a refusal, or an empty string once the name is taken.
        // Keeping the reasons alone gives eight from the patch and two from the texture.
        for (const std::string& name : tries)
            if (std::string problem = c.Rename(name); !problem.empty()) problems.push_back(problem);
    };
    ASSERT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
    ASSERT_EQ(run.Questions.size(), 2u);
    // A new name has to be free among the other kinds too, not just its own: a patch cannot take
    // FLOOR1 from the flats. Names brought by an earlier PWAD count as well, as MINE does, and so
    // do the lumps of the IWAD that are not merged.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "The new name is empty. Enter a name of 1 to 8 characters.",
                            "toolongnm has more than 8 characters. Enter a name of 1 to 8 characters.",
                            "NEWP is the entry's own name. Choose another name.",
                            "WALL1 is already used by a patch. Choose another name.",
                            "FLOOR1 is already used by a flat. Choose another name.",
                            "MINE is already used by a patch. Choose another name.",
                            "PLAYPAL is already used by a lump of the IWAD. Choose another name.",
                            "TROOA1 is already used by a lump of the IWAD. Choose another name.",  // sprites not merged
                            "TEX1 is the entry's own name. Choose another name.",
                            "TEX2 is already used by a texture. Choose another name.",
                        }));
    EXPECT_TRUE(run.Logged("      Renamed to FRESH") && run.Logged("      Renamed to NEWTEX"));
    auto lumps = ReadLumps(dest);
    EXPECT_EQ(Find(lumps, "FRESH").Data, filled(8, 2));
    // The IWAD's flat is not touched: no PWAD has flats, so none are written.
    EXPECT_EQ(std::count_if(lumps.begin(), lumps.end(), [](const LumpRecord& l) { return l.Name == "FLOOR1"; }), 0);
}

// Names that would break the destination or be taken for another lump, in
// any case: markers, map names and the lumps of a map, the lumps the merge
// writes and those an engine reads by name.
TEST_F(MergeRun, RenameRefusesMarkersMapNamesAndSpecialLumpsInAnyCase) {
    run.Settings({"MergePatches"});
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    std::string b = dir.Write("b.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 2)).marker("P_END").bytes());
    // Each pair is a name as it is typed and the reason expected from NameProblem. The reasons
    // lack the closing advice to choose another name, which Rename adds to them.
    const std::pair<const char*, const char*> refused[] = {
        {"pp_end", "PP_END is a namespace marker."},
        {"S_END", "S_END is a namespace marker."},
        {"FF_END", "FF_END is a namespace marker."},
        {"SS_START", "SS_START is a namespace marker."},
        {"MAP02", "MAP02 is a map's name."},
        {"e1m1", "E1M1 is a map's name."},
        {"things", "THINGS is the name of a map's lump."},
        {"TEXTURE2", "TEXTURE2 is a lump the merge writes or the engine reads by its name."},
        {"DEHACKED", "DEHACKED is a lump the merge writes or the engine reads by its name."},
        {"animated", "ANIMATED is a lump the merge writes or the engine reads by its name."},
        {"wall1", "WALL1 is already used by a patch."},
    };
    std::vector<std::string> problems;
    run.Answer = [&](const clsDuplicateQuestion& q, clsDuplicateChoice& c) {
        // The run's own check, asked as a host may ask it: in the case typed.
        for (const auto& [name, why] : refused) problems.push_back(q.NameProblem(name));
        // MAPX starts like a map marker but has no number behind it, so it is an ordinary free
        // name.
        EXPECT_EQ(q.NameProblem("MAPX"), "");
        EXPECT_EQ(c.Rename("map02"), "MAP02 is a map's name. Choose another name.");
        // The refused rename leaves no trace in the choice, and picking the first version is what
        // answers the question.
        c.Choose(1);
    };
    ASSERT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
    // There is one question in this run, so the reasons were collected once and in the order of
    // the table.
    std::vector<std::string> expected;
    for (const auto& [name, why] : refused) expected.push_back(why);
    EXPECT_EQ(problems, expected);
}

TEST_F(MergeRun, AnInputThatChangesDuringTheRunStopsIt) {
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    // More is the size of the lump that the cuts go into. With 4000 bytes of it the file is cut to
    // 2000, and with 4 MiB of it to 2 MiB, so in both cases about half of the file is lost.
    auto bBytes = [](std::size_t More) {
        return WadBuilder().marker("P_START").lump("NEWP", filled(8, 2)).lump("MORE", filled(More, 3)).marker("P_END").bytes();
    };
    ByteString before = textBytes("an earlier destination");
    struct Case {
        const char* What;
        std::string Changed;
        std::size_t More;
        std::function<void(const std::string&)> Change;
    } cases[] = {
        // b is cut short while the question is open: its MORE would be written as zeros.
        {"cut short", dir.File("b.wad"), 4000, [](const std::string& Path) { std::filesystem::resize_file(Path, 2000); }},
        // Most of a MORE this large goes to the system's write straight from b's
        // mapping, which meets the cut there.
        {"cut short in a large lump", dir.File("b.wad"), 4 << 20,
         [](const std::string& Path) { std::filesystem::resize_file(Path, 2 << 20); }},
        // The IWAD is not read again after the question: the last check before the
        // destination is replaced finds it.
        {"touched", iwad, 4000,
         [](const std::string& Path) {
             // Size and contents stay the same here, and the modification time moves back by one
             // hour. A different time is enough to count as a change, even when it is older than
             // the recorded one.
             std::filesystem::last_write_time(Path, std::filesystem::last_write_time(Path) - std::chrono::hours(1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The cases damage their inputs, so the IWAD, b and the destination are written afresh for
        // each; otherwise the second would start from a file already cut short.
        dir.Write("iwad.wad", SmallIwad());
        std::string b = dir.Write("b.wad", bBytes(c.More));
        dir.Write("out.wad", before);
        RunHarness h;
        h.Settings({"MergePatches"});
        // By the time the question is asked, the inputs have been opened and have passed their
        // checks. The change must therefore be found later, either while lumps are copied or just
        // before the destination is replaced, and the result is Stopped and not InputRejected.
        h.Answer = [&](const clsDuplicateQuestion&, clsDuplicateChoice& choice) {
            choice.Choose(2);
            c.Change(c.Changed);
        };
        EXPECT_EQ(h.Run(iwad, dest, {a, b}), clsMergeRun::Stopped);
        EXPECT_EQ(h.Errors, std::vector<std::string>{c.Changed + " has changed since it was opened."});
        // The error, then the stop, both for the "Decisions only" view.
        EXPECT_EQ(std::vector<std::string>(h.Log.end() - 2, h.Log.end()),
                  (std::vector<std::string>{"Error: " + c.Changed + " has changed since it was opened.",
                                            "Merge stopped. " + dest + " is unchanged."}));
        EXPECT_EQ(h.Kinds.back(), clsLogKind::Decision);
        EXPECT_EQ(readFile(dest), before);
        // The four files are iwad.wad, a.wad, b.wad and out.wad, so the temporary is gone
        // whichever point the run had reached.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 4);
    }
}

TEST_F(MergeRun, AReplacedDestinationKeepsItsModeAndItsLink) {
    run.Settings({"AutoPilot", "MergePatches"});
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    std::filesystem::create_directory(dir.File("real"));
    std::string target = dir.Write("real/target.wad", textBytes("old"));
    // Read and write for the owner alone is narrower than what a new file usually gets. The
    // replacement is a new file, so the mode has to be copied from the old one to come out the
    // same.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The link and its target are in different folders. Renaming the temporary onto the link's
    // path would turn the link into a regular file and leave the target with its old contents, so
    // the run has to follow the link first.
    std::filesystem::create_symlink(target, dir.File("link.wad"));
    ASSERT_EQ(run.Run(iwad, dir.File("link.wad"), {a}), clsMergeRun::Finished);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.wad")));
    EXPECT_EQ(Names(ReadLumps(target)), (std::vector<std::string>{"PP_START", "NEWP", "PP_END", "PNAMES"}));
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The temporary was made beside the target, and is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("real")), {}), 1);

    // A dangling link: the file it names is created, and the link stays.
    std::filesystem::create_symlink("real/new.wad", dir.File("dangling.wad"));
    // The link's text is a relative path, which counts from the folder of the link and not from
    // the working directory. Nothing exists at that place yet, so there is no old file whose mode
    // could be kept.
    ASSERT_EQ(run.Run(iwad, dir.File("dangling.wad"), {a}), clsMergeRun::Finished);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling.wad")));
    EXPECT_EQ(Names(ReadLumps(dir.File("real/new.wad"))), (std::vector<std::string>{"PP_START", "NEWP", "PP_END", "PNAMES"}));
}

// Names of 244 to 255 bytes leave no room for a temporary's longer name beside
// them: the temporary's is shortened, the destination keeps its own.
TEST_F(MergeRun, ADestinationWithALongNameIsWritten) {
    run.Settings({"AutoPilot", "MergePatches"});
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    // File names on common Linux file systems hold at most 255 bytes, so at that length not one
    // byte can be added. The two-byte character and the extension take 6 bytes, and the letters
    // fill up the rest to exactly the length under test.
    for (std::size_t length : {244u, 250u, 255u}) {
        SCOPED_TRACE(length);
        // Letters, then a character of two bytes across the place a cut would fall.
        std::string name = std::string(length - 6, 'd') + "\xc3\xa9.wad";
        std::string longDest = dir.File(name);
        ASSERT_EQ(run.Run(iwad, longDest, {a}), clsMergeRun::Finished) << (run.Errors.empty() ? "" : run.Errors.back());
        EXPECT_EQ(Names(ReadLumps(longDest)), (std::vector<std::string>{"PP_START", "NEWP", "PP_END", "PNAMES"}));
        // Replaced too, and nothing is left beside it.
        ASSERT_EQ(run.Run(iwad, longDest, {a}), clsMergeRun::Finished);
        // Taking the output away leaves iwad.wad and a.wad, so a forgotten temporary would show up
        // as a third entry. The next length then starts from the same folder.
        std::filesystem::remove(longDest);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 2);
    }
}

// TEXTURE1's patch numbers are 16 bits: textures that need more names than
// that stop the run before the destination is touched, naming the count.
TEST_F(MergeRun, TexturesPastThePatchNumbersReachStopBeforeWriting) {
    // The list holds 32768 names, W0 to W32767, and each case takes as many from the front as it
    // needs for the IWAD's PNAMES.
    std::vector<std::string> names;
    for (int i = 0; i < 32768; ++i) names.push_back("W" + std::to_string(i));
    const std::string b = dir.Write("b.wad", WadBuilder()
                                                 .lump("PNAMES", pnamesLump({"NEWPATCH"}))
                                                 .lump("TEXTURE1", textureLump({{"NEWTEX", 64, 128, {{0, 0, 0}}}}))
                                                 .bytes());
    // The texture of b adds one name behind the IWAD's. After 32767 names it gets number 32767,
    // the largest signed 16-bit value, and the table has 32768 names. After 32768 names it would
    // need number 32768, which no longer fits.
    struct Case {
        std::size_t IwadNames;
        clsMergeRun::Result Result;
    } cases[] = {{32767, clsMergeRun::Finished}, {32768, clsMergeRun::Stopped}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.IwadNames);
        const std::vector<std::string> iwadNames(names.begin(), names.begin() + static_cast<long>(c.IwadNames));
        const std::string big = dir.Write("big.wad", WadBuilder("IWAD")
                                                         .lump("PLAYPAL", playpalLump())
                                                         .lump("PNAMES", pnamesLump(iwadNames))
                                                         .lump("TEXTURE1", textureLump({{"BASE", 64, 128, {{0, 0, 0}}}}))
                                                         .bytes());
        dir.Write("out.wad", textBytes("an earlier destination"));
        RunHarness h;
        h.Settings({"AutoPilot", "MergeTextures"});
        EXPECT_EQ(h.Run(big, dest, {b}), c.Result);
        if (c.Result == clsMergeRun::Finished) {
            EXPECT_EQ(PnamesOf(Find(ReadLumps(dest), "PNAMES").Data).size(), 32768u);
            continue;
        }
        EXPECT_EQ(h.Errors, std::vector<std::string>{"The merged PNAMES cannot hold patch NEWPATCH of texture NEWTEX: it "
                                                     "would be name number 32769 of 32769, but 16-bit patch numbers "
                                                     "reach only 32768 names."});
        // The line that starts with Creating is logged when the destination's turn comes. Its
        // absence shows that the names were counted before that point.
        EXPECT_TRUE(std::none_of(h.Log.begin(), h.Log.end(),
                                 [](const std::string& Line) { return Line.starts_with("Creating"); }));
        EXPECT_EQ(readFile(dest), textBytes("an earlier destination"));
    }
}

// A pipe put in the destination's place while a question is open would make
// the run wait for a reader for good: it is refused when the run gets there.
TEST_F(MergeRun, ADestinationThatBecameAPipeIsRefused) {
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    std::string b = dir.Write("b.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 2)).marker("P_END").bytes());
    dir.Write("out.wad", textBytes("an earlier destination"));
    RunHarness h;
    h.Settings({"MergePatches"});
    // The destination is a regular file while the inputs are checked and becomes a pipe
    // afterwards. The first check cannot see this, so the refusal comes from a second one, and the
    // run ends with Stopped.
    h.Answer = [&](const clsDuplicateQuestion&, clsDuplicateChoice& choice) {
        choice.Choose(2);
        std::filesystem::remove(dest);
        ASSERT_EQ(::mkfifo(dest.c_str(), 0600), 0);
    };
    EXPECT_EQ(h.Run(iwad, dest, {a, b}), clsMergeRun::Stopped);
    EXPECT_EQ(h.Errors, std::vector<std::string>{dest + " is not a regular file. Choose a destination WAD file."});
    // The refused pipe is left in place: the run neither replaces nor removes what it finds there.
    EXPECT_EQ(std::filesystem::status(dest).type(), std::filesystem::file_type::fifo);
}

// Markers out of balance are logged for the "Decisions only" view, and the
// merge goes on; an impossible TEXTURE1 count stops the run, as it stops the
// console's merge, before anything is written.
TEST_F(MergeRun, UnbalancedMarkersAreLoggedAndImpossibleTextureCountsStop) {
    const std::string b = dir.Write("b.wad", WadBuilder().marker("S_START").lump("NEWSA0", filled(8, 1)).bytes());
    RunHarness h;
    h.Settings({"AutoPilot", "MergeSprites"});
    ASSERT_EQ(h.Run(iwad, dest, {b}), clsMergeRun::Finished);
    const std::string warning = "    b.wad has S_START but no S_END after it: its sprites run to the end of the file.";
    // The position in Log is also the position in Kinds, which gives the kind of this very line.
    // One place earlier stands the heading of the sprites, so the warning appears under the
    // section it is about.
    auto at = std::find(h.Log.begin(), h.Log.end(), warning);
    ASSERT_NE(at, h.Log.end());
    EXPECT_EQ(h.Kinds[static_cast<std::size_t>(at - h.Log.begin())], clsLogKind::Decision);
    EXPECT_EQ(*(at - 1), "  Loading sprites...");
    EXPECT_EQ(Find(ReadLumps(dest), "NEWSA0").Data, filled(8, 1));

    // This lump takes 40 bytes: 4 for the count, 4 for one offset, 22 for the texture and 10 for
    // its single patch. Behind the count 36 bytes remain, and 36 / 4 gives the 9 offsets named in
    // the message, far fewer than the 1000 now claimed.
    ByteString texture1 = textureLump({{"NEWTEX", 64, 128, {{0, 0, 0}}}});
    PutS32(texture1, 0, 1000);
    const std::string c = dir.Write("c.wad", WadBuilder().lump("PNAMES", pnamesLump({"P"})).lump("TEXTURE1", texture1).bytes());
    // The destination holds the result of the first run, so the stopped run is checked against a
    // finished WAD that has to survive it.
    const ByteString before = readFile(dest);
    RunHarness t;
    t.Settings({"AutoPilot", "MergeTextures"});
    EXPECT_EQ(t.Run(iwad, dest, {c}), clsMergeRun::Stopped);
    EXPECT_EQ(t.Errors, std::vector<std::string>{"TEXTURE1 of " + c +
                                                 " counts 1000 textures, but its 40 bytes hold only 9 offsets"});
    EXPECT_EQ(readFile(dest), before);
}
