// A signal or exit() that ends the program while the merge run's temporary
// destination exists removes it: a real child process, a real signal.
#include "appfixture.h"

#include "process.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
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

}  // namespace

TEST(Temporary, ASignalRemovesItAndStillEndsTheProgram) {
    // Each signal gets its own folder and child, so a leftover of one round cannot be counted in
    // the next.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        std::string iwad = dir.Write("iwad.wad", WadBuilder("IWAD").Lump("PLAYPAL", Playpal()).Build());
        std::string pwad =
            dir.Write("a.wad", WadBuilder().Marker("P_START").Lump("NEWP", Filled(64, 1)).Marker("P_END").Build());
        // An earlier file at the destination lets the last check show that an interrupted run
        // leaves it untouched.
        ByteString before = Bytes("an earlier destination");
        std::string dest = dir.Write("out.wad", before);
        int seen = 0;
        testproc::Run child;
        child.args = {TORVANEL_GUI_SIGNAL_HELPER, iwad, dest, pwad};
        // Polls for at most 1000 × 10 ms, about ten seconds. The signal is sent even if no
        // temporary appeared, so the child is not left waiting; seen is then 0 and the check below
        // fails.
        testproc::Result result = testproc::runWhile(child, [&](int pid) {
            // The child waits, once the temporary is written, for this signal.
            for (int i = 0; i < 1000 && (seen = Temporaries(dir.File(""))) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(pid, signal);
        });
        EXPECT_EQ(seen, 1);
        // A negative status means the signal itself ended the child: after removing the file, the
        // program must still die of the signal and not exit normally.
        EXPECT_EQ(result.status, -signal) << result.err;
        EXPECT_EQ(result.out, "waiting\n");
        EXPECT_EQ(Temporaries(dir.File("")), 0);
        EXPECT_EQ(ReadFile(dest), before);
    }
}

TEST(Temporary, ExitRemovesItToo) {
    TempDir dir;
    std::string iwad = dir.Write("iwad.wad", WadBuilder("IWAD").Lump("PLAYPAL", Playpal()).Build());
    std::string pwad = dir.Write("a.wad", WadBuilder().Marker("P_START").Lump("NEWP", Filled(64, 1)).Marker("P_END").Build());
    testproc::Run child;
    // The leading "exit" makes the helper leave through exit() instead of waiting for a signal.
    child.args = {TORVANEL_GUI_SIGNAL_HELPER, "exit", iwad, dir.File("out.wad"), pwad};
    testproc::Result result = testproc::run(child);
    // The child's own exit code must come through the cleanup unchanged.
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(Temporaries(dir.File("")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.wad")));
}
