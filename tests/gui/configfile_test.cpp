// Where the configuration file lives: beside a program whose folder holds a
// writable torvanel.cfg, else the per-user file, seeded from the shipped one
// on the first start and written at exit.
#include "appfixture.h"
#include "clsError.h"
#include "frmMain.h"
#include "modConfig.h"
#include "modDialog.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/mount.h>

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// Turns raw bytes into a string unchanged, so the comparisons below include tabs and carriage
// returns, and a failed one prints readable text.
std::string Text(const ByteString& Data) { return std::string(Data.begin(), Data.end()); }

// The exit test spells out these same two lines with another LastIWAD, byte for byte, so a change
// here has to be made there as well.
const std::string Shipped = "LastIWAD\t/usr/share/games/doom/freedoom2.wad\r\nMergeMaps\t1\r\n";

// A program tree as a package installs it: bin/ without a configuration and
// share/torvanel/ with the shipped one; home/ for the per-user folder.
struct Tree {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // three paths below are built from it.
    TempDir dir;
    std::string bin = dir.File("usr/bin"), shared = dir.File("usr/share/torvanel"), user = dir.File("home/torvanel");

    // The folder named by user is deliberately not created. One test checks that it stays absent,
    // others that choosing a file creates it.
    Tree() {
        fs::create_directories(bin);
        fs::create_directories(shared);
        dir.Write("usr/share/torvanel/torvanel.cfg", Bytes(Shipped));
    }
    std::string Choose(const std::string& Program) const { return ChooseConfigFile(Program, {shared}, user); }
};

// A read-only bind mount of Source at Target, undone at the end of the scope.
struct ReadOnlyMount {
    std::string target;
    bool mounted = false;
    std::string failure;

