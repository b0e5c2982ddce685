// The duplicate dialog's counter, Back, double-click, "the same choice for
// the rest of this PWAD" and its question before answers are lost; the list
// of duplicates (frmReview) on reviews built from the model's lists, up to
// the 200-duplicate pack over freedoom2; the main window's decisions view,
// its bar after a run that did not start, Exit during a run; and the
// command line.
#include "duplicatepack.h"
#include "frmReview.h"
#include "modCommandLine.h"
#include "windowfixture.h"

#include "clsWAD.h"
#include "process.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace fixture;

namespace {

// An IWAD and two PWADs: NEWP and FLAT1 changed in a.wad, NEWP again in
// b.wad and TROOA1's offsets in b.wad.
struct SmallReview {
    // Declared first, so its folder exists before the WADs are written and it is destroyed after
    // the review.
    Program p;
    std::string iwad, a, b;
    // Owns the review that Review() hands out by reference, so such a reference is valid only as
    // long as this object.
    std::unique_ptr<clsReviewSource> source;
    SmallReview() {
        iwad = p.dir.Write("iwad.wad", WadBuilder("IWAD")
                                           .lump("PLAYPAL", playpalLump())
                                           .marker("P_START")
                                           .lump("NEWP", pictureLump(2, 2, {{{0, {1, 2}}}, {{0, {3, 4}}}}))
                                           .marker("P_END")
                                           .marker("F_START")
                                           .lump("FLAT1", filled(4096, 6))
                                           .marker("F_END")
                                           .marker("S_START")
                                           .lump("TROOA1", pictureLump(1, 1, {{{0, {5}}}}, 3, 4))
                                           .marker("S_END")
                                           .bytes());
        // NEWP is 3 × 1 here against 2 × 2 in the IWAD, so size and pixels both differ. FLAT1 is
        // filled with 7 instead of 6, so each of its pixels differs.
        a = p.dir.Write("a.wad", WadBuilder()
                                     .marker("P_START")
                                     .lump("NEWP", pictureLump(3, 1, {{{0, {9}}}, {}, {{0, {8}}}}))
                                     .marker("P_END")
                                     .marker("F_START")
                                     .lump("FLAT1", filled(4096, 7))
                                     .marker("F_END")
                                     .bytes());
        // TROOA1 has the IWAD's single pixel and differs in its offsets alone: 1, 2 against 3, 4.
        b = p.dir.Write("b.wad", WadBuilder()
                                     .marker("P_START")
                                     .lump("NEWP", pictureLump(1, 1, {{{0, {10}}}}))
                                     .marker("P_END")
                                     .marker("S_START")
                                     .lump("TROOA1", pictureLump(1, 1, {{{0, {5}}}}, 1, 2))
                                     .marker("S_END")
                                     .bytes());
        // Gives four items, which the tests address by index: 0 is NEWP of the IWAD against a.wad,
        // 1 is FLAT1 of the same two, 2 is NEWP of a.wad against b.wad, and 3 is TROOA1 of the
        // IWAD against b.wad.
        source = ReviewOf(iwad, {a, b});
    }
    clsDuplicateReview& Review() { return source->Review; }
    frmReview& Window() { return *p.main->Review(); }
    // The rows as the table shows them, top to bottom: "Kind Name Left Right | Answer".
    std::vector<std::string> Rows() {
        // Hidden rows are skipped, so the result reflects the filters as well as the sort order.
        std::vector<std::string> rows;
        QTableWidget* t = Window().lstItems;
        for (int row = 0; row < t->rowCount(); ++row) {
            if (t->isRowHidden(row)) continue;
            rows.push_back(t->item(row, frmReview::colKind)->text().toStdString() + " " +
                           t->item(row, frmReview::colName)->text().toStdString() + " " +
                           t->item(row, frmReview::colWAD1)->text().toStdString() + " " +
                           t->item(row, frmReview::colWAD2)->text().toStdString() + " | " +
                           t->item(row, frmReview::colAnswer)->text().toStdString());
        }
        return rows;
    }
    // Answers in the order of the review's items, whatever the table's sort: 1 is the left side, 2
    // the right, 0 no side chosen. A renamed item also has 0 here, so look at Renamed to tell it
    // from an unanswered one.
    std::vector<std::int32_t> Selections() {
        std::vector<std::int32_t> answers;
        for (const clsReviewItem& item : Review().Items) answers.push_back(item.Answer.Selection);
        return answers;
    }
};

// The first question of a review of two pictures, for the dialog.
clsDuplicateQuestion QuestionOf(SmallReview& R, std::size_t Item, std::int32_t Number, std::int32_t Count, bool Back) {
    // Works on a copy, so the changed counter and Back setting do not reach the review itself.
    clsDuplicateQuestion q = R.Review().Items.at(Item).Question;
    q.Number = Number;
    q.Count = Count;
    q.CanGoBack = Back;
    return q;
}

}  // namespace

