// Pictures of the duplicate windows on the 200-duplicate pack over
// freedoom2, for a person to look at: run under a display (Xvfb), it writes
// into the folder given
//   review-list.png        the list of duplicates, every entry answered from the pack
//   compare-brnpois.png    BRNPOIS side by side with the differences outlined
//   compare-possa1.png     POSSA1, whose offsets alone changed, the same way
//   main-dark.png          the main window in Fusion with a dark palette after a merge
#include "duplicatepack.h"
#include "frmReview.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <QTableWidget>

#include <cstdio>
#include <filesystem>

using namespace fixture;

namespace {

void Save(QWidget& Window, const std::string& Path) {
    QApplication::processEvents();
    if (!Window.grab().save(QString::fromStdString(Path))) std::fprintf(stderr, "cannot write %s\n", Path.c_str());
    else std::printf("%s\n", Path.c_str());
}

QPalette Dark() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(53, 132, 228));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Dark, QColor(25, 25, 25));
    return dark;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    Program p;
    const std::string pack = p.dir.File("pack.wad");
    MakeDuplicatePack(pack);
    auto source = ReviewOf(Freedoom2, {pack});
    frmReview& w = *p.main->Review();
    frmDuplicate& d = *p.duplicate;
    w.resize(1000, 700);
    auto compare = [&](const char* Name, const std::string& File) {
        w.txtName->setText(Name);
        for (int row = 0; row < w.lstItems->rowCount(); ++row)
            if (!w.lstItems->isRowHidden(row) && w.lstItems->item(row, frmReview::colName)->text() == Name)
                w.lstItems->selectRow(row);
        WhenShown(&d, [&] {
            d.resize(760, 560);
            d.chkDifferences->setChecked(true);
            Save(d, out + "/" + File);
            d.cmdStop->click();
        });
        w.cmdCompare->click();
    };
    WhenShown(&w, [&] {
        w.cboWAD->setCurrentText("pack.wad");
        w.cmdTakeWAD->click();
        w.cboWAD->setCurrentIndex(0);
        w.lstItems->sortByColumn(frmReview::colKind, Qt::DescendingOrder);
        w.lstItems->selectRow(0);
        Save(w, out + "/review-list.png");
        compare("BRNPOIS", "compare-brnpois.png");
        compare("POSSA1", "compare-possa1.png");
        w.txtName->clear();
        w.cmdContinue->click();
    });
    w.Show(source->Review);

    // A merge in a dark style: every field and button at the font's height.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(Dark());
    p.config.Set("AutoPilot", 1);
    for (const char* key : {"MergePatches", "MergeTextures", "MergeFlats", "MergeSprites"}) p.config.Set(key, 1);
    p.main->txtIWAD->setText(Freedoom2);
    p.main->txtDest->setText(QString::fromStdString(p.dir.File("merged.wad")));
    p.main->AddPWADs({pack});
    p.main->resize(640, 560);
    p.main->show();
    p.main->cmdStart_Click();
    Save(*p.main, out + "/main-dark.png");
    return 0;
}
