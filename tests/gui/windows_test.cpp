// The main window over the configuration file, its fields and list buttons, the
// settings window, Start through the window, and the duplicate dialog while
// it is modal, under the offscreen platform with the dialogs answered by a
// replaced clsPlatform.
#include "windowfixture.h"
#include "configtree.h"
#include "clsError.h"
#include "frmDuplicate.h"
#include "frmMain.h"
#include "frmPlan.h"
#include "frmSettings.h"
#include "modCompare.h"
#include "modDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include <optional>

using namespace fixture;

TEST(Dialogs, FiltersFoldersAndDocuments) {
    // The filter text is a row of label and pattern pairs split by "|". A label that already names
    // its pattern in brackets is kept as it is; otherwise the patterns are appended, with
    // semicolons turned into spaces: "Pictures" with "*.png;*.bmp" gives "Pictures (*.png *.bmp)".
    EXPECT_EQ(DialogFilters("WAD files (*.wad)|*.wad|All files (*.*)|*.*"),
              (QStringList{"WAD files (*.wad)", "All files (*.*)"}));
    EXPECT_EQ(DialogFilters("Pictures|*.png;*.bmp"), (QStringList{"Pictures (*.png *.bmp)"}));
    TempDir dir;
    std::string file = dir.Write("x.wad", {});
    // An existing file starts the dialog in its own folder. An empty path, or a file that does not
    // exist, falls back to the folder given second.
    EXPECT_EQ(DialogFolder(file, "/prog"), std::filesystem::path(file).parent_path().string());
    EXPECT_EQ(DialogFolder("", "/prog"), "/prog");
    EXPECT_EQ(DialogFolder(dir.File("missing.wad"), "/prog"), "/prog");
    // The readme beside the program, else the first shared folder that has one.
    TempDir prog, shared1, shared2;
    std::vector<std::string> folders{prog.File("x"), shared1.File("x"), shared2.File("x")};
    // File("x") ends in "/x", so dropping two characters leaves the bare folder without a slash,
    // and adding "/readme.html" below gives exactly the path DocumentPath returns.
    for (std::string& folder : folders) folder.resize(folder.size() - 2);
    // The order of these steps matters. With no readme anywhere the first folder's path comes
    // back, then the third folder's once only that one has the file, and then the first folder's
    // again, since it is searched before the others. An absolute name is returned without any
    // search.
    EXPECT_EQ(DocumentPath("readme.html", folders), folders[0] + "/readme.html");  // nowhere: nothing shown
    shared2.Write("readme.html", {});
    EXPECT_EQ(DocumentPath("readme.html", folders), folders[2] + "/readme.html");
    prog.Write("readme.html", {});
    EXPECT_EQ(DocumentPath("readme.html", folders), folders[0] + "/readme.html");
    EXPECT_EQ(DocumentPath("/doc/readme.html", folders), "/doc/readme.html");
}

TEST(MainWindow, StartsFromTheConfigurationAndWritesItAtExit) {
    Program p;
    EXPECT_EQ(p.main->txtIWAD->text(), "/some/iwad.wad");
    EXPECT_EQ(p.main->windowTitle(), "Torvanel");
    EXPECT_TRUE(p.main->rtfLog->toPlainText().startsWith("Torvanel\nVersion 1.1 build 35\n"));
    // Settings..., Accept, Exit with no box clicked: every key the window shows, empty.
    QTimer::singleShot(0, [&] { p.settings->cmdAccept->click(); });
    p.main->cmdSetings_Click();
    p.main->txtIWAD->setText("/other/iwad.wad");
    p.main->cmdExit_Click();
    EXPECT_EQ(p.quits, 1);
    // A key read from the file keeps its place, and the keys the settings window added follow it
    // in their own order. LastDest and LastPWADs are missing because the file had neither and both
    // the field and the list are empty.
    EXPECT_EQ(p.ConfigFile(), "LastIWAD\t/other/iwad.wad\r\nEpisodeMapNames\t\r\nAutoPilot\t\r\nMergePatches\t\r\n"
                              "MergeTextures\t\r\nMergeFlats\t\r\nMergeSprites\t\r\nMergeMaps\t\r\n"
                              "CarryOtherLumps\t\r\nReviewInList\t\r\n");
}

TEST(ConfigFile, ExitWritesThePerUserFileAndLeavesTheShippedOneAlone) {
    Tree t;
    clsPlatform platform;
    platform.ProgramFolder = t.bin;
    platform.ConfigFile = t.Choose(t.bin);
    std::vector<std::string> messages;
    platform.Message = [&](QWidget*, const std::string& Text, MessageKind) { messages.push_back(Text); };
    platform.Quit = [] {};
    // The window is built here without Program, since the folders of the tree decide which file is
    // used. MergeMaps is not set anywhere in this test, so its 1 in the per-user file must have
    // come through the loaded configuration. The shared file has to keep its text byte for byte.
    clsConfig config = LoadConfig(platform.ConfigFile);
    frmMain main(config, platform);
    EXPECT_EQ(main.txtIWAD->text(), "/usr/share/games/doom/freedoom2.wad");
    main.txtIWAD->setText("/games/doom2.wad");
    main.cmdExit_Click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Text(readFile(t.user + "/torvanel.cfg")), "LastIWAD\t/games/doom2.wad\r\nMergeMaps\t1\r\n");
    EXPECT_EQ(Text(readFile(t.shared + "/torvanel.cfg")), Shipped);
}

TEST(MainWindow, TheDestinationAndThePwadListAreKeptForTheNextStart) {
    Program p("LastIWAD\t/i.wad\r\nAutoPilot\t1\r\n");
    p.main->txtDest->setText("/out/merged.wad");
    for (const char* path : {"/w/a b.wad", "/w/tab\there.wad", "/w/c.wad"}) p.main->lstWADs->addItem(path);
    p.main->cmdExit_Click();
    // A path with a TAB cannot be kept in a one-line setting.
    EXPECT_EQ(p.ConfigFile(), "LastIWAD\t/i.wad\r\nAutoPilot\t1\r\nEpisodeMapNames\t\r\nMergePatches\t\r\n"
                              "MergeTextures\t\r\nMergeFlats\t\r\nMergeSprites\t\r\nMergeMaps\t\r\n"
                              "LastDest\t/out/merged.wad\r\nLastPWADs\t/w/a b.wad\t/w/c.wad\r\n");

    // The text written by the first window becomes the file of a second one in its own folder,
    // which stands for the next start of the program.
    Program next(p.ConfigFile());
    EXPECT_EQ(next.main->txtDest->text(), "/out/merged.wad");
    EXPECT_EQ(next.List(), (std::vector<std::string>{"/w/a b.wad", "/w/c.wad"}));
    // Emptied, the keys stay, empty.
    next.main->txtDest->clear();
    next.main->lstWADs->clear();
    next.main->cmdExit_Click();
    // Once a file holds LastDest and LastPWADs, emptying them writes empty values instead of
    // dropping the keys. A third start must then read the empty value as no paths and not as one
    // empty path.
    EXPECT_TRUE(next.ConfigFile().ends_with("MergeMaps\t\r\nLastDest\t\r\nLastPWADs\t\r\n"));
    Program third(next.ConfigFile());
    EXPECT_TRUE(third.List().empty());
    // Empty pieces are skipped, so a leading TAB or two in a row add no blank entry: four pieces
    // give two paths.
    EXPECT_EQ(SplitPWADs("\t/a.wad\t\t/b.wad"), (std::vector<std::string>{"/a.wad", "/b.wad"}));
}