TEST(DuplicateDialog, CounterBackDoubleClickAndTheRestOfThePWAD) {
    SmallReview r;
    frmDuplicate& d = *r.p.duplicate;
    // The flags in Expected follow the answer's order: always, rest of the PWAD, back, stopped. A
    // Count of 0 means the total is unknown, and the counter then shows the number alone, "2"
    // instead of "2 of 9".
    struct Case {
        const char* What;
        std::int32_t Number, Count;
        bool CanGoBack;
        const char* Counter;
        std::function<void()> Answer;
        clsDuplicateAnswer Expected;
    } cases[] = {
        {"Back", 37, 183, true, "37 of 183", [&] { d.cmdBack->click(); }, {0, "", false, false, true, false}},
        {"Backspace goes back", 2, 0, true, "2", [&] { QTest::keyClick(&d, Qt::Key_Backspace); },
         {0, "", false, false, true, false}},
        {"double-click chooses and accepts", 5, 0, false, "5",
         [&] { QTest::mouseDClick(d.picWAD2, Qt::LeftButton); }, {2, "", false, false, false, false}},
        {"the rest of this PWAD", 3, 9, false, "3 of 9",
         [&] {
             d.chkAlways->click();
             d.chkRest->click();  // clears "always"
             QTest::mouseClick(d.picCWAD1, Qt::LeftButton);
             d.cmdAccept->click();
         },
         {1, "", false, true, false, false}},
        {"a rename answers this one alone", 3, 9, false, "3 of 9",
         [&] {
             // The box is ticked before the rename to show that the rename clears and disables it:
             // one new name cannot serve several entries. The typed "other" comes back in upper
             // case.
             d.chkRest->click();
             r.p.inputAnswers = {"other"};
             d.cmdRename->click();
             EXPECT_FALSE(d.chkRest->isEnabled() || d.chkRest->isChecked());
             d.cmdAccept->click();
         },
         {0, "OTHER", false, false, false, false}},
    };
    // One dialog serves all the cases in turn, so Ask must also clear what the case before left in
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        bool backEnabled = false;
        QString counter;
        // Has to be set up before Ask, which returns only once the dialog is answered; the lambda
        // runs while it is open. The counter and the button's state are copied there and compared
        // afterwards.
        WhenShown(&d, [&] {
            backEnabled = d.cmdBack->isEnabled();
            counter = d.lblCounter->text();
            // Without a way back, Back and Backspace do nothing.
            if (!c.CanGoBack) QTest::keyClick(&d, Qt::Key_Backspace);
            EXPECT_TRUE(d.isVisible());
            c.Answer();
        });
        const clsDuplicateAnswer answer = d.Ask(QuestionOf(r, 0, c.Number, c.Count, c.CanGoBack));
        EXPECT_EQ(counter.toStdString(), c.Counter);
        EXPECT_EQ(backEnabled, c.CanGoBack);
        EXPECT_EQ(answer.Selection, c.Expected.Selection);
        EXPECT_EQ(answer.Renamed, c.Expected.Renamed);
        EXPECT_EQ(answer.Always, c.Expected.Always);
        EXPECT_EQ(answer.RestOfPWAD, c.Expected.RestOfPWAD);
        EXPECT_EQ(answer.Back, c.Expected.Back);
        EXPECT_FALSE(answer.Stopped);
    }
}

