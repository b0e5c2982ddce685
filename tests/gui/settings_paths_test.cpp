// Settings through the main window (a field with a line break, over-long
// remembered paths), and paths whose bytes are not UTF-8 through its fields and
// list.
#include "appfixture.h"
#include "frmMain.h"
#include "modDialog.h"
#include "modPath.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

using namespace fixture;

namespace {

std::vector<std::string> LumpNames(const std::string& Path) {
    std::vector<std::string> names;
    for (const LumpRecord& lump : ReadLumps(Path)) names.push_back(lump.Name);
    return names;
}

// The main window over a settings file, its message boxes recorded.
struct Window {
    TempDir dir;
    clsConfig config;
    clsPlatform platform;
    std::vector<std::string> messages;
    std::unique_ptr<frmMain> main;

    explicit Window(const std::string& ConfigText) {
        dir.Write("torvanel.cfg", textBytes(ConfigText));
        config = LoadConfig(dir.File("torvanel.cfg"));
        platform.ProgramFolder = dir.File("");
        platform.ConfigFile = dir.File("torvanel.cfg");
        platform.Message = [this](QWidget*, const std::string& Text, MessageKind) { messages.push_back(Text); };
        platform.Confirm = [](QWidget*, const std::string&) { return true; };
        platform.Quit = [] {};
        main = std::make_unique<frmMain>(config, platform);
    }
    std::string Log() const { return main->rtfLog->toPlainText().toStdString(); }
};

}  // namespace

// A line break typed or pasted into a field used to be saved as is, and the
// next start failed on the key it seemed to give twice.
TEST(MainWindow, AFieldWithALineBreakIsRefusedWithAMessageAndTheNextStartWorks) {
    Window w("LastIWAD\t/i.wad\r\n");
    w.main->txtIWAD->setText("/x.wad\nMergePatches\t1");
    w.main->txtDest->setText("/out.wad");
    w.main->cmdExit_Click();
    EXPECT_EQ(w.messages, std::vector<std::string>{"The setting LastIWAD was not saved: its value holds a line break."});
    std::vector<std::string> ignored;
    clsConfig next = LoadConfig(w.platform.ConfigFile, &ignored);
    EXPECT_TRUE(ignored.empty());
    EXPECT_FALSE(next.Exists("LastIWAD"));
    EXPECT_EQ(next.Get("LastDest"), "/out.wad");
}

TEST(MainWindow, OverLongRememberedPathsAreIgnoredWithALine) {
    const std::string huge(8u << 20, 'p');
    Window w("LastIWAD\t/" + huge + "\r\nLastPWADs\t/w/a.wad\t/" + huge + "\t/w/b.wad\r\n");
    EXPECT_EQ(w.main->txtIWAD->text(), "");
    EXPECT_EQ(w.main->PWADs(), (std::vector<std::string>{"/w/a.wad", "/w/b.wad"}));
    const std::string line = ": an entry of 8388609 bytes was ignored: a path is at most 4095 bytes.";
    EXPECT_NE(w.Log().find("LastIWAD" + line), std::string::npos);
    EXPECT_NE(w.Log().find("LastPWADs" + line), std::string::npos);
}

TEST(Paths, NamesThatAreNotUtf8KeepTheirBytes) {
    TempDir dir;
    // Latin-1: "café" and "dépôt" as one byte per letter.
    const std::string folder = dir.File("d\xe9p\xf4t");
    std::filesystem::create_directory(folder);
    const std::string iwad = folder + "/caf\xe9.wad";
    dir.Write("d\xe9p\xf4t/caf\xe9.wad", WadBuilder("IWAD").lump("PLAYPAL", playpalLump()).bytes());
    const QString shown = ShownPath(iwad);
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("d\xef\xbf\xbdp\xef\xbf\xbdt/caf\xef\xbf\xbd.wad")));
    // From a dialog or a typed text that shows the replacement characters, the name on disk.
    EXPECT_EQ(PathFromQt(shown), iwad);
    EXPECT_EQ(PathFromQt(QString::fromUtf8(dir.File("plain.wad"))), dir.File("plain.wad"));
    // A dropped file's URL, as a file manager sends it.
    const QUrl dropped = QUrl::fromEncoded("file:///tmp/caf%E9%201.wad");
    EXPECT_EQ(PathFromUrlPath(dropped.path(QUrl::FullyEncoded).toLatin1()), "/tmp/caf\xe9 1.wad");

    const std::string pwad = folder + "/\xe0.wad";
    dir.Write("d\xe9p\xf4t/\xe0.wad",
              WadBuilder().marker("P_START").lump("NEWP", filled(8, 1)).marker("P_END").bytes());
    const std::string dest = folder + "/s\xfbr.wad";
    Window w("LastIWAD\t" + iwad + "\r\nMergePatches\t1\r\nAutoPilot\t1\r\nLastDest\t" + dest +
             "\r\nLastPWADs\t" + pwad + "\r\n");
    EXPECT_EQ(w.main->txtIWAD->text(), shown);
    EXPECT_EQ(PathField(w.main->txtIWAD), iwad);
    EXPECT_EQ(w.main->PWADs(), std::vector<std::string>{pwad});
    w.main->cmdStart_Click();
    EXPECT_TRUE(w.messages.empty()) << w.messages.front();
    EXPECT_NE(w.Log().find("Finished."), std::string::npos) << w.Log();
    EXPECT_EQ(LumpNames(dest), (std::vector<std::string>{"PP_START", "NEWP", "PP_END", "PNAMES"}));
    // Written back as they were.
    w.main->cmdExit_Click();
    clsConfig next = LoadConfig(w.platform.ConfigFile);
    EXPECT_EQ(next.Get("LastIWAD"), iwad);
    EXPECT_EQ(next.Get("LastDest"), dest);
    EXPECT_EQ(next.Get("LastPWADs"), pwad);
    // A field the user edits is the text typed.
    w.main->txtIWAD->setText(QString::fromUtf8(dir.File("typed.wad")));
    EXPECT_EQ(PathField(w.main->txtIWAD), dir.File("typed.wad"));
}