TEST(MainWindow, ClosingTheWindowWritesTheConfigurationLikeExit) {
    Program p("autopilot\t1\r\n");
    EXPECT_EQ(p.main->txtIWAD->text(), "");
    p.main->txtIWAD->setText("/x.wad");
    p.main->show();
    p.main->close();
    // Closing must lead to Quit exactly once. The key also keeps the spelling the file had,
    // "autopilot", and the new LastIWAD goes after it.
    EXPECT_EQ(p.quits, 1);
    EXPECT_EQ(p.ConfigFile(), "autopilot\t1\r\nLastIWAD\t/x.wad\r\n");
}

TEST(SettingsWindow, BoxesShowAndStoreTheirKeysAtOnce) {
    Program p("MergeFlats\t1\r\nautopilot\t1\r\nMergeMaps\t0\r\n");
    // These checks run while the settings window is open, from a timer queued before it is shown.
    // The last step clicks Accept, which ends the window's loop and lets the test go on below.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(p.settings->chkMergeFlats->isChecked());
        EXPECT_TRUE(p.settings->chkAutoPilot->isChecked());
        EXPECT_FALSE(p.settings->chkMergeMaps->isChecked());
        EXPECT_EQ(p.settings->windowTitle(), "Settings");
        p.settings->chkMergePatches->click();
        p.settings->chkAutoPilot->click();
        EXPECT_EQ(p.config.Get("MergePatches"), "1");  // stored before Accept
        // The later settings, off in a file that lacks them.
        EXPECT_EQ(p.settings->chkCarryOther->text(), "Carry every other lump");
        EXPECT_EQ(p.settings->chkReviewList->text(), "Review duplicates in a list");
        EXPECT_FALSE(p.settings->chkCarryOther->isChecked() || p.settings->chkReviewList->isChecked());
        p.settings->chkCarryOther->click();
        EXPECT_EQ(p.config.Get("CarryOtherLumps"), "1");
        p.settings->cmdAccept->click();
    });
    p.main->cmdSetings_Click();
    EXPECT_FALSE(p.settings->isVisible());
    // The box found the key written as "autopilot", so key lookup ignores case. Clicking it off
    // stored "0" in that same entry: it is still the second one and still has the file's spelling,
    // so no second AutoPilot key appears beside it.
    EXPECT_EQ(p.config.Get("AutoPilot"), "0");
    EXPECT_EQ(p.config.Entries()[1].first, "autopilot");
    EXPECT_EQ(p.config.Get("MergeFlats"), "1");
}

TEST(MainWindow, ListButtons) {
    Program p;
    p.openAnswers = {{"/w/a.wad", "/w/b.wad", "/w/c.wad"}, {}};
    p.main->cmdAddWAD_Click();
    p.main->cmdAddWAD_Click();  // cancelled: nothing
    EXPECT_EQ(p.openTitles, (std::vector<std::string>{"Add WAD", "Add WAD"}));
    EXPECT_EQ(p.List(), (std::vector<std::string>{"/w/a.wad", "/w/b.wad", "/w/c.wad"}));

    // No row is selected yet, so both buttons must leave the three entries alone.
    p.main->cmdDown_Click();  // nothing selected
    p.main->cmdRemWAD_Click();
    EXPECT_EQ(p.List().size(), 3u);
    // The selection travels with the entry, so repeated presses keep moving the same file. From a,
    // b, c, moving row 0 down gives b, a, c with row 1 current. Then c in row 2 cannot go lower,
    // and moving it up gives b, c, a with row 1 current again.
    p.main->lstWADs->setCurrentRow(0);
    p.main->cmdUp_Click();  // the first stays first
    EXPECT_EQ(p.List()[0], "/w/a.wad");
    p.main->cmdDown_Click();
    EXPECT_EQ(p.List(), (std::vector<std::string>{"/w/b.wad", "/w/a.wad", "/w/c.wad"}));
    EXPECT_EQ(p.main->lstWADs->currentRow(), 1);
    p.main->lstWADs->setCurrentRow(2);
    p.main->cmdDown_Click();  // the last stays last
    p.main->cmdUp_Click();
    EXPECT_EQ(p.List(), (std::vector<std::string>{"/w/b.wad", "/w/c.wad", "/w/a.wad"}));
    EXPECT_EQ(p.main->lstWADs->currentRow(), 1);

    // After a removal the row before the removed one is selected, or the new first row when there
    // was none before. That lets the user press the button repeatedly until the list is empty, as
    // the three calls here do.
    p.main->cmdRemWAD_Click();  // the second: the first is selected afterwards
    EXPECT_EQ(p.List(), (std::vector<std::string>{"/w/b.wad", "/w/a.wad"}));
    EXPECT_EQ(p.main->lstWADs->currentRow(), 0);
    p.main->cmdRemWAD_Click();  // the first: the new first is selected
    EXPECT_EQ(p.List(), (std::vector<std::string>{"/w/a.wad"}));
    EXPECT_EQ(p.main->lstWADs->currentRow(), 0);
    p.main->cmdRemWAD_Click();
    EXPECT_TRUE(p.List().empty());
}

TEST(MainWindow, OpensAtItsDefaultSizeAndTheListAndLogGrowWithIt) {
    Program p;
    p.main->lstWADs->addItem("/some/folder/mine.wad");
    p.main->show();
    QApplication::processEvents();
    // At 15 twips to a pixel, 7635 / 15 = 509 and 7095 / 15 = 473.
    EXPECT_EQ(p.main->size(), QSize(509, 473));  // 7635 x 7095 twips
    const QSize list = p.main->lstWADs->size(), log = p.main->rtfLog->size(), field = p.main->txtIWAD->size();
    p.main->resize(900, 800);
    QApplication::processEvents();
    EXPECT_EQ(p.main->size(), QSize(900, 800));
    // The window grew by 900 - 509 = 391 pixels in width and 800 - 473 = 327 in height. The limit
    // of 350 leaves some slack for the width. The height is shared between the list and the log,
    // and the log must get more than 200 of it.
    EXPECT_GT(p.main->lstWADs->width(), list.width() + 350);
    EXPECT_GT(p.main->lstWADs->height(), list.height());
    EXPECT_GT(p.main->rtfLog->height(), log.height() + 200);
    EXPECT_GT(p.main->txtIWAD->width(), field.width() + 350);
    // Widths from the design, heights from the font: a larger font never cuts a letter.
    EXPECT_EQ(p.main->cmdStart->width(), 141);
    EXPECT_EQ(p.main->cmdStart->height(), p.main->cmdStart->sizeHint().height());
    QFont large = p.main->font();
    // Doubling the point size assumes the font is set in points; Qt returns -1 here for a font
    // sized in pixels.
    large.setPointSizeF(large.pointSizeF() * 2);
    p.main->setFont(large);
    QApplication::processEvents();
    for (QWidget* control : std::initializer_list<QWidget*>{p.main->txtIWAD, p.main->cmdStart, p.main->cmdBrowseDest})
        EXPECT_GE(control->height(), QFontMetrics(large).height()) << control->metaObject()->className();
    // The list shows file names, and the full path as the item's tooltip.
    QAbstractItemDelegate* delegate = p.main->lstWADs->itemDelegate();
    // The view hands out the abstract delegate type, and displayText belongs to
    // QStyledItemDelegate. The assertion after the cast ends the test before a null pointer could
    // be used.
    auto* styled = dynamic_cast<QStyledItemDelegate*>(delegate);
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->displayText(p.main->lstWADs->item(0)->text(), QLocale()), "mine.wad");
    // Only the display is shortened. The item's own text stays the full path, and that is what
    // PWADs() returns.
    EXPECT_EQ(p.List(), std::vector<std::string>{"/some/folder/mine.wad"});
}

