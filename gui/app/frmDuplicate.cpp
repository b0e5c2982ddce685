/*
 * Keeps the selection, the rename and the stop in Choice, and shows them on the controls. Ask and
 * Review both load Choice from the question, call Sync to show it and Present to load the two
 * pictures, then block in exec until a handler closes the window. The handlers for choosing and
 * renaming change Choice first and call Sync after. The tick of chkRest and Back_ live outside
 * Choice, and Collected joins them to its answer.
 */
#include "frmDuplicate.h"

#include "clsTexture.h"
#include "modDialog.h"
#include "modLayout.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The cut fits the label's width at the time of the call, so it has to be made again whenever that
// width changes.
QString Elided(const QLabel* Label, const std::string& Text) {
    return Label->fontMetrics().elidedText(QString::fromStdString(Text), Qt::ElideLeft, Label->width());
}

// The frame fills itself with its Window colour, so that is the one replaced. The colour comes
// from the Active group and is set for every group, so the chosen frame looks the same when the
// window loses the focus.
void Colour(QFrame* Frame, QPalette::ColorRole Role) {
    QPalette palette = Frame->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, Role));
    Frame->setPalette(palette);
}

QString Counter(const clsDuplicateQuestion& Question) {
    if (Question.Number <= 0) return QString();
    if (Question.Count <= 0) return QString::number(Question.Number);
    return QString("%1 of %2").arg(Question.Number).arg(Question.Count);
}

}  // namespace

