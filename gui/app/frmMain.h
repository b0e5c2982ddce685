// frmMain: the main window. It holds the IWAD and destination fields, the
// ordered PWAD list with its buttons, the log, and runs the merge (clsMergeRun)
// behind "Start". Dialogs and message boxes go through clsPlatform so that
// tests can answer them. "Exit" and closing the window store the IWAD field
// as LastIWAD, write the configuration file and end the program. The
// destination and the PWAD list are kept too (LastDest, LastPWADs, after the
// settings window's keys) once a session has had either, and come back at
// the next start.
//
// WAD files can be dropped onto the PWAD list (added where they are
// dropped) and onto the IWAD and destination fields (the field takes the
// first); the list's entries are reordered by dragging, and Delete removes
// the selected one, like "Remove".
//
// During a run the log grows a few times a second and a progress bar says
// which PWAD and kind the run is at. During a run "Start" reads "Stop" and stops the run; "Exit" and the close
// box stop it too. A typed destination gets ".wad" like a browsed one, and
// an existing destination is replaced only after the user agrees: in the
// Browse dialog, or in a question when the run starts.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include "clsMergeRun.h"

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;
class clsConfig;
struct clsDuplicateAnswer;
struct clsDuplicateQuestion;
struct clsPlatform;
class frmDuplicate;
class frmSettings;

class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain(clsConfig& Config, clsPlatform& Platform);

    // The settings window and the duplicate dialog, loaded after this window.
    void SetWindows(frmSettings* Settings, frmDuplicate* Duplicate);

    QLabel *Label1, *Label2, *Label3;
    QLineEdit *txtIWAD, *txtDest;
    QListWidget* lstWADs;
    QPushButton *cmdBrowseIWAD, *cmdBrowseDest, *cmdAddWAD, *cmdRemWAD, *cmdUp, *cmdDown, *cmdSetings, *cmdStart,
        *cmdReadme, *cmdSaveLog, *cmdExit;
    QPlainTextEdit* rtfLog;
    // Where a run is ("PWAD 2 of 3: sprites"); hidden until the first Start.
    QProgressBar* prgRun;

    // Outside a run each line shows at once; during a run lines are shown
    // in batches, a few times a second, and the window's events run then.
    void WriteLog(const std::string& Message, std::int32_t Indent, clsLogKind Kind = clsLogKind::Step);
    // Shows the lines not shown yet and lets the window's events run.
    void FlushLog();

    void cmdBrowseIWAD_Click();
    void cmdBrowseDest_Click();
    void cmdAddWAD_Click();
    void cmdRemWAD_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdSetings_Click();
    void cmdStart_Click();
    void cmdReadme_Click();
    // "Save log...": the log's text into a file the user chooses.
    void cmdSaveLog_Click();
    void cmdExit_Click();

    std::vector<std::string> PWADs() const;
    bool Running() const { return Running_; }

    // Adds each of Paths that is a file (not a folder) at Row of the list (-1: at the end).
    void AddPWADs(const std::vector<std::string>& Paths, int Row = -1);

protected:
    void closeEvent(QCloseEvent* Event) override;
    // Files dropped on the PWAD list and the two fields, Delete in the list.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    clsDuplicateAnswer AskDuplicate(const clsDuplicateQuestion& Question);
    void SwapWith(int Offset);
    // LastDest and LastPWADs for the next session, once there is something to keep.
    // The fields kept for the next start; what cannot be kept, in messages.
    std::vector<std::string> RememberFields();

    clsConfig& Config_;
    clsPlatform& Platform_;
    frmSettings* Settings_ = nullptr;
    frmDuplicate* Duplicate_ = nullptr;
    bool Running_ = false;
    QString PendingLog_;
    QElapsedTimer LogClock_;
    bool StopAsked_ = false;
    bool Exiting_ = false;
    // The existing file the Browse dialog's own question agreed to replace.
    std::string ConfirmedDest_;
};

// The longest path the system takes (PATH_MAX, terminator excluded).
constexpr std::size_t MaxPathBytes = 4095;

// The PWAD paths of the LastPWADs setting, which holds them one TAB apart.
std::vector<std::string> SplitPWADs(const std::string& Value);

// The destination field's rule: a name that does not end in ".wad" (any case) gets it.
std::string WithWadExtension(const std::string& Path);

// The program's icon, drawn in code.
QIcon ProgramIcon();