TEST(MainWindow, SaveLogWritesTheLogsText) {
    Program p;
    p.main->WriteLog("a line with a path: /tmp/\xc3\xa9.wad", 1);
    std::vector<std::string> proposed;
    // A copy of the fixture's callback is kept, so the replacement can record what the window
    // proposes and still hand back saveAnswer.
    auto save = p.platform.SaveDialog;
    p.platform.SaveDialog = [&](QWidget* Owner, const std::string& Title, const std::string& Filter,
                                const std::string& Initial, unsigned Flags, int& Index) {
        proposed.push_back(Initial);
        EXPECT_TRUE(Flags & dlgProposeName);
        return save(Owner, Title, Filter, Initial, Flags, Index);
    };
    // A name without an extension gets ".txt"; the next time starts in its folder.
    p.saveAnswer = p.dir.File("first");
    p.main->cmdSaveLog->click();
    EXPECT_EQ(Text(readFile(p.dir.File("first.txt"))), p.main->rtfLog->toPlainText().toStdString());
    p.saveAnswer = p.dir.File("run.log");
    p.main->cmdSaveLog->click();
    // The first proposal is the bare file name, as no log has been saved yet. The second has the
    // folder of first.txt in front of the same default name, so only the folder is remembered and
    // not the name chosen.
    EXPECT_EQ(proposed, (std::vector<std::string>{"torvanel-log.txt", p.dir.File("torvanel-log.txt")}));
    EXPECT_EQ(Text(readFile(p.dir.File("run.log"))), p.main->rtfLog->toPlainText().toStdString());
    // An indent of 1 shows as two spaces, and the accented letter reaches the file as the same
    // UTF-8 bytes it was logged with.
    EXPECT_TRUE(Text(readFile(p.dir.File("run.log"))).ends_with("\n  a line with a path: /tmp/\xc3\xa9.wad\n"));
    // A log saved over another is put in its place whole: the old file is not cut short
    // and rewritten, so another name of it still holds the old text.
    std::filesystem::create_hard_link(p.dir.File("run.log"), p.dir.File("earlier.log"));
    const std::string earlier = Text(readFile(p.dir.File("earlier.log")));
    p.main->WriteLog("one line more", 1);
    p.main->cmdSaveLog->click();
    // The hard link refers to the old file itself. If saving wrote into that file, earlier.log
    // would end with the new line as well; replacing the name run.log leaves it alone.
    EXPECT_EQ(Text(readFile(p.dir.File("earlier.log"))), earlier);
    EXPECT_TRUE(Text(readFile(p.dir.File("run.log"))).ends_with("one line more\n"));
    p.saveAnswer = p.dir.File("no/such/folder/run.log");
    p.main->cmdSaveLog->click();
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].first,
              "Cannot write the log to " + p.saveAnswer + ": No such file or directory");
    // An empty answer means cancelled, so the count stays at the one message of the failed save
    // before it.
    p.saveAnswer = "";  // cancelled
    p.main->cmdSaveLog->click();
    EXPECT_EQ(p.messages.size(), 1u);
}

namespace {

// Drops Paths, as a file manager's drag would, at Position of Target; true when it was taken.
bool DropFiles(QWidget* Target, const std::vector<std::string>& Paths, QPoint Position = QPoint(2, 2)) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : Paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    // The enter event comes first, and a target that refuses it gets no drop, as in a real drag.
    // Both events hold only a pointer to data, so data has to live until the drop has been
    // handled.
    QDragEnterEvent enter(Position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(Position), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &drop);
    return drop.isAccepted();
}

}  // namespace

