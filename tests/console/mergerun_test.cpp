// Whole-process tests: the built torvanel run with arguments in a temporary folder;
// what the user sees (standard output and error, exit status) and the output's bytes.
#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "options.h"
#include "process.h"
#include "runtorvanel.h"
#include "wadbuilder.h"

using namespace testwad;

namespace {

const std::string kBanner =
    "Torvanel, version 2.2.1 beta\n"
    "Copyright (c) 2026 The Torvanel developers.\n"
    "Free software under the MIT licence; run torvanel --license to read it.\n"
    "\n"
    "This is a beta version, bugs may be present!\n"
    "\n";

// Two small inputs that overlap in a sprite and a loose lump.
void writeTwoInputs(const TorvanelFolder& run) {
    WadBuilder().lump("PLAYPAL", filled(4, 1)).marker("S_START").lump("TROOA1", filled(3, 1)).marker("S_END").write(run / "a.wad");
    WadBuilder().lump("PLAYPAL", filled(4, 2)).marker("SS_START").lump("TROOA1", filled(3, 2)).marker("SS_END").write(run / "b.wad");
}

const std::vector<std::string> kMergedNames{"PLAYPAL", "SS_START", "TROOA1", "S_END"};

#ifndef _WIN32
// A file system object that exists but that no one can open for reading, root
// included (permission bits do not stop root): a bound local socket.
void makeSocket(const std::filesystem::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // the socket file stays
}

size_t filesIn(const std::filesystem::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}
#endif

} // namespace

TEST(MergeRun, NoArgumentsShowsBannerAndHelp) {
    TorvanelFolder run;
    auto r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + torvanel::helpText + "\n");
    EXPECT_EQ(r.err, "");
}

TEST(MergeRun, HelpAndLicenseEndTheRun) {
    TorvanelFolder run;
    auto help = run({"a.wad", "-h", "--bogus"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kBanner + torvanel::helpText + "\n");
    auto license = run({"--license"});
    EXPECT_EQ(license.status, 0);
    EXPECT_EQ(license.out, kBanner + torvanel::licenseText + "\n");
}

// What a script reads: the version line alone, and with --quiet only the warnings
// (checks included) on the standard output.
TEST(MergeRun, VersionAndQuiet) {
    TorvanelFolder run;
    for (const std::string form : {"--version", "--VERSION"}) {
        auto version = run({form, "a.wad", "--bogus"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "torvanel 2.2.1\n");
        EXPECT_EQ(version.err, "");
    }

    writeTwoInputs(run);
    writeFile(run / "out.wad", Bytes{'o', 'l', 'd'});
    // A frame with a rotation-0 lump and a rotated one: a check's warning.
    WadBuilder().marker("S_START").lump("TROOB0", filled(3, 1)).lump("TROOB1", filled(3, 1)).marker("S_END")
        .write(run / "c.wad");
    for (const std::string form : {"-q", "--quiet", "--quiet=true"}) {
        auto quiet = run({"a.wad", "b.wad", "c.wad", form, "-o", "out.wad", "-w"});
        EXPECT_EQ(quiet.status, 0) << quiet.err;
        EXPECT_EQ(quiet.err, "");
        const std::string warnings = "Overwriting loose lump PLAYPAL\nOverwriting SS:TROOA1\nCheck: sprite frame TROOB ";
        EXPECT_TRUE(quiet.out.starts_with(warnings)) << quiet.out;
        EXPECT_EQ(quiet.out.find('\n', warnings.size()), quiet.out.size() - 1) << quiet.out; // the check's line ends it
        EXPECT_EQ(readWadFile(run / "out.wad").names().size(), 6u);
    }
    // Errors still reach the standard error.
    auto failed = run({"a.wad", "b.wad", "-q", "-o", "/"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "Error: Cannot write /: it is a folder.\n");
}

TEST(MergeRun, ArgumentAndInputErrorsExitWithMinusOne) {
    TorvanelFolder run;
    WadBuilder().write(run / "one.wad");
    struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-o", "x.wad"}, "No input WAD files specified.\n"},
        {{"one.wad"}, "Need at least 2 WAD files to merge.\n"},
        {{"gone1.wad", "one.wad", "gone2.wad"},
         "The file gone1.wad does not exists.\nThe file gone2.wad does not exists.\n"},
        {{"one.wad", "one.wad", "--frobnicate"}, "Unrecognized option --frobnicate\n"},
        {{"one.wad", "one.wad", "-o"}, "Missing value for argument -o.\n"},
        {{"one.wad", "one.wad", "-w=maybe"},
         "Can't parse string: bool should be case-insensitive 'true' or 'false'\n"},
    };
    for (const auto& c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, 255) << c.err; // -1
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, kBanner);
        EXPECT_FALSE(std::filesystem::exists(run / "x.wad"));
        EXPECT_FALSE(std::filesystem::exists(run / "merged.wad"));
    }
}

