/*
 * Connects the program to the desktop's dialogs, message boxes and document opener. Default packs
 * them into a clsPlatform, whose functions hold their own copies of the folders they need. Both
 * file dialogs pass through Prepare, which sets filters, folder and proposed name with the help of
 * DialogFilters and DialogFolder; only then does each set its own mode and run. Paths chosen in Qt
 * come back through PathFromQt, and cancelling gives an empty result.
 */
#include "modDialog.h"

#include "modPath.h"
#include "frmPlan.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include <filesystem>

// "WAD files|*.wad;*.lmp" becomes "WAD files (*.wad *.lmp)". A description that already has a
// parenthesis is used as it stands, and its pattern part is ignored.
QStringList DialogFilters(const std::string& Filter) {
    QStringList parts = QString::fromStdString(Filter).split('|');
    QStringList filters;
    // Steps by pairs; a last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i], pattern = parts[i + 1];
        pattern.replace(';', ' ');
        // Qt reads the patterns from the parentheses of the description.
        filters << (description.contains('(') ? description : description + " (" + pattern + ")");
    }
    return filters;
}

std::string DialogFolder(const std::string& InitialPath, const std::string& ProgramFolder, unsigned Flags) {
    // Passed to the file system tests so that an unreadable path counts as not found instead of
    // throwing.
    std::error_code ec;
    if (InitialPath.empty()) return ProgramFolder;
    const std::filesystem::path path(InitialPath);
    if (std::filesystem::is_regular_file(path, ec)) return path.parent_path().string();
    if (InitialPath.back() == '/' && std::filesystem::is_directory(path, ec)) {
        // "/data/wads//" gives "/data/wads", while "/" alone stays as it is.
        std::string folder = InitialPath;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    // Reached when the path names no existing file: with dlgProposeName its folder is enough, so a
    // new file can be proposed beside existing ones.
    if ((Flags & dlgProposeName) && path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), ec))
        return path.parent_path().string();
    return ProgramFolder;
}

std::string DocumentPath(const std::string& Path, const std::vector<std::string>& Folders) {
    // A path with a separator or colon is left alone. Leaving here without folders also keeps
    // front() below valid.
    if (Path.find_first_of("/\\:") != std::string::npos || Folders.empty()) return Path;
    std::error_code ec;
    for (const std::string& folder : Folders)
        if (std::filesystem::exists(folder + "/" + Path, ec)) return folder + "/" + Path;
    // No folder holds the file, so the result names one that was not found; the caller learns of
    // it when opening fails.
    return Folders.front() + "/" + Path;
}

namespace {

void Prepare(QFileDialog& Dialog, const std::string& Filter, const std::string& InitialPath,
             const std::string& ProgramFolder, unsigned Flags) {
    Dialog.setNameFilters(DialogFilters(Filter));
    Dialog.setDirectory(ShownPath(DialogFolder(InitialPath, ProgramFolder, Flags)));
    // A path ending in "/" names a folder and has no file name to propose.
    if ((Flags & dlgProposeName) && !InitialPath.empty() && InitialPath.back() != '/')
        Dialog.selectFile(ShownPath(std::filesystem::path(InitialPath).filename().string()));
    // Blocks the owner's window and its parents, not every window of the program.
    Dialog.setWindowModality(Qt::WindowModal);
}

}  // namespace

std::vector<std::string> ShowOpenDialog(QWidget* Owner, const std::string& Title, const std::string& Filter,
                                        const std::string& InitialPath, unsigned Flags,
                                        const std::string& ProgramFolder) {
    QFileDialog dialog(Owner, QString::fromStdString(Title));
    Prepare(dialog, Filter, InitialPath, ProgramFolder, Flags);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    bool mustExist = (Flags & dlgFileMustExist) != 0;
    // Multiple selection is tested first and wins over dlgFileMustExist; its mode asks for
    // existing files anyway. With neither flag a name not yet on disk is accepted.
    dialog.setFileMode((Flags & dlgAllowMultiSelect) ? QFileDialog::ExistingFiles
                       : mustExist                   ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    std::vector<std::string> chosen;
    // Cancelling returns the still empty list, so callers need only test for empty.
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& file : dialog.selectedFiles()) {
        QFileInfo info(file);
        // Qt's names have lost the bytes of a name that is not UTF-8: found again on disk.
        chosen.push_back(PathFromQt(info.absolutePath() + "/" + info.fileName()));
    }
    return chosen;
}