TEST(MainWindow, DroppedFilesAndTheDeleteKey) {
    Program p;
    p.main->show();
    const std::string a = p.dir.Write("a.wad", {}), b = p.dir.Write("b.wad", {}), c = p.dir.Write("c.wad", {});
    // In a scrolling view the viewport receives the mouse and drag events, so the drop goes there
    // and not to the list widget itself.
    QWidget* list = p.main->lstWADs->viewport();
    // A folder is not a WAD file: it is left out.
    EXPECT_TRUE(DropFiles(list, {a, p.dir.File(""), b}, QPoint(2, list->height() - 2)));
    EXPECT_EQ(p.List(), (std::vector<std::string>{a, b}));
    // Dropped on an entry: placed before it.
    EXPECT_TRUE(DropFiles(list, {c}, p.main->lstWADs->visualItemRect(p.main->lstWADs->item(1)).center()));
    EXPECT_EQ(p.List(), (std::vector<std::string>{a, c, b}));
    // A field holds one path, so of several dropped files it takes the first. The destination need
    // not exist yet, and it gets ".wad" as a browsed name does.
    EXPECT_TRUE(DropFiles(p.main->txtIWAD, {b, c}));
    EXPECT_EQ(p.main->txtIWAD->text().toStdString(), b);
    EXPECT_TRUE(DropFiles(p.main->txtDest, {p.dir.File("new")}));
    EXPECT_EQ(p.main->txtDest->text().toStdString(), p.dir.File("new.wad"));
    // A drag that brings no file is the list's own affair (its entries are moved by dragging).
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(p.main->lstWADs->dragDropMode(), QAbstractItemView::InternalMove);

    // Row 1 is c after the drops above. The Delete key follows the same rule as the remove button:
    // the entry goes and the row before it is selected.
    p.main->lstWADs->setCurrentRow(1);
    QTest::keyClick(p.main->lstWADs, Qt::Key_Delete);
    EXPECT_EQ(p.List(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(p.main->lstWADs->currentRow(), 0);
}

TEST(MainWindow, BrowseFieldsAndTheWadExtension) {
    Program p;
    // The ending is compared without regard to case and with its dot, so "/d/out.WAD" stays while
    // "/d/wad" becomes "/d/wad.wad". The empty answer stands for a cancelled dialog and leaves
    // "before" in the field.
    for (auto [answer, field] : {std::pair{"/d/out", "/d/out.wad"}, {"/d/out.WAD", "/d/out.WAD"},
                                 {"/d/x.Wad", "/d/x.Wad"}, {"/d/wad", "/d/wad.wad"}, {"", "before"}}) {
        p.saveAnswer = answer;
        p.main->txtDest->setText("before");
        p.main->cmdBrowseDest_Click();
        EXPECT_EQ(p.main->txtDest->text().toStdString(), field);
    }
    p.openAnswers = {{"/d/doom2.wad"}, {}};
    p.main->cmdBrowseIWAD_Click();
    EXPECT_EQ(p.main->txtIWAD->text(), "/d/doom2.wad");
    p.main->cmdBrowseIWAD_Click();  // cancelled: the field stays
    EXPECT_EQ(p.main->txtIWAD->text(), "/d/doom2.wad");
    EXPECT_EQ(p.openTitles, (std::vector<std::string>{"Select IWAD", "Select IWAD"}));
}

TEST(MainWindow, EachFileDialogStartsWhereItsFieldLastWent) {
    Program p;
    std::vector<std::string> starts;
    // The fixture's callback is kept and called from the replacement, which only adds a record of
    // the starting path.
    auto open = p.platform.OpenDialog;
    p.platform.OpenDialog = [&](QWidget* Owner, const std::string& Title, const std::string& Filter,
                                const std::string& Initial, unsigned Flags) {
        starts.push_back(Title + " " + Initial);
        return open(Owner, Title, Filter, Initial, Flags);
    };
    std::filesystem::create_directory(p.dir.File("iwads"));
    const std::string iwad = p.dir.Write("iwads/doom2.wad", {});
    p.openAnswers = {{iwad}, {"/pw/a.wad", "/pw/b.wad"}, {}};
    // The field is cleared before each IWAD dialog, so that only a remembered folder can supply
    // the starting path.
    p.main->txtIWAD->setText("");
    p.main->cmdBrowseIWAD_Click();
    p.main->cmdAddWAD_Click();
    p.main->cmdAddWAD_Click();
    p.main->txtIWAD->setText("");
    p.main->cmdBrowseIWAD_Click();
    // Each kind of dialog remembers its own folder: the first Add WAD starts empty although an
    // IWAD was just chosen, and the second starts in "/pw/". The slash at the end marks a folder,
    // as opposed to a file inside it. The cancelled dialog does not change what is remembered.
    EXPECT_EQ(starts, (std::vector<std::string>{"Select IWAD ", "Add WAD ", "Add WAD /pw/",
                                                "Select IWAD " + p.dir.File("iwads") + "/"}));
    // The folders are kept for the next session, after the other keys.
    p.main->cmdExit_Click();
    EXPECT_TRUE(p.ConfigFile().ends_with("LastPWADs\t/pw/a.wad\t/pw/b.wad\r\nFolderIWAD\t" + p.dir.File("iwads") +
                                         "\r\nFolderPWADs\t/pw\r\n"))
        << p.ConfigFile();
    Program next(p.ConfigFile());
    next.main->txtIWAD->setText("");
    next.openAnswers = {{}};
    next.main->cmdBrowseIWAD_Click();
    EXPECT_EQ(next.openTitles.size(), 1u);
    // A folder path starts the real dialog in that folder.
    EXPECT_EQ(DialogFolder(p.dir.File("iwads") + "/", "/prog"), p.dir.File("iwads"));
    EXPECT_EQ(DialogFolder(p.dir.File("iwads") + "/new.txt", "/prog", dlgProposeName), p.dir.File("iwads"));
    EXPECT_EQ(DialogFolder(p.dir.File("iwads") + "/new.txt", "/prog"), "/prog");
}

TEST(MainWindow, WindowPlacesAreKeptOnceTheyChange) {
    Program p;
    p.main->show();
    QApplication::processEvents();
    p.main->cmdExit_Click();
    EXPECT_EQ(p.ConfigFile(), "LastIWAD\t/some/iwad.wad\r\n");  // nothing moved: nothing kept

    // A second program is used because the first one already wrote its file. Here both windows are
    // resized after being shown, which is what makes their places worth keeping.
    Program q;
    q.main->show();
    q.main->resize(900, 700);
    // The duplicate dialog, enlarged while it was shown.
    q.duplicate->show();
    q.duplicate->resize(800, 600);
    q.duplicate->hide();
    QApplication::processEvents();
    q.main->cmdExit_Click();
    EXPECT_NE(q.ConfigFile().find("MainWindow\t"), std::string::npos) << q.ConfigFile();
    // A place ends with width and height, so " 900 700" closes the main window's value, and the
    // duplicate dialog's key follows directly after it. The next start must give both windows
    // these sizes.
    EXPECT_NE(q.ConfigFile().find(" 900 700\r\nDuplicateWindow\t"), std::string::npos) << q.ConfigFile();
    EXPECT_TRUE(q.ConfigFile().ends_with(" 800 600\r\n")) << q.ConfigFile();
    Program next(q.ConfigFile());
    EXPECT_EQ(next.main->size(), QSize(900, 700));
    EXPECT_EQ(next.duplicate->size(), QSize(800, 600));
    // A place that cannot be one is ignored.
    Program broken("MainWindow\tsomewhere\r\nDuplicateWindow\t1 2 -5 9\r\n");
    EXPECT_EQ(broken.main->size(), frmMain::DefaultSize());
    EXPECT_EQ(broken.duplicate->size(), QSize(557, 389));
    EXPECT_EQ(WithTextExtension("/a/run"), "/a/run.txt");
    EXPECT_EQ(WithTextExtension("/a.b/run.log"), "/a.b/run.log");
    // Only a dot in the last part of the path counts as an extension. The one in the folder name
    // "a.b" does not stop ".txt" from being added.
    EXPECT_EQ(WithTextExtension("/a.b/run"), "/a.b/run.txt");
}

TEST(MainWindow, StartChecksInputsAndSurvivesAnError) {
    Program p;
    // The file does not exist, and a path that names no file is answered like an empty field.
    p.main->txtIWAD->setText(QString::fromStdString(p.dir.File("none.wad")));
    p.main->cmdStart_Click();
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].first, "No IWAD selected.");
    EXPECT_EQ(p.messages[0].second, MessageKind::Exclamation);

    std::string iwad = p.dir.Write("iwad.wad", WadBuilder("IWAD").lump("PLAYPAL", playpalLump()).bytes());
    p.main->txtIWAD->setText(QString::fromStdString(iwad));
    p.main->txtDest->setText(QString::fromStdString(p.dir.File("out.wad")));
    p.main->lstWADs->addItem(QString::fromStdString(p.dir.File("gone.wad")));
    // Taken after the first refused start, so that the comparison below sees only what the second
    // start logs, which is the single line about the missing PWAD.
    const QString banner = p.main->rtfLog->toPlainText();
    p.main->cmdStart_Click();
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[1].first, "gone.wad: File does not exist");
    EXPECT_EQ(p.messages[1].second, MessageKind::Exclamation);
    // Checked before anything else is logged.
    EXPECT_EQ(p.main->rtfLog->toPlainText(), banner + "gone.wad: File does not exist\n");
    // A refused start has to leave the window ready for another try: the program still running,
    // the button enabled and reading "Start", and the list and the field as the user left them.
    EXPECT_EQ(p.quits, 0);
    EXPECT_TRUE(p.main->cmdStart->isEnabled());
    EXPECT_EQ(p.main->cmdStart->text(), "Start");
    EXPECT_EQ(p.List().size(), 1u);
    EXPECT_EQ(p.main->txtIWAD->text().toStdString(), iwad);
}

