/*
 * Shows the lines of a plan in a modal dialog and returns the user's yes or no; the constructor
 * builds the widgets once, and each Ask replaces the text and blocks until the dialog closes.
 */
#include "frmPlan.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmPlan::frmPlan(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle("Plan");
    setModal(true);
    lblQuestion = new QLabel("Nothing has been written yet. Write the destination as planned?", this);
    lblQuestion->setWordWrap(true);
    txtPlan = new QPlainTextEdit(this);
    txtPlan->setReadOnly(true);
    txtPlan->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtPlan->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    cmdWrite = new QPushButton("Write", this);
    cmdCancel = new QPushButton("Cancel", this);
    cmdWrite->setDefault(true);
    connect(cmdWrite, &QPushButton::clicked, this, &QDialog::accept);
    // Escape and the close box also end in reject, so only Write makes Ask return true.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdWrite);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblQuestion);
    layout->addWidget(txtPlan, 1);
    layout->addLayout(buttons);
    resize(640, 480);
}

bool frmPlan::Ask(const std::vector<std::pair<std::string, std::int32_t>>& Plan) {
    QString text;
    // Two spaces per indent level: an indent of 2 puts four spaces before the line.
    for (const auto& [line, indent] : Plan)
        text += QString(2 * indent, ' ') + QString::fromStdString(line) + '\n';
    txtPlan->setPlainText(text);
    // A reused dialog would otherwise keep the focus of its last showing.
    cmdWrite->setFocus();
    return exec() == QDialog::Accepted;
}