TEST(DuplicateDialog, StoppingAsksBeforeTheAnswersGivenAreLost) {
    SmallReview r;
    frmDuplicate& d = *r.p.duplicate;
    // The fifth question: four answers would be lost. No keeps the dialog.
    r.p.confirmAnswers = {false, true};
    bool openAfterNo = false;
    // The prepared answers are used up in order: Escape gets No and the dialog stays, then the
    // Stop button gets Yes and ends it.
    WhenShown(&d, [&] {
        QTest::keyClick(&d, Qt::Key_Escape);
        openAfterNo = d.isVisible();
        d.cmdStop->click();
    });
    // The question's number gives the count in the message: at number 5, 5 - 1 = 4 answers have
    // been given.
    EXPECT_TRUE(d.Ask(QuestionOf(r, 0, 5, 0, true)).Stopped);
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(r.p.confirmQuestions,
              std::vector<std::string>(2, "Stop the merge? The 4 answers given so far will be lost, and the "
                                          "destination stays as it is."));
    // The first question loses nothing: no question.
    r.p.confirmQuestions.clear();
    WhenShown(&d, [&] { d.close(); });
    // At number 1 there are 1 - 1 = 0 answers to lose, so closing the dialog stops without asking.
    EXPECT_TRUE(d.Ask(QuestionOf(r, 0, 1, 0, false)).Stopped);
    EXPECT_TRUE(r.p.confirmQuestions.empty());
}

TEST(ReviewWindow, EveryDuplicateFilteredSortedAndTakenBySide) {
    SmallReview r;
    ASSERT_EQ(r.Review().Items.size(), 4u);
    int refreshes = 0;
    // Counts how often the window tells the run that answers changed. It is called once per
    // action, not once per row: two uses of the take-WAD button and one of the left button make
    // the 3 expected at the end.
    r.Review().Refresh = [&] { ++refreshes; };
    frmReview& w = r.Window();
    WhenShown(&w, [&] {
        EXPECT_EQ(r.Rows(), (std::vector<std::string>{"Patch NEWP iwad.wad a.wad | \u2014",
                                                      "Flat FLAT1 iwad.wad a.wad | \u2014",
                                                      "Patch NEWP a.wad b.wad | \u2014",
                                                      "Sprite TROOA1 iwad.wad b.wad | \u2014"}));
        QTableWidget* t = w.lstItems;
        // What differs, in words, and a small preview of each side.
        EXPECT_EQ(t->item(3, frmReview::colDifference)->text(), QString::fromUtf8("offsets differ: 3, 4 \u2192 1, 2"));
        // A flat is 64 × 64 = 4096 pixels, and the two are filled with different values.
        EXPECT_EQ(t->item(1, frmReview::colDifference)->text(), "4096 of 4096 pixels differ");
        const QPixmap thumb = t->item(0, frmReview::colPicture2)->data(Qt::DecorationRole).value<QPixmap>();
        EXPECT_FALSE(thumb.isNull());
        EXPECT_LE(thumb.width(), 48);
        // Filters: kind, name, WAD (either side).
        w.cboKind->setCurrentText("Patches");
        EXPECT_EQ(r.Rows().size(), 2u);
        // The name filter ignores case and matches part of a name, so "ne" keeps both NEWP rows.
        // It works together with the kind filter still set above.
        w.txtName->setText("ne");
        EXPECT_EQ(r.Rows().size(), 2u);
        // Index 0 is the entry that filters nothing, for the kinds here and for the WADs further
        // down.
        w.cboKind->setCurrentIndex(0);
        w.txtName->setText("troo");
        EXPECT_EQ(r.Rows(), std::vector<std::string>{"Sprite TROOA1 iwad.wad b.wad | \u2014"});
        w.txtName->clear();
        w.cboWAD->setCurrentText("b.wad");
        EXPECT_EQ(r.Rows().size(), 2u);
        // Every row that involves b.wad, of every kind, takes b.wad's side.
        w.cmdTakeWAD->click();
        // b.wad is the right side of items 2 and 3, so those become 2; items 0 and 1 do not
        // involve it and stay unanswered.
        EXPECT_EQ(r.Selections(), (std::vector<std::int32_t>{0, 0, 2, 2}));
        w.cboWAD->setCurrentText("a.wad");
        w.cmdTakeWAD->click();  // a.wad is the left of NEWP against b.wad
        // a.wad is the right side of items 0 and 1 but the left of item 2, which changes from 2 to
        // 1. Item 3 has no a.wad and keeps its answer.
        EXPECT_EQ(r.Selections(), (std::vector<std::int32_t>{2, 2, 1, 2}));
        w.cboWAD->setCurrentIndex(0);
        // Sorted by the number of differing pixels: the flat's 4096 last.
        t->sortByColumn(frmReview::colDifference, Qt::AscendingOrder);
        EXPECT_EQ(r.Rows().back(), "Flat FLAT1 iwad.wad a.wad | right: a.wad");
        // Sorted by name; several rows taken at once.
        t->sortByColumn(frmReview::colName, Qt::AscendingOrder);
        EXPECT_EQ(r.Rows().front(), "Flat FLAT1 iwad.wad a.wad | right: a.wad");
        // Takes item indexes, not table rows. Sorted by name the first row is FLAT1, which is item
        // 1, so using rows here would pick other entries.
        w.SelectItems({0, 2});
        w.cmdLeft->click();
        EXPECT_EQ(r.Selections(), (std::vector<std::int32_t>{1, 2, 1, 2}));
        // The selection and the sort stay after the list is drawn again.
        EXPECT_EQ(w.SelectedItems(), (std::vector<std::size_t>{0, 2}));
        EXPECT_EQ(r.Rows().front(), "Flat FLAT1 iwad.wad a.wad | right: a.wad");
        EXPECT_EQ(w.lblStatus->text(), "4 duplicates, 4 answered, 0 without an answer; 4 shown, 2 selected");
        // With all four answered, Continue closes the window without a question, which the empty
        // confirmQuestions below confirms.
        w.cmdContinue->click();
    });
    EXPECT_TRUE(w.Show(r.Review()));
    EXPECT_EQ(refreshes, 3);
    EXPECT_TRUE(r.p.confirmQuestions.empty());
}

