#include "frmMain.h"

#include "clsError.h"
#include "clsMergeRun.h"
#include "frmDuplicate.h"
#include "frmReview.h"
#include "frmSettings.h"
#include "modConfig.h"
#include "modDialog.h"
#include "modPath.h"
#include "modLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QPlainTextEdit>

#include <filesystem>

#include "files.h"

namespace {

// How long log lines wait to be shown during a run: one repaint for every
// line made a run in the window forty times slower than without it.
constexpr qint64 LogInterval = 200;

// The PWAD list holds full paths and shows file names; the path is the tooltip.
class FileNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& Value, const QLocale&) const override {
        QString path = Value.toString();
        return path.mid(path.lastIndexOf('/') + 1);
    }
    bool helpEvent(QHelpEvent* Event, QAbstractItemView* View, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) override {
        if (Event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(Event, View, Option, Index);
        QToolTip::showText(Event->globalPos(), Index.data().toString(), View);
        return true;
    }
};

constexpr const char* WadFilter = "WAD files (*.wad)|*.wad|All files (*.*)|*.*";

QIcon Arrow(bool Up, QColor Ink) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    QPolygon triangle = Up ? QPolygon({QPoint(8, 3), QPoint(14, 12), QPoint(2, 12)})
                           : QPolygon({QPoint(2, 4), QPoint(14, 4), QPoint(8, 13)});
    painter.drawPolygon(triangle);
    return QIcon(pixmap);
}

}  // namespace

std::vector<std::string> SplitPWADs(const std::string& Value) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < Value.size()) {
        std::size_t tab = Value.find('\t', start);
        if (tab == std::string::npos) tab = Value.size();
        if (tab > start) paths.push_back(Value.substr(start, tab - start));
        start = tab + 1;
    }
    return paths;
}

std::string WithWadExtension(const std::string& Path) {
    if (Path.empty()) return Path;
    if (Path.size() >= 4) {
        std::string tail = Path.substr(Path.size() - 4);
        for (char& c : tail)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (tail == ".wad") return Path;
    }
    return Path + ".wad";
}

std::string WithTextExtension(const std::string& Path) {
    const std::size_t name = Path.find_last_of('/') + 1;
    if (Path.size() == name || Path.find('.', name) != std::string::npos) return Path;
    return Path + ".txt";
}

QIcon ProgramIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Two overlapping sheets: WADs merged into one.
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    painter.setBrush(QColor(150, 40, 30));
    painter.drawRoundedRect(3, 3, 18, 22, 2, 2);
    painter.setBrush(QColor(210, 150, 40));
    painter.drawRoundedRect(11, 8, 18, 22, 2, 2);
    return QIcon(pixmap);
}

frmMain::frmMain(clsConfig& Config, clsPlatform& Platform) : QWidget(nullptr), Config_(Config), Platform_(Platform) {
    setWindowTitle(ProgramTitle);
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    CreateFields();
    CreateList();
    CreateRunControls();
    CreateLog();
    Arrange();
    ConnectControls();
    Load();
}

frmMain::~frmMain() = default;

void frmMain::CreateFields() {
    Label1 = new QLabel("IWAD", this);
    txtIWAD = new QLineEdit(this);
    txtIWAD->installEventFilter(this);
    cmdBrowseIWAD = new QPushButton("Browse...", this);
    Label2 = new QLabel("Destination", this);
    txtDest = new QLineEdit(this);
    txtDest->installEventFilter(this);
    cmdBrowseDest = new QPushButton("Browse...", this);
}

void frmMain::CreateList() {
    Label3 = new QLabel("WAD files", this);
    lstWADs = new QListWidget(this);
    lstWADs->setSelectionMode(QAbstractItemView::SingleSelection);
    lstWADs->setItemDelegate(new FileNameDelegate(lstWADs));
    lstWADs->setDragDropMode(QAbstractItemView::InternalMove);
    lstWADs->setDefaultDropAction(Qt::MoveAction);
    lstWADs->installEventFilter(this);
    // Drops arrive at the list's viewport; files from outside are taken here,
    // the list's own moves are left to it.
    lstWADs->viewport()->installEventFilter(this);
    cmdAddWAD = new QPushButton("Add...", this);
    cmdRemWAD = new QPushButton("Remove", this);
    cmdUp = new QPushButton(this);
    cmdDown = new QPushButton(this);
    DrawArrows();
}

