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
// which PWAD and kind the run is at; a run that does not start (an input
// rejected, the replace question declined) leaves the bar empty and hidden.
// The log has two views: the full log, and "Decisions only" with the lines
// the run marks as decisions (answers, warnings, errors, the plan, the
// summary). During a run "Start" reads "Stop" and stops the run; "Exit", Escape and the close
// box stop it too, after asking when answers given in the run would be
// lost. A typed destination gets ".wad" like a browsed one, and
// an existing destination is replaced only after the user agrees: in the
// Browse dialog, or in a question when the run starts. With "Review
// duplicates in a list" the run's review is shown in frmReview.
//
// Each file dialog starts at its field's file, else in the folder that
// field's dialog used last (FolderIWAD, FolderDest, FolderPWADs, FolderLog);
// cancelling leaves the field as it was. "Save log..." proposes
// "torvanel-log.txt" and adds ".txt" to a name without an extension. The
// size and place of this window, the duplicate dialog and the list of
// duplicates are kept (MainWindow, DuplicateWindow, ReviewWindow, "x y
// width height") once they differ from the first. These keys follow the
// settings window's and LastDest and LastPWADs in the file, and are written
// only once a session has something to keep in them.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include "clsMergeRun.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;
class QTabWidget;
class clsConfig;
struct clsDuplicateAnswer;
struct clsDuplicateQuestion;
struct clsPlatform;
class frmDuplicate;
class frmReview;
class frmSettings;
struct clsDuplicateReview;

inline constexpr const char* FolderKeys[] = {"FolderIWAD", "FolderDest", "FolderPWADs", "FolderLog"};
inline constexpr const char* MainWindowKey = "MainWindow";
inline constexpr const char* DuplicateWindowKey = "DuplicateWindow";
inline constexpr const char* ReviewWindowKey = "ReviewWindow";

class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain(clsConfig& Config, clsPlatform& Platform);
    ~frmMain() override;

    // The settings window and the duplicate dialog, loaded after this
    // window; the list of duplicates is made with the dialog.
    void SetWindows(frmSettings* Settings, frmDuplicate* Duplicate);
    frmReview* Review() const { return Review_.get(); }

    QLabel *Label1, *Label2, *Label3;
    QLineEdit *txtIWAD, *txtDest;
    QListWidget* lstWADs;
    QPushButton *cmdBrowseIWAD = nullptr, *cmdBrowseDest = nullptr, *cmdAddWAD = nullptr, *cmdRemWAD = nullptr,
                *cmdUp = nullptr, *cmdDown = nullptr, *cmdSetings = nullptr, *cmdStart = nullptr, *cmdReadme = nullptr,
                *cmdSaveLog = nullptr, *cmdExit = nullptr;
    QPlainTextEdit *rtfLog, *rtfDecisions;
    QTabWidget* tabLog;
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
    // The window's first size, from the design.
    static QSize DefaultSize();
    bool Running() const { return Running_; }

    // Adds each of Paths that is a file (not a folder) at Row of the list (-1: at the end).
    void AddPWADs(const std::vector<std::string>& Paths, int Row = -1);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    // Files dropped on the PWAD list and the two fields, Delete in the list.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The constructor's parts, by area of the window.
    void CreateFields();
    void CreateList();
    void DrawArrows();
    void CreateRunControls();
    void CreateLog();
    void Arrange();
    void ConnectControls();
    // Load: the banner, the last session's fields, folders and place.
    void Load();

    clsDuplicateAnswer AskDuplicate(const clsDuplicateQuestion& Question);
    bool ReviewDuplicates(clsDuplicateReview& Review);
    // Where a file dialog for a field starts; and the folder a dialog just used.
    std::string StartPath(const std::string& Field, const char* FolderKey) const;
    void Used(const char* FolderKey, const std::string& Path);
    void SwapWith(int Offset);
    // LastDest, LastPWADs, the folders and the windows' places for the next
    // session, once there is something to keep; what cannot be kept, in messages.
    std::vector<std::string> RememberFields();

    clsConfig& Config_;
    clsPlatform& Platform_;
    frmSettings* Settings_ = nullptr;
    frmDuplicate* Duplicate_ = nullptr;
    std::unique_ptr<frmReview> Review_;
    bool Running_ = false;
    QString PendingLog_, PendingDecisions_;
    // Answers given in this run, which stopping it would lose.
    std::int32_t Answers_ = 0;
    std::map<std::string, std::string> Folders_;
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

// The log's rule: a file name without an extension gets ".txt".
std::string WithTextExtension(const std::string& Path);

// The program's icon, drawn in code.
QIcon ProgramIcon();
