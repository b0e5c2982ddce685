// frmPlan: the plan window, shown after every duplicate is answered and
// before the destination is touched.
//
// It lists the run's plan (per PWAD what comes in and what is not carried,
// the map table, the warnings), one line of the plan per paragraph, indented
// by its level and wrapped at the window's width, and asks "Write" (the
// default button) or "Cancel". Escape and the close box cancel. Ask shows it
// modally and returns true for Write.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmPlan : public QDialog {
    Q_OBJECT
public:
    explicit frmPlan(QWidget* Parent);

    bool Ask(const std::vector<std::pair<std::string, std::int32_t>>& Plan);

    QLabel* lblQuestion;
    QPlainTextEdit* txtPlan;
    QPushButton *cmdWrite, *cmdCancel;
};
