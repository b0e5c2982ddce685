// "Carry every other lump", every namespace block of a file, and what the
// summary counts as not merged.
#include "appfixture.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

using MergeCarry = MergeTest;

}  // namespace

// Two PWADs meet in three ways: DEHACKED and TXA differ, DSPISTOL is identical, and the rest
// occurs in one file. The later file wins a difference without a question because AutoPilot is
// set, and the result is checked in the directory, the lump data, the log, the plan and the
// summary.
TEST_F(MergeCarry, EveryOtherLumpReachesTheDestinationALaterPwadWinning) {
    run.Settings({"AutoPilot", "MergePatches", "CarryOtherLumps"});
    // Patches are the one kind merged here, so NEWP takes the patch path and what remains is
    // carried. PNAMES is the exception: it is built anew rather than copied.
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("NEWP", filled(8, 1))
                                           .marker("P_END")
                                           .marker("F_START")  // flats are not merged: carried as a block
                                           .lump("FLAT1", filled(4096, 2))
                                           .marker("F_END")
                                           .lump("DEHACKED", "Patch File for a")
                                           .lump("DSPISTOL", filled(8, 3))
                                           .marker("TX_START")
                                           .lump("TXA", filled(8, 4))
                                           .marker("TX_END")
                                           .marker("MAP05")  // a text map stays whole
                                           .lump("TEXTMAP", "namespace=\"doom\";")
                                           .lump("ZNODES", filled(8, 5))
                                           .marker("ENDMAP")
                                           .lump("PNAMES", pnamesLump({"WALL2"}))
                                           .lump("TEXTURE2", textureLump({{"OWN", 8, 8, {{0, 0, 0}}}}))
                                           .bytes());
    // TXA differs from a.wad's and TXB is new, so the two TX blocks have to be joined into one
    // rather than written one after the other.
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .lump("DEHACKED", "Patch File for b")
                                           .lump("DSPISTOL", filled(8, 3))
                                           .marker("TX_START")
                                           .lump("TXA", filled(8, 6))
                                           .lump("TXB", filled(8, 7))
                                           .marker("TX_END")
                                           .bytes());
    ASSERT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
    auto lumps = ReadLumps(dest);
    // The merged patches and their PNAMES come first, then the loose lumps in a.wad's order, then
    // the carried blocks. The P_ and F_ markers come out as PP_ and FF_, while TX_ keeps its form.
    EXPECT_EQ(Names(lumps), (std::vector<std::string>{"PP_START", "NEWP", "PP_END", "PNAMES", "DEHACKED", "DSPISTOL",
                                                      "MAP05", "TEXTMAP", "ZNODES", "ENDMAP", "TEXTURE2", "FF_START",
                                                      "FLAT1", "FF_END", "TX_START", "TXA", "TXB", "TX_END"}));
    EXPECT_EQ(lumps[4].Data, textBytes("Patch File for b"));  // in the place of a's
    EXPECT_EQ(Find(lumps, "TXA").Data, filled(8, 6));
    // The carried TEXTURE2 names its patch through the PNAMES written, not a.wad's own.
    EXPECT_EQ(PnamesOf(Find(lumps, "PNAMES").Data), (std::vector<std::string>{"WALL1", "WALL2", "NEWP"}));
    // OWN uses patch 0 of a.wad's PNAMES, which is WALL2. In the PNAMES written WALL2 is at 1, so
    // the number inside the carried lump has to change from 0 to 1.
    EXPECT_EQ(PatchNumbersOf(Find(lumps, "TEXTURE2").Data), std::vector<std::int16_t>{1});
    // Replacements are logged as the other kinds' are, the choice as a decision.
    const auto took = std::find(run.Log.begin(), run.Log.end(), "      Took b.wad's version in place of a.wad's");
    ASSERT_NE(took, run.Log.end());
    // The heading naming the lump is logged directly before the line that tells the choice.
    EXPECT_EQ(*(took - 1), "    Duplicate lump DEHACKED");
    // Kinds runs parallel to Log, so the position of a line in one is its position in the other.
    EXPECT_EQ(run.Kinds[static_cast<std::size_t>(took - run.Log.begin())], clsLogKind::Decision);
    // An exact duplicate is logged as well, although there is nothing to choose.
    EXPECT_TRUE(run.Logged("    Duplicate lump DSPISTOL"));
    const auto plan = run.PlanInLog();
    // The figure in the plan counts markers too: it is the size of the directory read back, here
    // 18.
    EXPECT_NE(std::find(plan.begin(), plan.end(),
                        "  The destination will hold " + std::to_string(lumps.size()) + " lumps."),
              plan.end());
    // The two replaced are DEHACKED and TXA, the one skipped is DSPISTOL. The 8 new add up as
    // FLAT1, DEHACKED, DSPISTOL, TXA, TEXTMAP, ZNODES, TEXTURE2 and TXB, without the markers or
    // PNAMES.
    EXPECT_EQ(run.Summary(), (std::vector<std::string>{
                                 "Summary:", "  Patches: 1 new, 0 replaced, 0 kept, 0 renamed, 0 exact duplicates skipped",
                                 "  Other lumps: 8 new, 2 replaced, 0 kept, 0 renamed, 1 exact duplicate skipped"}));
}

