// modDialog: what the windows ask of the desktop, behind one seam.
//
// clsPlatform holds the file dialogs, the message box, the yes-or-no
// question, the plan's Write-or-Cancel window, the input box, the opening of a document and the program's end
// as replaceable functions, so
// tests answer them without blocking; Default() gives the real ones (Qt's
// own dialogs, QDesktopServices). Every message box and input box carries the
// caption "Torvanel".
//
// ShowOpenDialog and ShowSaveDialog keep the program's dialog rules: the
// filter is pairs of description and pattern separated by "|"; no file name
// is proposed (unless dlgProposeName asks for the initial path's); the
// dialog starts in the program's folder unless the initial path names an
// existing file, then in that file's folder, or an existing folder (a path
// ending in "/", or its folder part with dlgProposeName), then in it. They
// are the desktop's own dialogs where the platform has them. Both return
// nothing when the user cancels; a multiple selection returns every chosen
// path, each the folder and the name joined by "/".
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

inline constexpr const char* ProgramTitle = "Torvanel";

enum DialogFlags : unsigned {
    dlgFileMustExist = 1,
    dlgHideReadOnly = 2,
    dlgAllowMultiSelect = 4,
    dlgExplorer = 8,
    dlgLongNames = 16,
    dlgCreatePrompt = 32,
    dlgOverwritePrompt = 64,
    // The initial path's file name is proposed when no such file exists yet.
    dlgProposeName = 128,
};

enum class MessageKind { Exclamation, Critical, Information };

struct clsPlatform {
    std::function<std::vector<std::string>(QWidget* Owner, const std::string& Title, const std::string& Filter,
                                           const std::string& InitialPath, unsigned Flags)>
        OpenDialog;
    std::function<std::string(QWidget* Owner, const std::string& Title, const std::string& Filter,
                              const std::string& InitialPath, unsigned Flags, int& FilterIndex)>
        SaveDialog;
    std::function<void(QWidget* Owner, const std::string& Text, MessageKind Kind)> Message;
    // The text entered (possibly empty), or nothing when cancelled.
    std::function<std::optional<std::string>(QWidget* Owner, const std::string& Prompt, const std::string& Proposed)>
        InputBox;
    // A question with Yes and No (No the default); true for Yes.
    std::function<bool(QWidget* Owner, const std::string& Text)> Confirm;
    // The merge's plan with Write and Cancel (frmPlan); true for Write.
    std::function<bool(QWidget* Owner, const std::vector<std::pair<std::string, std::int32_t>>& Plan)> ConfirmPlan;
    std::function<bool(const std::string& Path)> OpenDocument;
    // Ends the program's event loop.
    std::function<void()> Quit;
    // The folder of the program, where the file dialogs start.
    std::string ProgramFolder;
    // The configuration file read at start-up and written at exit.
    std::string ConfigFile;

    // DocumentFolders: where OpenDocument looks for a bare file name, in order.
    static clsPlatform Default(std::string ProgramFolder, std::string ConfigFile,
                               std::vector<std::string> DocumentFolders);
};

std::vector<std::string> ShowOpenDialog(QWidget* Owner, const std::string& Title, const std::string& Filter,
                                        const std::string& InitialPath, unsigned Flags,
                                        const std::string& ProgramFolder);
std::string ShowSaveDialog(QWidget* Owner, const std::string& Title, const std::string& Filter,
                           const std::string& InitialPath, unsigned Flags, int& FilterIndex,
                           const std::string& ProgramFolder);

// "WAD files (*.wad)|*.wad|All files (*.*)|*.*" as a Qt name filter list.
QStringList DialogFilters(const std::string& Filter);
// Where a file dialog starts for InitialPath.
std::string DialogFolder(const std::string& InitialPath, const std::string& ProgramFolder, unsigned Flags = 0);
// A path without "/", "\" or ":" is taken from the first of Folders that
// holds it (the program's folder, then the shared data folders); from the
// first folder when none does.
std::string DocumentPath(const std::string& Path, const std::vector<std::string>& Folders);