TEST(ReviewWindow, RenameCompareAndRefresh) {
    SmallReview r;
    // An answer can change what a later entry is compared with: the run's
    // Refresh says so, and the list follows.
    r.Review().Refresh = [&] {
        // Stands in for the merge run: if item 0 keeps the left side, the IWAD's NEWP is the one
        // in place, so b.wad's NEWP is compared with that instead of a.wad's.
        r.Review().Items[2].Question.WAD1 = r.Review().Items[0].Answer.Selection == 1 ? r.iwad : r.a;
    };
    frmReview& w = r.Window();
    frmDuplicate& d = *r.p.duplicate;
    WhenShown(&w, [&] {
        // Rename: asked until the name can be taken.
        w.SelectItems({0});
        r.p.inputAnswers = {"flat1x"};
        w.cmdRename->click();
        EXPECT_EQ(r.Review().Items[0].Answer.Renamed, "FLAT1X");
        w.SelectItems({2});
        // The first name is refused because item 0 already took it, with a message; the window
        // then asks again and accepts the second. The check ignores case, as names are turned to
        // upper case.
        r.p.inputAnswers = {"flat1x", "newp2"};
        w.cmdRename->click();
        ASSERT_GE(r.p.messages.size(), 1u);
        EXPECT_EQ(r.p.messages.back().first, "FLAT1X is already the new name of NEWP in this list. Choose another name.");
        EXPECT_EQ(r.Review().Items[2].Answer.Renamed, "NEWP2");
        EXPECT_EQ(r.Rows()[2], "Patch NEWP a.wad b.wad | rename to NEWP2");
        // Compare: the side-by-side view with the answer preset; its choice comes back.
        w.SelectItems({0});
        bool renamedShown = false;
        // Set up before Compare is clicked, since that click opens the dialog and comes back only
        // when it is closed.
        WhenShown(&d, [&] {
            renamedShown = d.lblName->text() == "FLAT1X" && d.cmdStop->text() == "Cancel" && !d.chkAlways->isVisible();
            // Takes the preset new name back first, so that the side chosen next is the whole
            // answer and Renamed ends up empty.
            d.cmdRename->click();  // Restore
            QTest::mouseClick(d.picCWAD1, Qt::LeftButton);
            d.cmdAccept->click();
        });
        w.cmdCompare->click();
        EXPECT_TRUE(renamedShown);
        EXPECT_EQ(r.Review().Items[0].Answer.Selection, 1);
        EXPECT_TRUE(r.Review().Items[0].Answer.Renamed.empty());
        // Item 0 now keeps the left side, so Refresh has changed item 2's left WAD from a.wad to
        // iwad.wad. Its own answer, the new name, survives the redraw.
        EXPECT_EQ(r.Rows()[2], "Patch NEWP iwad.wad b.wad | rename to NEWP2");
        // Cancel in the view leaves the answer.
        WhenShown(&d, [&] {
            QTest::mouseClick(d.picCWAD2, Qt::LeftButton);
            d.cmdStop->click();
        });
        // Emits the table's signal directly, so a double-click on the current row is seen to open
        // the same view. The right side was picked there but then cancelled, so the answer is
        // still 1.
        w.lstItems->cellDoubleClicked(w.lstItems->currentRow(), frmReview::colName);
        EXPECT_EQ(r.Review().Items[0].Answer.Selection, 1);
        // Items 1 and 3 have no answer. This click uses the No prepared before Show and the window
        // stays; the next one gets the Yes set in between.
        w.cmdContinue->click();  // two without an answer: asked, declined
        EXPECT_TRUE(w.isVisible());
        r.p.confirmAnswers = {true};
        w.cmdContinue->click();
    });
    // Must be set before Show, because the whole lambda above runs inside that call.
    r.p.confirmAnswers = {false};
    EXPECT_TRUE(w.Show(r.Review()));
    EXPECT_EQ(r.p.confirmQuestions,
              std::vector<std::string>(2, "2 duplicates have no answer: the entries already merged stay for them.\n"
                                          "Continue?"));
}

