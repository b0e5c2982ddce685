// frmDuplicate: the duplicate dialog. It shows the entry already merged on
// the left and the newer one on the right, each under the name of its WAD,
// and collects the user's answer in Choice (clsDuplicateChoice); Ask shows
// it for one question of the merge run and returns the answer.
//
// Both pictures lie on one canvas aligned by their origins (modCompare), at
// one whole-number zoom that fits both frames (no smoothing), over a
// checkerboard where they are transparent, with the origin drawn for patches
// and sprites (and the ground line for sprites). Under each picture: its
// size, offsets and bytes, or a texture's patches with their positions, or
// why it cannot be drawn. lblCompare says what differs over both pictures
// ("sizes differ: 128 × 128 → 64 × 128; 8192 of 16384 pixels differ",
// "offsets differ: 17, 50 → 29, 41"); "Show differences" outlines the
// differing pixels in one colour for the whole run that no picture uses,
// and starts off for each duplicate. lblCounter shows the question's place
// ("37 of 183", or "37" when the run does not know the count).
//
// A click on a frame or its picture chooses it, a double-click chooses it
// and accepts; "Rename" asks for a new name until it is one the merge can
// take (saying why a name is not) or the user cancels, "Restore" takes it
// back; "Accept" closes the dialog with the answer; "Back" (while the
// question can go back) closes it with Back. "Always choose this WAD until
// the next one" answers the rest of this kind in this PWAD, "The same choice
// for the rest of this PWAD" every later duplicate of this PWAD; ticking one
// clears the other. "Stop", Escape and the close box stop the merge, after
// asking whether the answers given so far may be lost when there are any.
// By keyboard: Left or 1 chooses the first entry, Right or 2 the second,
// Enter accepts once Accept is enabled (never pressing Rename, whatever has
// the focus), Backspace goes back, Escape stops.
//
// Review shows the same view for one duplicate of the list of duplicates
// (frmReview): the current answer preset, no counter, Back or "always"
// boxes, and "Cancel" in place of "Stop", which leaves the answer as it was.
#pragma once

#include "clsDuplicateChoice.h"
#include "modCompare.h"
#include "modPreview.h"

#include <QDialog>
#include <QImage>

#include <optional>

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

    QLabel *Label1, *lblTypeName, *lblName, *lblCounter, *lblWAD1, *lblWAD2;
    // Size, offsets and bytes of each entry, or its patches, under its picture.
    QLabel *lblInfo1, *lblInfo2;
    // What differs, over both pictures.
    QLabel* lblCompare;
    QPushButton *cmdRename, *cmdBack, *cmdAccept, *cmdStop;
    QFrame *picCWAD1, *picCWAD2;
    QLabel *picWAD1, *picWAD2;
    QCheckBox *chkAlways, *chkRest;
    // Outlines the pixels in which the two pictures differ.
    QCheckBox* chkDifferences;

    // Shows the dialog modally for Question; the answer once it closes.
    clsDuplicateAnswer Ask(const clsDuplicateQuestion& Question);
    // Shows Question with Current preset; the new answer, or nothing when cancelled.
    std::optional<clsDuplicateAnswer> Review(const clsDuplicateQuestion& Question, const clsDuplicateAnswer& Current);
    void Setup(const std::string& Name, const std::string& TypeName);
    // Shows First and Second side by side, compared.
    void ShowPreviews(const clsPreview& First, const clsPreview& Second, bool Sprite, clsMarkColors Colors);
    void ChooseFrame(int Which);
    void cmdRename_Click();
    void cmdAccept_Click();
    void cmdBack_Click();
    // Shows Choice on the controls.
    void Sync();

    // Stop, Escape and the close box: the merge stops.
    void reject() override;
    // Ends the question as Stop does, without asking again: the user has
    // already agreed to stop the merge (Exit during a run).
    void StopWithoutAsking();
    // True once the window has been shown in this session.
    bool Shown() const { return Shown_; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    // The keys of the dialog itself, whichever control has the focus; false for others.
    bool Key(int Key);
    // Draws both pictures again for the frames' size and the differences box.
    void Redraw();
    // Reads the question's pictures and shows them.
    void Present(const clsDuplicateQuestion& Question);
    // Shows the controls of the run's questions (true) or of the list's view (false).
    void Mode(bool Asking);
    clsDuplicateAnswer Collected() const;

    clsPlatform& Platform_;
    bool Shown_ = false;
    clsPreview Previews_[2];
    clsComparison Comparison_;
    clsMarkColors Colors_{};
    bool Sprite_ = false;
    bool Reviewing_ = false;
    bool Back_ = false;
    // Answers the run had before this question: what stopping would lose.
    std::int32_t Given_ = 0;
};
