// The configuration file without a window: keys read without case and written
// back in order, damaged files, values that would not read back, a file replaced
// whole or not at all, and where the file lives (beside the program or per user,
// seeded from the shipped one).
#include "clsError.h"
#include "configtree.h"
#include "modConfig.h"
#include "wadfixture.h"

#include "expectthrow.h"
#include "filesizelimit.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// A read-only bind mount of Source at Target, undone at the end of the scope.
struct ReadOnlyMount {
    // Kept because the destructor unmounts by path, after the constructor's arguments are gone.
    std::string target;
    // Tracks the bind mount alone. If the bind succeeds and the remount fails, this is true while
    // failure is set, so the destructor still undoes the mount.
    bool mounted = false;
    // Empty when the read-only mount is in place, otherwise the system's reason. Callers must test
    // this rather than mounted.
    std::string failure;

    // Works in two steps because Linux does not apply MS_RDONLY while creating a bind mount: the
    // folder is bound first, then remounted read-only. A failed bind returns early, as there is
    // nothing to remount.
    ReadOnlyMount(const std::string& Source, const std::string& Target) : target(Target) {
        if (mount(Source.c_str(), Target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            failure = std::strerror(errno);
            return;
        }
        mounted = true;
        if (mount(nullptr, Target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            failure = std::strerror(errno);
    }
    // MNT_DETACH takes the mount out of the tree even while something below it is still open.
    // Declare this object after the temporary folder, so that it unmounts before the folder is
    // deleted.
    ~ReadOnlyMount() {
        if (mounted) umount2(target.c_str(), MNT_DETACH);
    }
};

}  // namespace

TEST(Config, ReadsKeysWithoutCaseAndWritesThemBackInOrder) {
    TempDir dir;
    // Mixes what a hand-edited file may hold: spaces around a line, a line without a tab, an empty
    // value, a blank line, a second tab inside a value and a bare line feed at the end.
    std::string path = dir.Write("c.cfg", textBytes("  autopilot\t1\r\nno tab here\r\nLastIWAD\t/a b/doom2.wad  \r\n"
                                                "MergeMaps\t\r\n\r\nExtra\tx\ty\n"));
    clsConfig config = LoadConfig(path);
    EXPECT_TRUE(config.Flag("AutoPilot"));
    EXPECT_EQ(config.Get("LASTIWAD"), "/a b/doom2.wad");
    EXPECT_FALSE(config.Flag("MergeMaps"));
    EXPECT_EQ(config.Get("extra"), "x\ty");
    EXPECT_FALSE(config.Flag("MergeFlats"));  // missing: read as off, and added
    config.Set("AUTOPILOT", 0);
    SaveConfig(config, path);
    // The line without a tab and the blank line are gone, and each line now ends in CR LF. The key
    // keeps the file's spelling, autopilot, although Set was given AUTOPILOT. MergeFlats comes
    // last because the Flag call above added it.
    EXPECT_EQ(Text(readFile(path)),
              "autopilot\t0\r\nLastIWAD\t/a b/doom2.wad\r\nMergeMaps\t\r\nExtra\tx\ty\r\nMergeFlats\t\r\n");
    clsConfig empty = LoadConfig(dir.Write("e.cfg", {}));
    EXPECT_EQ(empty.Count(), 0u);
    // A value counts as set when it reads as a number other than zero. Empty text and text that is
    // no number are off, while a sign or a leading space does no harm.
    EXPECT_FALSE(clsConfig::ValueIsSet("0") || clsConfig::ValueIsSet("") || clsConfig::ValueIsSet("x"));
    EXPECT_TRUE(clsConfig::ValueIsSet("1") && clsConfig::ValueIsSet("-3") && clsConfig::ValueIsSet(" 2"));
}

TEST(Config, AMissingFileFailsAndAKeyGivenTwiceIsIgnored) {
    TempDir dir;
    // The unit that raised it, not the window, is its source.
    EXPECT_THROW_ERROR(LoadConfig(dir.File("none.cfg")), clsError, "modConfig.LoadConfig", ENOENT,
                       dir.File("none.cfg") + ": No such file or directory");
    // A pipe in its place would hold the start for good.
    const std::string fifo = dir.File("fifo.cfg");
    // Opening a FIFO for reading blocks until a writer appears, so LoadConfig has to look at the
    // file type before it opens the path. The error carries -1 because no system call failed,
    // unlike ENOENT above.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW_ERROR(LoadConfig(fifo), clsError, "modConfig.LoadConfig", -1, fifo + " is not a regular file.");
    // A damaged file never stops the start: the first line of a key holds.
    std::string path = dir.Write("c.cfg", textBytes("AutoPilot\t1\r\nMergeMaps\t1\r\nautoPILOT\t0\r\n"));
    std::vector<std::string> ignored;
    clsConfig config = LoadConfig(path, &ignored);
    EXPECT_TRUE(config.Flag("AutoPilot"));
    EXPECT_TRUE(config.Flag("MergeMaps"));
    // Lines count from 1, and the message quotes the key as the repeated line spells it, not as
    // the first one did.
    EXPECT_EQ(ignored, std::vector<std::string>{"Line 3 of " + path + " was ignored: the setting autoPILOT appears twice."});
}

TEST(Settings, AValueThatWouldNotReadBackIsLeftOutAndNamed) {
    TempDir dir;
    // The line break would split LastIWAD into two lines, and the trailing space of LastDest would
    // be trimmed on loading. The tab in LastPWADs is harmless, since only the first tab of a line
    // separates key from value.
    clsConfig config;
    config.Set("LastIWAD", "/a/doom2.wad\n/b.wad");
    config.Set("MergePatches", 1);
    config.Set("LastDest", "/out/merged.wad ");
    config.Set("LastPWADs", "/w/a.wad\t/w/b.wad");
    const std::string path = dir.File("torvanel.cfg");
    // Values that cannot be kept are returned as messages rather than thrown, so one bad value
    // does not cost the user the other settings.
    EXPECT_EQ(SaveConfig(config, path), (std::vector<std::string>{
                                            "The setting LastIWAD was not saved: its value holds a line break.",
                                            "The setting LastDest was not saved: its value ends in a space, which "
                                            "reading it back would drop.",
                                        }));
    std::vector<std::string> ignored;
    clsConfig back = LoadConfig(path, &ignored);
    EXPECT_TRUE(ignored.empty());
    EXPECT_EQ(back.Entries(), (std::vector<std::pair<std::string, std::string>>{
                                  {"MergePatches", "1"}, {"LastPWADs", "/w/a.wad\t/w/b.wad"}}));
}

TEST(Settings, TheFileIsReplacedWholeOrNotAtAll) {
    TempDir dir;
    // The real file gets a folder of its own, so the count at the end sees a leftover written
    // beside the target and not the link.
    std::filesystem::create_directory(dir.File("real"));
    const std::string target = dir.Write("real/torvanel.cfg", textBytes("AutoPilot\t1\r\nMergeMaps\t1\r\n"));
    // Owner-only permissions differ from what a newly created file gets under a common umask, so a
    // replacement that forgot to carry them over would show.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string link = dir.File("torvanel.cfg");
    std::filesystem::create_symlink(target, link);
    clsConfig config = LoadConfig(link);
    // 20000 bytes do not fit under the 4096-byte limit set below, so the save fails on its size.
    config.Set("LastPWADs", std::string(20000, 'p'));

    // A file size limit: the write fails, the old settings stay whole.
    std::string failure;
    // The limit lives inside the try block, so it is lifted before the file is read back and saved
    // again. If nothing is thrown, failure stays empty and the comparison below fails.
    try {
        const testwad::FileSizeLimit limit(4096);
        SaveConfig(config, link);
    } catch (const clsError& error) {
        failure = error.Description;
    }
    // The message names the path the caller passed, the link, not the file it resolves to.
    EXPECT_EQ(failure, "Cannot write " + link + ": File too large");
    EXPECT_EQ(Text(readFile(target)), "AutoPilot\t1\r\nMergeMaps\t1\r\n");

    // Written: the link stays a link, the file keeps its permissions, nothing is left beside it.
    config.Set("LastPWADs", "/w/a.wad");
    EXPECT_TRUE(SaveConfig(config, link).empty());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Text(readFile(target)), "AutoPilot\t1\r\nMergeMaps\t1\r\nLastPWADs\t/w/a.wad\r\n");
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("real")), {}), 1);
}

