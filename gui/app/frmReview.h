// frmReview: every differing duplicate of a run in one list, answered
// before the run merges any ("Review duplicates in a list").
//
// Each row shows the kind, the name, the WAD of the entry already merged
// (left) and of the newer one (right), small previews of both, what differs
// (the differing-pixel count, "offsets differ: 17, 50 → 29, 41", or why a
// picture cannot be drawn) and the answer given so far ("—" while there is
// none; the entry already merged stays for it). The rows can be filtered by
// kind, by a part of the name and by WAD (either side), sorted by any column
// (the kinds in the run's order, what differs by the number of differing
// pixels), and several selected at once.
//
// "Take left" and "Take right" answer the selected rows; "Take all from this
// WAD" answers every row of the review, of every kind and whatever the
// filters show, with the side that comes from the WAD chosen in the WAD
// filter (or, with "All WADs", the right-hand WAD of the current row);
// taking a side drops a rename. "Rename..." gives the current row's newer
// entry a new name, asked until the name is one the merge can take
// (clsDuplicateChoice's rules, the question's NameProblem, and no other row
// of that kind renamed to it) or the box is cancelled. "Compare..." (or a
// double-click) opens the row in the duplicate dialog's side-by-side view,
// with its answer preset. After any change of an answer the review's Refresh
// runs and the list is drawn again from its items, keeping the filters, the
// sort and the selection (rows matched by PWAD, kind and name).
//
// "Continue" ends the review (asking first when rows have no answer);
// "Cancel", Escape and the close box cancel the run, asking first when
// answers were given. Show returns true for Continue.
#pragma once

#include "clsDuplicateReview.h"
#include "modCompare.h"
#include "modPreview.h"

#include <QDialog>
#include <QPixmap>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct clsPlatform;
class frmDuplicate;

class frmReview : public QDialog {
    Q_OBJECT
public:
    frmReview(clsPlatform& Platform, frmDuplicate& Duplicate, QWidget* Parent);

    enum Column { colKind, colName, colWAD1, colPicture1, colPicture2, colWAD2, colDifference, colAnswer, nColumns };

    QLabel *Label1, *lblStatus;
    QComboBox *cboKind, *cboWAD;
    QLineEdit* txtName;
    QTableWidget* lstItems;
    QPushButton *cmdLeft, *cmdRight, *cmdTakeWAD, *cmdRename, *cmdCompare, *cmdContinue, *cmdCancel;

    // Shows Review modally; true when the user continues, false when the run is to stop.
    bool Show(clsDuplicateReview& Review);

    // The review's items on the rows now selected, and on the current row (-1: none).
    std::vector<std::size_t> SelectedItems() const;
    std::int32_t CurrentItem() const;
    // Selects the rows of these items (those shown) and makes the first current.
    void SelectItems(const std::vector<std::size_t>& Items);

    void TakeSide(std::int32_t Side);
    void cmdTakeWAD_Click();
    void cmdRename_Click();
    void cmdCompare_Click();
    void cmdContinue_Click();
    void reject() override;
    // True once the window has been shown in this session.
    bool Shown() const { return Shown_; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    using Key = std::tuple<std::int32_t, std::int32_t, std::string>;  // PWAD, kind, name
    struct Look {
        QPixmap Thumbs[2];
        std::string Difference;
        std::int64_t Differing = -1;  // -1: not compared
    };
    Key KeyOf(std::size_t Item) const;
    const Look& LookOf(std::size_t Item);
    // The review's Refresh, then the list drawn again.
    void Changed();
    void Fill();
    void ApplyFilters();
    void UpdateStatus();
    std::string AnswerText(const clsReviewItem& Item) const;
    std::int32_t Answered() const;

    clsPlatform& Platform_;
    bool Shown_ = false;
    frmDuplicate& Duplicate_;
    clsDuplicateReview* Review_ = nullptr;
    clsMarkColors Colors_{};
    // Previews kept for the review, by the entries they show.
    std::map<std::tuple<const void*, std::int32_t, const void*, std::int32_t, std::int32_t>, Look> Looks_;
};