frmDuplicate::frmDuplicate(clsPlatform& Platform, QWidget* Parent) : QDialog(Parent), Platform_(Platform) {
    setWindowTitle("Duplicate");
    // The close box stops the merge, as "Stop" does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel("Duplicate entries have been found. Please click on the entry that you wish to use.", this);
    Label1->setWordWrap(true);
    lblTypeName = new QLabel(this);
    lblName = new QLabel(this);
    lblCounter = new QLabel(this);
    chkDifferences = new QCheckBox("Show differences", this);
    connect(chkDifferences, &QCheckBox::toggled, this, [this] { Redraw(); });
    cmdRename = new QPushButton("Rename", this);
    cmdRename->setMinimumWidth(Px(2115));

    QFont bold = font();
    bold.setBold(true);
    lblWAD1 = new QLabel(this);
    lblWAD2 = new QLabel(this);
    lblInfo1 = new QLabel(this);
    lblInfo2 = new QLabel(this);
    lblCompare = new QLabel(this);
    for (QLabel* label : {lblWAD1, lblWAD2}) {
        label->setFont(bold);
        // A long path shows its end, where the file name is.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (QLabel* label : {lblWAD1, lblWAD2, lblInfo1, lblInfo2}) {
        label->setMinimumWidth(Px(1500));
        // Ignored across: a long path asks for no width of its own, so it cannot widen the dialog
        // or push the two columns out of balance.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // A texture lists every patch it places.
    for (QLabel* label : {lblInfo1, lblInfo2, lblCompare}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    picCWAD1 = new QFrame(this);
    picCWAD2 = new QFrame(this);
    for (QFrame* frame : {picCWAD1, picCWAD2}) {
        frame->setAutoFillBackground(true);
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setMinimumSize(Px(1500), Px(1500));
        frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        frame->installEventFilter(this);
    }
    picWAD1 = new QLabel(picCWAD1);
    picWAD2 = new QLabel(picCWAD2);
    for (QLabel* picture : {picWAD1, picWAD2}) {
        picture->move(0, 0);
        picture->installEventFilter(this);
    }

    chkAlways = new QCheckBox("Always choose this WAD until the next one", this);
    chkRest = new QCheckBox("The same choice for the rest of this PWAD", this);
    // Unticking the other box fires its handler with On false, which leaves this one alone, so the
    // pair settles after one step.
    connect(chkAlways, &QCheckBox::toggled, this, [this](bool On) {
        Choice.AlwaysTicked = On;
        if (On) chkRest->setChecked(false);
    });
    connect(chkRest, &QCheckBox::toggled, this, [this](bool On) {
        if (On) chkAlways->setChecked(false);
    });
    cmdBack = new QPushButton("Back", this);
    cmdBack->setMinimumWidth(Px(1395));
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    cmdStop = new QPushButton("Stop", this);
    cmdStop->setMinimumWidth(Px(1395));
    connect(cmdStop, &QPushButton::clicked, this, [this] { reject(); });
    cmdAccept = new QPushButton("Accept", this);
    cmdAccept->setMinimumWidth(Px(2115));
    cmdAccept->setDefault(true);
    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
    // Enter is Accept's alone: a focused Rename, Back or Stop must not take it.
    for (QPushButton* button : {cmdRename, cmdBack, cmdStop}) button->setAutoDefault(false);
    // A control with the focus sees a key before the dialog does, and arrows would move the focus
    // between buttons; the filter offers each key to Key first.
    for (QWidget* control : std::initializer_list<QWidget*>{cmdRename, cmdBack, cmdAccept, cmdStop, chkAlways,
                                                            chkRest, chkDifferences})
        control->installEventFilter(this);

    // The design's arrangement at its default size; the two frames take what
    // the dialog grows by.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Px(180), Px(180), Px(150), Px(120));
    layout->setSpacing(Px(45));
    layout->addWidget(Label1);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    nameRow->addWidget(lblTypeName);
    nameRow->addWidget(lblName);
    nameRow->addSpacing(Px(360));
    nameRow->addWidget(lblCounter);
    nameRow->addStretch();
    nameRow->addWidget(chkDifferences);
    nameRow->addSpacing(Px(180));
    nameRow->addWidget(cmdRename);
    layout->addLayout(nameRow);
    auto* pictures = new QGridLayout;
    pictures->setHorizontalSpacing(Px(135));
    pictures->setVerticalSpacing(Px(30));
    pictures->addWidget(lblWAD1, 0, 0);
    pictures->addWidget(lblWAD2, 0, 1);
    pictures->addWidget(picCWAD1, 1, 0);
    pictures->addWidget(picCWAD2, 1, 1);
    pictures->addWidget(lblInfo1, 2, 0);
    pictures->addWidget(lblInfo2, 2, 1);
    pictures->addWidget(lblCompare, 3, 0, 1, 2);
    pictures->setRowStretch(1, 1);
    layout->addLayout(pictures, 1);
    auto* boxes = new QVBoxLayout;
    boxes->setSpacing(0);
    boxes->addWidget(chkAlways);
    boxes->addWidget(chkRest);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(boxes);
    buttons->addStretch();
    buttons->addWidget(cmdBack);
    buttons->addSpacing(Px(105));
    buttons->addWidget(cmdStop);
    buttons->addSpacing(Px(105));
    buttons->addWidget(cmdAccept);
    layout->addLayout(buttons);
    resize(Px(8355), Px(5835));
    Sync();
}

void frmDuplicate::Present(const clsDuplicateQuestion& Question) {
    // The tooltips hold the whole paths and must be set before ShowPreviews, whose Redraw cuts the
    // visible text from them.
    lblWAD1->setToolTip(QString::fromStdString(Question.WAD1));
    lblWAD2->setToolTip(QString::fromStdString(Question.WAD2));
    static const ByteString none;
    // Each duplicate starts without the outline: what differs is said in words.
    chkDifferences->setChecked(false);
    ShowPreviews(PreviewOf(Question, 1), PreviewOf(Question, 2), Question.Kind == SpriteType,
                 MarkColors(Question.Palette != nullptr ? *Question.Palette : none));
}

// One dialog serves both uses, so each call has to undo the other mode. Reviewing_ also makes
// cmdBack_Click do nothing and reject close without a question.
void frmDuplicate::Mode(bool Asking) {
    Reviewing_ = !Asking;
    for (QWidget* control : std::initializer_list<QWidget*>{lblCounter, chkAlways, chkRest, cmdBack})
        control->setVisible(Asking);
    cmdStop->setText(Asking ? "Stop" : "Cancel");
}

clsDuplicateAnswer frmDuplicate::Ask(const clsDuplicateQuestion& Question) {
    Mode(true);
    Choice.Setup(Question);
    // Choice keeps no copy of this tick, so one left from the last question would still be set for
    // this one.
    chkRest->setChecked(false);
    Back_ = false;
    // Question 5 has 4 answers before it; the first question, or one without a number, has none,
    // and reject then stops without asking.
    Given_ = Question.Number > 1 ? Question.Number - 1 : 0;
    lblCounter->setText(Counter(Question));
    cmdBack->setEnabled(Question.CanGoBack);
    Sync();
    Present(Question);
    exec();
    clsDuplicateAnswer answer = Collected();
    // The name check belongs to the run that asked.
    Choice.NameProblem = nullptr;
    return answer;
}

std::optional<clsDuplicateAnswer> frmDuplicate::Review(const clsDuplicateQuestion& Question,
                                                       const clsDuplicateAnswer& Current) {
    Mode(false);
    Choice.Setup(Question);
    if (Current.Selection != 0) Choice.Choose(Current.Selection);
    // An earlier rename is written straight into Choice, not through Choice.Rename, so the name is
    // not checked again here. With RenamePending set, the next click on cmdRename takes the rename
    // back instead of asking for a name.
    if (!Current.Renamed.empty()) {
        Choice.Renamed = Current.Renamed;
        Choice.RenamePending = true;
        Choice.NameLabel = Current.Renamed;
        Choice.AcceptEnabled = true;
    }
    Back_ = false;
    Given_ = 0;
    Sync();
    Present(Question);
    exec();
    Choice.NameProblem = nullptr;
    // Cancel reaches this point as a stop, set by reject; the caller gets nothing and still has
    // Current.
    if (Choice.Stopped) return std::nullopt;
    clsDuplicateAnswer answer = Collected();
    // An answer from the list covers its one duplicate, so the flags that would reach beyond it
    // are cleared.
    answer.Always = answer.RestOfPWAD = answer.Back = false;
    return answer;
}

clsDuplicateAnswer frmDuplicate::Collected() const {
    clsDuplicateAnswer answer = Choice.Answer();
    // A pending rename overrides the tick, since a new name fits only the entry it was typed for.
    answer.RestOfPWAD = chkRest->isChecked() && !Choice.RenamePending;
    answer.Back = Back_ && !Choice.Stopped;
    return answer;
}

void frmDuplicate::Setup(const std::string& Name, const std::string& TypeName) {
    Choice.Setup(Name, TypeName);
    Sync();
}

// Stores all that Redraw needs and compares the pictures once, here, because Redraw runs again at
// each resize and each change of the differences box.
void frmDuplicate::ShowPreviews(const clsPreview& First, const clsPreview& Second, bool Sprite, clsMarkColors Colors) {
    Previews_[0] = First;
    Previews_[1] = Second;
    Comparison_ = Compare(First, Second);
    Colors_ = Colors;
    Sprite_ = Sprite;
    for (int i = 0; i < 2; ++i) {
        const clsPreview& preview = Previews_[i];
        (i == 0 ? lblInfo1 : lblInfo2)
            ->setText(QString::fromStdString(preview.Problem.empty() ? preview.Details
                                                                      : preview.Problem + " (" + preview.Details + ")"));
    }
    lblCompare->setText(QString::fromStdString(Comparison_.Summary));
    Redraw();
}

// Works in two passes because both pictures share one zoom: the first finds it, the second draws
// with it.
void frmDuplicate::Redraw() {
    // Whole device pixels, so a zoomed pixel is a square of one colour at
    // any scale factor of the screen; one zoom for both, so that they align.
    const qreal ratio = devicePixelRatioF();
    int zoom = 0;
    for (int i = 0; i < 2; ++i) {
        QFrame* frame = i == 0 ? picCWAD1 : picCWAD2;
        // The frame is measured in logical pixels and the zoom in device pixels: 200 by 200 at a
        // ratio of 1.5 becomes 300 by 300.
        const QSize box = (QSizeF(frame->contentsRect().size()) * ratio).toSize();
        const QSize size = Comparison_.Comparable ? Comparison_.Canvas.size() : Previews_[i].Image.size();
        const int fit = FitZoom(size, box);
        // 0 stands for no zoom yet, so the first frame sets it and the second can only lower it:
        // fits of 4 and 2 draw both at 2.
        zoom = zoom == 0 ? fit : std::min(zoom, fit);
    }
    for (int i = 0; i < 2; ++i) {
        QLabel* picture = i == 0 ? picWAD1 : picWAD2;
        QFrame* frame = i == 0 ? picCWAD1 : picCWAD2;
        // Without an image the label is cleared, or the last question's picture would stay in the
        // frame.
        if (Previews_[i].Image.isNull()) {
            picture->clear();
            continue;
        }
        const QImage image =
            DrawCanvas(Previews_[i], i, Comparison_, zoom, chkDifferences->isChecked(), Colors_, Sprite_);
        QPixmap pixmap = QPixmap::fromImage(image);
        // Tagged with the ratio, the pixmap is shown unscaled: at 1.5, 300 device pixels take 200
        // logical ones, the size the label gets below.
        pixmap.setDevicePixelRatio(ratio);
        picture->setPixmap(pixmap);
        picture->resize((QSizeF(pixmap.size()) / ratio).toSize());
        picture->move(frame->contentsRect().topLeft());
    }
    chkDifferences->setEnabled(Comparison_.Comparable);
    // Cut from the tooltip and not from the label's own text, which may already be shortened; a
    // wider window can then bring the path back.
    lblWAD1->setText(Elided(lblWAD1, lblWAD1->toolTip().toStdString()));
    lblWAD2->setText(Elided(lblWAD2, lblWAD2->toolTip().toStdString()));
}

void frmDuplicate::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    Redraw();
}

void frmDuplicate::ChooseFrame(int Which) {
    Choice.Choose(Which);
    Sync();
}

void frmDuplicate::cmdRename_Click() {
    if (Choice.RenamePending) {
        Choice.Restore();
    } else {
        // Asked again, with what was typed, until a name is taken or the box is cancelled.
        std::string proposed = Choice.EntryName;
        for (;;) {
            std::optional<std::string> answer = Platform_.InputBox(
                this,
                "Please enter the new name of the entry. Names are case-insensitive and are limited to 8 characters.",
                proposed);
            if (!answer) break;
            std::string problem = Choice.Rename(*answer);
            if (problem.empty()) break;
            Platform_.Message(this, problem, MessageKind::Exclamation);
            proposed = *answer;
        }
    }
    Sync();
}

void frmDuplicate::cmdAccept_Click() {
    // Enter and a double-click call this directly, past the disabled button, so the state is
    // checked here too.
    if (!Choice.AcceptEnabled) return;
    hide();
    done(QDialog::Accepted);
}

void frmDuplicate::cmdBack_Click() {
    // Backspace arrives here even while the button is hidden or disabled.
    if (Reviewing_ || !cmdBack->isEnabled()) return;
    Back_ = true;
    hide();
    done(QDialog::Accepted);
}

void frmDuplicate::Sync() {
    lblTypeName->setText(QString::fromStdString(Choice.TypeLabel));
    // A texture's name comes padded to its 8-byte field.
    std::string name = Choice.NameLabel;
    while (!name.empty() && (name.back() == '\0' || name.back() == ' ')) name.pop_back();
    // Only the shown name is trimmed: "DOOR1" and three zero bytes appear as "DOOR1", while
    // Choice.NameLabel stays padded.
    lblName->setText(QString::fromStdString(name));
    Colour(picCWAD1, Choice.Highlighted() == 1 ? QPalette::Highlight : QPalette::Dark);
    Colour(picCWAD2, Choice.Highlighted() == 2 ? QPalette::Highlight : QPalette::Dark);
    cmdAccept->setEnabled(Choice.AcceptEnabled);
    chkAlways->setEnabled(Choice.AlwaysEnabled);
    // If this changes the tick, the box's handler runs and writes the same value back to Choice; a
    // tick set here also clears chkRest.
    chkAlways->setChecked(Choice.AlwaysTicked);
    // A rename answers this duplicate alone, like "always".
    chkRest->setEnabled(Choice.AlwaysEnabled);
    // Disabling alone would leave the tick, which would count again once the box is enabled.
    if (!Choice.AlwaysEnabled) chkRest->setChecked(false);
    cmdRename->setText(Choice.RenameCaption());
}

// True means the key is used up, even when its action did nothing: Enter with Accept disabled is
// still swallowed, so the focused control does not get it.
bool frmDuplicate::Key(int Key) {
    switch (Key) {
    case Qt::Key_Left:
    case Qt::Key_1: ChooseFrame(1); return true;
    case Qt::Key_Right:
    case Qt::Key_2: ChooseFrame(2); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: cmdAccept_Click(); return true;
    case Qt::Key_Backspace: cmdBack_Click(); return true;
    default: return false;
    }
}

void frmDuplicate::keyPressEvent(QKeyEvent* Event) {
    // Keys of the numeric pad carry KeypadModifier, so it is let through; with another modifier,
    // as in Ctrl+1, Key is not called. Escape is not among Key's cases and goes to QDialog, which
    // calls reject.
    if (Event->modifiers() & ~Qt::KeypadModifier || !Key(Event->key())) QDialog::keyPressEvent(Event);
}

bool frmDuplicate::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress && Watched != picCWAD1 && Watched != picCWAD2) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (!(key->modifiers() & ~Qt::KeypadModifier) && Key(key->key())) return true;
    }
    const bool press = Event->type() == QEvent::MouseButtonPress;
    const bool twice = Event->type() == QEvent::MouseButtonDblClick;
    if (press || twice) {
        const int which = Watched == picCWAD1 || Watched == picWAD1   ? 1
                          : Watched == picCWAD2 || Watched == picWAD2 ? 2
                                                                      : 0;
        // 0 stands for any other watched control; its clicks go on to it, so buttons and boxes
        // still work.
        if (which != 0) {
            ChooseFrame(which);
            if (twice) cmdAccept_Click();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Shown_ is set here and not cleared again; frmMain reads it through Shown() when it decides
// whether to keep the window's place.
void frmDuplicate::showEvent(QShowEvent* Event) {
    // The merge run changes the tick and the answer while the dialog is hidden.
    Shown_ = true;
    Sync();
    QDialog::showEvent(Event);
}

// Calls QDialog::reject itself, past this class's reject and its question. Choice.Stop comes first
// so that the stop is in place when exec returns.
void frmDuplicate::StopWithoutAsking() {
    Choice.Stop();
    hide();
    QDialog::reject();
}

// Declining returns early and leaves the dialog open with Choice unchanged. At question 4 the text
// speaks of "3 answers", at question 2 of "The answer"; at the first question, or in a review, the
// dialog closes at once.
void frmDuplicate::reject() {
    if (!Reviewing_ && Given_ > 0 &&
        !Platform_.Confirm(this, "Stop the merge? The " +
                                     (Given_ == 1 ? std::string("answer") : std::to_string(Given_) + " answers") +
                                     " given so far will be lost, and the destination stays as it is."))
        return;
    Choice.Stop();
    hide();
    QDialog::reject();
}
