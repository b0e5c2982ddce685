// Start-up of torvanel-gui: the configuration is read (beside the program, or
// the per-user copy of an installed program: ChooseConfigFile), the start
// folder becomes the current folder (StartFolder), the three windows are loaded hidden
// (main window, settings window, duplicate dialog) and the main window is
// shown.
#include "clsError.h"
#include "frmDuplicate.h"
#include "frmMain.h"
#include "frmSettings.h"
#include "modConfig.h"
#include "modDialog.h"
#include "modPath.h"

#include "files.h"

#include <QApplication>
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
    QApplication app(argc, argv);
    app.setApplicationName(ProgramTitle);
    // The windows are laid out for a small sans-serif face, 11 pixels high.
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);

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
    for (const std::string& line : ignored) {
        std::fprintf(stderr, "torvanel-gui: %s\n", line.c_str());
        main.WriteLog(line, 0, clsLogKind::Decision);
    }
    Centre(main);
    main.show();
    return app.exec();
}
