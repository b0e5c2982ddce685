// What Windows users expect of a console program that their shells do not give it:
// wildcards expanded by the program, "/?" as the help, and a version, an icon and a
// manifest in the file. Whole-process tests run the built torvanel.exe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>

#include "options.h"
#include "runtorvanel.h"
#include "wadbuilder.h"

using namespace testwad;
namespace fs = std::filesystem;

namespace {

std::wstring exePath() { return fs::path(TORVANEL_EXE).wstring(); }

// A resource of torvanel.exe as bytes; empty when it has none of that type and name.
std::string resource(LPCWSTR type, LPCWSTR name) {
    HMODULE exe = ::LoadLibraryExW(exePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!exe)
        return {};
    std::string bytes;
    if (HRSRC found = ::FindResourceW(exe, name, type))
        if (HGLOBAL loaded = ::LoadResource(exe, found))
            bytes.assign(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(exe, found));
    ::FreeLibrary(exe);
    return bytes;
}

std::wstring versionString(const wchar_t* key) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(exePath().c_str(), &ignored);
    if (size == 0)
        return {};
    std::string info(size, '\0');
    if (!::GetFileVersionInfoW(exePath().c_str(), 0, size, info.data()))
        return {};
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

} // namespace

// cmd hands "wads\*.wad" over as it is: the program lists the folder itself, in
// alphabetical order whatever the letter case, and keeps the folder as written.
TEST(WindowsShell, WildcardsAreExpandedInAlphabeticalOrder) {
    TempDir dir;
    fs::create_directory(dir / "wads");
    WadBuilder().lump("ONE", filled(2, 1)).write(dir / "wads" / "b.wad");
    WadBuilder().lump("ONE", filled(2, 2)).write(dir / "wads" / "A.WAD");
    WadBuilder().lump("TWO", filled(2, 3)).write(dir / "wads" / "c.wad");
    WadBuilder().lump("TWO", filled(2, 4)).write(dir / "wads" / "c.wad.txt");
    auto result = runTorvanel(dir.path(), {"wads\\*.wad", "-o", "out.wad"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Adding wads\\A.WAD...\nAdding wads\\b.wad...\nOverwriting loose lump ONE\n"
                              "Adding wads\\c.wad...\nSorting...\n"),
              std::string::npos) << result.out;
    EXPECT_EQ(readWadFile(dir / "out.wad").names(), (std::vector<std::string>{"ONE", "TWO"}));

    // "?" is one character, and a pattern that matches nothing is kept as given, so the
    // message names it.
    auto one = runTorvanel(dir.path(), {"wads\\?.wad", "wads\\none*.wad", "-o", "out.wad", "-w"});
    EXPECT_EQ(one.status, 255);
    EXPECT_EQ(one.err, "The file wads\\none*.wad does not exists.\n");
    auto single = runTorvanel(dir.path(), {"wads\\c*.wad"});
    EXPECT_EQ(single.err, "Need at least 2 WAD files to merge.\n");
}

TEST(WindowsShell, SlashQuestionMarkIsTheHelp) {
    TempDir dir;
    auto result = runTorvanel(dir.path(), {"/?"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.ends_with(std::string(torvanel::helpText) + "\n")) << result.out;
}

// Explorer shows the version in the file's Properties and the icon on the file; the
// manifest lets paths be longer than 260 characters and makes UTF-8 the code page.
TEST(WindowsShell, TheProgramCarriesItsVersionIconAndManifest) {
    EXPECT_EQ(versionString(L"FileVersion"), L"2.2.1");
    EXPECT_EQ(versionString(L"ProductName"), L"Torvanel");
    EXPECT_EQ(versionString(L"OriginalFilename"), L"torvanel.exe");

    const std::string manifest = resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"),
              std::string::npos) << manifest;
    EXPECT_NE(manifest.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8"),
              std::string::npos) << manifest;

    // The icon group lists the program's picture at six sizes, 256 pixels the largest.
    const std::string group = resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(1)); // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u);
    const int count = static_cast<unsigned char>(group[4]) | static_cast<unsigned char>(group[5]) << 8;
    EXPECT_EQ(count, 6);
    EXPECT_EQ(group.size(), 6u + 14u * count);
}
