// The plan the run shows and logs before it writes, and the question before a
// PWAD of the list is replaced.
#include "appfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace fixture;

namespace {

using MergePlan = MergeTest;

// Matches a whole line, leading spaces included, so the indentation of the plan is tested as well.
// It does not tell under which PWAD the line stands.
bool Has(const std::vector<std::string>& Lines, const std::string& Line) {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

}  // namespace

// The plan is checked at the moment it is shown, through a wrapped ConfirmPlan, and again
// afterwards against the log and the directory written.
TEST_F(MergePlan, CountsPerPwadAndTheMapTableComeBeforeTheDestinationIsTouched) {
    run.Settings({"MergePatches", "MergeMaps"});
    WadBuilder big;
    // WALL1 has the IWAD's content and counts as identical; NEWP is new here and replaced by
    // b.wad's.
    big.marker("P_START").lump("WALL1", filled(40, 1)).lump("NEWP", filled(8, 1)).marker("P_END");
    // The fill byte differs per map, and b.wad goes on with 31 to 33, so no two maps have the same
    // content.
    for (int i = 1; i <= 30; ++i) big.map((i < 10 ? "MAP0" : "MAP") + std::to_string(i), static_cast<std::uint8_t>(i));
    big.lump("DSPISTOL", filled(8, 4));
    std::string a = dir.Write("a.wad", big.bytes());
    // MAP07 stands first in the file on purpose of the order check below: the plan has to list it
    // after MAP01 and MAP02.
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .marker("PP_START")
                                           .lump("NEWP", filled(8, 2))
                                           .marker("PP_END")
                                           .map("MAP07", 31)
                                           .map("MAP01", 32)
                                           .map("MAP02", 33)
                                           .bytes());
    const ByteString before = textBytes("an earlier destination");
    dir.Write("out.wad", before);
    bool untouched = false;
    run.Answer = [&](const clsDuplicateQuestion&, clsDuplicateChoice& c) { c.Choose(2); };
    run.Host = [&](clsMergeHost& Host) {
        // While the plan is shown the destination is as it was and no temporary exists.
        Host.ConfirmPlan = [&, shown = Host.ConfirmPlan](const std::vector<std::pair<std::string, std::int32_t>>& Plan) {
            // The four files are iwad.wad, a.wad, b.wad and out.wad; a temporary beside them would
            // make five.
            untouched = readFile(dest) == before &&
                        std::distance(std::filesystem::directory_iterator(dir.File("")), {}) == 4;
            return shown(Plan);
        };
    };
    ASSERT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Finished);
    // Starts as false, so this also fails if the plan was not shown at all.
    EXPECT_TRUE(untouched);
    ASSERT_FALSE(run.Plan.empty());
    // The same plan in the log, every line of it a decision, before "Creating".
    EXPECT_EQ(run.PlanInLog(), run.Plan);
    const auto creating = std::find(run.Log.begin(), run.Log.end(), "Creating " + dest + "...");
    const auto planAt = std::find(run.Log.begin(), run.Log.end(), "Plan:");
    EXPECT_LT(planAt, creating);
    EXPECT_EQ(run.Kinds[static_cast<std::size_t>(planAt - run.Log.begin())], clsLogKind::Decision);

    EXPECT_TRUE(Has(run.Plan, "  a.wad:"));
    EXPECT_TRUE(Has(run.Plan, "    Patches: 1 new, 0 replaced, 1 identical, 0 kept, 0 renamed"));
    EXPECT_TRUE(Has(run.Plan, "    Maps: 30"));
    EXPECT_TRUE(Has(run.Plan, "    Not carried: 1 lump (sounds)"));
    EXPECT_TRUE(Has(run.Plan, "    Patches: 0 new, 1 replaced, 0 identical, 0 kept, 0 renamed"));
    // Maps sorted by name within their file, then renumbered across the run.
    EXPECT_TRUE(Has(run.Plan, "    a.wad MAP01 -> MAP01"));
    // a.wad's 30 maps take MAP01 to MAP30, so b.wad's three, once sorted, become MAP31, MAP32 and
    // MAP33. The last is past the limit and is the one map of the warning.
    EXPECT_TRUE(Has(run.Plan, "    b.wad MAP01 -> MAP31"));
    EXPECT_TRUE(Has(run.Plan, "    b.wad MAP02 -> MAP32"));
    EXPECT_TRUE(Has(run.Plan, "    b.wad MAP07 -> MAP33 (unreachable)"));
    EXPECT_TRUE(Has(run.Plan, "  Warning: 1 map is named past MAP32 or E4M9, where the original engines cannot go."));
    // The count the plan gives is the directory written.
    const std::size_t written = ReadLumps(dest).size();
    // The count is compared with the file itself, so the forecast cannot drift from what the
    // writer does.
    EXPECT_TRUE(Has(run.Plan, "  The destination will hold " + std::to_string(written) + " lumps."));
}

