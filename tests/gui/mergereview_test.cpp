// The duplicates answered one by one (their number, Back, the same choice
// for the rest of a PWAD) and all at once in the review, and the kind of
// each log line.
#include "appfixture.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

class MergeReview : public MergeTest {
protected:

    // Patches P1 and P2 filled with their bytes, and a FLOOR1 when Floor is not 0.
    std::string Pwad(const std::string& Name, std::uint8_t P1, std::uint8_t P2, std::uint8_t Floor = 0) {
        WadBuilder wad;
        wad.marker("P_START").lump("P1", filled(8, P1)).lump("P2", filled(8, P2)).marker("P_END");
        if (Floor != 0) wad.marker("F_START").lump("FLOOR1", filled(4096, Floor)).marker("F_END");
        return dir.Write(Name, wad.bytes());
    }
};

std::size_t Count(const std::vector<std::string>& Lines, const std::string& Line) {
    return static_cast<std::size_t>(std::count(Lines.begin(), Lines.end(), Line));
}

}  // namespace

TEST_F(MergeReview, QuestionsAreNumberedAndBackAsksThePreviousOneOfThePwadAgain) {
    std::string a = Pwad("a.wad", 1, 1), b = Pwad("b.wad", 2, 2), c = Pwad("c.wad", 3, 3);
    run.Settings({"MergePatches"});
    // b's P1 and P2, c's P1; at c's P2 back to c's P1, then keep b's P1 and take c's P2.
    run.Answer = [&](const clsDuplicateQuestion&, clsDuplicateChoice& choice) {
        choice.Choose(run.Questions.size() == 5 ? 1 : 2);
    };
    run.Amend = [&](const clsDuplicateQuestion& q, clsDuplicateAnswer& answer) {
        if (run.Questions.size() == 4) {
            EXPECT_TRUE(q.CanGoBack);
            answer.Back = true;
        }
    };
    ASSERT_EQ(run.Run(iwad, dest, {a, b, c}), clsMergeRun::Finished);
    std::vector<std::string> asked;
    for (const clsDuplicateQuestion& q : run.Questions)
        asked.push_back(std::to_string(q.Number) + " " + q.Name + " " +
                        std::filesystem::path(q.WAD2).filename().string() + (q.CanGoBack ? " back" : "") +
                        (q.Count != 0 ? " counted" : ""));
    // Numbered in the run, the count unknown; Back only to a duplicate of the same PWAD;
    // the answers before it are not asked again.
    EXPECT_EQ(asked, (std::vector<std::string>{"1 P1 b.wad", "2 P2 b.wad back", "3 P1 c.wad", "4 P2 c.wad back",
                                               "3 P1 c.wad", "4 P2 c.wad back"}));
    auto lumps = ReadLumps(dest);
    EXPECT_EQ(Find(lumps, "P1").Data, filled(8, 2));  // the answer after Back
    EXPECT_EQ(Find(lumps, "P2").Data, filled(8, 3));
    // The way back is logged; what came before it is not logged twice.
    EXPECT_EQ(Count(run.Log, "    Back to patch P1 of c.wad"), 1u);
    EXPECT_EQ(Count(run.Log, "Loading WAD " + c + "..."), 1u);
    EXPECT_EQ(run.Summary()[1], "  Patches: 2 new, 3 replaced, 1 kept, 0 renamed, 0 exact duplicates skipped");
}

TEST_F(MergeReview, TheSameChoiceForTheRestOfAPwadCrossesKinds) {
    std::string a = Pwad("a.wad", 1, 1);
    std::string b = Pwad("b.wad", 2, 2, 9);
    std::string c = Pwad("c.wad", 3, 2);
    run.Settings({"MergePatches", "MergeFlats"});
    run.Answer = [&](const clsDuplicateQuestion&, clsDuplicateChoice& choice) { choice.Choose(2); };
    run.Amend = [](const clsDuplicateQuestion&, clsDuplicateAnswer& answer) { answer.RestOfPWAD = true; };
    ASSERT_EQ(run.Run(iwad, dest, {a, b, c}), clsMergeRun::Finished);
    // b's P1 answers P2 and FLOOR1 too; c is asked again.
    ASSERT_EQ(run.Questions.size(), 2u);
    EXPECT_EQ(run.Questions[1].WAD2, c);
    EXPECT_TRUE(run.Logged("      Chose b.wad's version, and the same for the rest of b.wad"));
    const auto lumps = ReadLumps(dest);
    for (const auto& [name, data] : {std::pair{"P1", filled(8, 3)}, {"P2", filled(8, 2)}, {"FLOOR1", filled(4096, 9)}})
        EXPECT_EQ(Find(lumps, name).Data, data) << name;
}