TEST(MergeRun, MergesTwoInputsWithWarningsAndNoColourInAPipe) {
    TorvanelFolder run;
    writeTwoInputs(run);
    auto r = run({"a.wad", "b.wad", "-o", "out.wad"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kBanner +
                         "Adding a.wad...\n"
                         "Adding b.wad...\n"
                         "Overwriting loose lump PLAYPAL\n"
                         "Overwriting SS:TROOA1\n"
                         "Sorting...\n"
                         "Writing out.wad...\n"
                         "Done.\n");
    ReadWad out = readWadFile(run / "out.wad");
    EXPECT_EQ(out.identification, "PWAD");
    EXPECT_EQ(out.names(), kMergedNames);
    EXPECT_EQ(out.lumps[0].data, filled(4, 2));
    EXPECT_EQ(out.lumps[2].data, filled(3, 2));
    // default output name, and no temporary file left beside it
    EXPECT_EQ(run({"a.wad", "b.wad"}).status, 0);
    EXPECT_EQ(readWadFile(run / "merged.wad").names(), kMergedNames);
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(run.dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 4u);
}

TEST(MergeRun, ColoursOnATerminalOnly) {
    TorvanelFolder run;
    writeTwoInputs(run);
    testproc::Run launch;
    launch.args = {TORVANEL_EXE, "a.wad", "b.wad", "-w"};
    launch.cwd = run.dir.path();
    launch.unsetEnv = {"NO_COLOR"};
#ifndef _WIN32 // no pseudo-terminal: tests/console/wine_host_test.sh runs it in a console from the host
    auto tty = testproc::runInTerminal(launch);
    EXPECT_EQ(tty.status, 0);
    EXPECT_NE(tty.out.find("\x1b[92mThis is a beta version, bugs may be present!\x1b[0m\r\n"), std::string::npos) << tty.out;
    EXPECT_NE(tty.out.find("\x1b[91mOverwriting SS:TROOA1\x1b[0m\r\n"), std::string::npos);
    EXPECT_NE(tty.out.find("\r\nSorting...\r\n"), std::string::npos); // plain lines stay plain

    // NO_COLOR, or a terminal that says it shows no colours.
    for (const std::pair<std::string, std::string>& setting :
         std::vector<std::pair<std::string, std::string>>{{"NO_COLOR", "1"}, {"TERM", "dumb"}}) {
        launch.unsetEnv.clear();
        launch.setEnv = {setting};
        auto noColor = testproc::runInTerminal(launch);
        EXPECT_EQ(noColor.status, 0);
        EXPECT_NE(noColor.out.find("Overwriting SS:TROOA1"), std::string::npos) << setting.first;
        EXPECT_EQ(noColor.out.find('\x1b'), std::string::npos) << setting.first;
    }

    // The WAD itself is never written onto the terminal: its bytes would scramble it.
    launch.setEnv.clear();
    launch.args = {TORVANEL_EXE, "a.wad", "b.wad", "-o", "/dev/stdout"};
    auto ontoTerminal = testproc::runInTerminal(launch);
    EXPECT_EQ(ontoTerminal.status, 1);
    EXPECT_NE(ontoTerminal.out.find("Error: Cannot write /dev/stdout: it is a terminal. Give a file with -o, or send "
                                    "the output to a file or a pipe.\r\n"),
              std::string::npos) << ontoTerminal.out;
    EXPECT_EQ(ontoTerminal.out.find("PWAD"), std::string::npos);
    EXPECT_EQ(ontoTerminal.out.find("Adding"), std::string::npos);
#endif

    auto pipe = run({"a.wad", "b.wad", "-w"});
    EXPECT_EQ(pipe.out.find('\x1b'), std::string::npos);
}

TEST(MergeRun, OverwriteQuestion) {
    struct {
        std::string answer;
        bool accepted;
    } cases[] = {{"Y\n", true}, {"y\r\n", true}, {"y", true},    {"n\n", false}, {"yes\n", false},
                 {"\n", false}, {" y\n", false}, {"y \n", false}, {"n", false}};
    for (const auto& c : cases) {
        TorvanelFolder run;
        writeTwoInputs(run);
        writeFile(run / "out.wad", Bytes{'o', 'l', 'd'});
        auto r = run({"a.wad", "b.wad", "-o", "out.wad"}, c.answer);
        EXPECT_EQ(r.status, 0) << c.answer;
        EXPECT_EQ(r.err, "The output file out.wad already exists. Overwrite? (Y/N) ");
        if (c.accepted) {
            EXPECT_EQ(readWadFile(run / "out.wad").names(), kMergedNames) << c.answer;
        } else {
            EXPECT_EQ(r.out, kBanner) << c.answer; // nothing read, nothing said
            EXPECT_EQ(readFile(run / "out.wad"), (Bytes{'o', 'l', 'd'})) << c.answer;
        }
    }
}

// A standard input that ends before any line (a script, cron, CI) cannot answer: the
// run fails, names the option that would have let it go on, and keeps the old file.
TEST(MergeRun, OverwriteQuestionWithoutAnAnswerFails) {
    TorvanelFolder run;
    writeTwoInputs(run);
    writeFile(run / "out.wad", Bytes{'o', 'l', 'd'});
    for (bool closed : {true, false}) { // at its end, or /dev/null
        testproc::Run launch;
        launch.args = {TORVANEL_EXE, "a.wad", "b.wad", "-o", "out.wad"};
        launch.cwd = run.dir.path();
        launch.closeInput = closed;
        auto r = testproc::run(launch);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "The output file out.wad already exists. Overwrite? (Y/N) \n"
                         "Error: no answer, the standard input has ended. Give -w to overwrite out.wad without asking.\n");
        EXPECT_EQ(r.out, kBanner);
        EXPECT_EQ(readFile(run / "out.wad"), (Bytes{'o', 'l', 'd'}));
    }
}

