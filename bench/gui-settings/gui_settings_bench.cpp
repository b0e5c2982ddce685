// The windowed program's start with a damaged settings file: the file is
// written, then timed from LoadConfig to the main window shown with its
// events processed (offscreen unless QT_QPA_PLATFORM says otherwise). The
// cases: a plain file; one LastPWADs entry of 8 MB without a TAB (one huge
// path); one of 8 MB of short paths, TAB-separated (800,000 entries); an
// 8 MB line with no TAB at all. Prints each case's median of the runs.
#include "frmDuplicate.h"
#include "frmMain.h"
#include "frmSettings.h"
#include "modConfig.h"
#include "modDialog.h"

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Size = 8u << 20;

std::string Settings(const std::string& Extra) {
    return "LastIWAD\t/usr/share/games/doom/freedoom2.wad\r\nEpisodeMapNames\t0\r\nAutoPilot\t0\r\n"
           "MergePatches\t1\r\nMergeTextures\t1\r\nMergeFlats\t1\r\nMergeSprites\t1\r\nMergeMaps\t1\r\n" +
           Extra;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    auto folder = std::filesystem::temp_directory_path() / ("torvanel-gui-settings-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "torvanel.cfg").string();

    std::string shortPaths;
    while (shortPaths.size() < Size) shortPaths += "/w/a.wad\t";
    shortPaths.pop_back();
    const struct {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"plain settings", Settings("LastDest\t/tmp/out.wad\r\nLastPWADs\t/tmp/a.wad\t/tmp/b.wad\r\n")},
        {"LastPWADs: one 8 MB path", Settings("LastPWADs\t/" + std::string(Size, 'p') + "\r\n")},
        {"LastPWADs: 8 MB of short paths", Settings("LastPWADs\t" + shortPaths + "\r\n")},
        {"an 8 MB line without a TAB", Settings(std::string(Size, 'x') + "\r\n")},
    };

    clsPlatform platform;
    platform.ProgramFolder = folder.string();
    platform.ConfigFile = file;
    platform.Message = [](QWidget*, const std::string&, MessageKind) {};
    platform.Confirm = [](QWidget*, const std::string&) { return true; };
    platform.Quit = [] {};

    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.Text;
        std::vector<double> seconds;
        for (int i = 0; i < runs; ++i) {
            auto start = std::chrono::steady_clock::now();
            {
                clsConfig config = LoadConfig(file);
                frmMain window(config, platform);
                frmSettings settings(config, &window);
                frmDuplicate duplicate(platform, &window);
                window.SetWindows(&settings, &duplicate);
                window.show();
                QApplication::processEvents();
                seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf("%-34s median %.3f s (min %.3f, max %.3f)\n", c.Name, seconds[seconds.size() / 2], seconds.front(),
                    seconds.back());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