TEST(ReviewWindow, CancelStopsTheRunAfterAsking) {
    SmallReview r;
    frmReview& w = r.Window();
    // Nothing answered: Escape cancels at once.
    WhenShown(&w, [&] { QTest::keyClick(&w, Qt::Key_Escape); });
    // False tells the run to stop, while Continue makes Show return true.
    EXPECT_FALSE(w.Show(r.Review()));
    EXPECT_TRUE(r.p.confirmQuestions.empty());
    // Answers given: asked; No keeps the list.
    r.p.confirmAnswers = {false, true};
    bool openAfterNo = false;
    // Closing the window gets the first prepared answer, No, and leaves it open; the Cancel button
    // gets Yes. Both must go through the same question, as one answer would be lost.
    WhenShown(&w, [&] {
        w.SelectItems({1});
        w.cmdRight->click();
        w.close();
        openAfterNo = w.isVisible();
        w.cmdCancel->click();
    });
    EXPECT_FALSE(w.Show(r.Review()));
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(r.p.confirmQuestions.size(), 2u);
    EXPECT_EQ(r.p.confirmQuestions[0],
              "Stop the merge? The answer given in this list will be lost, and the destination stays as it is.");
}

TEST(ReviewWindow, TheTwoHundredDuplicatePackIsReviewedInUnderThirtyActions) {
    if (!std::filesystem::exists(Freedoom2)) GTEST_SKIP() << "freedoom2.wad is not installed";
    Program p;
    const std::string pack = p.dir.File("pack.wad");
    const clsPackCounts counts = MakeDuplicatePack(pack);
    EXPECT_EQ(counts.Patches + counts.Flats + counts.Sprites + counts.Textures, 200);
    EXPECT_EQ(counts.OffsetsOnly, 12);
    // Freedoom2 is the only other WAD, so each duplicate has it on the left and the pack on the
    // right: 1 keeps freedoom2's entry and 2 takes the pack's.
    auto source = ReviewOf(Freedoom2, {pack});
    clsDuplicateReview& review = source->Review;
    std::map<std::string, int> kinds;
    for (const clsReviewItem& item : review.Items) ++kinds[item.Question.TypeName];
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"Patch", 80}, {"Flat", 40}, {"Sprite", 60}, {"Texture", 20}}));
    ASSERT_EQ(review.Items.size(), 200u);
    int refreshes = 0;
    review.Refresh = [&] { ++refreshes; };
    frmReview& w = *p.main->Review();
    frmDuplicate& d = *p.duplicate;
    int actions = 0;
    // Counts what a user would do by hand. Steps inside the comparison dialog go through it too,
    // so they add to the same total.
    auto act = [&](const std::function<void()>& Action) {
        ++actions;
        Action();
    };
    auto rowOf = [&](const std::string& Name) {
        // Compares the whole name, because the filter also lets through names that merely contain
        // the text. Returns -1 when no visible row matches.
        for (int row = 0; row < w.lstItems->rowCount(); ++row)
            if (!w.lstItems->isRowHidden(row) && w.lstItems->item(row, frmReview::colName)->text().toStdString() == Name)
                return row;
        return -1;
    };
    QString brnpois, possa1;
    WhenShown(&w, [&] {
        // Every entry of the pack, then freedoom2's flats back.
        act([&] { w.cboWAD->setCurrentText("pack.wad"); });
        act([&] { w.cmdTakeWAD->click(); });
        act([&] { w.cboKind->setCurrentText("Flats"); });
        // Select-all comes after the filter is set to flats. The final counts show that the left
        // button then changed the 40 flats and none of the hidden rows.
        act([&] { QTest::keyClick(w.lstItems, Qt::Key_A, Qt::ControlModifier); });
        act([&] { w.cmdLeft->click(); });
        act([&] { w.cboKind->setCurrentIndex(0); });
        // BRNPOIS side by side: the pack's is half as wide and lost a patch; keep freedoom2's.
        act([&] { w.txtName->setText("BRNPOIS"); });
        act([&] { w.lstItems->selectRow(rowOf("BRNPOIS")); });  // a click on its row
        WhenShown(&d, [&] {
            brnpois = d.lblCompare->text();
            act([&] { QTest::mouseClick(d.picCWAD1, Qt::LeftButton); });
            act([&] { d.cmdAccept->click(); });
        });
        act([&] { w.cmdCompare->click(); });
        // POSSA1 only moved: kept under a new name beside freedoom2's.
        act([&] { w.txtName->setText("POSSA1"); });
        // Read before the rename, while the filter shows the row.
        possa1 = w.lstItems->item(rowOf("POSSA1"), frmReview::colDifference)->text();
        act([&] { w.lstItems->selectRow(rowOf("POSSA1")); });
        p.inputAnswers = {"POSSZ1"};
        act([&] { w.cmdRename->click(); });
        ++actions;  // typing the name
        act([&] { w.cmdContinue->click(); });
    });
    EXPECT_TRUE(w.Show(review));
    EXPECT_LT(actions, 30);
    // Six actions for the whole pack and the flats, five for BRNPOIS including two in the dialog,
    // four for POSSA1 including typing the name, and Continue: 6 + 5 + 4 + 1 = 16.
    EXPECT_EQ(actions, 16);
    // The total is the area of the larger picture, 128 × 128 = 16384, not the part both have in
    // common.
    EXPECT_EQ(brnpois.toStdString(), "sizes differ: 128 \u00d7 128 \u2192 64 \u00d7 128; 9549 of 16384 pixels differ");
    EXPECT_EQ(possa1, QString::fromUtf8("offsets differ: 17, 50 \u2192 29, 41"));
    // One call each for taking the pack's side, giving the flats back, accepting the comparison
    // and renaming. Filtering, selecting and Continue change no answer and cause none.
    EXPECT_EQ(refreshes, 4);
    std::map<std::string, int> answers;
    for (const clsReviewItem& item : review.Items)
        ++answers[item.Question.TypeName + " " +
                  (item.Answer.Renamed.empty() ? std::to_string(item.Answer.Selection) : item.Answer.Renamed)];
    // The exceptions come out of their own kind's total: 59 + 1 makes the 60 sprites, with POSSA1
    // renamed, and 19 + 1 the 20 textures, with BRNPOIS kept from freedoom2.
    EXPECT_EQ(answers, (std::map<std::string, int>{
                           {"Patch 2", 80}, {"Flat 1", 40}, {"Sprite 2", 59}, {"Sprite POSSZ1", 1}, {"Texture 2", 19},
                           {"Texture 1", 1}}));
    EXPECT_TRUE(p.confirmQuestions.empty());
}

