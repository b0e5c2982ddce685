// Whole-process tests of what torvanel does to the user's files whatever the input, the
// output path or the fault: nothing is lost, nothing is left behind. Each runs the built
// program in a temporary folder and checks the status, the messages, the output's bytes,
// the inputs' bytes and that no temporary file stays.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <tuple>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "files.h"
#include "process.h"
#include "runtorvanel.h"
#include "safetyinputs.h"
#include "texturebuilder.h"
#include "wadbuilder.h"

using namespace testwad;
namespace fs = std::filesystem;

namespace {


void writeInputs(const TorvanelFolder& run) { writeSafetyInputs(run.dir.path()); }

const std::vector<std::string>& kMerged = kSafetyMerged;

// Names of the temporary files (".name.xxxx.tmp") in a folder.
std::vector<std::string> temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 4 && name[0] == '.' && name.ends_with(".tmp"))
            found.push_back(name);
    }
    return found;
}

#ifndef _WIN32
// A WAD of one lump of `size` bytes that takes no room on the disk (a hole), so that
// saving it takes long enough to be interrupted.
void writeSparseWad(const fs::path& path, uint32_t size) {
    Bytes head = textBytes("PWAD");
    head.resize(12);
    putU32(head, 4, 1);
    putU32(head, 8, 12 + size);
    Bytes entry(16, 0);
    putU32(entry, 0, 12);
    putU32(entry, 4, size);
    std::copy_n("BIG", 3, entry.begin() + 8);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), 12);
    ASSERT_EQ(::pwrite(fd, entry.data(), entry.size(), 12 + static_cast<off_t>(size)), 16);
    ::close(fd);
}

