#include "frmDuplicate.h"

#include "clsTexture.h"
#include "modDialog.h"
#include "modLayout.h"
#include "modPreview.h"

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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel("Duplicate entries have been found. Please click on the entry that you wish to use.", this);
    Label1->setWordWrap(true);
    lblTypeName = new QLabel(this);
    lblName = new QLabel(this);
    chkDifferences = new QCheckBox("Show differences", this);
    connect(chkDifferences, &QCheckBox::toggled, this, [this] { ShowPreviews(); });
    cmdRename = new QPushButton("Rename", this);
    cmdRename->setFixedSize(Px(2115), Px(375));

    QFont bold = font();
    bold.setBold(true);
    lblWAD1 = new QLabel(this);
    lblWAD2 = new QLabel(this);
    lblInfo1 = new QLabel(this);
    lblInfo2 = new QLabel(this);
    for (QLabel* label : {lblWAD1, lblWAD2}) {
        label->setFont(bold);
        // A long path shows its end, where the file name is.
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (QLabel* label : {lblWAD1, lblWAD2, lblInfo1, lblInfo2}) {
        label->setMinimumWidth(Px(1500));
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    connect(chkAlways, &QCheckBox::toggled, this, [this](bool On) { Choice.AlwaysTicked = On; });
    cmdStop = new QPushButton("Stop", this);
    cmdStop->setFixedSize(Px(1395), Px(375));
    cmdStop->setAutoDefault(false);
    connect(cmdStop, &QPushButton::clicked, this, [this] { reject(); });
    cmdAccept = new QPushButton("Accept", this);
    cmdAccept->setFixedSize(Px(2115), Px(375));
    cmdAccept->setDefault(true);
    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
    // Enter is Accept's alone: a focused Rename must not take it.
    cmdRename->setAutoDefault(false);
    for (QWidget* control : {static_cast<QWidget*>(cmdRename), static_cast<QWidget*>(cmdAccept),
                             static_cast<QWidget*>(cmdStop), static_cast<QWidget*>(chkAlways),
                             static_cast<QWidget*>(chkDifferences)})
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
    pictures->setRowStretch(1, 1);
    layout->addLayout(pictures, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkAlways);
    buttons->addStretch();
    buttons->addWidget(cmdStop);
    buttons->addSpacing(Px(105));
    buttons->addWidget(cmdAccept);
    layout->addLayout(buttons);
    resize(Px(8355), Px(5835));
    Sync();
}

clsDuplicateAnswer frmDuplicate::Ask(const clsDuplicateQuestion& Question) {
    lblWAD1->setToolTip(QString::fromStdString(Question.WAD1));
    lblWAD2->setToolTip(QString::fromStdString(Question.WAD2));
    Choice.Setup(Question);
    Sync();
    static const ByteString none;
    const ByteString& palette = Question.Palette != nullptr ? *Question.Palette : none;
    clsPreview first, second;
    if (Question.Kind == clsDuplicateQuestion::TextureKind) {
        first = PreviewTexture(palette, *Question.Texture1, *Question.Patches);
        second = PreviewTexture(palette, *Question.Texture2, *Question.Patches);
    } else if (Question.Kind == FlatType) {
        first = PreviewFlat(palette, *Question.Source1, Question.Lump1);
        second = PreviewFlat(palette, *Question.Source2, Question.Lump2);
    } else {
        first = PreviewPicture(palette, *Question.Source1, Question.Lump1);
        second = PreviewPicture(palette, *Question.Source2, Question.Lump2);
    }
    ShowPreview(1, first.Image);
    ShowPreview(2, second.Image);
    lblInfo1->setText(QString::fromStdString(first.Details));
    lblInfo2->setText(QString::fromStdString(second.Details));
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
    Images_[Which == 1 ? 0 : 1] = Image;
    ShowPreviews();
}

void frmDuplicate::ShowPreviews() {
    // Differences are marked in a colour neither picture uses, on both sides.
    std::int64_t differing = 0;
    const bool mark = chkDifferences->isChecked() && !Images_[0].isNull() && !Images_[1].isNull();
    const QRgb colour = mark ? DifferenceColor(Images_[0], Images_[1]) : 0;
    const std::int64_t pixels = std::int64_t{Images_[1].width()} * Images_[1].height();
    for (int i = 0; i < 2; ++i) {
        QLabel* picture = i == 0 ? picWAD1 : picWAD2;
        QFrame* frame = i == 0 ? picCWAD1 : picCWAD2;
        if (Images_[i].isNull()) {
            picture->clear();
            continue;
        }
        std::int64_t count = 0;
        const QImage image = mark ? MarkDifferences(Images_[i], Images_[1 - i], colour, count) : Images_[i];
        if (i == 1) differing = count;
        // Whole device pixels, so a zoomed pixel is a square of one colour
        // at any scale factor of the screen.
        const qreal ratio = devicePixelRatioF();
        const QSize box = (QSizeF(frame->contentsRect().size()) * ratio).toSize();
        QPixmap pixmap = QPixmap::fromImage(Zoomed(image, FitZoom(image.size(), box)));
        pixmap.setDevicePixelRatio(ratio);
        picture->setPixmap(pixmap);
        picture->resize((QSizeF(pixmap.size()) / ratio).toSize());
        picture->move(frame->contentsRect().topLeft());
    }
    chkDifferences->setText(mark ? QString("Show differences (%1 of %2 pixels)").arg(differing).arg(pixels)
                                 : QString("Show differences"));
    lblWAD1->setText(Elided(lblWAD1, lblWAD1->toolTip().toStdString()));
    lblWAD2->setText(Elided(lblWAD2, lblWAD2->toolTip().toStdString()));
}

void frmDuplicate::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    ShowPreviews();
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
    lblName->setText(QString::fromStdString(Choice.NameLabel));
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
