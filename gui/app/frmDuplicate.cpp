#include "frmDuplicate.h"

#include "clsTexture.h"
#include "modDialog.h"
#include "modLayout.h"
#include "modPreview.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

QString Elided(const QLabel* Label, const std::string& Text) {
    return Label->fontMetrics().elidedText(QString::fromStdString(Text), Qt::ElideLeft, Label->width());
}

void Colour(QFrame* Frame, QPalette::ColorRole Role) {
    QPalette palette = Frame->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, Role));
    Frame->setPalette(palette);
}

}  // namespace

frmDuplicate::frmDuplicate(clsPlatform& Platform, QWidget* Parent) : QDialog(Parent), Platform_(Platform) {
    setWindowTitle("Duplicate");
    // The close box stops the merge, as "Stop" does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(Px(8355), Px(5835));
    setModal(true);

    Label1 = new QLabel("Duplicate entries have been found. Please click on the entry that you wish to use.", this);
    Label1->setWordWrap(true);
    Place(Label1, 180, 180, 6675, 375, true);
    lblTypeName = new QLabel(this);
    lblTypeName->move(Px(180), Px(600));
    lblName = new QLabel(this);
    Place(lblName, 720, 600, 1395, 195, true);
    cmdRename = new QPushButton("Rename", this);
    Place(cmdRename, 6060, 540, 2115, 375);

    QFont bold = font();
    bold.setBold(true);
    lblWAD1 = new QLabel(this);
    lblWAD2 = new QLabel(this);
    for (QLabel* label : {lblWAD1, lblWAD2}) {
        label->setFont(bold);
        // A long path shows its end, where the file name is.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    Place(lblWAD1, 240, 1020, 3855, 195, true);
    Place(lblWAD2, 4320, 1020, 3855, 195, true);

    picCWAD1 = new QFrame(this);
    picCWAD2 = new QFrame(this);
    Place(picCWAD1, 180, 1260, 3945, 3960);
    Place(picCWAD2, 4260, 1260, 3945, 3960);
    for (QFrame* frame : {picCWAD1, picCWAD2}) {
        frame->setAutoFillBackground(true);
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Sunken);
        frame->installEventFilter(this);
    }
    picWAD1 = new QLabel(picCWAD1);
    picWAD2 = new QLabel(picCWAD2);
    for (QLabel* picture : {picWAD1, picWAD2}) {
        picture->move(0, 0);
        picture->installEventFilter(this);
    }

    chkAlways = new QCheckBox("Always choose this WAD until the next one", this);
    Place(chkAlways, 240, 5400, 4275, 255, true);
    connect(chkAlways, &QCheckBox::toggled, this, [this](bool On) { Choice.AlwaysTicked = On; });
    cmdStop = new QPushButton("Stop", this);
    Place(cmdStop, 4620, 5340, 1395, 375);
    cmdStop->setAutoDefault(false);
    connect(cmdStop, &QPushButton::clicked, this, [this] { reject(); });
    cmdAccept = new QPushButton("Accept", this);
    Place(cmdAccept, 6120, 5340, 2115, 375);
    cmdAccept->setDefault(true);
    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
    // Enter is Accept's alone: a focused Rename must not take it.
    cmdRename->setAutoDefault(false);
    for (QWidget* control : {static_cast<QWidget*>(cmdRename), static_cast<QWidget*>(cmdAccept),
                             static_cast<QWidget*>(cmdStop), static_cast<QWidget*>(chkAlways)})
        control->installEventFilter(this);
    Sync();
}

clsDuplicateAnswer frmDuplicate::Ask(const clsDuplicateQuestion& Question) {
    lblWAD1->setText(Elided(lblWAD1, Question.WAD1));
    lblWAD1->setToolTip(QString::fromStdString(Question.WAD1));
    lblWAD2->setText(Elided(lblWAD2, Question.WAD2));
    lblWAD2->setToolTip(QString::fromStdString(Question.WAD2));
    Choice.Setup(Question);
    Sync();
    static const ByteString none;
    const ByteString& palette = Question.Palette != nullptr ? *Question.Palette : none;
    if (Question.Kind == clsDuplicateQuestion::TextureKind) {
        ShowPreview(1, PreviewTexture(palette, *Question.Texture1, *Question.Patches).Image);
        ShowPreview(2, PreviewTexture(palette, *Question.Texture2, *Question.Patches).Image);
    } else if (Question.Kind == FlatType) {
        ShowPreview(1, PreviewFlat(palette, *Question.Source1, Question.Lump1).Image);
        ShowPreview(2, PreviewFlat(palette, *Question.Source2, Question.Lump2).Image);
    } else {
        ShowPreview(1, PreviewPicture(palette, *Question.Source1, Question.Lump1).Image);
        ShowPreview(2, PreviewPicture(palette, *Question.Source2, Question.Lump2).Image);
    }
    exec();
    clsDuplicateAnswer answer = Choice.Answer();
    // The name check belongs to the run that asked.
    Choice.NameProblem = nullptr;
    return answer;
}

void frmDuplicate::Setup(const std::string& Name, const std::string& TypeName) {
    Choice.Setup(Name, TypeName);
    Sync();
}

void frmDuplicate::ShowPreview(int Which, const QImage& Image) {
    QLabel* picture = Which == 1 ? picWAD1 : picWAD2;
    picture->clear();
    picture->setPixmap(QPixmap::fromImage(Image));
    picture->resize(Image.size());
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
    if (!Choice.AcceptEnabled) return;
    hide();
    done(QDialog::Accepted);
}

void frmDuplicate::Sync() {
    lblTypeName->setText(QString::fromStdString(Choice.TypeLabel));
    lblTypeName->adjustSize();
    lblName->setText(QString::fromStdString(Choice.NameLabel));
    lblName->move(lblTypeName->x() + lblTypeName->width(), lblName->y());
    Colour(picCWAD1, Choice.Highlighted() == 1 ? QPalette::Highlight : QPalette::Dark);
    Colour(picCWAD2, Choice.Highlighted() == 2 ? QPalette::Highlight : QPalette::Dark);
    cmdAccept->setEnabled(Choice.AcceptEnabled);
    chkAlways->setEnabled(Choice.AlwaysEnabled);
    chkAlways->setChecked(Choice.AlwaysTicked);
    cmdRename->setText(Choice.RenameCaption());
}

bool frmDuplicate::Key(int Key) {
    switch (Key) {
    case Qt::Key_Left:
    case Qt::Key_1: ChooseFrame(1); return true;
    case Qt::Key_Right:
    case Qt::Key_2: ChooseFrame(2); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: cmdAccept_Click(); return true;
    default: return false;
    }
}

void frmDuplicate::keyPressEvent(QKeyEvent* Event) {
    if (Event->modifiers() & ~Qt::KeypadModifier || !Key(Event->key())) QDialog::keyPressEvent(Event);
}

bool frmDuplicate::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress && Watched != picCWAD1 && Watched != picCWAD2) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (!(key->modifiers() & ~Qt::KeypadModifier) && Key(key->key())) return true;
    }
    if (Event->type() == QEvent::MouseButtonPress) {
        if (Watched == picCWAD1 || Watched == picWAD1) {
            ChooseFrame(1);
            return true;
        }
        if (Watched == picCWAD2 || Watched == picWAD2) {
            ChooseFrame(2);
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void frmDuplicate::showEvent(QShowEvent* Event) {
    // The merge run changes the tick and the answer while the dialog is hidden.
    Sync();
    QDialog::showEvent(Event);
}

void frmDuplicate::reject() {
    Choice.Stop();
    hide();
    QDialog::reject();
}
