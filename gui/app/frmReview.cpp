/*
 * Runs a modal table with one row for each duplicate question of a review. Show binds the caller's
 * review to Review_, has Fill build the rows, runs the dialog and unbinds again, so Review_ is set
 * only while Show runs. The cells of a row hold the index of their item in Qt::UserRole, which
 * lets the table sort and hide rows while the code still finds the item behind each. Handlers
 * write answers straight into the review's items and then call Changed, which refreshes the review
 * and rebuilds the table through Fill.
 */
#include "frmReview.h"

#include "clsDuplicateChoice.h"
#include "frmDuplicate.h"
#include "modDialog.h"
#include "modLayout.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

constexpr int ThumbSide = 48;

// The order matters: ApplyFilters takes the combo box index minus one as the question's kind, so
// entry 2, "Flats", filters on kind 1.
const char* const KindFilters[] = {"All kinds", "Patches", "Flats", "Sprites", "Textures"};

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string comes
// back. With "maps/a.wad" the separator is at 4 and the result starts at 5: "a.wad".
std::string FileName(const std::string& Path) { return Path.substr(Path.find_last_of("/\\") + 1); }

// A texture's name comes padded to its 8-byte field; the list shows the name.
std::string Trimmed(std::string Name) {
    while (!Name.empty() && (Name.back() == '\0' || Name.back() == ' ')) Name.pop_back();
    return Name;
}

// A table cell that sorts by a number of its own where it has one.
class Cell : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // The number is used only if both cells have one; otherwise the base class compares what they
    // display. As numbers 9 sorts before 10, where text would put "10" first.
    bool operator<(const QTableWidgetItem& Other) const override {
        const QVariant mine = data(Qt::UserRole + 1), theirs = Other.data(Qt::UserRole + 1);
        if (mine.isValid() && theirs.isValid()) return mine.toLongLong() < theirs.toLongLong();
        return QTableWidgetItem::operator<(Other);
    }
};

// Which is 0 for the left picture and 1 for the right.
QPixmap Thumb(const clsPreview& Preview, const clsComparison& Comparison, int Which, clsMarkColors Colors,
              bool Sprite) {
    // Comparable pictures are both measured by the comparison's one canvas, so the two thumbs of a
    // row get the same zoom. Otherwise each is measured by its own image.
    const QSize size = Comparison.Comparable ? Comparison.Canvas.size() : Preview.Image.size();
    const QImage canvas = DrawCanvas(Preview, Which, Comparison, 1, false, Colors, Sprite);
    // Small pictures grow by whole steps, large ones shrink to the cell.
    const int zoom = FitZoom(size, QSize(ThumbSide, ThumbSide));
    QImage shown = Zoomed(canvas, zoom);
    // Catches what the zoom leaves too large: a picture of 96 by 24 becomes 48 by 12, since the
    // aspect ratio is kept.
    if (shown.width() > ThumbSide || shown.height() > ThumbSide)
        shown = shown.scaled(ThumbSide, ThumbSide, Qt::KeepAspectRatio, Qt::FastTransformation);
    return QPixmap::fromImage(shown);
}

}  // namespace