TEST(ConfigFile, UserFolderFollowsXdgConfigHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string folder;
    };
    // An empty or relative XDG_CONFIG_HOME counts as unset, as the XDG rules ask. With no usable
    // home either, the result is empty, meaning there is no per-user folder.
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
    // Settings beside the program give its own folder. Settings elsewhere give the home folder,
    // but only if that is an absolute path; otherwise the program's folder is used again.
    for (const Case& c : std::vector<Case>{{"/opt/tv/torvanel.cfg", "/home/u", "/opt/tv"},
                                           {"/home/u/.config/torvanel/torvanel.cfg", "/home/u", "/home/u"},
                                           {"/home/u/.config/torvanel/torvanel.cfg", nullptr, "/opt/tv"},
                                           {"/home/u/.config/torvanel/torvanel.cfg", "relative", "/opt/tv"}})
        EXPECT_EQ(StartFolder("/opt/tv", c.config, c.home), c.start) << c.config << " " << (c.home ? c.home : "(unset)");
}

TEST(ConfigFile, SharedFolderIsFoundFromTheProgramsOwnFolderFirst) {
    // The folder is derived from the program's own: /opt/t/bin leads to /opt/t/share/torvanel, so
    // an installation outside the usual places finds its data first.
    std::vector<std::string> folders = SharedDataFolders("/opt/t/bin");
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders[0], "/opt/t/share/torvanel");
}