std::string ShowSaveDialog(QWidget* Owner, const std::string& Title, const std::string& Filter,
                           const std::string& InitialPath, unsigned Flags, int& FilterIndex,
                           const std::string& ProgramFolder) {
    QFileDialog dialog(Owner, QString::fromStdString(Title));
    Prepare(dialog, Filter, InitialPath, ProgramFolder, Flags);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so the option is set when the flag is
    // missing.
    if (!(Flags & dlgOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Each round shows the same dialog again; only cancelling or an accepted path leaves the loop.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
        QString file = dialog.selectedFiles().first();
        const std::string path = PathFromQt(file);
        std::error_code ec;
        if ((Flags & dlgCreatePrompt) && !std::filesystem::exists(path, ec)) {
            auto answer = QMessageBox::question(
                Owner, ProgramTitle, QFileInfo(file).fileName() + " does not exist yet.\nCreate it?");
            // Refusing to create the file goes back to the dialog for another name instead of
            // cancelling.
            if (answer != QMessageBox::Yes) continue;
        }
        // Counts from 1: the second filter gives 2, and a filter not in the list gives 0. After a
        // cancel FilterIndex keeps the caller's value.
        FilterIndex = static_cast<int>(DialogFilters(Filter).indexOf(dialog.selectedNameFilter())) + 1;
        return path;
    }
}

clsPlatform clsPlatform::Default(std::string ProgramFolder, std::string ConfigFile,
                                 std::vector<std::string> DocumentFolders) {
    clsPlatform platform;
    platform.ProgramFolder = ProgramFolder;
    platform.ConfigFile = std::move(ConfigFile);
    // The folder is captured by value, as the function is called long after Default's parameters
    // are gone.
    platform.OpenDialog = [ProgramFolder](QWidget* Owner, const std::string& Title, const std::string& Filter,
                                          const std::string& InitialPath, unsigned Flags) {
        return ShowOpenDialog(Owner, Title, Filter, InitialPath, Flags, ProgramFolder);
    };
    platform.SaveDialog = [ProgramFolder](QWidget* Owner, const std::string& Title, const std::string& Filter,
                                          const std::string& InitialPath, unsigned Flags, int& FilterIndex) {
        return ShowSaveDialog(Owner, Title, Filter, InitialPath, Flags, FilterIndex, ProgramFolder);
    };
    platform.Message = [](QWidget* Owner, const std::string& Text, MessageKind Kind) {
        QMessageBox box(Kind == MessageKind::Exclamation ? QMessageBox::Warning
                        : Kind == MessageKind::Critical  ? QMessageBox::Critical
                                                         : QMessageBox::Information,
                        ProgramTitle, QString::fromStdString(Text), QMessageBox::Ok, Owner);
        box.exec();
    };
    platform.InputBox = [](QWidget* Owner, const std::string& Prompt,
                           const std::string& Proposed) -> std::optional<std::string> {
        bool ok = false;
        QString text = QInputDialog::getText(Owner, ProgramTitle, QString::fromStdString(Prompt), QLineEdit::Normal,
                                             QString::fromStdString(Proposed), &ok);
        // Keeps cancelling apart from confirming an empty text, which returns an empty string.
        if (!ok) return std::nullopt;
        // Gives one byte a character, not UTF-8; characters outside Latin-1 cannot be kept.
        return text.toLatin1().toStdString();
    };
    platform.Confirm = [](QWidget* Owner, const std::string& Text) {
        // Only the Yes button gives true, so closing the box counts as No.
        return QMessageBox::question(Owner, ProgramTitle, QString::fromStdString(Text),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    platform.ConfirmPlan = [](QWidget* Owner, const std::vector<std::pair<std::string, std::int32_t>>& Plan) {
        frmPlan window(Owner);
        return window.Ask(Plan);
    };
    // Returns whether the desktop accepted the request, not whether the document was shown.
    platform.OpenDocument = [DocumentFolders](const std::string& Path) {
        return QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromStdString(DocumentPath(Path, DocumentFolders))));
    };
    // Makes the running event loop return 0, which main passes on as the exit code.
    platform.Quit = [] { QCoreApplication::exit(0); };
    return platform;
}