// Platform and Duplicate are kept as references, so both must outlive this window.
frmReview::frmReview(clsPlatform& Platform, frmDuplicate& Duplicate, QWidget* Parent)
    : QDialog(Parent), Platform_(Platform), Duplicate_(Duplicate) {
    setWindowTitle("Duplicates");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel("These entries are in more than one WAD and differ. Choose which to use for each; the "
                        "merge starts when you continue.",
                        this);
    Label1->setWordWrap(true);
    cboKind = new QComboBox(this);
    for (const char* kind : KindFilters) cboKind->addItem(kind);
    txtName = new QLineEdit(this);
    txtName->setPlaceholderText("Name");
    txtName->setClearButtonEnabled(true);
    cboWAD = new QComboBox(this);
    lstItems = new QTableWidget(0, nColumns, this);
    lstItems->setHorizontalHeaderLabels(
        {"Kind", "Name", "Left WAD", "Left", "Right", "Right WAD", "Difference", "Answer"});
    lstItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstItems->setIconSize(QSize(ThumbSide, ThumbSide));
    lstItems->verticalHeader()->setDefaultSectionSize(ThumbSide + 4);
    lstItems->verticalHeader()->hide();
    lstItems->setWordWrap(false);
    lstItems->horizontalHeader()->setSectionResizeMode(colDifference, QHeaderView::Stretch);
    for (int column : {colPicture1, colPicture2}) lstItems->setColumnWidth(column, ThumbSide + 12);
    lstItems->setSortingEnabled(true);
    // Column -1 means no sort column. Fill reads the -1 back from the header and then leaves the
    // rows in the order of the review's items until the user clicks a header.
    lstItems->sortByColumn(-1, Qt::AscendingOrder);
    lblStatus = new QLabel(this);
    cmdLeft = new QPushButton("Take &left", this);
    cmdRight = new QPushButton("Take &right", this);
    cmdTakeWAD = new QPushButton("Take all from this &WAD", this);
    cmdRename = new QPushButton("Re&name...", this);
    cmdCompare = new QPushButton("&Compare...", this);
    cmdContinue = new QPushButton("Continue", this);
    cmdCancel = new QPushButton("Cancel", this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the focused one would
    // then take Enter away from Continue.
    for (QPushButton* button : {cmdLeft, cmdRight, cmdTakeWAD, cmdRename, cmdCompare, cmdCancel})
        button->setAutoDefault(false);
    cmdContinue->setDefault(true);

    // Connected after cboKind has its entries, so the index change made by its first entry calls
    // nothing.
    connect(cboKind, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    connect(cboWAD, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    connect(txtName, &QLineEdit::textChanged, this, [this] { ApplyFilters(); });
    connect(lstItems, &QTableWidget::itemSelectionChanged, this, [this] { UpdateStatus(); });
    connect(lstItems, &QTableWidget::cellDoubleClicked, this, [this] { cmdCompare_Click(); });
    connect(cmdLeft, &QPushButton::clicked, this, [this] { TakeSide(1); });
    connect(cmdRight, &QPushButton::clicked, this, [this] { TakeSide(2); });
    connect(cmdTakeWAD, &QPushButton::clicked, this, [this] { cmdTakeWAD_Click(); });
    connect(cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
    connect(cmdCompare, &QPushButton::clicked, this, [this] { cmdCompare_Click(); });
    connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinue_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Px(180), Px(180), Px(180), Px(120));
    layout->addWidget(Label1);
    auto* filters = new QHBoxLayout;
    filters->addWidget(cboKind);
    filters->addWidget(txtName, 1);
    filters->addWidget(cboWAD, 1);
    layout->addLayout(filters);
    layout->addWidget(lstItems, 1);
    layout->addWidget(lblStatus);
    auto* answers = new QHBoxLayout;
    for (QPushButton* button : {cmdLeft, cmdRight, cmdTakeWAD, cmdRename, cmdCompare}) answers->addWidget(button);
    answers->addStretch();
    layout->addLayout(answers);
    auto* end = new QHBoxLayout;
    end->addStretch();
    end->addWidget(cmdCancel);
    end->addWidget(cmdContinue);
    layout->addLayout(end);
    resize(Px(14000), Px(9000));
}

// Answers are written into Review itself, which must stay alive until this returns. An accepted
// dialog gives true, a rejected one false.
bool frmReview::Show(clsDuplicateReview& Review) {
    Review_ = &Review;
    // The keys of Looks_ are raw addresses, which a later review's entries might reuse, so the
    // pictures are dropped both before and after each review.
    Looks_.clear();
    static const ByteString none;
    const clsDuplicateQuestion* first = Review.Items.empty() ? nullptr : &Review.Items.front().Question;
    // One set of mark colours serves every row, taken from the first item's palette, or from an
    // empty one when there is no item or it has no palette.
    Colors_ = MarkColors(first != nullptr && first->Palette != nullptr ? *first->Palette : none);
    // The WADs either side of any row, in the order they first appear.
    {
        // Clearing and refilling changes the current index, which would run ApplyFilters before
        // Fill has built the rows. The WAD choice starts again at "All WADs" for each review,
        // while the kind and name filters are not reset here.
        const QSignalBlocker quiet(cboWAD);
        cboWAD->clear();
        cboWAD->addItem("All WADs");
        // Duplicates are judged by the full path, which also becomes the entry's data, so two WADs
        // with the same file name in different folders get an entry each.
        std::set<std::string> seen;
        for (const clsReviewItem& item : Review.Items)
            for (const std::string& wad : {item.Question.WAD1, item.Question.WAD2})
                if (seen.insert(wad).second) cboWAD->addItem(QString::fromStdString(FileName(wad)), QString::fromStdString(wad));
    }
    Fill();
    const bool continued = exec() == QDialog::Accepted;
    // The rows go before the review is unbound, as the item indexes in their cells mean nothing
    // without it.
    lstItems->setRowCount(0);
    Looks_.clear();
    Review_ = nullptr;
    return continued;
}

// Fill compares these keys to decide which rows to select again. Two items alike in all three
// fields would both be selected.
frmReview::Key frmReview::KeyOf(std::size_t Item) const {
    const clsReviewItem& item = Review_->Items[Item];
    return {item.PWAD, item.Question.Kind, item.Question.Name};
}

// Draws a pair of pictures the first time it is asked for and then answers from Looks_. Inserting
// into a std::map does not move its other elements, so the returned reference holds until that
// entry is erased, by Changed or by Show.
const frmReview::Look& frmReview::LookOf(std::size_t Item) {
    const clsDuplicateQuestion& q = Review_->Items[Item].Question;
    const bool texture = q.Kind == clsDuplicateQuestion::TextureKind;
    using LookKey = std::tuple<const void*, std::int32_t, const void*, std::int32_t, std::int32_t>;
    // A texture is known by its two objects alone, so its lump numbers are 0; any other entry
    // needs source and lump together. The kind comes last, where Changed looks for it.
    const LookKey key = texture ? LookKey{q.Texture1.get(), 0, q.Texture2.get(), 0, q.Kind}
                                : LookKey{q.Source1.get(), q.Lump1, q.Source2.get(), q.Lump2, q.Kind};
    // try_emplace adds an empty Look only for a new key, and added tells whether it still has to
    // be drawn.
    auto [at, added] = Looks_.try_emplace(key);
    if (added) {
        const clsPreview first = PreviewOf(q, 1), second = PreviewOf(q, 2);
        const clsComparison comparison = Compare(first, second);
        at->second.Thumbs[0] = Thumb(first, comparison, 0, Colors_, q.Kind == SpriteType);
        at->second.Thumbs[1] = Thumb(second, comparison, 1, Colors_, q.Kind == SpriteType);
        at->second.Difference = comparison.Summary;
        // Left at -1 when the pictures cannot be compared, which sorts such rows before those with
        // 0 differing pixels in ascending order.
        if (comparison.Comparable) at->second.Differing = comparison.Differing;
    }
    return at->second;
}

// A rename is tested first and so hides any side also set; TakeSide and cmdTakeWAD_Click clear
// Renamed for that reason.
std::string frmReview::AnswerText(const clsReviewItem& Item) const {
    if (!Item.Answer.Renamed.empty()) return "rename to " + Item.Answer.Renamed;
    if (Item.Answer.Selection == 1) return "left: " + FileName(Item.Question.WAD1);
    if (Item.Answer.Selection == 2) return "right: " + FileName(Item.Question.WAD2);
    return "\u2014";
}

// An item counts once, whether it has a side or a new name. Review_ must be set.
std::int32_t frmReview::Answered() const {
    std::int32_t answered = 0;
    for (const clsReviewItem& item : Review_->Items)
        answered += item.Answer.Selection != 0 || !item.Answer.Renamed.empty();
    return answered;
}

// Rebuilds every row from the review's items. The selection and the current row are noted as keys
// first, because clearing the table discards the cells they are read from. On the first call of a
// review the table is empty and nothing is noted.
void frmReview::Fill() {
    const std::vector<std::size_t> selected = SelectedItems();
    std::vector<Key> keep;
    for (std::size_t item : selected) keep.push_back(KeyOf(item));
    const std::int32_t current = CurrentItem();
    const Key currentKey = current >= 0 ? KeyOf(static_cast<std::size_t>(current)) : Key{-1, -1, ""};
    // Rows are put in unsorted and sorted once at the end.
    const int sortColumn = lstItems->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder sortOrder = lstItems->horizontalHeader()->sortIndicatorOrder();
    // With sorting on, the table could move a row as soon as its cell in the sort column is set,
    // and the remaining cells would land in another row.
    lstItems->setSortingEnabled(false);
    lstItems->clearContents();
    lstItems->setRowCount(static_cast<int>(Review_->Items.size()));
    for (std::size_t i = 0; i < Review_->Items.size(); ++i) {
        const clsReviewItem& item = Review_->Items[i];
        const Look& look = LookOf(i);
        const int row = static_cast<int>(i);
        // Makes one cell and hands it to the table, which owns it from then on. The cell is
        // returned so that the caller can add a tooltip, picture or sort number.
        auto put = [&](int At, const std::string& Text) {
            auto* cell = new Cell(QString::fromStdString(Text));
            // The item's index, not the row number, since the row changes with sorting.
            cell->setData(Qt::UserRole, static_cast<qulonglong>(i));
            lstItems->setItem(row, At, cell);
            return cell;
        };
        // The kind's number makes this column sort by kind rather than by the name shown.
        put(colKind, item.Question.TypeName)->setData(Qt::UserRole + 1, item.Question.Kind);
        put(colName, Trimmed(item.Question.Name));
        put(colWAD1, FileName(item.Question.WAD1))->setToolTip(QString::fromStdString(item.Question.WAD1));
        put(colPicture1, "")->setData(Qt::DecorationRole, look.Thumbs[0]);
        put(colPicture2, "")->setData(Qt::DecorationRole, look.Thumbs[1]);
        put(colWAD2, FileName(item.Question.WAD2))->setToolTip(QString::fromStdString(item.Question.WAD2));
        QTableWidgetItem* difference = put(colDifference, look.Difference);
        difference->setToolTip(QString::fromStdString(look.Difference));
        difference->setData(Qt::UserRole + 1, static_cast<qlonglong>(look.Differing));
        put(colAnswer, AnswerText(item));
        // The run's order, for a list that is not sorted by a column.
        lstItems->item(row, colPicture1)->setData(Qt::UserRole + 1, static_cast<qlonglong>(i));
    }
    lstItems->setSortingEnabled(true);
    // A sort column of -1 fails this test, and the rows stay in the order of the items.
    if (sortColumn >= 0 && sortColumn < nColumns) lstItems->sortByColumn(sortColumn, sortOrder);
    // Must come before SelectItems below, which skips hidden rows.
    ApplyFilters();
    std::vector<std::size_t> again;
    std::int32_t currentAgain = -1;
    for (std::size_t i = 0; i < Review_->Items.size(); ++i) {
        if (std::find(keep.begin(), keep.end(), KeyOf(i)) != keep.end()) again.push_back(i);
        if (KeyOf(i) == currentKey) currentAgain = static_cast<std::int32_t>(i);
    }
    // SelectItems makes the front item current, so the current one is moved there with the others
    // kept in order: {2, 5, 7} with 5 current becomes {5, 2, 7}.
    if (currentAgain >= 0) {
        auto first = std::find(again.begin(), again.end(), static_cast<std::size_t>(currentAgain));
        if (first != again.end()) std::rotate(again.begin(), first, first + 1);
    }
    SelectItems(again);
    UpdateStatus();
}

// A row is shown only if it passes all three filters. A hidden row may stay selected in the table,
// but SelectedItems and CurrentItem leave it out. Each row must already have its cells, as they
// are read without a null test.
void frmReview::ApplyFilters() {
    if (Review_ == nullptr) return;
    const int kind = cboKind->currentIndex() - 1;  // -1: every kind
    const std::string wad = cboWAD->currentIndex() > 0 ? cboWAD->currentData().toString().toStdString() : "";
    const QString name = txtName->text().trimmed();
    for (int row = 0; row < lstItems->rowCount(); ++row) {
        const std::size_t i = lstItems->item(row, colKind)->data(Qt::UserRole).toULongLong();
        const clsDuplicateQuestion& q = Review_->Items[i].Question;
        const bool shown = (kind < 0 || q.Kind == kind) &&
                           (wad.empty() || q.WAD1 == wad || q.WAD2 == wad) &&
                           (name.isEmpty() || QString::fromStdString(Trimmed(q.Name)).contains(name, Qt::CaseInsensitive));
        lstItems->setRowHidden(row, !shown);
    }
    UpdateStatus();
}

// The first three numbers cover the whole review, whatever the filters hide; the last two count
// visible rows only.
void frmReview::UpdateStatus() {
    if (Review_ == nullptr) return;
    int shown = 0;
    for (int row = 0; row < lstItems->rowCount(); ++row) shown += !lstItems->isRowHidden(row);
    const std::int32_t total = static_cast<std::int32_t>(Review_->Items.size()), answered = Answered();
    lblStatus->setText(QString("%1 duplicates, %2 answered, %3 without an answer; %4 shown, %5 selected")
                           .arg(total)
                           .arg(answered)
                           .arg(total - answered)
                           .arg(shown)
                           .arg(SelectedItems().size()));
    const bool any = !SelectedItems().empty();
    cmdLeft->setEnabled(any);
    cmdRight->setEnabled(any);
    cmdRename->setEnabled(CurrentItem() >= 0);
    cmdCompare->setEnabled(CurrentItem() >= 0);
    // The same two sources that cmdTakeWAD_Click takes its WAD from: the filter, or else the
    // current row.
    cmdTakeWAD->setEnabled(cboWAD->currentIndex() > 0 || CurrentItem() >= 0);
}

// The indexes come in the order of the rows on screen. The null test covers a row whose cells are
// not in place yet, as a selection signal can arrive during a rebuild.
std::vector<std::size_t> frmReview::SelectedItems() const {
    std::vector<std::size_t> items;
    if (Review_ == nullptr) return items;
    for (int row = 0; row < lstItems->rowCount(); ++row) {
        QTableWidgetItem* cell = lstItems->item(row, colKind);
        if (cell != nullptr && cell->isSelected() && !lstItems->isRowHidden(row))
            items.push_back(cell->data(Qt::UserRole).toULongLong());
    }
    return items;
}

// Gives an index into the review's items, not a row. Qt can keep a current cell whose selection is
// gone, so the row must also be visible and selected; otherwise Rename and Compare could act on a
// row that is not highlighted.
std::int32_t frmReview::CurrentItem() const {
    if (Review_ == nullptr) return -1;
    const int row = lstItems->currentRow();
    if (row < 0 || lstItems->isRowHidden(row) || lstItems->item(row, colKind) == nullptr ||
        !lstItems->item(row, colKind)->isSelected())
        return -1;
    return static_cast<std::int32_t>(lstItems->item(row, colKind)->data(Qt::UserRole).toULongLong());
}

void frmReview::SelectItems(const std::vector<std::size_t>& Items) {
    // Each selection step would otherwise signal and make UpdateStatus scan the table again. It is
    // called once at the end instead.
    const QSignalBlocker quiet(lstItems);
    lstItems->clearSelection();
    bool first = true;
    for (int row = 0; row < lstItems->rowCount(); ++row) {
        const std::size_t i = lstItems->item(row, colKind)->data(Qt::UserRole).toULongLong();
        // Also protects the front() below: with an empty list every row is skipped here.
        if (lstItems->isRowHidden(row) || std::find(Items.begin(), Items.end(), i) == Items.end()) continue;
        if (first && i == Items.front()) {
            // Select without Clear keeps the rows selected earlier in this loop. If the front
            // item's row is hidden, this is not reached and the current cell is not moved.
            lstItems->setCurrentCell(row, colName, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            first = false;
        } else {
            // setSelected acts on a single cell, so the row is selected column by column.
            for (int column = 0; column < nColumns; ++column) lstItems->item(row, column)->setSelected(true);
        }
    }
    UpdateStatus();
}

// The handlers call this last, once their answers are stored. The order inside counts: old texture
// pictures go first, then Refresh runs, and Fill reads the items after it. Pictures of other kinds
// stay cached.
void frmReview::Changed() {
    // Textures may be read again by Refresh; their pictures are drawn again.
    std::erase_if(Looks_, [](const auto& Entry) { return std::get<4>(Entry.first) == clsDuplicateQuestion::TextureKind; });
    // Refresh may be unset; then only the table is rebuilt.
    if (Review_->Refresh) Review_->Refresh();
    Fill();
}

// Side is 1 for left and 2 for right, the values AnswerText reads. With nothing selected no
// refresh takes place.
void frmReview::TakeSide(std::int32_t Side) {
    const std::vector<std::size_t> items = SelectedItems();
    if (items.empty()) return;
    for (std::size_t i : items) {
        Review_->Items[i].Answer.Selection = Side;
        Review_->Items[i].Answer.Renamed.clear();
    }
    Changed();
}

void frmReview::cmdTakeWAD_Click() {
    std::string wad;
    if (cboWAD->currentIndex() > 0) {
        wad = cboWAD->currentData().toString().toStdString();
    } else if (const std::int32_t current = CurrentItem(); current >= 0) {
        wad = Review_->Items[static_cast<std::size_t>(current)].Question.WAD2;
    }
    if (wad.empty()) return;
    for (clsReviewItem& item : Review_->Items) {
        // The right side is tested first and wins if both sides name this WAD. For B, a row of A
        // and B gets 2, a row of B and C gets 1, and a row of A and C keeps its answer.
        const std::int32_t side = item.Question.WAD2 == wad ? 2 : item.Question.WAD1 == wad ? 1 : 0;
        if (side == 0) continue;
        item.Answer.Selection = side;
        item.Answer.Renamed.clear();
    }
    Changed();
}

// Names are tried out on a local choice, and the item is written only after the loop, so
// cancelling the box leaves the earlier answer as it was.
void frmReview::cmdRename_Click() {
    const std::int32_t current = CurrentItem();
    if (current < 0) return;
    clsReviewItem& item = Review_->Items[static_cast<std::size_t>(current)];
    clsDuplicateChoice choice;
    choice.Setup(item.Question);
    std::string proposed = item.Answer.Renamed.empty() ? item.Question.Name : item.Answer.Renamed;
    for (;;) {
        std::optional<std::string> answer = Platform_.InputBox(
            this, "Please enter the new name of the entry. Names are case-insensitive and are limited to 8 characters.",
            proposed);
        if (!answer) return;
        // An empty string means the name was accepted. The check against other rows uses
        // choice.Renamed rather than the typed text, and skips this item so that it can keep its
        // own name.
        std::string problem = choice.Rename(*answer);
        if (problem.empty()) {
            // Two entries of one kind cannot both take the new name.
            for (const clsReviewItem& other : Review_->Items)
                if (&other != &item && other.Question.Kind == item.Question.Kind && other.Answer.Renamed == choice.Renamed)
                    problem = choice.Renamed + " is already the new name of " + Trimmed(other.Question.Name) +
                              " in this list. Choose another name.";
        }
        if (problem.empty()) break;
        Platform_.Message(this, problem, MessageKind::Exclamation);
        // The refused text is offered again, so the user can correct it.
        proposed = *answer;
    }
    item.Answer.Renamed = choice.Renamed;
    // A rename stands without a side; Answered counts the item through Renamed.
    item.Answer.Selection = 0;
    Changed();
}

void frmReview::cmdCompare_Click() {
    const std::int32_t current = CurrentItem();
    if (current < 0) return;
    clsReviewItem& item = Review_->Items[static_cast<std::size_t>(current)];
    std::optional<clsDuplicateAnswer> answer = Duplicate_.Review(item.Question, item.Answer);
    // No value means the comparison ended without an answer, so the item and the table stay as
    // they are.
    if (!answer) return;
    item.Answer.Selection = answer->Selection;
    item.Answer.Renamed = answer->Renamed;
    Changed();
}

void frmReview::cmdContinue_Click() {
    // Answering no to the question below keeps the window open with every answer intact.
    const std::int32_t open = static_cast<std::int32_t>(Review_->Items.size()) - Answered();
    if (open > 0 &&
        !Platform_.Confirm(this, std::to_string(open) + (open == 1 ? " duplicate has" : " duplicates have") +
                                     " no answer: the entries already merged stay for them.\nContinue?"))
        return;
    accept();
}

// Cancel, Escape and closeEvent all end here. Returning before QDialog::reject keeps the window
// open. The null test allows a call while no review is bound.
void frmReview::reject() {
    const std::int32_t answered = Review_ != nullptr ? Answered() : 0;
    if (answered > 0 &&
        !Platform_.Confirm(this, "Stop the merge? The " +
                                     (answered == 1 ? std::string("answer") : std::to_string(answered) + " answers") +
                                     " given in this list will be lost, and the destination stays as it is."))
        return;
    QDialog::reject();
}

void frmReview::closeEvent(QCloseEvent* Event) {
    // Ignored so that Qt does not close the window by itself; reject hides it only if the user
    // agrees.
    Event->ignore();
    reject();
}

void frmReview::showEvent(QShowEvent* Event) {
    // Not set back when the window closes, so it still reads true between reviews.
    Shown_ = true;
    QDialog::showEvent(Event);
}