namespace {

// Two PWADs whose patch NEWP differs, and the IWAD with a palette.
struct DuplicateRun {
    Program p;
    std::string a, b;
    DuplicateRun() {
        std::string iwad = p.dir.Write("iwad.wad", WadBuilder("IWAD").lump("PLAYPAL", playpalLump()).bytes());
        // A picture is given as width, height and a list of columns, and a column as runs of
        // pixels with the row each run starts at. This one is 2 by 2, with the colours 1, 2 in the
        // first column and 3, 4 in the second.
        a = p.dir.Write("a.wad", WadBuilder()
                                     .marker("P_START")
                                     .lump("NEWP", pictureLump(2, 2, {{{0, {1, 2}}}, {{0, {3, 4}}}}))
                                     .marker("P_END")
                                     .bytes());
        // This one is 3 by 1: colour 9, then a column with no pixels, which is transparent, then
        // colour 8. Sizes and pixels both differ from a.wad, so the two can be told apart on
        // screen and in the result.
        b = p.dir.Write("b.wad", WadBuilder()
                                     .marker("P_START")
                                     .lump("NEWP", pictureLump(3, 1, {{{0, {9}}}, {}, {{0, {8}}}}))
                                     .marker("P_END")
                                     .bytes());
        // AutoPilot is left unset, so a merge stops to ask about NEWP in the duplicate dialog.
        // Tests that want no question set it themselves.
        p.config.Set("MergePatches", 1);
        p.main->txtIWAD->setText(QString::fromStdString(iwad));
        p.main->txtDest->setText(QString::fromStdString(p.dir.File("out.wad")));
        p.main->lstWADs->addItem(QString::fromStdString(a));
        p.main->lstWADs->addItem(QString::fromStdString(b));
    }
    std::vector<std::string> Written() {
        std::vector<std::string> names;
        for (const auto& lump : ReadLumps(p.dir.File("out.wad"))) names.push_back(lump.Name);
        return names;
    }
    ByteString NewpData() {
        for (const auto& lump : ReadLumps(p.dir.File("out.wad")))
            if (lump.Name == "NEWP") return lump.Data;
        // Empty data when no lump has the name, so a comparison with a picture fails instead of
        // reading something that is not there.
        return {};
    }
};

}  // namespace

TEST(DuplicateDialog, ChoosingWhileModal) {
    DuplicateRun r;
    frmDuplicate& d = *r.p.duplicate;
    QString startDuringRun;
    // Has to be set up before Start is clicked below, since that call returns only once the run is
    // over. The checks run inside the dialog's event loop in the middle of the merge.
    WhenShown(&d, [&] {
        startDuringRun = r.p.main->cmdStart->isEnabled() ? r.p.main->cmdStart->text() : "disabled";
        EXPECT_EQ(d.windowTitle(), "Duplicate");
        EXPECT_EQ(d.lblTypeName->text(), "Patch: ");
        EXPECT_EQ(d.lblName->text(), "NEWP");
        EXPECT_EQ(d.lblName->x(), d.lblTypeName->x() + d.lblTypeName->width());
        EXPECT_TRUE(d.lblWAD1->toolTip().toStdString() == r.a && d.lblWAD2->toolTip().toStdString() == r.b);
        // Both pictures on one canvas of 3 by 2 (the 2 by 2 and the 3 by 1 at
        // one origin), at the largest whole zoom that fits both frames, every
        // zoomed pixel a square of the game's colour.
        const QSize box = d.picCWAD2->contentsRect().size().boundedTo(d.picCWAD1->contentsRect().size());
        // The canvas is 3 by 2 pixels, so the zoom is limited by a third of the width or half of
        // the height, whichever is smaller. A frame of 180 by 180 would give min(60, 90) = 60 and
        // pictures of 180 by 120.
        const int zoom = std::min(box.width() / 3, box.height() / 2);
        EXPECT_GT(zoom, 1);
        EXPECT_EQ(d.picWAD2->size(), QSize(3 * zoom, 2 * zoom));
        EXPECT_EQ(d.picWAD1->size(), d.picWAD2->size());
        EXPECT_EQ(d.picWAD2->pos(), d.picCWAD2->contentsRect().topLeft());
        const QImage shown = d.picWAD2->pixmap().toImage();
        // Column 2 of the second picture holds colour 8, so the whole zoomed square from x = 2 *
        // zoom up to 3 * zoom must show that one colour, with no smoothing at its edges.
        for (int y = 0; y < zoom; ++y)
            for (int x = 2 * zoom; x < 3 * zoom; ++x) EXPECT_EQ(shown.pixel(x, y), qRgb(8, 247, 4)) << x << "," << y;
        // The second picture's middle column is transparent: the checkerboard.
        const QRgb middle = shown.pixel(zoom + zoom / 2, zoom / 2);
        EXPECT_TRUE(middle == CheckerLight || middle == CheckerDark || middle == MarkColors(playpalLump()).Origin);
        EXPECT_TRUE(d.lblInfo1->text().startsWith(QString::fromUtf8("2 \u00d7 2, offsets 0, 0, ")));
        EXPECT_TRUE(d.lblInfo2->text().endsWith(" bytes"));
        // The count covers both pictures: every pixel either shows differs.
        EXPECT_EQ(d.lblCompare->text(),
                  QString::fromUtf8("sizes differ: 2 \u00d7 2 \u2192 3 \u00d7 1; 5 of 5 pixels differ"));
        EXPECT_FALSE(d.chkDifferences->isChecked());
        d.chkDifferences->click();
        const QImage outlined = d.picWAD2->pixmap().toImage();
        // The mark is an outline, so the two samples in the same square differ: row 0 is on its
        // edge and has the mark colour, while the centre keeps the picture's own colour. Unticking
        // the box brings that edge back.
        EXPECT_EQ(outlined.pixel(2 * zoom + zoom / 2, 0), MarkColors(playpalLump()).Mark);           // its top edge
        EXPECT_EQ(outlined.pixel(2 * zoom + zoom / 2, zoom / 2), qRgb(8, 247, 4));              // still in view
        d.chkDifferences->click();
        EXPECT_EQ(d.picWAD2->pixmap().toImage().pixel(2 * zoom + zoom / 2, 0), qRgb(8, 247, 4));
        // A larger dialog, larger pictures.
        d.resize(d.width() + 300, d.height() + 300);
        QApplication::processEvents();
        EXPECT_GT(d.picWAD2->width(), 3 * zoom);
        EXPECT_FALSE(Highlighted(d.picCWAD1) || Highlighted(d.picCWAD2));
        EXPECT_FALSE(d.cmdAccept->isEnabled());
        // Calling the handler directly goes past the button's disabled state, so the handler
        // itself has to check that something was chosen.
        d.cmdAccept_Click();  // disabled: the dialog stays
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(d.picCWAD2, Qt::LeftButton);
        EXPECT_TRUE(Highlighted(d.picCWAD2));
        QTest::mouseClick(d.picWAD1, Qt::LeftButton);  // the picture chooses like its frame
        EXPECT_TRUE(Highlighted(d.picCWAD1));
        EXPECT_FALSE(Highlighted(d.picCWAD2));
        EXPECT_EQ(d.Choice.Selection, 1);
        // The choice moves back to the second picture before Accept, so the NEWP written must be
        // the one from b.wad, which the check after the run compares byte for byte.
        QTest::mouseClick(d.picCWAD2, Qt::LeftButton);
        d.cmdAccept->click();
    });
    r.p.main->cmdStart_Click();
    EXPECT_EQ(startDuringRun, "Stop");
    EXPECT_FALSE(r.p.duplicate->isVisible());
    EXPECT_EQ(r.NewpData(), pictureLump(3, 1, {{{0, {9}}}, {}, {{0, {8}}}}));
    EXPECT_TRUE(r.p.main->rtfLog->toPlainText().contains("Cleaning up...\nFinished.\nSummary:\n"));
}

