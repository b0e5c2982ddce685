// The merge run's temporary destination against every way a program ends
// early: a real child process (signal_helper.cpp), real signals, a real file
// size limit.
#include "appfixture.h"

#include "process.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace fixture;

namespace {

// The hidden temporaries beside out.wad.
int Temporaries(const std::string& Folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        if (entry.path().filename().string().starts_with(".out.wad.")) ++count;
    return count;
}

struct Inputs {
    TempDir dir;
    std::string iwad = dir.Write("iwad.wad", WadBuilder("IWAD").lump("PLAYPAL", playpalLump()).bytes());
    std::string pwad =
        dir.Write("a.wad", WadBuilder().marker("P_START").lump("NEWP", filled(20000, 1)).marker("P_END").bytes());
    ByteString before = textBytes("an earlier destination");
    std::string dest = dir.Write("out.wad", before);

    testproc::Run Child(const char* Mode) const {
        testproc::Run child;
        child.args = {TORVANEL_GUI_SIGNAL_HELPER, Mode, iwad, dest, pwad};
        return child;
    }
    // Waits until the child waits for its signal, its temporary made; how many temporaries there are.
    int AwaitTemporary() const {
        for (int i = 0; i < 1000 && !std::filesystem::exists(dest + ".waiting"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Temporaries(dir.File(""));
    }
};

}  // namespace

TEST(Destination, AnEndingSignalRemovesTheTemporaryAndStillEndsTheProgram) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(strsignal(signal));
        Inputs in;
        int seen = 0;
        testproc::Result result = testproc::runWhile(in.Child("wait"), [&](int pid) {
            seen = in.AwaitTemporary();
            ::kill(pid, signal);
        });
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(result.status, -signal) << result.err;
        EXPECT_EQ(result.out, "waiting\n");
        EXPECT_EQ(Temporaries(in.dir.File("")), 0);
        EXPECT_EQ(readFile(in.dest), in.before);
    }
}

TEST(Destination, ASignalIgnoredAtStartStaysIgnored) {
    Inputs in;
    int left = -1;
    testproc::Result result = testproc::runWhile(in.Child("ignore"), [&](int pid) {
        ASSERT_EQ(in.AwaitTemporary(), 1);
        ::kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Still running, its temporary still there: SIGTERM did nothing.
        left = Temporaries(in.dir.File(""));
        ::kill(pid, SIGINT);
    });
    EXPECT_EQ(left, 1);
    EXPECT_EQ(result.status, -SIGINT) << result.err;
    EXPECT_EQ(Temporaries(in.dir.File("")), 0);
}

// Exit saves the settings while a run may still be writing its destination:
// the settings' own temporary, come and gone, leaves the run's registered.
TEST(Destination, ASignalAfterTheSettingsWereSavedStillRemovesTheTemporary) {
    Inputs in;
    int seen = 0;
    testproc::Result result = testproc::runWhile(in.Child("save"), [&](int pid) {
        seen = in.AwaitTemporary();
        ::kill(pid, SIGTERM);
    });
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(result.status, -SIGTERM) << result.err;
    EXPECT_EQ(result.out, "waiting\n");
    EXPECT_TRUE(std::filesystem::exists(in.dest + ".cfg"));
    EXPECT_EQ(Temporaries(in.dir.File("")), 0);
    EXPECT_EQ(readFile(in.dest), in.before);
}

TEST(Destination, ExitRemovesTheTemporaryToo) {
    Inputs in;
    std::filesystem::remove(in.dest);
    testproc::Result result = testproc::run(in.Child("exit"));
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(Temporaries(in.dir.File("")), 0);
    EXPECT_FALSE(std::filesystem::exists(in.dest));
}

TEST(Destination, AFileSizeLimitFailsTheWriteAndLeavesTheDestination) {
    // As a shell's `ulimit -f` leaves it: SIGXFSZ would end the program.
    Inputs in;
    testproc::Run child = in.Child("run");
    child.fileSizeLimit = 4096;
    child.ignoreFileSizeSignal = false;
    testproc::Result result = testproc::run(child);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(in.dest + ": File too large"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(".out.wad."), std::string::npos) << result.err;
    EXPECT_EQ(Temporaries(in.dir.File("")), 0);
    EXPECT_EQ(readFile(in.dest), in.before);
}

// A PWAD keeps no descriptor while the run holds it: hundreds merge under a
// limit of 64 open files, as thousands do under the usual 1,024.
TEST(Destination, ManyPwadsMergeUnderASmallLimitOfOpenFiles) {
    Inputs in;
    testproc::Run child = in.Child("run");
    for (int i = 0; i < 300; ++i) {
        const std::string name = "P" + std::to_string(i);
        child.args.push_back(in.dir.Write("many" + std::to_string(i) + ".wad",
                                          WadBuilder().marker("P_START").lump(name, filled(64, 2)).marker("P_END").bytes()));
    }
    child.openFileLimit = 64;
    testproc::Result result = testproc::run(child);
    EXPECT_EQ(result.status, 0) << result.err;
    auto lumps = ReadLumps(in.dest);
    EXPECT_EQ(lumps.size(), 304u);  // PP_START, NEWP, P0 ... P299, PP_END, PNAMES
    EXPECT_EQ(Temporaries(in.dir.File("")), 0);
}