void frmMain::DrawArrows() {
    // In the buttons' text colour, so that they show in a dark style too.
    const QColor ink = palette().color(QPalette::ButtonText);
    cmdUp->setIcon(Arrow(true, ink));
    cmdDown->setIcon(Arrow(false, ink));
}

void frmMain::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::PaletteChange && cmdUp != nullptr) DrawArrows();
    QWidget::changeEvent(Event);
}

void frmMain::CreateRunControls() {
    prgRun = new QProgressBar(this);
    prgRun->setTextVisible(true);
    prgRun->hide();
    cmdSetings = new QPushButton("Settings...", this);
    cmdStart = new QPushButton("Start", this);
}

void frmMain::CreateLog() {
    // A plain text box lays out only the lines it shows, so a log of ten
    // thousand lines costs no more to grow than a short one; it still takes
    // the banner's colour. The decisions are a second box beside it.
    rtfLog = new QPlainTextEdit;
    rtfDecisions = new QPlainTextEdit;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setFamilies({"Courier New", mono.family()});
    for (QPlainTextEdit* log : {rtfLog, rtfDecisions}) {
        log->setReadOnly(true);
        // Long lines (the plan, the summary) wrap at the window's width.
        log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        log->setFont(mono);
    }
    tabLog = new QTabWidget(this);
    tabLog->addTab(rtfLog, "Full log");
    tabLog->addTab(rtfDecisions, "Decisions only");
    cmdReadme = new QPushButton("Readme...", this);
    cmdSaveLog = new QPushButton("Save log...", this);
    cmdExit = new QPushButton("Exit", this);
}

