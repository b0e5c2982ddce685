// Start-up of torvanel-gui: --help and --version are answered before Qt
// starts (no display is needed for them); the configuration is read (beside the program, or
// the per-user copy of an installed program: ChooseConfigFile), the start
// folder becomes the current folder (StartFolder), the three windows are loaded hidden
// (main window, settings window, duplicate dialog) and the main window is
// shown, with the PWADs of the command line in its list.
#include "clsError.h"
#include "frmDuplicate.h"
#include "frmMain.h"
#include "frmSettings.h"
#include "modConfig.h"
#include "modCommandLine.h"
#include "modDialog.h"
#include "modPath.h"

#include "files.h"

#include <QApplication>
#include <QListWidget>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

void Centre(QWidget& Window) {
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Window.move(screen.center() - Window.rect().center());
}

}  // namespace

int main(int argc, char** argv) {
    // First, so that a signal ignored at start (nohup) is seen as the caller left it:
    // an ending signal removes a temporary file, a file size limit fails the write.
    torvanel::installSignalHandlers();
    {
        const clsCommandLine early = ParseCommandLine(std::vector<std::string>(argv + (argc > 0), argv + argc));
        if (early.What == clsCommandLine::Help || early.What == clsCommandLine::Version) {
            std::fputs((early.What == clsCommandLine::Help ? UsageText() : VersionText()).c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    QApplication app(argc, argv);
    app.setApplicationName(ProgramTitle);
    // What is left once Qt has taken its own options, by its bytes: a file
    // name that is not UTF-8 stays the name on disk.
    const clsCommandLine line = ParseCommandLine(std::vector<std::string>(argv + (argc > 0), argv + argc));
    if (line.What == clsCommandLine::Error) {
        std::fprintf(stderr, "torvanel-gui: %s\nTry 'torvanel-gui --help' for more information.\n",
                     line.Message.c_str());
        return 2;
    }
    // Relative paths are taken from the folder the program was started in,
    // before the start folder becomes the current one.
    std::vector<std::string> pwads;
    for (const std::string& path : line.PWADs) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        if (!std::filesystem::is_regular_file(absolute, ec)) {
            std::fprintf(stderr, "torvanel-gui: %s is not a file; it is left out of the list.\n", path.c_str());
            continue;
        }
        pwads.push_back(absolute.lexically_normal().string());
    }

    // By its bytes, from the system: Qt finds no folder whose name is not UTF-8.
    std::error_code ec;
    std::string folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    if (ec || folder.empty()) folder = PathFromQt(QCoreApplication::applicationDirPath());

    std::vector<std::string> shared = SharedDataFolders(folder);
    std::string configFile;
    clsConfig config;
    // Lines of a damaged file that were ignored: said in the log once the window is there.
    std::vector<std::string> ignored;
    try {
        configFile = ChooseConfigFile(folder, shared,
                                      UserConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
        config = LoadConfig(configFile, &ignored);
    } catch (const clsError& error) {
        // Said on the standard error too, for a start from a terminal or a script.
        std::fprintf(stderr, "torvanel-gui: %s\n", error.Description.c_str());
        QMessageBox::critical(nullptr, ProgramTitle, QString::fromStdString(error.Description));
        return 1;
    }

    std::string start = StartFolder(folder, configFile, std::getenv("HOME"));
    // A folder that cannot be entered leaves the current one: only where
    // the file dialogs first open depends on it.
    [[maybe_unused]] const int entered = ::chdir(start.c_str());

    std::vector<std::string> documents{folder};
    documents.insert(documents.end(), shared.begin(), shared.end());
    clsPlatform platform = clsPlatform::Default(start, configFile, documents);
    frmMain main(config, platform);
    frmSettings settings(config, &main);
    frmDuplicate duplicate(platform, &main);
    main.SetWindows(&settings, &duplicate);
    for (const std::string& message : ignored) {
        std::fprintf(stderr, "torvanel-gui: %s\n", message.c_str());
        main.WriteLog(message, 0, clsLogKind::Decision);
    }
    // Files given to open make the list (as "Open with" does), in place of the last session's.
    if (!pwads.empty()) main.lstWADs->clear();
    main.AddPWADs(pwads);
    if (!config.Exists(MainWindowKey)) Centre(main);
    main.show();
    return app.exec();
}
