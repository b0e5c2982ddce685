/*
 * Lays out a window of fixed size and ties each check box to one configuration key. The
 * constructor's box helper makes a check box, records it with its key in Boxes_ and connects its
 * toggled signal to Config_.Set. On each showing, showEvent has Activate load the boxes from
 * Config_ through that list, and later clicks go straight back to Config_. Nothing is held for a
 * final save, so every way of ending the dialog leads to accept.
 */
#include "frmSettings.h"

#include "modConfig.h"
#include "modLayout.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

// Panel and label are siblings under Parent, which owns both; only the label is returned. The
// label starts 60 units inside the panel's left edge and, being 120 narrower, ends 60 before its
// right edge. The caller must raise the label.
QLabel* Explanation(QWidget* Parent, const char* Text, int PanelTop, int PanelHeight, int Top, int Height) {
    // A bordered panel in the button-highlight colour behind a transparent label.
    auto* panel = new QFrame(Parent);
    panel->setFrameShape(QFrame::Box);
    // Without this the frame would not paint the Window colour set below.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Light));
    panel->setPalette(palette);
    Place(panel, 3480, PanelTop, 3855, PanelHeight);
    auto* label = new QLabel(Text, Parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(label, 3540, Top, 3735, Height);
    return label;
}

}  // namespace

// Config is kept as a reference and must outlive the window.
frmSettings::frmSettings(clsConfig& Config, QWidget* Parent) : QDialog(Parent), Config_(Config) {
    setWindowTitle("Settings");
    // No close button is asked for, but Escape still reaches reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(Px(7515), Px(4695));
    setModal(true);

    auto box = [this](const char* Text, Setting Key, int Left, int Top, int Width) {
        auto* check = new QCheckBox(Text, this);
        Place(check, Left, Top, Width, 315);
        Boxes_.emplace_back(check, std::string(KeyOf(Key)));
        // Key is captured by value because the signal fires long after box has returned.
        connect(check, &QCheckBox::toggled, this, [this, Key](bool On) { Config_.Set(Key, On ? 1 : 0); });
        return check;
    };
    chkOldStyle = box("Doom\\Heretic style map numbers", Setting::EpisodeMapNames, 180, 300, 3075);
    Label2 = Explanation(this, "Will use the ExMx map numbering scheme instead of the MAPxx one.", 180, 555, 240, 435);
    chkAutoPilot = box("Auto-pilot", Setting::AutoPilot, 180, 900, 3075);
    Label4 = Explanation(this, "Always use the newer lump when a duplicate is encountered. Use with caution.", 780,
                         555, 840, 435);
    Label7 = new QLabel("Merge...", this);
    Place(Label7, 180, 1440, 1455, 195, true);
    chkMergePatches = box("Patches", Setting::MergePatches, 300, 1680, 1455);
    chkMergeTextures = box("Textures", Setting::MergeTextures, 300, 1980, 1455);
    chkMergeFlats = box("Flats", Setting::MergeFlats, 300, 2280, 1455);
    chkMergeSprites = box("Sprites", Setting::MergeSprites, 300, 2580, 1455);
    chkMergeMaps = box("Maps", Setting::MergeMaps, 300, 2880, 1455);
    // Added later, below the original settings.
    chkCarryOther = box("Carry every other lump", Setting::CarryOtherLumps, 180, 3420, 3075);
    chkReviewList = box("Review duplicates in a list", Setting::ReviewInList, 180, 3780, 3075);
    Label8 = Explanation(this,
                         "Sounds, music, DEHACKED and every other lump no merged kind takes; a later PWAD's lump of "
                         "the same name wins.",
                         3360, 735, 3420, 615);
    Label6 = Explanation(this,
                         "Which types of resources to merge. It's not recommended to merge textures without merging "
                         "patches also.",
                         1380, 1935, 1440, 1815);
    // The labels lie over their panels.
    Label2->raise();
    Label4->raise();
    Label6->raise();
    Label8->raise();

    cmdAccept = new QPushButton("Accept", this);
    Place(cmdAccept, 5220, 4200, 2115, 375);
    cmdAccept->setDefault(true);
    connect(cmdAccept, &QPushButton::clicked, this, [this] { accept(); });
}

void frmSettings::Activate() {
    // Each box shows its key; a state that changes stores itself, as a click would.
    for (auto& [check, key] : Boxes_) check->setChecked(Config_.Flag(key));
}

void frmSettings::showEvent(QShowEvent* Event) {
    // Loaded before the base class handles the event, so the boxes are current when the window
    // appears.
    Activate();
    QDialog::showEvent(Event);
}

// There is no cancel: every change is already in Config.
void frmSettings::reject() { accept(); }