void frmMain::Arrange() {
    // The design's arrangement at its default size (twips, 15 to a pixel);
    // the fields, the list and the log take what the window grows by, the
    // log the most. Heights come from the font and the style, so a larger
    // font or another style never cuts a letter.
    for (QPushButton* button : {cmdBrowseIWAD, cmdBrowseDest, cmdAddWAD, cmdRemWAD}) button->setMinimumWidth(Px(1215));
    for (QPushButton* button : {cmdUp, cmdDown}) button->setMinimumWidth(Px(435));
    for (QPushButton* button : {cmdSetings, cmdStart, cmdReadme, cmdSaveLog, cmdExit}) button->setMinimumWidth(Px(2115));
    Label1->setMinimumWidth(Px(1260) - Px(180));
    // Hidden before the first run, it still keeps the buttons at their place.
    QSizePolicy keep = prgRun->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    prgRun->setSizePolicy(keep);
    lstWADs->setMinimumSize(Px(3000), Px(600));
    tabLog->setMinimumHeight(Px(1500));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(Px(180), Px(180), Px(180), Px(120));
    grid->setHorizontalSpacing(Px(105));
    grid->setVerticalSpacing(Px(45));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(txtIWAD, 0, 1);
    grid->addWidget(cmdBrowseIWAD, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(txtDest, 1, 1);
    grid->addWidget(cmdBrowseDest, 1, 2);
    grid->addWidget(Label3, 2, 0, 1, 2, Qt::AlignBottom);
    grid->addWidget(lstWADs, 3, 0, 1, 2);
    auto* listButtons = new QVBoxLayout;
    listButtons->setSpacing(0);
    listButtons->addWidget(cmdAddWAD);
    listButtons->addWidget(cmdRemWAD);
    listButtons->addSpacing(Px(45));
    auto* arrows = new QHBoxLayout;
    arrows->addWidget(cmdUp);
    arrows->addStretch();
    arrows->addWidget(cmdDown);
    listButtons->addLayout(arrows);
    listButtons->addStretch();
    grid->addLayout(listButtons, 3, 2);
    auto* runRow = new QHBoxLayout;
    runRow->setSpacing(Px(165));
    runRow->addWidget(prgRun, 1);
    runRow->addWidget(cmdSetings);
    runRow->addWidget(cmdStart);
    grid->addLayout(runRow, 4, 0, 1, 3);
    grid->addWidget(tabLog, 5, 0, 1, 3);
    auto* exitRow = new QHBoxLayout;
    exitRow->setSpacing(Px(165));
    exitRow->addWidget(cmdReadme);
    exitRow->addWidget(cmdSaveLog);
    exitRow->addStretch();
    exitRow->addWidget(cmdExit);
    grid->addLayout(exitRow, 6, 0, 1, 3);
    grid->setRowStretch(3, 1);
    grid->setRowStretch(5, 3);
    grid->setColumnStretch(1, 1);
    resize(DefaultSize());
}

QSize frmMain::DefaultSize() { return QSize(Px(7635), Px(7095)); }

void frmMain::ConnectControls() {
    // "Exit" is the cancel button.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { cmdExit->click(); });
    for (QPushButton* button : {cmdBrowseIWAD, cmdBrowseDest, cmdAddWAD, cmdRemWAD, cmdUp, cmdDown, cmdSetings,
                                cmdStart, cmdReadme, cmdSaveLog, cmdExit})
        button->setAutoDefault(false);

    connect(cmdBrowseIWAD, &QPushButton::clicked, this, [this] { cmdBrowseIWAD_Click(); });
    connect(cmdBrowseDest, &QPushButton::clicked, this, [this] { cmdBrowseDest_Click(); });
    connect(cmdAddWAD, &QPushButton::clicked, this, [this] { cmdAddWAD_Click(); });
    connect(cmdRemWAD, &QPushButton::clicked, this, [this] { cmdRemWAD_Click(); });
    connect(cmdUp, &QPushButton::clicked, this, [this] { cmdUp_Click(); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { cmdDown_Click(); });
    connect(cmdSetings, &QPushButton::clicked, this, [this] { cmdSetings_Click(); });
    connect(cmdStart, &QPushButton::clicked, this, [this] { cmdStart_Click(); });
    connect(cmdReadme, &QPushButton::clicked, this, [this] { cmdReadme_Click(); });
    connect(cmdSaveLog, &QPushButton::clicked, this, [this] { cmdSaveLog_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
}

void frmMain::Load() {
    // The banner in light grey, then the last IWAD.
    WriteLog("Torvanel", 0);
    WriteLog("Version 1.1 build 35", 0);
    WriteLog("Merges the resources and maps of Doom-engine WAD files into one PWAD.", 0);
    WriteLog("", 0);
    QTextCursor all(rtfLog->document());
    all.select(QTextCursor::Document);
    QTextCharFormat grey;
    grey.setForeground(QColor(192, 192, 192));
    all.mergeCharFormat(grey);
    // Paths keep their bytes whatever their encoding (modPath). One longer
    // than any path can be names no file: a damaged settings file's, ignored.
    auto keptPath = [this](const char* Key, const std::string& Path) {
        if (Path.size() <= MaxPathBytes) return true;
        WriteLog(std::string(Key) + ": an entry of " + std::to_string(Path.size()) +
                     " bytes was ignored: a path is at most " + std::to_string(MaxPathBytes) + " bytes.",
                 0, clsLogKind::Decision);
        return false;
    };
    if (const std::string& iwad = Config_.Get(Setting::LastIWAD); keptPath("LastIWAD", iwad)) SetPathField(txtIWAD, iwad);
    // The destination and the PWAD list of the last session, when it left them.
    if (Config_.Exists(Setting::LastDest))
        if (const std::string& dest = Config_.Get(Setting::LastDest); keptPath("LastDest", dest)) SetPathField(txtDest, dest);
    if (Config_.Exists(Setting::LastPWADs)) {
        // Filled in one go, the rows of one height: a list of many thousands
        // shows as fast as a short one.
        lstWADs->setUniformItemSizes(true);
        for (const std::string& path : SplitPWADs(Config_.Get(Setting::LastPWADs)))
            if (keptPath("LastPWADs", path)) lstWADs->addItem(NewPathItem(path));
    }
    // The folders the file dialogs used last, and where the windows were.
    for (const char* key : FolderKeys)
        if (Config_.Exists(key)) Folders_[key] = Config_.Get(key);
    if (Config_.Exists(MainWindowKey)) RestoreGeometry(*this, Config_.Get(MainWindowKey));
}

void frmMain::SetWindows(frmSettings* Settings, frmDuplicate* Duplicate) {
    Settings_ = Settings;
    Duplicate_ = Duplicate;
    Review_ = Duplicate != nullptr ? std::make_unique<frmReview>(Platform_, *Duplicate, this) : nullptr;
    if (Duplicate_ != nullptr && Config_.Exists(DuplicateWindowKey))
        RestoreGeometry(*Duplicate_, Config_.Get(DuplicateWindowKey));
    if (Review_ != nullptr && Config_.Exists(ReviewWindowKey)) RestoreGeometry(*Review_, Config_.Get(ReviewWindowKey));
}

void frmMain::WriteLog(const std::string& Message, std::int32_t Indent, clsLogKind Kind) {
    const QString line = QString(2 * Indent, ' ') + QString::fromStdString(Message) + "\n";
    PendingLog_ += line;
    if (Kind == clsLogKind::Decision) PendingDecisions_ += line;
    if (!Running_ || !LogClock_.isValid() || LogClock_.elapsed() >= LogInterval) FlushLog();
}

namespace {

// Appended at the end (not the whole text replaced), so long runs stay fast.
void Append(QPlainTextEdit* Log, QString& Pending) {
    if (Pending.isEmpty()) return;
    QTextCursor end(Log->document());
    end.movePosition(QTextCursor::End);
    end.insertText(Pending, QTextCharFormat());
    Pending.clear();
    Log->setTextCursor(end);
    Log->verticalScrollBar()->setValue(Log->verticalScrollBar()->maximum());
}

}  // namespace

void frmMain::FlushLog() {
    LogClock_.start();
    Append(rtfLog, PendingLog_);
    Append(rtfDecisions, PendingDecisions_);
    QCoreApplication::processEvents();
}

std::vector<std::string> frmMain::PWADs() const {
    std::vector<std::string> paths;
    for (int i = 0; i < lstWADs->count(); ++i) paths.push_back(ItemPath(lstWADs->item(i)));
    return paths;
}

std::string frmMain::StartPath(const std::string& Field, const char* FolderKey) const {
    // The field's own file when it names one, else the folder this field's
    // dialog used last.
    std::error_code ec;
    if (!Field.empty() && std::filesystem::is_regular_file(Field, ec)) return Field;
    auto folder = Folders_.find(FolderKey);
    return folder != Folders_.end() && !folder->second.empty() ? folder->second + "/" : Field;
}

void frmMain::Used(const char* FolderKey, const std::string& Path) {
    Folders_[FolderKey] = std::filesystem::path(Path).parent_path().string();
}

void frmMain::cmdBrowseIWAD_Click() {
    auto chosen = Platform_.OpenDialog(this, "Select IWAD", WadFilter, StartPath(PathField(txtIWAD), "FolderIWAD"),
                                       dlgFileMustExist | dlgHideReadOnly);
    // Cancel leaves the field as it was.
    if (chosen.empty()) return;
    Used("FolderIWAD", chosen.front());
    SetPathField(txtIWAD, chosen.front());
}

void frmMain::cmdBrowseDest_Click() {
    int filterIndex = 0;
    std::string chosen =
        Platform_.SaveDialog(this, "Select destination WAD", WadFilter, StartPath(PathField(txtDest), "FolderDest"),
                             dlgLongNames | dlgCreatePrompt | dlgOverwritePrompt, filterIndex);
    if (chosen.empty()) return;
    Used("FolderDest", chosen);
    // The dialog asked before choosing an existing file, but not about a name
    // that ".wad" was added to afterwards.
    std::error_code ec;
    bool asked = !chosen.empty() && WithWadExtension(chosen) == chosen && std::filesystem::exists(chosen, ec);
    ConfirmedDest_ = asked ? chosen : std::string();
    SetPathField(txtDest, WithWadExtension(chosen));
}

void frmMain::cmdAddWAD_Click() {
    auto chosen = Platform_.OpenDialog(this, "Add WAD", WadFilter, StartPath("", "FolderPWADs"),
                                       dlgExplorer | dlgAllowMultiSelect | dlgFileMustExist | dlgLongNames);
    if (!chosen.empty()) Used("FolderPWADs", chosen.front());
    for (const auto& path : chosen) lstWADs->addItem(NewPathItem(path));
}

namespace {

// The local paths a drag brings, in order; none when it brings no file.
std::vector<std::string> DroppedFiles(const QMimeData* Data) {
    std::vector<std::string> paths;
    if (Data == nullptr || !Data->hasUrls()) return paths;
    for (const QUrl& url : Data->urls())
        // From the URL's own bytes: a name that is not UTF-8 arrives percent-encoded.
        if (url.isLocalFile()) paths.push_back(PathFromUrlPath(url.path(QUrl::FullyEncoded).toLatin1()));
    return paths;
}

}  // namespace

void frmMain::AddPWADs(const std::vector<std::string>& Paths, int Row) {
    for (const std::string& path : Paths) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        if (Row < 0 || Row > lstWADs->count()) {
            lstWADs->addItem(NewPathItem(path));
        } else {
            lstWADs->insertItem(Row++, NewPathItem(path));
        }
    }
}

bool frmMain::eventFilter(QObject* Watched, QEvent* Event) {
    const bool field = Watched == txtIWAD || Watched == txtDest;
    const bool list = Watched == lstWADs->viewport();
    if (Event->type() == QEvent::KeyPress && Watched == lstWADs &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        cmdRemWAD_Click();
        return true;
    }
    if (!field && !list) return QWidget::eventFilter(Watched, Event);
    if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        if (DroppedFiles(drag->mimeData()).empty()) return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    if (Event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(Event);
        const std::vector<std::string> files = DroppedFiles(drop->mimeData());
        if (files.empty()) return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (Watched == txtIWAD) {
            SetPathField(txtIWAD, files.front());
        } else if (Watched == txtDest) {
            SetPathField(txtDest, WithWadExtension(files.front()));
            ConfirmedDest_.clear();
        } else {
            QListWidgetItem* at = lstWADs->itemAt(drop->position().toPoint());
            AddPWADs(files, at == nullptr ? -1 : lstWADs->row(at));
        }
        return true;
    }
    return false;
}

void frmMain::cmdRemWAD_Click() {
    int row = lstWADs->currentRow();
    if (row < 0 || lstWADs->currentItem() == nullptr || !lstWADs->currentItem()->isSelected()) return;
    delete lstWADs->takeItem(row);
    if (lstWADs->count() > 0) lstWADs->setCurrentRow(row > 0 ? row - 1 : 0);
}

void frmMain::SwapWith(int Offset) {
    int row = lstWADs->currentRow();
    if (lstWADs->count() < 2 || row < 0 || !lstWADs->currentItem()->isSelected()) return;
    int other = row + Offset;
    if (other < 0 || other >= lstWADs->count()) return;
    QListWidgetItem* item = lstWADs->takeItem(row);
    lstWADs->insertItem(other, item);
    lstWADs->setCurrentRow(other);
}

void frmMain::cmdUp_Click() { SwapWith(-1); }
void frmMain::cmdDown_Click() { SwapWith(1); }

void frmMain::cmdSetings_Click() {
    if (Settings_ != nullptr) Settings_->exec();
}

void frmMain::cmdReadme_Click() { Platform_.OpenDocument("readme.html"); }

void frmMain::cmdSaveLog_Click() {
    int filterIndex = 0;
    // A name is proposed, in the folder a log was saved in last.
    auto folder = Folders_.find("FolderLog");
    const std::string start = (folder != Folders_.end() && !folder->second.empty() ? folder->second + "/" : std::string()) +
                              "torvanel-log.txt";
    const std::string chosen = Platform_.SaveDialog(this, "Save log", "Text files (*.txt)|*.txt|All files (*.*)|*.*",
                                                    start, dlgLongNames | dlgOverwritePrompt | dlgProposeName, filterIndex);
    if (chosen.empty()) return;
    const std::string path = WithTextExtension(chosen);
    Used("FolderLog", path);
    FlushLog();
    const QByteArray text = rtfLog->toPlainText().toUtf8();
    // Written beside the file and put in its place whole, as a destination is: a save
    // that fails half-way leaves the log that was there.
    try {
        torvanel::OutputFile out(path);
        out.write(torvanel::ByteView(reinterpret_cast<const uint8_t*>(text.constData()),
                                     static_cast<std::size_t>(text.size())));
        out.commit();
    } catch (const torvanel::SaveError& error) {
        std::string message = error.what();
        const std::string plain = "Cannot write " + path;
        if (message.starts_with(plain)) message.replace(0, plain.size(), "Cannot write the log to " + path);
        Platform_.Message(this, message, MessageKind::Critical);
    }
}

clsDuplicateAnswer frmMain::AskDuplicate(const clsDuplicateQuestion& Question) {
    FlushLog();
    clsDuplicateAnswer answer = Duplicate_->Ask(Question);
    if (!answer.Stopped && !answer.Back) ++Answers_;
    repaint();
    return answer;
}

bool frmMain::ReviewDuplicates(clsDuplicateReview& Review) {
    FlushLog();
    const bool continued = Review_->Show(Review);
    for (const clsReviewItem& item : Review.Items) Answers_ += item.Answer.Selection != 0 || !item.Answer.Renamed.empty();
    repaint();
    return continued;
}

void frmMain::cmdStart_Click() {
    // During a run the button is "Stop": the run ends at its next step.
    if (Running_) {
        StopAsked_ = true;
        return;
    }
    // A typed destination follows the Browse dialog's rule.
    if (const std::string dest = PathField(txtDest); WithWadExtension(dest) != dest)
        SetPathField(txtDest, WithWadExtension(dest));
    Running_ = true;
    StopAsked_ = false;
    Answers_ = 0;
    cmdStart->setText("Stop");
    clsMergeHost host;
    host.WriteLog = [this](const std::string& Message, std::int32_t Indent, clsLogKind Kind) {
        WriteLog(Message, Indent, Kind);
    };
    host.ReportInput = [this](const std::string& Text) { Platform_.Message(this, Text, MessageKind::Exclamation); };
    host.ReportError = [this](const std::string& Text) {
        FlushLog();
        Platform_.Message(this, Text, MessageKind::Critical);
    };
    host.Progress = [this](const std::string& What, std::int32_t Step, std::int32_t Steps) {
        prgRun->setRange(0, Steps);
        prgRun->setValue(std::min(Step, Steps));
        prgRun->setFormat(QString::fromStdString(What));
        prgRun->show();
        // A new step may work a while without a line: what led up to it is shown first.
        FlushLog();
    };
    host.AskDuplicate = [this](const clsDuplicateQuestion& Question) { return AskDuplicate(Question); };
    host.ReviewDuplicates = [this](clsDuplicateReview& Review) { return ReviewDuplicates(Review); };
    host.FileExists = [](const std::string& Path) {
        std::error_code ec;
        return std::filesystem::is_regular_file(Path, ec);
    };
    host.ConfirmReplace = [this](const std::string& Dest, const std::string& Question) {
        return Dest == ConfirmedDest_ || Platform_.Confirm(this, Question);
    };
    // A PWAD that would lose lumps is asked about even when Browse confirmed it.
    host.ConfirmLoss = [this](const std::string&, const std::string& Question) {
        return Platform_.Confirm(this, Question);
    };
    host.ConfirmPlan = [this](const std::vector<std::pair<std::string, std::int32_t>>& Plan) {
        FlushLog();
        return !Platform_.ConfirmPlan || Platform_.ConfirmPlan(this, Plan);
    };
    host.StopRequested = [this] { return StopAsked_ || Exiting_; };
    clsMergeRun run(Config_, host);
    LogClock_.invalidate();
    const clsMergeRun::Result result =
        run.Start(PathField(txtIWAD), PathField(txtDest), PWADs());
    Running_ = false;
    FlushLog();
    if (result == clsMergeRun::InputRejected) {
        // A rejected input or a declined question: nothing of an earlier run stays on the bar.
        prgRun->reset();
        prgRun->setFormat(QString());
        prgRun->hide();
    } else {
        prgRun->setValue(result == clsMergeRun::Finished ? prgRun->maximum() : prgRun->value());
        prgRun->setFormat(result == clsMergeRun::Finished ? "Finished." : "Merge stopped.");
    }
    cmdStart->setText("Start");
    if (Exiting_) Platform_.Quit();
}

void frmMain::cmdExit_Click() {
    if (Exiting_) return;
    if (Running_ && Answers_ > 0 &&
        !Platform_.Confirm(this, "A merge is running. Stop it and exit? The " +
                                     (Answers_ == 1 ? std::string("answer") : std::to_string(Answers_) + " answers") +
                                     " given so far will be lost, and the destination stays as it is."))
        return;
    Exiting_ = true;
    Config_.Set(Setting::LastIWAD, PathField(txtIWAD));
    std::vector<std::string> unsaved = RememberFields();
    try {
        for (std::string& line : SaveConfig(Config_, Platform_.ConfigFile)) unsaved.push_back(std::move(line));
        if (!unsaved.empty()) {
            std::string text;
            for (const std::string& line : unsaved) text += (text.empty() ? "" : "\n") + line;
            Platform_.Message(this, text, MessageKind::Exclamation);
        }
    } catch (const clsError& error) {
        Platform_.Message(this, error.Description, MessageKind::Critical);
    }
    // A run in progress stops at its next log line (or at once, where it waits
    // for an answer) and ends the program itself.
    if (Running_ && Duplicate_ != nullptr && Duplicate_->isVisible()) Duplicate_->StopWithoutAsking();
    if (!Running_) Platform_.Quit();
    hide();
}

std::vector<std::string> frmMain::RememberFields() {
    const std::string dest = PathField(txtDest);
    std::string pwads;
    std::vector<std::string> unsaved;
    for (const std::string& path : PWADs()) {
        // A setting is one line, its value after the first TAB, and the list's
        // paths are one TAB apart: a path that holds a TAB or a line break
        // cannot be kept in it.
        if (path.find_first_of("\t\r\n") == std::string::npos)
            pwads += (pwads.empty() ? "" : "\t") + path;
        else
            unsaved.push_back("The PWAD " + path + " was not kept in the list for the next start: its name holds a " +
                              (path.find('\t') != std::string::npos ? "TAB." : "line break."));
    }
    const bool keepDest = UnsavableValue(dest).empty();
    const bool fields = Config_.Exists(Setting::LastDest) || Config_.Exists(Setting::LastPWADs) ||
                        (!dest.empty() && keepDest) || !pwads.empty();
    // A window's place is kept once it has one other than its first.
    std::vector<std::pair<std::string, std::string>> later;
    for (const auto& [key, folder] : Folders_)
        if (UnsavableValue(folder).empty()) later.emplace_back(key, folder);
    auto place = [&](const char* Key, const QWidget* Window, QSize Default, bool Shown) {
        if (Config_.Exists(Key) || (Shown && Window->size() != Default)) later.emplace_back(Key, GeometryText(*Window));
    };
    place(MainWindowKey, this, DefaultSize(), isVisible());
    if (Duplicate_ != nullptr) place(DuplicateWindowKey, Duplicate_, QSize(Px(8355), Px(5835)), Duplicate_->Shown());
    if (Review_ != nullptr) place(ReviewWindowKey, Review_.get(), QSize(Px(14000), Px(9000)), Review_->Shown());
    if (!fields && later.empty()) return unsaved;
    // The keys of the settings window come first, then these.
    for (Setting key : WindowFlags) Config_.Get(key);
    if (fields) {
        // A destination that cannot be kept is named by SaveConfig.
        Config_.Set(Setting::LastDest, dest);
        Config_.Set(Setting::LastPWADs, pwads);
    }
    for (auto& [key, value] : later) Config_.Set(key, std::move(value));
    return unsaved;
}

void frmMain::closeEvent(QCloseEvent* Event) {
    cmdExit_Click();
    // Declined during a run: the window stays, and so does the run.
    if (Exiting_) Event->accept();
    else Event->ignore();
}