// With carrying off, SCRIPTS follows a merged map but is left behind, and the summary has to own
// up to it under the kind "maps" instead of letting it vanish with the map.
TEST_F(MergeCarry, OffTheSummaryNamesWhatIsLeftAndAHexenMapsScriptsIsAmongIt) {
    run.Settings({"AutoPilot", "MergeMaps"});
    std::string a = dir.Write("a.wad", WadBuilder().map("MAP01", 1, true).lump("SCRIPTS", "script 1").bytes());
    ASSERT_EQ(run.Run(iwad, dest, {a}), clsMergeRun::Finished);
    // SCRIPTS is never written: it is not counted as merged.
    EXPECT_EQ(run.Summary().back(),
              "  Not merged: 1 lump of a.wad (maps); \"Carry every other lump\" in the settings keeps them");
    const auto lumps = ReadLumps(dest);
    EXPECT_EQ(std::count_if(lumps.begin(), lumps.end(), [](const LumpRecord& l) { return l.Name == "SCRIPTS"; }), 0);
}

TEST_F(MergeCarry, EveryNamespaceBlockTakesPartInFileOrder) {
    run.Settings({"MergePatches"});
    // Two WADs joined end to end: the second block's NEWP meets the first's as any duplicate.
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("NEWP", filled(8, 1))
                                           .lump("ONLY1", filled(8, 2))
                                           .marker("P_END")
                                           .marker("P_START")
                                           .lump("NEWP", filled(8, 3))
                                           .lump("WALL2", filled(40, 2))  // equals the IWAD's
                                           .marker("P_END")
                                           .bytes());
    // Takes the second version, the one from the later block. AutoPilot is not set, so a differing
    // duplicate becomes a question.
    run.Answer = [](const clsDuplicateQuestion&, clsDuplicateChoice& c) { c.Choose(2); };
    ASSERT_EQ(run.Run(iwad, dest, {a}), clsMergeRun::Finished);
    // One question for two duplicates: WALL2 has the IWAD's content and is settled without asking.
    ASSERT_EQ(run.Questions.size(), 1u);
    EXPECT_EQ(run.Questions[0].Name, "NEWP");
    // Both sides name the same file, since the two NEWP come from blocks of one PWAD.
    EXPECT_EQ(run.Questions[0].WAD1, a);
    EXPECT_EQ(run.Questions[0].WAD2, a);
    EXPECT_TRUE(run.Logged("    Duplicate patch WALL2"));
    auto lumps = ReadLumps(dest);
    // NEWP keeps the place of its first version ahead of ONLY1, though its data comes from the
    // second block. WALL2 is absent because the IWAD already has it.
    EXPECT_EQ(Names(lumps), (std::vector<std::string>{"PP_START", "NEWP", "ONLY1", "PP_END", "PNAMES"}));
    EXPECT_EQ(lumps[1].Data, filled(8, 3));
    // The four entries in file order: NEWP new, ONLY1 new, NEWP replaced, WALL2 skipped.
    EXPECT_EQ(run.Summary().back(), "  Patches: 2 new, 1 replaced, 0 kept, 0 renamed, 1 exact duplicate skipped");
}

TEST_F(MergeCarry, ARenameCannotTakeTheNameOfACarriedLump) {
    run.Settings({"MergePatches", "CarryOtherLumps"});
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("NEWP", filled(8, 1))
                                           .marker("P_END")
                                           .lump("CREDIT", filled(8, 2))
                                           .bytes());
    std::string b = dir.Write("b.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 3)).marker("P_END").bytes());
    std::string problem;
    run.Answer = [&](const clsDuplicateQuestion&, clsDuplicateChoice& c) {
        // Rename returns the reason for a refusal. The lower-case "credit" is refused as CREDIT,
        // so the comparison ignores case. Without the check two lumps of that name would reach the
        // destination, one a patch and one carried.
        problem = c.Rename("credit");
        // The refused rename settles nothing, so the question is answered by keeping the first
        // version and the run can finish.
        c.Choose(1);
    };
    ASSERT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
    EXPECT_EQ(problem, "CREDIT is already used by a lump carried from a PWAD. Choose another name.");
}

// Texture lumps carried from several PWADs, nothing merged: one PNAMES serves them all.
TEST_F(MergeCarry, CarriedTextureLumpsOfSeveralPwadsShareOnePnames) {
    run.Settings({"AutoPilot", "CarryOtherLumps"});
    // T uses both names, X at 0 and WALL1 at 1, so one placement refers to a name that the IWAD
    // has and one to a name it lacks.
    std::string a = dir.Write("a.wad", WadBuilder()
                                           .lump("PNAMES", pnamesLump({"X", "WALL1"}))
                                           .lump("TEXTURE1", textureLump({{"T", 8, 8, {{0, 0, 0}, {0, 0, 1}}}}))
                                           .bytes());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .lump("PNAMES", pnamesLump({"Y"}))
                                           .lump("TEXTURE2", textureLump({{"U", 8, 8, {{0, 0, 0}}}}))
                                           .bytes());
    ASSERT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
    const auto lumps = ReadLumps(dest);
    EXPECT_EQ(Names(lumps), (std::vector<std::string>{"PNAMES", "TEXTURE1", "TEXTURE2"}));
    // The IWAD's own names first, so its textures (not defined again) still find theirs.
    EXPECT_EQ(PnamesOf(lumps[0].Data), (std::vector<std::string>{"WALL1", "WALL2", "X", "Y"}));
    // X moves from 0 to 2 and WALL1 from 1 to 0, where the IWAD's entry serves instead of a second
    // WALL1.
    EXPECT_EQ(PatchNumbersOf(lumps[1].Data), (std::vector<std::int16_t>{2, 0}));
    // Y was 0 in b.wad's PNAMES and is 3 in the shared one.
    EXPECT_EQ(PatchNumbersOf(lumps[2].Data), std::vector<std::int16_t>{3});
}
