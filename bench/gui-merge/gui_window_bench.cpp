// The windowed program's merge run in its real main window, under the
// offscreen platform unless QT_QPA_PLATFORM says otherwise: auto-pilot and
// every kind merged, the IWAD and PWADs from the command line typed into the
// fields, Start clicked, timed until the run is over ("Finished." and its
// summary in the log). A new
// window for each run, so every run starts from the banner. Prints each
// run's time, the median and the log's line count.
#include "frmDuplicate.h"
#include "frmMain.h"
#include "frmSettings.h"
#include "modConfig.h"
#include "modDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s runs iwad pwad...\n", argv[0]);
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    int runs = std::max(1, std::atoi(argv[1]));
    std::string iwad = argv[2];
    std::vector<std::string> pwads(argv + 3, argv + argc);
    auto folder = std::filesystem::temp_directory_path() / ("torvanel-gui-window-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string dest = (folder / "merged.wad").string();

    clsPlatform platform;
    platform.ProgramFolder = folder.string();
    platform.ConfigFile = (folder / "torvanel.cfg").string();
    platform.Message = [](QWidget*, const std::string& Text, MessageKind) { std::fprintf(stderr, "%s\n", Text.c_str()); };
    platform.Confirm = [](QWidget*, const std::string&) { return true; };
    platform.Quit = [] {};

    std::vector<double> seconds;
    int lines = 0;
    for (int i = 0; i < runs; ++i) {
        clsConfig config;
        for (const char* key : {"AutoPilot", "MergePatches", "MergeTextures", "MergeFlats", "MergeSprites", "MergeMaps"})
            config.Set(key, 1);
        frmMain window(config, platform);
        frmSettings settings(config, &window);
        frmDuplicate duplicate(platform, &window);
        window.SetWindows(&settings, &duplicate);
        window.show();
        QApplication::processEvents();
        window.txtIWAD->setText(QString::fromStdString(iwad));
        window.txtDest->setText(QString::fromStdString(dest));
        for (const std::string& pwad : pwads) window.lstWADs->addItem(QString::fromStdString(pwad));
        auto start = std::chrono::steady_clock::now();
        window.cmdStart->click();
        QApplication::processEvents();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        QString log = window.rtfLog->toPlainText();
        // The summary follows "Finished.".
        if (!log.contains("\nFinished.\nSummary:\n")) {
            std::fprintf(stderr, "the run did not finish\n");
            return 1;
        }
        lines = static_cast<int>(log.count('\n'));
    }
    std::filesystem::remove_all(folder);
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    std::printf("runs %d, log lines %d\n", runs, lines);
    std::printf("median %.3f s (min %.3f, max %.3f)\n", sorted[sorted.size() / 2], sorted.front(), sorted.back());
    return 0;
}
