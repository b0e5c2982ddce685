// Start-up of torvanel-gui: the program's folder becomes the current folder,
// the configuration is read, the three windows are loaded hidden (main
// window, settings window, duplicate dialog) and the main window is shown.
#include "clsError.h"
#include "frmDuplicate.h"
#include "frmMain.h"
#include "frmSettings.h"
#include "modConfig.h"
#include "modDialog.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

namespace {

void Centre(QWidget& Window) {
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Window.move(screen.center() - Window.rect().center());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(ProgramTitle);
    // The windows are laid out for a small sans-serif face, 11 pixels high.
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QApplication::setFont(font);

    std::string folder = QCoreApplication::applicationDirPath().toStdString();
    QDir::setCurrent(QString::fromStdString(folder));

    clsConfig config;
    try {
        config = LoadConfig(folder + "/torvanel.cfg");
    } catch (const clsError& error) {
        QMessageBox::critical(nullptr, ProgramTitle, QString::fromStdString(error.Description));
        return 1;
    }

    clsPlatform platform = clsPlatform::Default(folder);
    frmMain main(config, platform);
    frmSettings settings(config, &main);
    frmDuplicate duplicate(platform, &main);
    main.SetWindows(&settings, &duplicate);
    Centre(main);
    main.show();
    return app.exec();
}
