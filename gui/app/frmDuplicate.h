// frmDuplicate: the duplicate dialog. It shows two previews side by side,
// each enlarged by a whole number to fit its frame (no smoothing), with its
// size, offsets and bytes under it; "Show differences" marks the pixels in
// which they differ and counts those of the newer picture ("86 of 4998
// pixels"). The dialog grows from its default size.
//
// the entry already merged on the left and the newer one on the right, and
// collects the user's answer in Choice (clsDuplicateChoice); Ask shows it
// for one question of the merge run and returns the answer. A click on a frame or its picture chooses it; "Rename" asks
// for a new name until it is one the merge can take (saying why a name is
// not) or the user cancels, "Restore" takes it back; "Accept" closes the
// dialog with the answer. "Stop", Escape and the close box close it and stop
// the merge. By keyboard: Left or 1 chooses the first entry, Right or 2 the
// second, Enter accepts once Accept is enabled (never pressing Rename,
// whatever has the focus), Escape stops.
#pragma once

#include "clsDuplicateChoice.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
struct clsPlatform;

class frmDuplicate : public QDialog {
    Q_OBJECT
public:
    frmDuplicate(clsPlatform& Platform, QWidget* Parent);

    clsDuplicateChoice Choice;

    QLabel *Label1, *lblTypeName, *lblName, *lblWAD1, *lblWAD2;
    // Size, offsets and bytes of each entry, under its picture.
    QLabel *lblInfo1, *lblInfo2;
    QPushButton *cmdRename, *cmdAccept, *cmdStop;
    QFrame *picCWAD1, *picCWAD2;
    QLabel *picWAD1, *picWAD2;
    QCheckBox* chkAlways;
    // Marks the pixels in which the two pictures differ.
    QCheckBox* chkDifferences;

    // Shows the dialog modally for Question; the answer once it closes.
    clsDuplicateAnswer Ask(const clsDuplicateQuestion& Question);
    void Setup(const std::string& Name, const std::string& TypeName);
    // Puts Image into the first (1) or second (2) picture box at the frame's
    // top left, enlarged by the largest whole number at which it fits.
    void ShowPreview(int Which, const QImage& Image);
    void ChooseFrame(int Which);
    void cmdRename_Click();
    void cmdAccept_Click();
    // Shows Choice on the controls.
    void Sync();

    // Stop, Escape and the close box: the merge stops.
    void reject() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    // The keys of the dialog itself, whichever control has the focus; false for others.
    bool Key(int Key);
    // Draws both pictures again for the frames' size and the differences box.
    void ShowPreviews();
    clsPlatform& Platform_;
    QImage Images_[2];
};
