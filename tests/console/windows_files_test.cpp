// What the Windows file layer does with the paths and files that only Windows has:
// device names, other programs' sharing modes, the read-only attribute, UTF-16 names,
// mapped files that the system will not let anyone replace. Whole-process tests run the
// built torvanel.exe in a temporary folder, as the other safety tests do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include <windows.h>

#include "files.h"
#include "process.h"
#include "runtorvanel.h"
#include "safetyinputs.h"
#include "wadbuilder.h"

using namespace testwad;
namespace fs = std::filesystem;

namespace {


std::string utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

void writeInputs(const TorvanelFolder& run) { writeSafetyInputs(run.dir.path()); }

const std::vector<std::string>& kMerged = kSafetyMerged;

// Every name in the folder: no temporary left, no file made for a device.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Holds a file open as another program would, sharing it only as `share` allows.
struct HeldOpen {
    HANDLE h;
    HeldOpen(const fs::path& path, DWORD share)
        : h(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() { ::CloseHandle(h); }
};

} // namespace

// NUL and CON name devices in every folder: NUL is written into directly, with no
// question asked, no temporary file and no file of that name made beside the inputs;
// CON, the console, would only show the WAD's bytes and is refused.
TEST(WindowsFiles, DeviceNamesAreWrittenInto) {
    TorvanelFolder run;
    writeInputs(run);
    auto intoCon = run({"a.wad", "b.wad", "-o", "CON"});
    EXPECT_EQ(intoCon.status, 1);
    EXPECT_EQ(intoCon.err, "Error: Cannot write CON: it is a terminal. Give a file with -o, or send the output to a "
                           "file or a pipe.\n");
    for (const std::string device : {"NUL", "nul"}) {
        SCOPED_TRACE(device);
        auto result = run({"a.wad", "b.wad", "-o", device});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find("Writing " + device + "...\nDone.\n"), std::string::npos) << result.out;
        EXPECT_EQ(namesIn(run.dir.path()), (std::vector<std::string>{"a.wad", "b.wad"}));
    }
}