// Waits until the folder holds a temporary file (of `name`, when given): the child is
// saving.
bool waitForTemporary(const fs::path& folder, const std::string& name = "") {
    for (int i = 0; i < 20000; ++i) {
        for (const std::string& found : temporaries(folder))
            if (found.starts_with("." + name))
                return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

constexpr uint32_t kBig = 128u << 20;

#ifndef _WIN32
// Merges `inputs` (by default a.wad and a big input) over an existing out.wad and calls
// `during` with the child's process id once the output's temporary exists (the save has
// begun). `saving` says whether it did. `ignored` are signals the child is started with
// ignored.
testproc::Result interruptSave(const TorvanelFolder& run, const std::function<void(int pid)>& during, bool& saving,
                               std::vector<std::string> inputs = {"a.wad", "big.wad"},
                               const std::vector<std::string>& options = {}, std::vector<int> ignored = {}) {
    writeInputs(run);
    writeSparseWad(run / "big.wad", kBig);
    writeFile(run / "out.wad", Bytes{1, 2, 3});
    saving = false;
    inputs.insert(inputs.end(), {"-o", "out.wad", "-w"});
    inputs.insert(inputs.end(), options.begin(), options.end());
    testproc::Run launch = run.launch(inputs);
    launch.ignoredSignals = std::move(ignored);
    return testproc::runWhile(launch, [&](int pid) {
        saving = waitForTemporary(run.dir.path(), "out.wad");
        during(pid);
    });
}

// Stops the child, does `what` to its files, and lets it go on.
std::function<void(int)> whileStopped(const std::function<void()>& what) {
    return [what](int pid) {
        ::kill(pid, SIGSTOP);
        what();
        ::kill(pid, SIGCONT);
    };
}
#endif
#endif

} // namespace

// An input that cannot be read is skipped; when the output is that same file, whatever
// the spelling, it must not be replaced by a merge that lacks it.
TEST(OutputSafety, AnUnreadableInputIsNeverReplaced) {
    for (const std::string output : {"precious.wad", "./precious.wad", "hard.wad", "link.wad", "sub/../precious.wad"}) {
        SCOPED_TRACE(output);
#ifdef _WIN32 // no symbolic links: the C++ library there cannot make them, nor Wine keep them
        if (output == "link.wad")
            continue;
#endif
        TorvanelFolder run;
        writeInputs(run);
        fs::create_directory(run / "sub");
        // One directory entry at offset -5: "Cannot read WAD".
        Bytes precious = WadBuilder().lump("KEEPME", filled(16, 9)).bytes();
        putU32(precious, precious.size() - 16, static_cast<uint32_t>(-5));
        writeFile(run / "precious.wad", precious);
        fs::create_hard_link(run / "precious.wad", run / "hard.wad");
#ifndef _WIN32
        fs::create_symlink("precious.wad", run / "link.wad");
#endif

        auto result = run({"precious.wad", "b.wad", "-o", output, "-w"});
        EXPECT_EQ(result.status, 1) << result.out;
        // A dry run refuses the same way: what it shows is what the real run would do.
        auto dry = run({"precious.wad", "b.wad", "-o", output, "-n"});
        EXPECT_EQ(dry.status, 1) << dry.out;
        EXPECT_EQ(dry.err, result.err);
        EXPECT_NE(result.out.find("Cannot read WAD: precious.wad has lump KEEPME at a negative offset (-5)."),
                  std::string::npos) << result.out;
        EXPECT_EQ(result.err, "Error: Cannot write " + output +
                                  ": it is the input precious.wad, which could not be read; replacing it would lose it.\n");
        EXPECT_EQ(readFile(run / "precious.wad"), precious);
#ifndef _WIN32
        EXPECT_TRUE(fs::is_symlink(run / "link.wad"));
#endif
        EXPECT_EQ(result.out.find("Done."), std::string::npos);
        EXPECT_TRUE(temporaries(run.dir.path()).empty());
    }
}

#ifndef _WIN32 // Windows: symbolic links and permission bits
// A symbolic link stays a link: its target is replaced, in the target's own folder.
TEST(OutputSafety, LinksAreFollowedAndKept) {
    TorvanelFolder run;
    writeInputs(run);
    fs::create_directory(run / "real");
    writeFile(run / "real" / "target.wad", Bytes{1, 2, 3});
    ::chmod((run / "real" / "target.wad").c_str(), 0640);
    fs::create_symlink("real/target.wad", run / "link.wad");
    fs::create_symlink("real/new.wad", run / "dangling.wad");
    // A relative target leads from the link's own folder, not from the working one,
    // where a file of the same name must stay as it is.
    fs::create_symlink("target.wad", run / "real" / "near.wad");
    writeFile(run / "target.wad", Bytes{4, 5, 6});

    for (const std::string link : {"link.wad", "dangling.wad", "real/near.wad"}) {
        SCOPED_TRACE(link);
        auto result = run({"a.wad", "b.wad", "-o", link, "-w"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(fs::is_symlink(run / link));
        EXPECT_EQ(readWadFile(run / link).names(), kMerged);
        EXPECT_TRUE(temporaries(run.dir.path()).empty());
        EXPECT_TRUE(temporaries(run / "real").empty());
    }
    EXPECT_EQ(readWadFile(run / "real" / "new.wad").names(), kMerged);
    EXPECT_EQ(readFile(run / "target.wad"), (Bytes{4, 5, 6}));
    // The replaced target keeps its permission bits.
    EXPECT_EQ(fs::status(run / "real" / "target.wad").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif

#ifndef _WIN32 // Windows: /dev/stdout, /dev/null and FIFOs (tests/console/windows_files_test.cpp has NUL, CON and a named pipe)
// A device or a pipe is written into, as "cat >" would, and asks no question: the WAD
// can go down a pipe. The progress then goes to the standard error when the output is
// the standard output itself.
TEST(OutputSafety, DevicesAndPipesAreWrittenInto) {
    TorvanelFolder run;
    writeInputs(run);
    ASSERT_EQ(run({"a.wad", "b.wad", "-o", "file.wad"}).status, 0);
    const Bytes expected = readFile(run / "file.wad");

    auto toStdout = run({"a.wad", "b.wad", "-o", "/dev/stdout"});
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(Bytes(toStdout.out.begin(), toStdout.out.end()), expected);
    EXPECT_NE(toStdout.err.find("Writing /dev/stdout...\nDone.\n"), std::string::npos) << toStdout.err;

    ASSERT_EQ(::mkfifo((run / "pipe").c_str(), 0600), 0);
    Bytes fromPipe;
    std::thread reader([&] { fromPipe = readFile(run / "pipe"); });
    auto toPipe = run({"a.wad", "b.wad", "-o", "pipe"});
    reader.join();
    EXPECT_EQ(toPipe.status, 0) << toPipe.err;
    EXPECT_EQ(fromPipe, expected);
    EXPECT_TRUE(fs::is_fifo(run / "pipe"));

    auto toNull = run({"a.wad", "b.wad", "-o", "/dev/null"});
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(temporaries(run.dir.path()).empty());
}

// The standard output sent to a file by the shell: a file the shell has just made empty
// takes the WAD without a question, even with nothing on the standard input to answer
// it; one that already holds bytes (appended to) is asked about, and kept.
TEST(OutputSafety, TheStandardOutputSentToAFileByTheShell) {
    TorvanelFolder run;
    writeInputs(run);
    ASSERT_EQ(run({"a.wad", "b.wad", "-o", "file.wad"}).status, 0);
    const Bytes expected = readFile(run / "file.wad");
    auto shell = [&](const std::string& redirect) {
        testproc::Run launch = run.launch({});
        launch.args = {"/bin/sh", "-c", "\"$0\" a.wad b.wad -o /dev/stdout " + redirect, TORVANEL_EXE};
        return testproc::run(launch);
    };

    auto made = shell("> m.wad");
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err.find("Overwrite?"), std::string::npos) << made.err;
    EXPECT_EQ(readFile(run / "m.wad"), expected);

    writeFile(run / "kept.wad", textBytes("old bytes"));
    auto appended = shell(">> kept.wad");
    EXPECT_EQ(appended.status, 1);
    EXPECT_NE(appended.err.find("The output file /dev/stdout already exists. Overwrite? (Y/N) "), std::string::npos)
        << appended.err;
    EXPECT_EQ(readFile(run / "kept.wad"), textBytes("old bytes"));
    EXPECT_TRUE(temporaries(run.dir.path()).empty());
}
#endif

// Output paths that cannot take a file get a message naming the path as given, before
// anything is read; a name as long as the system allows still works.
TEST(OutputSafety, OutputPathsThatCannotBeWritten) {
    TorvanelFolder run;
    writeInputs(run);
    fs::create_directory(run / "sub");
    struct Case {
        std::string output, err;
    };
    for (const Case& c : {
             Case{"", "Error: Cannot write the output: its file name is empty.\n"},
             Case{"sub/", "Error: Cannot write sub/: it is a folder.\n"},
             Case{"sub", "Error: Cannot write sub: it is a folder.\n"},
             Case{"new/", "Error: Cannot write new/: a file name cannot end in \"/\".\n"},
             Case{"nowhere/out.wad", "Error: Cannot write nowhere/out.wad: No such file or directory\n"},
             Case{"a.wad/out.wad", "Error: Cannot write a.wad/out.wad: Not a directory\n"},
             // Control bytes in a path reach the terminal as text, never as a command to it.
             Case{"no\x1b" "c/out.wad", "Error: Cannot write no\\x1bc/out.wad: No such file or directory\n"},
         }) {
        SCOPED_TRACE(c.output);
        auto result = run({"a.wad", "b.wad", "-o", c.output, "-w"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out.find("Adding"), std::string::npos) << result.out;
    }
    EXPECT_TRUE(fs::is_empty(run / "sub"));

    // 255 bytes is the longest name; the temporary's own name is cut to fit beside it.
    for (size_t length : {234, 255}) {
        const std::string name = std::string(length - 4, 'n') + ".wad";
        writeFile(run / name, Bytes{7});
        auto result = run({"a.wad", "b.wad", "-o", name, "-w"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(readWadFile(run / name).names(), kMerged);
    }
    EXPECT_TRUE(temporaries(run.dir.path()).empty());
}

#ifndef _WIN32 // Windows: /dev/zero and FIFOs (tests/console/windows_files_test.cpp has NUL, CON and a named pipe)
// Inputs that are not files are skipped before anything is read from them: a device
// that never ends, a pipe that no one writes to.
TEST(InputSafety, InputsThatAreNotFilesAreSkipped) {
    TorvanelFolder run;
    writeInputs(run);
    ASSERT_EQ(::mkfifo((run / "pipe.wad").c_str(), 0600), 0);
    for (const std::string input : {"/dev/zero", "pipe.wad"}) {
        SCOPED_TRACE(input);
        auto result = run({"a.wad", input, "b.wad", "-o", "out.wad", "-w"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("Adding " + input + "...\nCannot read WAD: " + input + " is not a regular file.\n"),
                  std::string::npos) << result.out;
        EXPECT_EQ(readWadFile(run / "out.wad").names(), kMerged);
    }
}
#endif

#ifndef _WIN32 // Windows: no limit on open files can be set on a child
// Every input is mapped and its descriptor closed, so many more inputs merge than the
// process may have files open.
TEST(InputSafety, ManyMoreInputsThanOpenFiles) {
    TorvanelFolder run;
    std::vector<std::string> args;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "in" + std::to_string(i) + ".wad";
        // Large lumps, so that the save writes them from the inputs' mappings.
        WadBuilder().lump("L" + std::to_string(i), filled(8192, static_cast<uint8_t>(i))).write(run / name);
        args.push_back(name);
    }
    args.insert(args.end(), {"-o", "out.wad"});
    testproc::Run launch = run.launch(args);
    launch.openFileLimit = 32;
    auto result = testproc::run(launch);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find("Cannot"), std::string::npos) << result.out;
    ReadWad out = readWadFile(run / "out.wad");
    ASSERT_EQ(out.lumps.size(), 300u);
    EXPECT_EQ(out.lumps[299].data, filled(8192, 299 % 256));
}
#endif

#ifndef _WIN32 // Windows: signals (tests/console/wine_host_test.sh sends Ctrl-C from the host)
// Ctrl-C, SIGTERM or SIGHUP while the output is being saved: the program ends as the
// signal ends it (a shell shows 130 for Ctrl-C), with no temporary left and the old
// output as it was.
TEST(SignalSafety, EndingSignalsDuringTheSaveRemoveTheTemporary) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // With a report, its own temporary is there too.
        for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--report=r.json"}}) {
            SCOPED_TRACE(std::to_string(signal) + " " + std::to_string(options.size()));
            TorvanelFolder run;
            bool saving;
            auto result = interruptSave(run, [&](int pid) { ::kill(pid, signal); }, saving, {"a.wad", "big.wad"},
                                        options);
            ASSERT_TRUE(saving);
            EXPECT_EQ(result.status, -signal) << result.err;
            EXPECT_TRUE(temporaries(run.dir.path()).empty());
            EXPECT_EQ(readFile(run / "out.wad"), (Bytes{1, 2, 3}));
            EXPECT_FALSE(fs::exists(run / "r.json"));
        }
    }
}
#endif

#ifndef _WIN32 // Windows: signals
// A program started with a signal ignored (nohup, a service manager) keeps it ignored:
// the hangup of the terminal it was started from does not end the save.
TEST(SignalSafety, ASignalIgnoredAtStartStaysIgnored) {
    TorvanelFolder run;
    bool saving;
    auto result = interruptSave(run, [&](int pid) { ::kill(pid, SIGHUP); }, saving, {"a.wad", "big.wad"}, {}, {SIGHUP});
    ASSERT_TRUE(saving);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(temporaries(run.dir.path()).empty());
    EXPECT_EQ(readWadFile(run / "out.wad").names(),
              (std::vector<std::string>{"PLAYPAL", "BIG", "FF_START", "FLAT1", "F_END"}));
}
#endif

#ifndef _WIN32 // Windows: no limit on a file's size
// A file size limit, as "ulimit -f" sets it in a shell that leaves its signal alone:
// an ordinary write error, the temporary removed, the old output unchanged.
TEST(SignalSafety, FileSizeLimitIsAWriteError) {
    TorvanelFolder run;
    writeInputs(run);
    writeSparseWad(run / "big.wad", 1 << 20);
    writeFile(run / "out.wad", Bytes{1, 2, 3});
    testproc::Run launch = run.launch({"a.wad", "big.wad", "-o", "out.wad", "-w"});
    launch.fileSizeLimit = 1 << 16;
    launch.ignoreFileSizeSignal = false;
    auto result = testproc::run(launch);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: Cannot write out.wad: File too large\n");
    EXPECT_TRUE(temporaries(run.dir.path()).empty());
    EXPECT_EQ(readFile(run / "out.wad"), (Bytes{1, 2, 3}));
}
#endif

#ifndef _WIN32 // Windows: the system refuses to cut a mapped file short (tests/console/wine_host_test.sh does it from the host)
// Another program cuts an input short while it is being saved from: reported, never a
// crash, and nothing replaced.
TEST(SignalSafety, AnInputCutShortWhileSavingIsReported) {
    TorvanelFolder run;
    bool saving;
    auto result = interruptSave(run, whileStopped([&] { fs::resize_file(run / "big.wad", 12); }), saving);
    ASSERT_TRUE(saving);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: big.wad changed while it was being read.\n");
    EXPECT_TRUE(temporaries(run.dir.path()).empty());
    EXPECT_EQ(readFile(run / "out.wad"), (Bytes{1, 2, 3}));
}

// Every input that was opened is checked before the output is put in place, not only
// those that gave it a lump: c.wad, a copy of a.wad, gives none (a.wad's equal lumps
// stay), yet a change to it means the merge may lack what it now holds. So does a file
// rewritten in place with its modification time put back: same size, same time, but
// another change time.
TEST(SignalSafety, AnyInputChangedBeforeTheCommitIsReported) {
    const auto cutShort = [](const TorvanelFolder& run) { fs::resize_file(run / "c.wad", 12); };
    const auto rewrittenInPlace = [](const TorvanelFolder& run) {
        struct stat before;
        ASSERT_EQ(::stat((run / "big.wad").c_str(), &before), 0);
        int fd = ::open((run / "big.wad").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const Bytes other = filled(4096, 0x55);
        ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 12 + (64 << 20)), 4096);
        ::close(fd);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (run / "big.wad").c_str(), times, 0), 0);
    };
    for (const auto& [name, change, changed] :
         {std::tuple{"cut short", std::function<void(const TorvanelFolder&)>(cutShort), "c.wad"},
          std::tuple{"rewritten in place", std::function<void(const TorvanelFolder&)>(rewrittenInPlace), "big.wad"}}) {
        SCOPED_TRACE(name);
        TorvanelFolder run;
        writeInputs(run);
        fs::copy_file(run / "a.wad", run / "c.wad");
        bool saving;
        // clang 14 cannot capture a structured binding in a lambda; a named reference it can.
        const std::function<void(const TorvanelFolder&)>& changeIt = change;
        auto result = interruptSave(run, whileStopped([&] { changeIt(run); }), saving, {"a.wad", "c.wad", "big.wad"});
        ASSERT_TRUE(saving);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_EQ(result.err, std::string("Error: ") + changed + " changed while it was being read.\n");
        EXPECT_EQ(result.out.find("Done."), std::string::npos);
        EXPECT_TRUE(temporaries(run.dir.path()).empty());
        EXPECT_EQ(readFile(run / "out.wad"), (Bytes{1, 2, 3}));
    }
}
// An input cut short while its directory is being read: the rest of the directory reads
// as zeros, entries with no name that give the output nothing, and the run must not end
// "Done." without them. The child is stopped as soon as it has mapped the input, in the
// middle of reading its 2 M entries.
TEST(SignalSafety, AnInputCutShortWhileItsDirectoryIsReadIsReported) {
    TorvanelFolder run;
    writeInputs(run);
    const uint32_t entries = 2u << 20;
    {
        Bytes head = textBytes("PWAD");
        head.resize(12);
        putU32(head, 4, entries);
        putU32(head, 8, 12);
        writeFile(run / "dir.wad", head);
        fs::resize_file(run / "dir.wad", 12 + 16ull * entries); // zeros: a hole on the disk
    }
    writeFile(run / "out.wad", Bytes{1, 2, 3});
    const std::string mapped = fs::canonical(run / "dir.wad").string();
    bool seen = false;
    auto result = testproc::runWhile(run.launch({"a.wad", "dir.wad", "-o", "out.wad", "-w"}), [&](int pid) {
        const std::string maps = "/proc/" + std::to_string(pid) + "/maps";
        for (int i = 0; i < 50000 && !seen; ++i) {
            std::ifstream in(maps);
            for (std::string line; !seen && std::getline(in, line);)
                seen = line.ends_with(mapped);
            if (!seen)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        whileStopped([&] { fs::resize_file(run / "dir.wad", 4096); })(pid);
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_EQ(result.err, "Error: dir.wad changed while it was being read.\n");
    EXPECT_EQ(result.out.find("Done."), std::string::npos);
    EXPECT_TRUE(temporaries(run.dir.path()).empty());
    EXPECT_EQ(readFile(run / "out.wad"), (Bytes{1, 2, 3}));
}
#endif

#ifndef _WIN32 // Windows: /dev/full, a folder no one may write in, a file size limit (windows_files_test.cpp has its own)
// A report that cannot be written is found before the output replaces anything: its
// folder when the run starts, a write that fails once the output is written whole but
// not yet in place. The old output stays as it was and nothing is left behind.
TEST(OutputSafety, AReportThatCannotBeWrittenLeavesTheOutputAlone) {
    struct Case {
        std::string report, err;
        long fileSizeLimit = -1;
        bool beforeReading = false;
    };
    for (const Case& c : {
             Case{"/dev/full", "Error: Cannot write /dev/full: No space left on device\n"},
             // Even the superuser may not make a file there.
             Case{"/sys/r.json", "Error: Cannot write /sys/r.json: Permission denied\n", -1, true},
             // The output (132 bytes) fits under the limit, the report does not.
             Case{"r.json", "Error: Cannot write r.json: File too large\n", 512},
         }) {
        SCOPED_TRACE(c.report);
        TorvanelFolder run;
        writeInputs(run);
        writeFile(run / "out.wad", Bytes{1, 2, 3});
        testproc::Run launch = run.launch({"a.wad", "b.wad", "-o", "out.wad", "-w", "--report=" + c.report});
        launch.fileSizeLimit = c.fileSizeLimit;
        launch.ignoreFileSizeSignal = false;
        auto result = testproc::run(launch);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out.find("Done."), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("Adding") == std::string::npos, c.beforeReading) << result.out;
        EXPECT_EQ(readFile(run / "out.wad"), (Bytes{1, 2, 3}));
        EXPECT_FALSE(fs::exists(run / "r.json"));
        EXPECT_TRUE(temporaries(run.dir.path()).empty());
    }
}

// A report that fails even after that, when it is put in place once the output is (a
// folder took its name meanwhile), says plainly that the output was written.
TEST(SignalSafety, AReportThatFailsAfterTheOutputSaysTheOutputWasWritten) {
    TorvanelFolder run;
    bool saving;
    auto result = interruptSave(run, whileStopped([&] {
        fs::create_directory(run / "r.json");
        writeFile(run / "r.json" / "kept", Bytes{9});
    }), saving, {"a.wad", "big.wad"}, {"--report=r.json"});
    ASSERT_TRUE(saving);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: Cannot write r.json: it is a folder. The output out.wad was written all the same.\n");
    EXPECT_EQ(readWadFile(run / "out.wad").names(), (std::vector<std::string>{"PLAYPAL", "BIG", "FF_START", "FLAT1",
                                                                              "F_END"}));
    EXPECT_EQ(readFile(run / "r.json" / "kept"), Bytes{9});
    EXPECT_TRUE(temporaries(run.dir.path()).empty());
}
#endif

#ifndef _WIN32 // Windows: the system refuses to cut a mapped file short (tests/console/windows_files_test.cpp)
// Reading the bytes of a mapped input that another program has cut short gives zeros
// and marks the input changed, where it would otherwise end the process (SIGBUS).
TEST(SignalSafety, ReadingPastAShrunkMappingGivesZeros) {
    EXPECT_EXIT(
        {
            torvanel::installSignalHandlers();
            TempDir dir;
            writeFile(dir / "in.wad", filled(1 << 20, 7));
            auto file = torvanel::InputFile::open((dir / "in.wad").string());
            bool before = file->changed();
            fs::resize_file(dir / "in.wad", 4096);
            uint64_t sum = 0;
            for (uint8_t b : file->bytes())
                sum += b;
            // What is left of the file still reads as it was; the rest as zeros.
            std::_Exit(!before && file->changed() && sum == 7u * 4096 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Mapping an input's pages ahead on another thread neither ends the process nor marks
// the input when the file was cut short meanwhile: only a read past the cut does, and it
// reads zeros. Destroyed, the prefetcher stops and waits for its thread, however much it
// had left to map.
TEST(SignalSafety, PagesMappedAheadOfAFileCutShortAreLeftForTheReads) {
    EXPECT_EXIT(
        {
            torvanel::installSignalHandlers();
            TempDir dir;
            writeFile(dir / "in.wad", filled(4 << 20, 7));
            writeFile(dir / "big.wad", filled(64 << 20, 1));
            auto file = torvanel::InputFile::open((dir / "in.wad").string());
            auto big = torvanel::InputFile::open((dir / "big.wad").string());
            fs::resize_file(dir / "in.wad", 4096);
            {
                torvanel::PagePrefetcher ahead;
                ahead.add({{file->bytes(), file->bytes()}});
                ahead.finish();
                ahead.add(std::vector<torvanel::PageRange>(16, {big->bytes(), big->bytes()}));
            }
            const bool markedAhead = file->cutShort();
            uint64_t sum = 0;
            for (uint8_t b : file->bytes())
                sum += b;
            std::_Exit(!markedAhead && file->cutShort() && sum == 7u * 4096 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A commit that drops the inputs' pages while it renames leaves every input readable as
// it was: a whole one reads its bytes again, one cut short before still reads as zeros
// past the cut and still says so; the output holds what was copied from both.
TEST(SignalSafety, InputsStayReadableAfterACommitThatReleasesThem) {
    EXPECT_EXIT(
        {
            torvanel::installSignalHandlers();
            TempDir dir;
            // Large enough to be dropped rather than left to the exit.
            const Bytes whole = filled(2 << 20, 3);
            writeFile(dir / "whole.wad", whole);
            writeFile(dir / "cut.wad", filled(2 << 20, 7));
            writeFile(dir / "out.wad", Bytes{1, 2, 3});
            auto kept = torvanel::InputFile::open((dir / "whole.wad").string());
            auto cut = torvanel::InputFile::open((dir / "cut.wad").string());
            fs::resize_file(dir / "cut.wad", 4096);
            {
                torvanel::OutputFile out((dir / "out.wad").string());
                out.copy(*kept, kept->bytes());
                out.copy(*cut, cut->bytes());
                out.commitReleasingInputs();
            }
            const auto sum = [](torvanel::ByteView bytes) {
                uint64_t total = 0;
                for (uint8_t b : bytes)
                    total += b;
                return total;
            };
            const Bytes out = readFile(dir / "out.wad");
            const bool outputRight = out.size() == 4u << 20 && std::equal(whole.begin(), whole.end(), out.begin()) &&
                                     sum(torvanel::ByteView(out.data() + whole.size(), whole.size())) == 7u * 4096;
            const bool inputsRight = std::equal(whole.begin(), whole.end(), kept->bytes().begin()) && !kept->changed() &&
                                     sum(cut->bytes()) == 7u * 4096 && cut->cutShort();
            std::_Exit(outputRight && inputsRight && temporaries(dir.path()).empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

// Name bytes of 128 and above are written as "?": two names that differ only there would
// come out the same, one hiding the other. Each such pair of one part of the output is
// pointed out with the inputs and positions the lumps came from; names that were the
// same to begin with are not.
TEST(OutputSafety, NamesThatCollideWhenWrittenAreWarnedOf) {
    TorvanelFolder run;
    WadBuilder().lump("\x80LUMP", filled(2, 1)).marker("FF_START").lump("\xC9" "FLAT", filled(8, 1)).marker("FF_END").write(run / "a.wad");
    WadBuilder()
        .lump("X", filled(1, 0))
        .lump("\x81LUMP", filled(2, 2))
        .marker("FF_START")
        .lump("\xCA" "FLAT", filled(8, 2))
        .lump("\xC9" "FLAT", filled(8, 3))
        .marker("FF_END")
        .lump("\x80LUMP", filled(2, 4))
        .write(run / "b.wad");
    auto result = run({"a.wad", "b.wad", "-o", "out.wad"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Lumps \x80LUMP (b.wad, lump 6) and \x81LUMP (b.wad, lump 1) in the loose lumps are both "
                              "written as ?LUMP.\n"),
              std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Lumps \xC9" "FLAT (b.wad, lump 4) and \xCA" "FLAT (b.wad, lump 3) in namespace FF are both "
                              "written as ?FLAT.\n"),
              std::string::npos) << result.out;
    // Two warnings, not more: a later \x80LUMP replaced the earlier one in place.
    size_t count = 0;
    for (size_t at = result.out.find("are both written as"); at != std::string::npos;
         at = result.out.find("are both written as", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << result.out;
    EXPECT_EQ(readWadFile(run / "out.wad").names(),
              (std::vector<std::string>{"?LUMP", "X", "?LUMP", "FF_START", "?FLAT", "?FLAT", "F_END"}));
}

// Texture names are written the same way in TEXTURE1: two that differ only in bytes of
// 128 and above are pointed out with where each came from.
TEST(OutputSafety, TextureNamesThatCollideWhenWrittenAreWarnedOf) {
    TorvanelFolder run;
    WadBuilder()
        .lump("PNAMES", pnamesLump({"P1"}))
        .lump("TEXTURE1", textureLump({{"\x80WALL", 8, 8, {{0, 0, 0}}}, {"PLAIN", 8, 8, {{0, 0, 0}}}}, Layout::doom))
        .write(run / "a.wad");
    WadBuilder()
        .lump("PNAMES", pnamesLump({"P1"}))
        .lump("TEXTURE1", textureLump({{"\x81WALL", 8, 8, {{0, 0, 0}}}}, Layout::doom))
        .write(run / "b.wad");
    auto result = run({"a.wad", "b.wad", "-o", "out.wad"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Textures \x80WALL (a.wad, TEXTURE1 entry 0) and \x81WALL (b.wad, TEXTURE1 entry 0) in "
                              "TEXTURE1 are both written as ?WALL.\n"),
              std::string::npos) << result.out;
}