// The review's answers give the destination the dialog's answers give.
TEST_F(MergeReview, TheReviewGivesTheDestinationTheDialogWould) {
    std::string a = Pwad("a.wad", 1, 1), b = Pwad("b.wad", 2, 2), c = Pwad("c.wad", 3, 2);
    // d's P1 is b's: an exact duplicate once b's P1 is taken.
    std::string d = Pwad("d.wad", 2, 4);
    const std::vector<std::string> pwads{a, b, c, d};

    RunHarness review;
    review.Settings({"MergePatches", "ReviewInList"});
    std::vector<std::string> first, refreshed;
    auto items = [](const clsDuplicateReview& Review) {
        std::vector<std::string> shown;
        for (const clsReviewItem& item : Review.Items)
            shown.push_back(std::to_string(item.Question.Number) + "/" + std::to_string(item.Question.Count) + " " +
                            item.Question.Name + " " + std::filesystem::path(item.Question.WAD1).filename().string() +
                            ">" + std::filesystem::path(item.Question.WAD2).filename().string() + " pwad " +
                            std::to_string(item.PWAD));
        return shown;
    };
    review.Host = [&](clsMergeHost& Host) {
        Host.ReviewDuplicates = [&](clsDuplicateReview& Review) {
            first = items(Review);
            // A host may sort the list as it likes.
            std::reverse(Review.Items.begin(), Review.Items.end());
            for (clsReviewItem& item : Review.Items)
                if (item.PWAD == 1) item.Answer.Selection = 2;  // b's P1 and P2
            Review.Refresh();
            refreshed = items(Review);
            for (clsReviewItem& item : Review.Items)
                if (item.Question.Name == "P1" && item.PWAD == 2) item.Answer.Selection = 1;  // c's P1: keep b's
                else if (item.Question.Name == "P2" && item.PWAD == 3) item.Answer.Renamed = "P2D";  // d's P2
            return true;
        };
    };
    ASSERT_EQ(review.Run(iwad, dest, pwads), clsMergeRun::Finished);
    EXPECT_TRUE(review.Questions.empty());
    // In the order the dialog asks, each left side as the answers so far leave it.
    EXPECT_EQ(first, (std::vector<std::string>{"1/6 P1 a.wad>b.wad pwad 1", "2/6 P2 a.wad>b.wad pwad 1",
                                               "3/6 P1 a.wad>c.wad pwad 2", "4/6 P2 a.wad>c.wad pwad 2",
                                               "5/6 P1 a.wad>d.wad pwad 3", "6/6 P2 a.wad>d.wad pwad 3"}));
    // c's P2 is b's now (exact), and so is d's P1.
    EXPECT_EQ(refreshed, (std::vector<std::string>{"1/4 P1 a.wad>b.wad pwad 1", "2/4 P2 a.wad>b.wad pwad 1",
                                                   "3/4 P1 b.wad>c.wad pwad 2", "4/4 P2 b.wad>d.wad pwad 3"}));
    EXPECT_FALSE(review.Logged("      Chose c.wad's version"));
    EXPECT_TRUE(review.Logged("      Chose b.wad's version"));
    EXPECT_TRUE(review.Logged("      Renamed to P2D"));
    const ByteString reviewed = readFile(dest);

    RunHarness dialog;
    dialog.Settings({"MergePatches"});
    const std::vector<std::pair<int, std::string>> answers{{2, ""}, {2, ""}, {1, ""}, {0, "P2D"}};
    dialog.Answer = [&](const clsDuplicateQuestion&, clsDuplicateChoice& choice) {
        const auto& [selection, renamed] = answers.at(dialog.Questions.size() - 1);
        if (!renamed.empty()) EXPECT_EQ(choice.Rename(renamed), "");
        else choice.Choose(selection);
    };
    ASSERT_EQ(dialog.Run(iwad, dest, pwads), clsMergeRun::Finished);
    EXPECT_EQ(dialog.Questions.size(), 4u);
    EXPECT_EQ(readFile(dest), reviewed);
    EXPECT_EQ(dialog.Summary(), review.Summary());
}

TEST_F(MergeReview, CancellingTheReviewStopsTheRun) {
    std::string a = Pwad("a.wad", 1, 1), b = Pwad("b.wad", 2, 2);
    run.Settings({"MergePatches", "ReviewInList"});
    int shown = 0;
    run.Host = [&](clsMergeHost& Host) {
        Host.ReviewDuplicates = [&](clsDuplicateReview&) { return ++shown, false; };
    };
    const ByteString before = textBytes("an earlier destination");
    dir.Write("out.wad", before);
    ASSERT_EQ(run.Run(iwad, dest, {a, b}), clsMergeRun::Stopped);
    EXPECT_EQ(shown, 1);
    ExpectNothingWritten(before, 4);
}

TEST_F(MergeReview, AnswersWarningsThePlanAndTheSummaryAreDecisions) {
    std::string a = Pwad("a.wad", 1, 1), b = Pwad("b.wad", 2, 1);
    std::string noPalette = dir.Write("nopal.wad", WadBuilder("IWAD").lump("COLORMAP", filled(8, 0)).bytes());
    run.Settings({"MergePatches"});
    run.Answer = [](const clsDuplicateQuestion&, clsDuplicateChoice& c) { c.Choose(1); };
    ASSERT_EQ(run.Run(noPalette, dest, {a, b}), clsMergeRun::Finished);
    std::vector<std::string> decisions;
    for (std::size_t i = 0; i < run.Log.size(); ++i)
        if (run.Kinds[i] == clsLogKind::Decision && !run.Log[i].starts_with("  ")) decisions.push_back(run.Log[i]);
    EXPECT_EQ(decisions, (std::vector<std::string>{"Plan:", "Finished.", "Summary:"}));
    auto kindOf = [&](const std::string& Line) {
        return run.Kinds.at(static_cast<std::size_t>(std::find(run.Log.begin(), run.Log.end(), Line) - run.Log.begin()));
    };
    EXPECT_EQ(kindOf("      Chose a.wad's version"), clsLogKind::Decision);
    EXPECT_EQ(kindOf("  Warning: the IWAD has no PLAYPAL; the duplicate dialog shows placeholders instead of pictures."),
              clsLogKind::Decision);
    EXPECT_EQ(kindOf("  a.wad:"), clsLogKind::Decision);  // the plan
    EXPECT_EQ(kindOf("Loading WAD " + b + "..."), clsLogKind::Step);
    EXPECT_EQ(kindOf("    Duplicate patch P1"), clsLogKind::Step);
    EXPECT_EQ(kindOf("Cleaning up..."), clsLogKind::Step);
}