TEST(ConfigFile, WritableFileBesideTheProgramIsUsedAsItIs) {
    Tree t;
    std::string beside = t.dir.Write("usr/bin/torvanel.cfg", textBytes("AutoPilot\t1\r\n"));
    EXPECT_EQ(t.Choose(t.bin), beside);
    // Choosing the file beside the program must not create the per-user folder as a side effect.
    EXPECT_FALSE(fs::exists(t.user));
    EXPECT_EQ(Text(readFile(beside)), "AutoPilot\t1\r\n");
}

TEST(ConfigFile, InstalledProgramSeedsThePerUserFileOnceFromTheShippedOne) {
    Tree t;
    std::string user = t.user + "/torvanel.cfg";
    EXPECT_EQ(t.Choose(t.bin), user);
    EXPECT_EQ(Text(readFile(user)), Shipped);
    EXPECT_FALSE(fs::exists(t.bin + "/torvanel.cfg"));
    // A later start keeps what the last exit wrote.
    t.dir.Write("home/torvanel/torvanel.cfg", textBytes("LastIWAD\tmine.wad\r\n"));
    EXPECT_EQ(t.Choose(t.bin), user);
    EXPECT_EQ(Text(readFile(user)), "LastIWAD\tmine.wad\r\n");
    // A program folder that cannot even exist (below a file) is the same case.
    std::string blocker = t.dir.Write("file", {});
    // A fresh folder holds no settings yet, so the seeding has to happen again here.
    TempDir other;
    EXPECT_EQ(ChooseConfigFile(blocker + "/bin", {t.shared}, other.File("torvanel")),
              other.File("torvanel/torvanel.cfg"));
    EXPECT_EQ(Text(readFile(other.File("torvanel/torvanel.cfg"))), Shipped);
}

TEST(ConfigFile, ReadOnlyPortableCopySeedsThePerUserFileFromItsOwnFile) {
    Tree t;
    fs::create_directories(t.dir.File("portable-src"));
    t.dir.Write("portable-src/torvanel.cfg", textBytes("MergeFlats\t1\r\n"));
    // Without the owner's write bit, a copy that took over the source's permissions would leave a
    // per-user file that cannot be saved. The last check of this test looks for that bit.
    fs::permissions(t.dir.File("portable-src/torvanel.cfg"), fs::perms::owner_read | fs::perms::group_read);
    std::string program = t.dir.File("portable");
    fs::create_directories(program);
    // A read-only mount is used because permission bits do not stop root from writing. Mounting
    // itself needs privileges, so the test is skipped where it is refused.
    ReadOnlyMount ro(t.dir.File("portable-src"), program);
    if (!ro.failure.empty()) GTEST_SKIP() << "no read-only bind mount here: " << ro.failure;
    std::string user = t.user + "/torvanel.cfg";
    EXPECT_EQ(t.Choose(program), user);
    EXPECT_EQ(Text(readFile(user)), "MergeFlats\t1\r\n");
    // The copy is the user's to write, though its source was read-only.
    EXPECT_TRUE((fs::status(user).permissions() & fs::perms::owner_write) != fs::perms::none);
}

TEST(ConfigFile, MissingShippedFileOrUnwritableUserFolderFails) {
    Tree t;
    fs::remove(t.shared + "/torvanel.cfg");
    // The message lists the folders in the order they are searched, the program's own first.
    EXPECT_THROW_ERROR(t.Choose(t.bin), clsError, "modConfig.ChooseConfigFile", -1,
                       "No torvanel.cfg to start from in " + t.bin + ", " + t.shared + ".");
    EXPECT_FALSE(fs::exists(t.user + "/torvanel.cfg"));

    // A second tree is needed because the first has lost its shipped file; here only the user
    // folder may be the cause of the failure.
    Tree u;
    std::string blocker = u.dir.Write("home-file", {});
    try {
        ChooseConfigFile(u.bin, {u.shared}, blocker + "/torvanel");
        FAIL() << "no error";
    } catch (const clsError& error) {
        // rfind with position 0 tests for a prefix. The system's reason after the colon is left
        // open.
        EXPECT_EQ(error.Description.rfind(blocker + "/torvanel/torvanel.cfg: ", 0), 0u) << error.Description;
    }
}