TEST_F(MergePlan, WarningsForLumpCountPaletteAndADestinationThatIsAnInput) {
    run.Settings({"AutoPilot", "MergePatches"});
    WadBuilder many;
    many.marker("P_START");
    // The fill byte wraps at 256, so P0 and P256 have equal content. Their names differ, and
    // duplicates are found by name, so all 4050 stay new.
    for (int i = 0; i < 4050; ++i) many.lump("P" + std::to_string(i), filled(1, static_cast<std::uint8_t>(i)));
    many.marker("P_END");
    std::string a = dir.Write("a.wad", many.bytes());
    std::string noPalette = dir.Write("nopal.wad", WadBuilder("IWAD").lump("COLORMAP", filled(8, 0)).bytes());
    // a.wad is both the destination and the input, so its patches have to be read before it is
    // replaced.
    ASSERT_EQ(run.Run(noPalette, a, {a}), clsMergeRun::Finished);
    // Auto-pilot does not ask, and still logs the plan.
    EXPECT_TRUE(run.Plan.empty());
    const std::vector<std::string> plan = run.PlanInLog();
    // 4050 patches, the two PP markers and PNAMES.
    EXPECT_TRUE(Has(plan, "  The destination will hold 4053 lumps."));
    EXPECT_TRUE(Has(plan, "  Warning: more than 4046 lumps, more than the original engines can load."));
    EXPECT_TRUE(Has(plan, "  Warning: the IWAD has no usable PLAYPAL; the pictures were placeholders."));
    EXPECT_TRUE(Has(plan, "  Warning: the destination is the PWAD a.wad; it is replaced by the merge."));
    // The input had 4052 lumps, so 4053 shows that a.wad now holds the merged result.
    EXPECT_EQ(ReadLumps(a).size(), 4053u);
}

TEST_F(MergePlan, CancellingThePlanWritesNothing) {
    run.Settings({"MergePatches"});
    // The harness's answer to the plan: do not write.
    run.WritePlan = false;
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    const ByteString before = textBytes("an earlier destination");
    dir.Write("out.wad", before);
    ASSERT_EQ(run.Run(iwad, dest, {a}), clsMergeRun::Stopped);
    // Tells this stop from one before the plan was shown.
    EXPECT_FALSE(run.Plan.empty());
    ExpectNothingWritten(before, 3);  // iwad.wad, a.wad, out.wad
}

// Here b.wad is an input and the destination. If the settings leave some of its lumps out, the
// question counts them and goes through ConfirmLoss; if nothing is lost, the plain ConfirmReplace
// is used.
TEST_F(MergePlan, ReplacingAPwadOfTheListNamesWhatItWouldLose) {
    std::string a = dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    std::string b = dir.Write("b.wad", WadBuilder()
                                           .marker("P_START")
                                           .lump("MORE", filled(8, 2))
                                           .marker("P_END")
                                           .lump("DSPISTOL", filled(8, 3))
                                           .lump("D_RUNNIN", filled(8, 4))
                                           .lump("DEHACKED", "Patch File")
                                           .bytes());
    struct Case {
        const char* What;
        std::vector<const char*> Settings;
        std::string Question;  // empty: asked through ConfirmReplace as before
    } cases[] = {
        {"lumps lost", {"MergePatches"},
         b + " already exists and is one of the PWADs to merge.\n3 of its lumps will not be in the result (sounds, "
             "music, DEHACKED).\nDo you want to replace it?"},
        {"every lump carried", {"MergePatches", "CarryOtherLumps"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const ByteString bBytes = readFile(b);
        // A new harness per case, so that neither settings nor log lines pass from one to the
        // next.
        RunHarness h;
        for (const char* key : c.Settings) h.Config.Set(key, 1);
        std::vector<std::string> replaceAsked, lossAsked;
        // Both answer No, the default of the loss question.
        h.Host = [&](clsMergeHost& Host) {
            Host.ConfirmReplace = [&](const std::string&, const std::string& Q) {
                replaceAsked.push_back(Q);
                return false;
            };
            Host.ConfirmLoss = [&](const std::string&, const std::string& Q) {
                lossAsked.push_back(Q);
                return false;
            };
        };
        EXPECT_EQ(h.Run(iwad, b, {a, b}), clsMergeRun::InputRejected);
        if (c.Question.empty()) {
            EXPECT_TRUE(lossAsked.empty());
            EXPECT_EQ(replaceAsked, std::vector<std::string>{b + " already exists and is one of the PWADs to merge.\n"
                                                                 "Do you want to replace it?"});
        } else {
            EXPECT_EQ(lossAsked, std::vector<std::string>{c.Question});
            EXPECT_TRUE(replaceAsked.empty());
        }
        // The refusal is the whole log: the loss is worked out before the merge reports anything.
        EXPECT_EQ(h.Log, std::vector<std::string>{"Merge cancelled. " + b + " is unchanged."});
        EXPECT_EQ(readFile(b), bBytes);
    }
}