// A named pipe is written into as a FIFO is on Linux: the reader gets the very bytes a
// file would hold.
TEST(WindowsFiles, ANamedPipeIsWrittenInto) {
    TorvanelFolder run;
    writeInputs(run);
    ASSERT_EQ(run({"a.wad", "b.wad", "-o", "file.wad"}).status, 0);
    const Bytes expected = readFile(run / "file.wad");

    const std::wstring name = L"\\\\.\\pipe\\torvanel-test-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    Bytes fromPipe;
    std::thread reader([&] {
        if (!::ConnectNamedPipe(pipe, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        uint8_t buf[4096];
        DWORD n = 0;
        while (::ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0)
            fromPipe.insert(fromPipe.end(), buf, buf + n);
    });
    auto result = run({"a.wad", "b.wad", "-o", fs::path(name).string()});
    reader.join();
    ::CloseHandle(pipe);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fromPipe, expected);
}

// Devices and pipes given as inputs are skipped before anything is read from them: the
// console would wait for typing, NUL never holds a WAD.
TEST(WindowsFiles, DevicesAsInputsAreSkipped) {
    TorvanelFolder run;
    writeInputs(run);
    for (const std::string input : {"NUL", "CON"}) {
        SCOPED_TRACE(input);
        auto result = run({"a.wad", input, "b.wad", "-o", "out.wad", "-w"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("Adding " + input + "...\nCannot read WAD: " + input + " is not a regular file.\n"),
                  std::string::npos) << result.out;
        EXPECT_EQ(readWadFile(run / "out.wad").names(), kMerged);
    }
    // A device skipped as an input is no reason to refuse another one as the output.
    auto intoNul = run({"a.wad", "CON", "b.wad", "-o", "NUL"});
    EXPECT_EQ(intoNul.status, 0) << intoNul.err;
    EXPECT_NE(intoNul.out.find("Writing NUL...\nDone.\n"), std::string::npos) << intoNul.out;
}

// Another program that holds an input without sharing it for reading: the input is
// skipped with the system's reason, as any unreadable input is. Wine keeps the sharing
// modes of Windows between its processes, so this is the very refusal Windows gives.
TEST(WindowsFiles, AnInputLockedByAnotherProgramIsSkipped) {
    TorvanelFolder run;
    writeInputs(run);
    HeldOpen lock(run / "a.wad", 0);
    ASSERT_NE(lock.h, INVALID_HANDLE_VALUE);
    auto result = run({"a.wad", "b.wad", "-o", "out.wad"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Adding a.wad...\nCannot read WAD: Cannot open a.wad: "), std::string::npos) << result.out;
    EXPECT_EQ(readWadFile(run / "out.wad").names(),
              (std::vector<std::string>{"COLORMAP", "FF_START", "FLAT2", "F_END"}));
}

// An output that another program holds open without letting it be replaced (as most
// programs open their files) is refused before anything is read, and left as it was.
TEST(WindowsFiles, AnOutputLockedByAnotherProgramIsRefusedFirst) {
    TorvanelFolder run;
    writeInputs(run);
    writeFile(run / "out.wad", Bytes{1, 2, 3});
    {
        HeldOpen lock(run / "out.wad", FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(lock.h, INVALID_HANDLE_VALUE);
        auto result = run({"a.wad", "b.wad", "-o", "out.wad", "-w"});
        EXPECT_EQ(result.status, 1);
        const std::string prefix = "Error: Cannot write out.wad: ";
        EXPECT_EQ(result.err.substr(0, prefix.size()), prefix);
        EXPECT_GT(result.err.size(), prefix.size() + 1) << "the system's reason";
        EXPECT_EQ(result.out.find("Adding"), std::string::npos) << result.out;
    }
    EXPECT_EQ(readFile(run / "out.wad"), (Bytes{1, 2, 3}));
    EXPECT_EQ(namesIn(run.dir.path()), (std::vector<std::string>{"a.wad", "b.wad", "out.wad"}));
}

// Read-only is the owner's word that a file is not to be replaced: refused before
// anything is read, even with -w. A read-only input (as an installed IWAD is) merges.
TEST(WindowsFiles, ReadOnlyOutputIsRefusedAndReadOnlyInputMerges) {
    TorvanelFolder run;
    writeInputs(run);
    writeFile(run / "out.wad", Bytes{1, 2, 3});
    ASSERT_TRUE(::SetFileAttributesW((run / "out.wad").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(::SetFileAttributesW((run / "a.wad").c_str(), FILE_ATTRIBUTE_READONLY));

    auto refused = run({"a.wad", "b.wad", "-o", "out.wad", "-w"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: Cannot write out.wad: it is read-only.\n");
    EXPECT_EQ(refused.out.find("Adding"), std::string::npos) << refused.out;
    EXPECT_EQ(readFile(run / "out.wad"), (Bytes{1, 2, 3}));

    auto merged = run({"a.wad", "b.wad", "-o", "new.wad"});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(readWadFile(run / "new.wad").names(), kMerged);
    EXPECT_EQ(namesIn(run.dir.path()), (std::vector<std::string>{"a.wad", "b.wad", "new.wad", "out.wad"}));
}

// A replaced output keeps the attributes its owner gave it: a hidden file stays hidden.
TEST(WindowsFiles, AReplacedOutputKeepsItsAttributes) {
    TorvanelFolder run;
    writeInputs(run);
    writeFile(run / "out.wad", Bytes{1, 2, 3});
    ASSERT_TRUE(::SetFileAttributesW((run / "out.wad").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

    auto result = run({"a.wad", "b.wad", "-o", "out.wad", "-w"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readWadFile(run / "out.wad").names(), kMerged);
    const DWORD attributes = ::GetFileAttributesW((run / "out.wad").c_str());
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
}

// The report never takes the output's or an input's place by another spelling of its
// name: Windows compares names without regard to case and drops the dots and spaces
// that end them, whether or not the file exists yet.
TEST(WindowsFiles, TheReportNeverNamesTheOutputOrAnInputByAnotherSpelling) {
    TorvanelFolder run;
    writeInputs(run);
    const Bytes a = readFile(run / "a.wad");
    struct Case {
        std::string output, report, err;
    };
    for (const Case& c : std::vector<Case>{
             {"new.wad", "NEW.WAD", "Error: Cannot write the report to NEW.WAD: it is the output.\n"},
             {"n2.wad", "n2.WAD.", "Error: Cannot write the report to n2.WAD.: it is the output.\n"},
             {"n3.wad", "N3.wad . ", "Error: Cannot write the report to N3.wad . : it is the output.\n"},
             {"new.wad", "A.WAD", "Error: Cannot write the report to A.WAD: it is the input a.wad.\n"},
             {"new.wad", "a.wad.", "Error: Cannot write the report to a.wad.: it is the input a.wad.\n"},
         }) {
        SCOPED_TRACE(c.report);
        auto result = run({"a.wad", "b.wad", "-o", c.output, "--report=" + c.report});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out.find("Adding"), std::string::npos) << result.out;
        EXPECT_EQ(readFile(run / "a.wad"), a);
        EXPECT_EQ(namesIn(run.dir.path()), (std::vector<std::string>{"a.wad", "b.wad"}));
    }
}

// A report that cannot be written (read-only, or held by another program that does not
// let it be replaced) is found before anything is read: the existing output stays.
TEST(WindowsFiles, AReportThatCannotBeWrittenLeavesTheOutputAlone) {
    TorvanelFolder run;
    writeInputs(run);
    writeFile(run / "out.wad", Bytes{1, 2, 3});
    writeFile(run / "ro.json", Bytes{4});
    ASSERT_TRUE(::SetFileAttributesW((run / "ro.json").c_str(), FILE_ATTRIBUTE_READONLY));
    writeFile(run / "held.json", Bytes{5});
    HeldOpen lock(run / "held.json", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(lock.h, INVALID_HANDLE_VALUE);
    for (const std::string report : {"ro.json", "held.json"}) {
        SCOPED_TRACE(report);
        auto result = run({"a.wad", "b.wad", "-o", "out.wad", "-w", "--report=" + report});
        EXPECT_EQ(result.status, 1);
        const std::string prefix = "Error: Cannot write " + report + ": ";
        EXPECT_EQ(result.err.substr(0, prefix.size()), prefix);
        EXPECT_GT(result.err.size(), prefix.size() + 1) << "the reason";
        EXPECT_EQ(result.out.find("Adding"), std::string::npos) << result.out;
        EXPECT_EQ(readFile(run / "out.wad"), (Bytes{1, 2, 3}));
        EXPECT_EQ(namesIn(run.dir.path()),
                  (std::vector<std::string>{"a.wad", "b.wad", "held.json", "out.wad", "ro.json"}));
    }
}

// Names outside the code page, a character outside the basic plane included, in the
// inputs, the output and a folder, reach the system whole and come back in the
// messages as UTF-8.
TEST(WindowsFiles, UnicodeNamesMerge) {
    TorvanelFolder run;
    writeInputs(run);
    const std::u8string input = u8"Ünïcødé.wad", folder = u8"Wädß 🎮", output = u8"Wädß 🎮/Ærø ✓.wad";
    fs::copy_file(run / "a.wad", run.dir.path() / input);
    fs::create_directory(run.dir.path() / folder);

    auto result = run({utf8(input), "b.wad", "-o", utf8(output)});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(utf8(u8"Adding Ünïcødé.wad...\n")), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(utf8(u8"Writing Wädß 🎮/Ærø ✓.wad...\n")), std::string::npos) << result.out;
    EXPECT_EQ(readWadFile(run.dir.path() / output).names(), kMerged);

    // Written over itself, and asked about by its name.
    auto again = run({utf8(input), "b.wad", "-o", utf8(input)}, "y\n");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, utf8(u8"The output file Ünïcødé.wad already exists. Overwrite? (Y/N) "));
    EXPECT_EQ(readWadFile(run.dir.path() / input).names(), kMerged);

    auto missing = run({utf8(u8"Ünïcødé.wad"), utf8(u8"Ñoño.wad")});
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.err, utf8(u8"The file Ñoño.wad does not exists.\n"));
}

// The system refuses to replace a file that is mapped, so an input that is also the
// output moves into memory before the output replaces it: the input's bytes stay
// readable, at the same place, and the output holds what was written.
TEST(WindowsFiles, AMappedInputCanBeReplacedByTheOutput) {
    TempDir dir;
    const std::string path = (dir / "in.wad").string();
    writeFile(dir / "in.wad", filled(1 << 20, 7));
    auto input = torvanel::InputFile::open(path);
    const uint8_t* before = input->bytes().data();
    {
        torvanel::OutputFile out(path);
        const Bytes replacement = filled(100, 9);
        out.write(replacement);
        out.commit();
    }
    EXPECT_EQ(readFile(dir / "in.wad"), filled(100, 9));
    ASSERT_EQ(input->bytes().data(), before);
    EXPECT_EQ(input->bytes().toBytes(), filled(1 << 20, 7));
    EXPECT_FALSE(input->changed()); // the path names another file now; the bytes read stay as they were
}

// A view whose file can no longer give its pages (a network drive gone, a medium
// removed: here the pages are made unreadable) reads as zeros and reports its file
// changed, where reading it would otherwise end the process.
TEST(WindowsFiles, AViewThatFailsReadsAsZeros) {
    torvanel::installSignalHandlers();
    TempDir dir;
    writeFile(dir / "in.wad", filled(1 << 20, 7));
    auto file = torvanel::InputFile::open((dir / "in.wad").string());
    EXPECT_FALSE(file->changed());
    uint64_t sum = 0;
    for (size_t i = 0; i < 4096; ++i)
        sum += file->bytes()[i];
    DWORD old;
    ASSERT_TRUE(::VirtualProtect(const_cast<uint8_t*>(file->bytes().data()) + 4096, 4096, PAGE_NOACCESS, &old));
    for (size_t i = 4096; i < file->bytes().size(); ++i)
        sum += file->bytes()[i];
    EXPECT_EQ(sum, 7u * 4096);
    EXPECT_TRUE(file->changed());
}