TEST(MainWindow, DecisionsOnlyBesideTheFullLog) {
    Program p;
    p.main->WriteLog("Loading WAD a.wad...", 0);
    // The second argument is the depth, two spaces per level, so 2 indents by four. The next line
    // has depth 1 and two spaces of its own and so lines up with it in the full log.
    p.main->WriteLog("Chose b.wad's version of NEWP", 2, clsLogKind::Decision);
    p.main->WriteLog("  12 patches", 1);
    p.main->WriteLog("Finished.", 0, clsLogKind::Decision);
    EXPECT_EQ(p.main->tabLog->tabText(0), "Full log");
    EXPECT_EQ(p.main->tabLog->tabText(1), "Decisions only");
    // Lines logged as decisions go to both views with the same indent; the other lines appear in
    // the full log alone.
    EXPECT_EQ(p.main->rtfDecisions->toPlainText(), "    Chose b.wad's version of NEWP\nFinished.\n");
    EXPECT_TRUE(p.main->rtfLog->toPlainText().endsWith("Loading WAD a.wad...\n    Chose b.wad's version of NEWP\n"
                                                        "    12 patches\nFinished.\n"));
}

TEST(MainWindow, ARunThatDoesNotStartLeavesTheBarEmpty) {
    Program p;
    std::string iwad = p.dir.Write("iwad.wad", WadBuilder("IWAD").lump("PLAYPAL", playpalLump()).bytes());
    std::string a = p.dir.Write("a.wad", WadBuilder().marker("P_START").lump("X", pictureLump(1, 1, {{{0, {1}}}})).marker("P_END").bytes());
    p.config.Set("MergePatches", 1);
    p.main->txtIWAD->setText(QString::fromStdString(iwad));
    p.main->txtDest->setText(QString::fromStdString(p.dir.File("out.wad")));
    p.main->lstWADs->addItem(QString::fromStdString(a));
    p.main->show();
    // The first run succeeds and leaves out.wad behind, which is why the second start has to ask
    // before replacing it.
    p.main->cmdStart_Click();
    EXPECT_EQ(p.main->prgRun->format(), "Finished.");
    // The replace question declined: the bar keeps nothing of the run before.
    p.confirmAnswers = {false};
    p.main->cmdStart_Click();
    EXPECT_EQ(p.confirmQuestions.size(), 1u);
    EXPECT_FALSE(p.main->prgRun->isVisible());
    // QProgressBar::reset puts the value one below the minimum, which is how a bar that shows no
    // progress is told from one at its start.
    EXPECT_EQ(p.main->prgRun->value(), p.main->prgRun->minimum() - 1);  // reset
    EXPECT_EQ(p.main->prgRun->format(), "");
}

