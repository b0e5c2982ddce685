// frmSettings: the settings window. Each check box shows one key of Config
// when the window is shown and stores 0 or 1 under it as soon as its state
// changes; "Accept" hides the window. The file is written only at exit.
#pragma once

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class clsConfig;

class frmSettings : public QDialog {
    Q_OBJECT
public:
    frmSettings(clsConfig& Config, QWidget* Parent);

    QCheckBox *chkOldStyle, *chkAutoPilot, *chkMergePatches, *chkMergeTextures, *chkMergeFlats, *chkMergeSprites,
        *chkMergeMaps, *chkCarryOther, *chkReviewList;
    QLabel *Label2, *Label4, *Label6, *Label7, *Label8;
    QPushButton* cmdAccept;

    // What the window does each time it is shown.
    void Activate();

protected:
    void showEvent(QShowEvent* Event) override;
    void reject() override;

private:
    clsConfig& Config_;
    std::vector<std::pair<QCheckBox*, std::string>> Boxes_;
};