TEST(MergeRun, OverwriteOptionSkipsTheQuestion) {
    TorvanelFolder run;
    writeTwoInputs(run);
    writeFile(run / "out.wad", Bytes{'o', 'l', 'd'});
    auto r = run({"a.wad", "b.wad", "-o", "out.wad", "--overwrite"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(kBanner + "Overwriting out.wad.\nAdding a.wad...\n"), std::string::npos);
    EXPECT_EQ(readWadFile(run / "out.wad").names(), kMergedNames);
}

TEST(MergeRun, UnreadableInputsAreSkipped) {
    TorvanelFolder run;
    writeTwoInputs(run);
    std::filesystem::create_directory(run / "folder.wad");
    Bytes negative = WadBuilder().lump("X", filled(1, 1)).bytes();
    putU32(negative, 8, 0x80000000u);
    writeFile(run / "neg.wad", negative);
    Bytes pastEnd = WadBuilder().bytes();
    putU32(pastEnd, 8, 13);
    writeFile(run / "past.wad", pastEnd);
    Bytes lumpOffset = WadBuilder().lump("X", filled(1, 1)).bytes();
    putU32(lumpOffset, getU32(lumpOffset, 8), 0xFFFFFFF0u);
    writeFile(run / "lumpoff.wad", lumpOffset);
    Bytes huge = WadBuilder().bytes();
    putU32(huge, 4, 0x7FFFFFFFu);
    writeFile(run / "huge.wad", huge);
    writeFile(run / "tiny.wad", Bytes{'P', 'W', 'A'});
    writeFile(run / "empty.wad", Bytes{});
    writeFile(run / "lower.wad", Bytes{'p', 'w', 'a', 'd', 0, 0, 0, 0, 12, 0, 0, 0});

    auto r = run({"a.wad", "folder.wad", "neg.wad", "past.wad", "lumpoff.wad", "huge.wad", "tiny.wad", "empty.wad",
                  "lower.wad", "b.wad", "-o", "out.wad"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* line : {
             "Adding folder.wad...\nCannot read WAD: Cannot open folder.wad: Is a directory\n",
             "Adding neg.wad...\nCannot read WAD: neg.wad has a corrupted or invalid header. Its directory offset is "
             "negative (-2147483648).\n",
             "Adding past.wad...\nCannot read WAD: past.wad has a corrupted or invalid header. Its directory offset 13 "
             "is past the end of the file (12 bytes).\n",
             "Adding lumpoff.wad...\nCannot read WAD: lumpoff.wad has lump X at a negative offset (-16).\n",
             "Adding huge.wad...\nCannot read WAD: huge.wad claims 2147483647 lumps, far more than the file holds.\n",
             "Adding tiny.wad...\nCannot read WAD: tiny.wad is not a valid WAD file.\n",
             "Adding empty.wad...\nCannot read WAD: empty.wad is not a valid WAD file.\n",
             "Adding lower.wad...\nCannot read WAD: lower.wad is not a valid WAD file.\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_EQ(readWadFile(run / "out.wad").names(), kMergedNames);
}

TEST(MergeRun, EveryInputUnreadableStillWritesAnEmptyWad) {
    TorvanelFolder run;
    writeFile(run / "x.wad", Bytes{1, 2, 3});
    writeFile(run / "y.wad", Bytes{});
    auto r = run({"x.wad", "y.wad"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(run / "merged.wad"), (Bytes{'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0}));
}

TEST(MergeRun, OutputThatIsAnInputWorks) {
    TorvanelFolder run;
    writeTwoInputs(run);
    auto r = run({"a.wad", "b.wad", "-o", "b.wad", "-w"});
    EXPECT_EQ(r.status, 0) << r.err;
    ReadWad out = readWadFile(run / "b.wad");
    EXPECT_EQ(out.names(), kMergedNames);
    EXPECT_EQ(out.lumps[0].data, filled(4, 2));
}

TEST(MergeRun, FailedWriteEndsWithStatusOneAndKeepsTheOldOutput) {
    TorvanelFolder run;
    writeTwoInputs(run);
    writeFile(run / "out.wad", Bytes{'o', 'l', 'd'});

    auto missingFolder = run({"a.wad", "b.wad", "-o", "nowhere/out.wad"});
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_EQ(missingFolder.err, "Error: Cannot write nowhere/out.wad: No such file or directory\n");
    EXPECT_EQ(missingFolder.out.find("Done."), std::string::npos);

    auto notAFolder = run({"a.wad", "b.wad", "-o", "a.wad/out.wad"});
    EXPECT_EQ(notAFolder.status, 1);
    EXPECT_EQ(notAFolder.err, "Error: Cannot write a.wad/out.wad: Not a directory\n");

#ifndef _WIN32 // no limit on a file's size can be set there
    // a disk that fills up while the output is written
    testproc::Run limited = run.launch({"a.wad", "b.wad", "-o", "out.wad", "-w"});
    limited.fileSizeLimit = 40;
    auto full = testproc::run(limited);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Error: Cannot write out.wad: File too large\n");
    EXPECT_EQ(readFile(run / "out.wad"), (Bytes{'o', 'l', 'd'}));
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(run.dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 3u); // a.wad, b.wad, out.wad: the temporary file is gone
#endif
}

TEST(MergeRun, PathsThatCannotBeReadOrWritten) {
    TorvanelFolder run;
    writeTwoInputs(run);
    const Bytes inputB = readFile(run / "b.wad");

#ifndef _WIN32 // no local sockets in its file system
    // An input that is not a file is skipped like any unreadable WAD, before anything is
    // read from it.
    makeSocket(run / "sock.wad");
    auto socketInput = run({"a.wad", "sock.wad", "b.wad", "-o", "out.wad"});
    EXPECT_EQ(socketInput.status, 0) << socketInput.err;
    EXPECT_NE(socketInput.out.find("Adding sock.wad...\nCannot read WAD: sock.wad is not a regular file.\n"),
              std::string::npos)
        << socketInput.out;
    EXPECT_EQ(readWadFile(run / "out.wad").names(), kMergedNames);
#endif

    // An output that is a folder cannot be replaced: status 1, and the folder stays as it was.
    std::filesystem::create_directory(run / "folder.wad");
    writeFile(run / "folder.wad" / "inside", Bytes{1});
    auto folderOutput = run({"a.wad", "b.wad", "-o", "folder.wad", "-w"});
    EXPECT_EQ(folderOutput.status, 1);
    EXPECT_EQ(folderOutput.err, "Error: Cannot write folder.wad: it is a folder.\n");
    EXPECT_TRUE(std::filesystem::is_directory(run / "folder.wad"));
    EXPECT_EQ(readFile(run / "folder.wad" / "inside"), Bytes{1});

#ifndef _WIN32 // no limit on a file's size can be set there
    // A disk that fills up while the output is written over one of the inputs: the
    // input keeps every byte.
    testproc::Run limitedOverInput = run.launch({"a.wad", "b.wad", "-o", "b.wad", "-w"});
    limitedOverInput.fileSizeLimit = 40;
    auto fullOverInput = testproc::run(limitedOverInput);
    EXPECT_EQ(fullOverInput.status, 1);
    EXPECT_EQ(fullOverInput.err, "Error: Cannot write b.wad: File too large\n");
    EXPECT_EQ(readFile(run / "b.wad"), inputB);
    EXPECT_EQ(filesIn(run.dir.path()), 5u); // a.wad, b.wad, sock.wad, out.wad, folder.wad: no temporary file
#endif
}