TEST(MainWindow, TheLogIsCompleteAtEachQuestionAndTheProgressBarFollowsTheRun) {
    DuplicateRun r;
    EXPECT_FALSE(r.p.main->prgRun->isVisible());
    QString logAtQuestion, progressAtQuestion;
    WhenShown(r.p.duplicate.get(), [&] {
        // Both values are copied while the merge waits for the answer, because the log and the bar
        // move on as soon as the dialog closes.
        logAtQuestion = r.p.main->rtfLog->toPlainText();
        progressAtQuestion = r.p.main->prgRun->format();
        r.p.duplicate->cmdStop->click();
    });
    r.p.main->show();
    r.p.main->cmdStart_Click();
    // Lines held back for the next batch are shown before the user is asked.
    EXPECT_TRUE(logAtQuestion.endsWith("Loading WAD " + QString::fromStdString(r.b) +
                                       "...\n  Loading patches...\n    1 patches\n    Duplicate patch NEWP\n"));
    EXPECT_EQ(progressAtQuestion, "PWAD 2 of 2: patches");
    EXPECT_EQ(r.p.main->prgRun->format(), "Merge stopped.");
    EXPECT_TRUE(r.p.main->prgRun->isVisible());

    // The same window runs a second merge after the stopped one. AutoPilot answers the duplicate
    // this time, and the helper's timer has already removed itself, so nothing clicks Stop again.
    // The bar must end at its maximum.
    r.p.config.Set("AutoPilot", 1);
    r.p.main->cmdStart_Click();
    EXPECT_TRUE(r.p.main->rtfLog->toPlainText().contains("Cleaning up...\nFinished.\nSummary:\n"));
    EXPECT_EQ(r.p.main->prgRun->format(), "Finished.");
    EXPECT_EQ(r.p.main->prgRun->value(), r.p.main->prgRun->maximum());
}

TEST(DuplicateDialog, ByKeyboard) {
    DuplicateRun r;
    frmDuplicate& d = *r.p.duplicate;
    bool stillOpen = false;
    WhenShown(&d, [&] {
        // Return without a choice must leave the dialog open. Then Right chooses the second
        // picture, "1" the first, Left the first again and the keypad's 2 the second. Some keys
        // are sent to a check box or a button on purpose, to show that the dialog handles them
        // wherever the focus is.
        QTest::keyClick(&d, Qt::Key_Return);  // nothing chosen yet
        stillOpen = d.isVisible();
        QTest::keyClick(&d, Qt::Key_Right);
        EXPECT_TRUE(Highlighted(d.picCWAD2));
        QTest::keyClick(d.chkAlways, Qt::Key_1);  // whatever has the focus
        EXPECT_EQ(d.Choice.Selection, 1);
        QTest::keyClick(d.cmdStop, Qt::Key_Left);
        EXPECT_EQ(d.Choice.Selection, 1);
        QTest::keyClick(&d, Qt::Key_2, Qt::KeypadModifier);
        EXPECT_EQ(d.Choice.Selection, 2);
        // Enter on a focused Rename accepts; it does not rename.
        QTest::keyClick(d.cmdRename, Qt::Key_Return);
    });
    r.p.main->cmdStart_Click();
    EXPECT_TRUE(stillOpen);
    // No name was asked for, so Return on the Rename button did not press it. The result holds the
    // second picture, the last one chosen.
    EXPECT_TRUE(r.p.inputProposals.empty());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(r.NewpData(), pictureLump(3, 1, {{{0, {9}}}, {}, {{0, {8}}}}));
}