TEST(MainWindow, ExitDuringARunAsksOnceAnswersWereGiven) {
    SmallReview r;
    // With only patches merged, the two NEWP duplicates are the questions of this run; FLAT1 and
    // TROOA1 raise none.
    r.p.config.Set("MergePatches", 1);
    r.p.main->txtIWAD->setText(QString::fromStdString(r.iwad));
    r.p.main->txtDest->setText(QString::fromStdString(r.p.dir.File("out.wad")));
    r.p.main->AddPWADs({r.a, r.b});
    // The first question answered, Exit asked at the second and declined, then agreed.
    int asked = 0;
    r.p.confirmAnswers = {false, true};
    // A named std::function rather than a plain lambda, so that it can register itself again for
    // the second question. It is captured by reference and must live until cmdStart_Click returns.
    std::function<void()> answer = [&] {
        if (++asked == 1) {
            QTest::mouseClick(r.p.duplicate->picCWAD2, Qt::LeftButton);
            r.p.duplicate->cmdAccept->click();
            WhenShown(r.p.duplicate.get(), answer);
            return;
        }
        // Uses the first prepared answer, No. The exit that follows gets the second, Yes, and must
        // close the open question without the dialog's own warning; a third entry in
        // confirmQuestions would show that.
        r.p.main->close();  // the close box, declined: the window and the run stay
        EXPECT_TRUE(r.p.main->isVisible());
        EXPECT_EQ(r.p.quits, 0);
        // Agreed: the open question ends with it, without asking again.
        r.p.main->cmdExit_Click();
    };
    WhenShown(r.p.duplicate.get(), answer);
    r.p.main->show();
    // Returns only when the run has ended, with both questions handled inside this call.
    r.p.main->cmdStart_Click();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(r.p.confirmQuestions,
              std::vector<std::string>(2, "A merge is running. Stop it and exit? The answer given so far will be "
                                          "lost, and the destination stays as it is."));
    // The declined close must not count, so exactly one quit is left from the agreed exit.
    EXPECT_EQ(r.p.quits, 1);
    EXPECT_FALSE(std::filesystem::exists(r.p.dir.File("out.wad")));
}