    // An empty failure afterwards means that both mount calls worked. A test has to look at it
    // before it relies on the folder being read-only.
    ReadOnlyMount(const std::string& Source, const std::string& Target) : target(Target) {
        if (mount(Source.c_str(), Target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            failure = std::strerror(errno);
            return;
        }
        // Set between the two calls, so a bind that worked is undone even when the remount after
        // it fails.
        mounted = true;
        // Linux ignores MS_RDONLY on the call that makes a bind mount, so the read-only flag needs
        // this second call, a remount of the same target.
        if (mount(nullptr, Target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            failure = std::strerror(errno);
    }
    ~ReadOnlyMount() {
        // MNT_DETACH takes the mount out of the tree at once even if something still has a file
        // open there, where a plain unmount would fail as busy.
        if (mounted) umount2(target.c_str(), MNT_DETACH);
    }
};

}  // namespace

TEST(ConfigFile, UserFolderFollowsXdgConfigHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string folder;
    };
    // An empty or relative XDG value counts as unset and falls back to .config below the home
    // folder. With no usable home either, the result is an empty string, not a path.
    for (const Case& c : std::vector<Case>{{"/x/cfg", "/home/u", "/x/cfg/torvanel"},
                                           {nullptr, "/home/u", "/home/u/.config/torvanel"},
                                           {"", "/home/u", "/home/u/.config/torvanel"},
                                           {"relative/cfg", "/home/u", "/home/u/.config/torvanel"},
                                           {nullptr, nullptr, ""},
                                           {nullptr, "", ""}})
        EXPECT_EQ(UserConfigFolder(c.xdg, c.home), c.folder) << (c.xdg ? c.xdg : "(unset)");
}

TEST(ConfigFile, StartFolderIsTheProgramsOwnOnlyWhileItsSettingsLiveThere) {
    struct Case {
        const char* config;
        const char* home;
        std::string start;
    };
    // The first row has the configuration in the program's folder, so the start is there. In the
    // others it lives elsewhere and the home folder is used, unless that is unset or relative,
    // which leads back to the program's folder.
    for (const Case& c : std::vector<Case>{{"/opt/tv/torvanel.cfg", "/home/u", "/opt/tv"},
                                           {"/home/u/.config/torvanel/torvanel.cfg", "/home/u", "/home/u"},
                                           {"/home/u/.config/torvanel/torvanel.cfg", nullptr, "/opt/tv"},
                                           {"/home/u/.config/torvanel/torvanel.cfg", "relative", "/opt/tv"}})
        EXPECT_EQ(StartFolder("/opt/tv", c.config, c.home), c.start) << c.config << " " << (c.home ? c.home : "(unset)");
}

TEST(ConfigFile, SharedFolderIsFoundFromTheProgramsOwnFolderFirst) {
    std::vector<std::string> folders = SharedDataFolders("/opt/t/bin");
    ASSERT_FALSE(folders.empty());
    // Only the first entry is pinned: bin is replaced by its sibling share/torvanel. What follows
    // it in the list is left open.
    EXPECT_EQ(folders[0], "/opt/t/share/torvanel");
}

TEST(ConfigFile, WritableFileBesideTheProgramIsUsedAsItIs) {
    Tree t;
    std::string beside = t.dir.Write("usr/bin/torvanel.cfg", Bytes("AutoPilot\t1\r\n"));
    EXPECT_EQ(t.Choose(t.bin), beside);
    // Not even the folder may appear: with a writable file beside the program, the per-user place
    // is left untouched.
    EXPECT_FALSE(fs::exists(t.user));
    EXPECT_EQ(Text(ReadFile(beside)), "AutoPilot\t1\r\n");
}

TEST(ConfigFile, InstalledProgramSeedsThePerUserFileOnceFromTheShippedOne) {
    Tree t;
    std::string user = t.user + "/torvanel.cfg";
    EXPECT_EQ(t.Choose(t.bin), user);
    EXPECT_EQ(Text(ReadFile(user)), Shipped);
    // Seeding must not drop a second file beside the program, because a later start would then
    // pick that one instead.
    EXPECT_FALSE(fs::exists(t.bin + "/torvanel.cfg"));
    // A later start keeps what the last exit wrote.
    t.dir.Write("home/torvanel/torvanel.cfg", Bytes("LastIWAD\tmine.wad\r\n"));
    EXPECT_EQ(t.Choose(t.bin), user);
    EXPECT_EQ(Text(ReadFile(user)), "LastIWAD\tmine.wad\r\n");
    // A program folder that cannot even exist (below a file) is the same case.
    std::string blocker = t.dir.Write("file", {});
    // A second folder is needed because t.user already holds a file by now, so it could no longer
    // show that seeding took place.
    TempDir other;
    EXPECT_EQ(ChooseConfigFile(blocker + "/bin", {t.shared}, other.File("torvanel")),
              other.File("torvanel/torvanel.cfg"));
    EXPECT_EQ(Text(ReadFile(other.File("torvanel/torvanel.cfg"))), Shipped);
}

TEST(ConfigFile, ReadOnlyPortableCopySeedsThePerUserFileFromItsOwnFile) {
    Tree t;
    fs::create_directories(t.dir.File("portable-src"));
    t.dir.Write("portable-src/torvanel.cfg", Bytes("MergeFlats\t1\r\n"));
    // No write bit on the source: a copy that simply took over these permissions would fail the
    // last check of this test.
    fs::permissions(t.dir.File("portable-src/torvanel.cfg"), fs::perms::owner_read | fs::perms::group_read);
    std::string program = t.dir.File("portable");
    fs::create_directories(program);
    // Root may write despite missing permission bits, and mounting usually needs root's rights, so
    // the folder itself is made read-only. Being declared after the tree, the mount is undone
    // before the tree is destroyed.
    ReadOnlyMount ro(t.dir.File("portable-src"), program);
    if (!ro.failure.empty()) GTEST_SKIP() << "no read-only bind mount here: " << ro.failure;
    std::string user = t.user + "/torvanel.cfg";
    EXPECT_EQ(t.Choose(program), user);
    EXPECT_EQ(Text(ReadFile(user)), "MergeFlats\t1\r\n");
    // The copy is the user's to write, though its source was read-only.
    EXPECT_TRUE((fs::status(user).permissions() & fs::perms::owner_write) != fs::perms::none);
}

TEST(ConfigFile, MissingShippedFileOrUnwritableUserFolderFails) {
    Tree t;
    fs::remove(t.shared + "/torvanel.cfg");
    try {
        t.Choose(t.bin);
        FAIL() << "no error";
    } catch (const clsError& error) {
        // The message names the places searched in order, first the program's folder and then the
        // shared one.
        EXPECT_EQ(error.Description, "No torvanel.cfg to start from in " + t.bin + ", " + t.shared + ".");
    }
    EXPECT_FALSE(fs::exists(t.user + "/torvanel.cfg"));

    // A fresh tree, since the first has lost its shipped file and would fail for that reason
    // instead. Here the seed exists, but the user folder would lie below a regular file and cannot
    // be created.
    Tree u;
    std::string blocker = u.dir.Write("home-file", {});
    try {
        ChooseConfigFile(u.bin, {u.shared}, blocker + "/torvanel");
        FAIL() << "no error";
    } catch (const clsError& error) {
        // Finding the text at position 0 means that the message starts with the path. The system's
        // reason after the colon is left open.
        EXPECT_EQ(error.Description.rfind(blocker + "/torvanel/torvanel.cfg: ", 0), 0u) << error.Description;
    }
}

TEST(ConfigFile, ExitWritesThePerUserFileAndLeavesTheShippedOneAlone) {
    Tree t;
    clsPlatform platform;
    platform.ProgramFolder = t.bin;
    platform.ConfigFile = t.Choose(t.bin);
    std::vector<std::string> messages;
    // Messages are collected instead of shown, so the test can check that saving reported nothing.
    platform.Message = [&](QWidget*, const std::string& Text, MessageKind) { messages.push_back(Text); };
    // Replaced by nothing, so that the click on Exit returns here and the written files can be
    // read.
    platform.Quit = [] {};
    clsConfig config = LoadConfig(platform.ConfigFile);
    frmMain main(config, platform);
    EXPECT_EQ(main.txtIWAD->text(), "/usr/share/games/doom/freedoom2.wad");
    main.txtIWAD->setText("/games/doom2.wad");
    main.cmdExit_Click();
    EXPECT_TRUE(messages.empty());
    // Only the edited value differs. The untouched MergeMaps line keeps its place, its tab and its
    // line end.
    EXPECT_EQ(Text(ReadFile(t.user + "/torvanel.cfg")), "LastIWAD\t/games/doom2.wad\r\nMergeMaps\t1\r\n");
    EXPECT_EQ(Text(ReadFile(t.shared + "/torvanel.cfg")), Shipped);
}