TEST(DuplicateDialog, RenameAndRestoreWhileModal) {
    struct Case {
        const char* What;
        std::vector<std::optional<std::string>> Inputs;
        std::vector<std::string> Messages;  // why the names before the last were refused
        const char* NewName;                // nullptr: no rename pending
        bool Restore;
        std::vector<std::string> Written;
    } cases[] = {
        {"too long, then shorter",
         {"wall01x_long", "wall01x"},
         {"wall01x_long has more than 8 characters. Enter a name of 1 to 8 characters."},
         "WALL01X",
         false,
         {"PP_START", "NEWP", "WALL01X", "PP_END", "PNAMES"}},
        {"own name in lower case, then empty, then a new one",
         {"newp", "", "other"},
         {"NEWP is the entry's own name. Choose another name.", "The new name is empty. Enter a name of 1 to 8 characters."},
         "OTHER",
         false,
         {"PP_START", "NEWP", "OTHER", "PP_END", "PNAMES"}},
        {"refused, then cancelled", {"newp", std::nullopt}, {"NEWP is the entry's own name. Choose another name."}, nullptr,
         false, {"PP_START", "NEWP", "PP_END", "PNAMES"}},
        {"renamed, restored", {"other"}, {}, "OTHER", true, {"PP_START", "NEWP", "PP_END", "PNAMES"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        DuplicateRun r;
        frmDuplicate& d = *r.p.duplicate;
        // The answers are used up in order, one for each time the box opens, and nullopt stands
        // for a cancelled box. A refused name makes the box open again, so a case needs one input
        // more than it has messages, except where no name is refused and one input is enough as
        // well.
        r.p.inputAnswers = c.Inputs;
        WhenShown(&d, [&] {
            // Ticked first, so that the checks below can tell what a rename does to it: a taken
            // name unticks and disables the box, while a cancelled rename leaves it ticked.
            d.chkAlways->click();
            d.cmdRename->click();  // asks until a name is taken or the box is cancelled
            std::vector<std::string> told;
            for (const auto& [text, kind] : r.p.messages) told.push_back(text);
            EXPECT_EQ(told, c.Messages);
            // Each time again with what was typed.
            ASSERT_EQ(r.p.inputProposals.size(), c.Inputs.size());
            EXPECT_EQ(r.p.inputProposals[0], "NEWP");
            // After a refusal the box proposes what was typed before: "wall01x_long" comes back as
            // the second proposal. value() is fine here because a cancelled input can only be the
            // last one in these cases.
            for (std::size_t i = 1; i < c.Inputs.size(); ++i) EXPECT_EQ(r.p.inputProposals[i], c.Inputs[i - 1].value());
            if (c.NewName == nullptr) {
                EXPECT_EQ(d.cmdRename->text(), "Rename");
                EXPECT_FALSE(d.cmdAccept->isEnabled());
                EXPECT_TRUE(d.chkAlways->isChecked());
                // A cancelled rename decides nothing, so Accept is still disabled and a picture
                // has to be chosen first.
                QTest::mouseClick(d.picCWAD1, Qt::LeftButton);
                d.cmdAccept->click();
                return;
            }
            EXPECT_EQ(d.cmdRename->text(), "Restore");
            EXPECT_EQ(d.lblName->text().toStdString(), c.NewName);
            // A pending rename is an answer in itself, so Accept is enabled without a click on
            // either picture. The new name is shown in upper case, "other" as OTHER.
            EXPECT_TRUE(d.cmdAccept->isEnabled());
            EXPECT_FALSE(d.chkAlways->isChecked() || d.chkAlways->isEnabled());
            if (c.Restore) {
                // The same button takes the rename back. Accept stays enabled afterwards although
                // no picture was clicked.
                d.cmdRename->click();
                EXPECT_EQ(d.cmdRename->text(), "Rename");
                EXPECT_EQ(d.lblName->text(), "NEWP");
                EXPECT_TRUE(d.chkAlways->isEnabled() && d.cmdAccept->isEnabled());
            }
            d.cmdAccept->click();
        });
        r.p.main->cmdStart_Click();
        EXPECT_EQ(r.Written(), c.Written);
        // In every case NEWP is the first file's picture. With a rename the second file's picture
        // is added under the new name, and after a restore accepted without a click the first one
        // is kept.
        EXPECT_EQ(r.NewpData(), pictureLump(2, 2, {{{0, {1, 2}}}, {{0, {3, 4}}}}));
    }
}

TEST(DuplicateDialog, StopEscapeAndTheCloseBoxStopTheMerge) {
    struct Case {
        const char* What;
        std::function<void(frmDuplicate&)> Stop;
    } cases[] = {
        {"Stop", [](frmDuplicate& d) { d.cmdStop->click(); }},
        {"Escape", [](frmDuplicate& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](frmDuplicate& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        DuplicateRun r;
        frmDuplicate& d = *r.p.duplicate;
        WhenShown(&d, [&] {
            // A picture is chosen before each way of stopping, to show that a choice which was not
            // accepted does not count.
            QTest::mouseClick(d.picCWAD2, Qt::LeftButton);
            c.Stop(d);
        });
        r.p.main->cmdStart_Click();
        EXPECT_FALSE(d.isVisible());
        // The log ends right after the question, so nothing more was merged. The destination was
        // never there and must not appear, and the list and the fields keep their values for
        // another start.
        EXPECT_TRUE(r.p.main->rtfLog->toPlainText().endsWith(
            QString::fromStdString("Duplicate patch NEWP\nMerge stopped. " + r.p.dir.File("out.wad") + " is unchanged.\n")));
        EXPECT_TRUE(r.p.messages.empty());
        EXPECT_FALSE(std::filesystem::exists(r.p.dir.File("out.wad")));
        EXPECT_EQ(r.p.main->cmdStart->text(), "Start");
        EXPECT_EQ(r.p.List(), (std::vector<std::string>{r.a, r.b}));
        EXPECT_EQ(r.p.main->txtDest->text().toStdString(), r.p.dir.File("out.wad"));
        EXPECT_EQ(r.p.quits, 0);
    }
}

TEST(MainWindow, StartBecomesStopAndExitStopsTheRun) {
    struct Case {
        const char* What;
        bool Exit;
    } cases[] = {{"Stop", false}, {"Exit", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        DuplicateRun r;
        r.p.config.Set("AutoPilot", 1);  // no dialog: the run goes on until it is stopped
        QString during;
        // Fires at the first log line, which lets the window's events run.
        QTimer::singleShot(0, [&] {
            during = r.p.main->cmdStart->text();
            (c.Exit ? r.p.main->cmdExit : r.p.main->cmdStart)->click();
        });
        r.p.main->cmdStart_Click();
        EXPECT_EQ(during, "Stop");
        EXPECT_TRUE(r.p.main->rtfLog->toPlainText().endsWith(
            QString::fromStdString("Merge stopped. " + r.p.dir.File("out.wad") + " is unchanged.\n")));
        EXPECT_FALSE(std::filesystem::exists(r.p.dir.File("out.wad")));
        EXPECT_EQ(r.p.main->cmdStart->text(), "Start");
        // Exit during a run stops the merge first, which the log line above shows, and then quits
        // once. Stop leaves the program running.
        EXPECT_EQ(r.p.quits, c.Exit ? 1 : 0);
    }
}

TEST(MainWindow, ATypedDestinationGetsWadAndIsReplacedOnlyWhenTheUserAgrees) {
    DuplicateRun r;
    r.p.config.Set("AutoPilot", 1);
    const std::string out = r.p.dir.File("out.wad");
    const ByteString before = textBytes("an earlier destination");
    // A typed name without ".wad" gets it; a new file is not asked about.
    r.p.main->txtDest->setText(QString::fromStdString(r.p.dir.File("out")));
    r.p.main->cmdStart_Click();
    EXPECT_EQ(r.p.main->txtDest->text().toStdString(), out);
    EXPECT_TRUE(r.p.confirmQuestions.empty());
    ASSERT_TRUE(std::filesystem::exists(out));

    const QString logBefore = r.p.main->rtfLog->toPlainText();
    struct Case {
        const char* What;
        std::string Field, Browsed;  // Browsed: what the Browse dialog returned first, or empty
        std::vector<bool> Answers;
        std::string Question;  // empty: not asked
        bool Replaced;
    } cases[] = {
        {"typed, declined", out, "", {false}, out + " already exists.\nDo you want to replace it?", false},
        {"typed, agreed", out, "", {true}, out + " already exists.\nDo you want to replace it?", true},
        {"browsed: the dialog asked", "", out, {}, "", true},
        {"browsed, then typed again", out, out, {false}, "", true},
        {"a PWAD", r.b, "", {false}, r.b + " already exists and is one of the PWADs to merge.\nDo you want to replace it?",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case begins with the same old destination, since an earlier case may have replaced
        // it.
        r.p.dir.Write("out.wad", before);
        const ByteString pwadBefore = readFile(r.b);
        r.p.confirmQuestions.clear();
        // Where no question is expected, the answer is No or the queue is empty, which also means
        // No. An unexpected question would therefore keep the file and fail the Replaced check
        // too.
        r.p.confirmAnswers = c.Answers;
        r.p.main->txtDest->setText("");
        if (!c.Browsed.empty()) {
            r.p.saveAnswer = c.Browsed;
            r.p.main->cmdBrowseDest_Click();
        }
        // Typing the path that was just browsed does not cancel the agreement given in the dialog:
        // the fourth case sets the same text again and is still not asked.
        if (!c.Field.empty()) r.p.main->txtDest->setText(QString::fromStdString(c.Field));
        r.p.main->cmdStart_Click();
        const std::string field = r.p.main->txtDest->text().toStdString();
        EXPECT_EQ(r.p.confirmQuestions, c.Question.empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{c.Question});
        const ByteString now = readFile(field);
        // The file named by the field is compared with what it held before the run: the old text
        // for out.wad, or the PWAD's own bytes when the destination is b.wad.
        EXPECT_EQ(now != (field == out ? before : pwadBefore), c.Replaced);
        if (!c.Replaced) {
            // Declined: only that is logged.
            EXPECT_EQ(r.p.main->rtfLog->toPlainText(),
                      logBefore + QString::fromStdString("Merge cancelled. " + field + " is unchanged.\n"));
        }
        // The PWAD and the log are put back, so the next case merges the same input and its log
        // can again be compared with logBefore.
        r.p.dir.Write("b.wad", pwadBefore);
        r.p.main->rtfLog->setPlainText(logBefore);
    }
    // Browsing a name the dialog could not ask about (".wad" added after it) asks at Start.
    r.p.confirmQuestions.clear();
    r.p.saveAnswer = r.p.dir.File("out");
    r.p.main->cmdBrowseDest_Click();
    r.p.main->cmdStart_Click();
    // The dialog was answered with "out", which is not the file that would be replaced. The field
    // became out.wad, which exists from the last case, so the agreement does not cover it.
    EXPECT_EQ(r.p.confirmQuestions.size(), 1u);
}

TEST(PlanWindow, ShowsThePlanAndAsksWriteOrCancel) {
    const std::vector<std::pair<std::string, std::int32_t>> plan{
        {"Plan:", 0}, {"freedm.wad:", 1}, {"Not carried: 592 lumps (sounds, music, DEHACKED, palettes, demos)", 2}};
    struct Case {
        const char* What;
        std::function<void(frmPlan&)> Answer;
        bool Write;
    } cases[] = {
        {"Write", [](frmPlan& w) { w.cmdWrite->click(); }, true},
        {"Enter", [](frmPlan& w) { QTest::keyClick(&w, Qt::Key_Return); }, true},
        {"Cancel", [](frmPlan& w) { w.cmdCancel->click(); }, false},
        {"Escape", [](frmPlan& w) { QTest::keyClick(&w, Qt::Key_Escape); }, false},
        {"close box", [](frmPlan& w) { w.close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        frmPlan window(nullptr);
        QString shown;
        // Ask returns only when the window closes, so the answer has to be arranged before the
        // call, and the text is copied while the window is still open.
        WhenShown(&window, [&] {
            shown = window.txtPlan->toPlainText();
            EXPECT_EQ(window.windowTitle(), "Plan");
            EXPECT_TRUE(window.cmdWrite->isDefault());
            EXPECT_EQ(window.txtPlan->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            c.Answer(window);
        });
        EXPECT_EQ(window.Ask(plan), c.Write);
        // Indents of 0, 1 and 2 become 0, 2 and 4 spaces, and each line of the plan ends with a
        // line break, the last one included.
        EXPECT_EQ(shown, "Plan:\n  freedm.wad:\n    Not carried: 592 lumps (sounds, music, DEHACKED, palettes, demos)\n");
    }
}

TEST(MainWindow, ThePlanIsAskedAfterTheLastAnswerAndBeforeTheDestination) {
    for (bool write : {true, false}) {
        SCOPED_TRACE(write ? "Write" : "Cancel");
        DuplicateRun r;
        r.p.writePlan = write;
        // The duplicate is answered in both rounds, so only the answer to the plan decides whether
        // a file is written.
        WhenShown(r.p.duplicate.get(), [&] {
            QTest::mouseClick(r.p.duplicate->picCWAD2, Qt::LeftButton);
            r.p.duplicate->cmdAccept->click();
        });
        r.p.main->cmdStart_Click();
        ASSERT_EQ(r.p.plans.size(), 1u);
        EXPECT_EQ(r.p.plans[0][0], "Plan:");
        // Choosing the second picture replaces the NEWP that a.wad brought in, which counts as one
        // replaced and none new. The four spaces are the line's indent of 2 as the fixture records
        // it.
        EXPECT_TRUE(std::find(r.p.plans[0].begin(), r.p.plans[0].end(),
                              "    Patches: 0 new, 1 replaced, 0 identical, 0 kept, 0 renamed") != r.p.plans[0].end());
        const QString log = r.p.main->rtfLog->toPlainText();
        EXPECT_TRUE(log.contains("Plan:\n  a.wad:\n"));
        EXPECT_EQ(std::filesystem::exists(r.p.dir.File("out.wad")), write);
        if (!write) {
            EXPECT_TRUE(log.endsWith(
                QString::fromStdString("Merge stopped. " + r.p.dir.File("out.wad") + " is unchanged.\n")));
        }
    }
}

TEST(MainWindow, ReplacingAPwadThatWouldLoseLumpsIsAskedEvenAfterBrowse) {
    DuplicateRun r;
    r.p.config.Set("AutoPilot", 1);
    // The file keeps its path, so the list entry still fits, but it gains a sound lump. Only
    // MergePatches is set, so DSPISTOL would not be carried over and would be lost if the result
    // replaced b.wad.
    r.b = r.p.dir.Write("b.wad", WadBuilder()
                                     .marker("P_START")
                                     .lump("NEWP", pictureLump(3, 1, {{{0, {9}}}, {}, {{0, {8}}}}))
                                     .marker("P_END")
                                     .lump("DSPISTOL", filled(8, 1))
                                     .bytes());
    const ByteString before = readFile(r.b);
    // The Browse dialog asked about replacing the file; the loss was not named there.
    r.p.saveAnswer = r.b;
    r.p.main->cmdBrowseDest_Click();
    r.p.confirmAnswers = {false};
    r.p.main->cmdStart_Click();
    // A browsed destination is normally not asked about again at Start. Here it is, because
    // replacing the file would also drop a lump, and the question names how many and of what kind.
    // The refusal must leave the file's bytes as they were.
    EXPECT_EQ(r.p.confirmQuestions,
              std::vector<std::string>{r.b + " already exists and is one of the PWADs to merge.\n1 of its lumps will "
                                             "not be in the result (sounds).\nDo you want to replace it?"});
    EXPECT_EQ(readFile(r.b), before);
    EXPECT_TRUE(r.p.main->rtfLog->toPlainText().endsWith(
        QString::fromStdString("Merge cancelled. " + r.b + " is unchanged.\n")));
}