TEST(CommandLine, HelpVersionAndPWADs) {
    // The first help or version option decides and ends the reading, so a later --bogus is no
    // error. An unknown option is reported, yet the WADs after it are still collected. After "--"
    // each argument is a file name, even --help or a lone "-".
    struct Case {
        std::vector<std::string> Arguments;
        clsCommandLine::Action What;
        std::vector<std::string> PWADs;
        std::string Message;
    } cases[] = {
        {{}, clsCommandLine::Run, {}, ""},
        {{"a.wad", "/w/b.wad"}, clsCommandLine::Run, {"a.wad", "/w/b.wad"}, ""},
        {{"a.wad", "--help", "--bogus"}, clsCommandLine::Help, {"a.wad"}, ""},
        {{"-h"}, clsCommandLine::Help, {}, ""},
        {{"--version", "--help"}, clsCommandLine::Version, {}, ""},
        {{"--bogus", "a.wad"}, clsCommandLine::Error, {"a.wad"}, "unknown option --bogus"},
        {{"--", "--help", "-"}, clsCommandLine::Run, {"--help", "-"}, ""},
    };
    for (const Case& c : cases) {
        const clsCommandLine line = ParseCommandLine(c.Arguments);
        EXPECT_EQ(line.What, c.What) << c.Arguments.size();
        EXPECT_EQ(line.PWADs, c.PWADs);
        EXPECT_EQ(line.Message, c.Message);
    }
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
    for (const char* option : {"--help", "--version"}) {
        testproc::Run launch;
        launch.args = {TORVANEL_GUI_BINARY, option};
        // With these unset a Qt window program cannot normally start, so success shows that both
        // options are handled before any display is needed.
        launch.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        const testproc::Result result = testproc::run(launch);
        EXPECT_EQ(result.status, 0) << option << result.err;
        EXPECT_EQ(result.out, option == std::string("--help") ? UsageText() : VersionText());
        // Nothing may go to the error stream, not even a warning from Qt.
        EXPECT_EQ(result.err, "");
    }
    testproc::Run bad;
    bad.args = {TORVANEL_GUI_BINARY, "--bogus"};
    // The offscreen platform lets Qt start without a display, so the outcome rests on the bad
    // option alone.
    bad.setEnv = {{"QT_QPA_PLATFORM", "offscreen"}};
    const testproc::Result result = testproc::run(bad);
    EXPECT_EQ(result.status, 2);
    // Looks for the message anywhere in the error output, so other text printed around it does not
    // fail the test.
    EXPECT_NE(result.err.find("torvanel-gui: unknown option --bogus\n"), std::string::npos) << result.err;
}
