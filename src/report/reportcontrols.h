// The controls every "보고서" shares: the button, and the line beside it that says where the
// report went (its full path, selectable and scrolled rather than cut short) or why it was not
// written.
#pragma once

#include <QString>

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace report {

struct ReportControls {
    QPushButton *button = nullptr;
    QLineEdit *notice = nullptr;
};

// The button (its hint says where the files go) and the notice, added to buttons; made hidden
// under parent when there is no row for them.
ReportControls addReportControls(QBoxLayout *buttons, QWidget *parent, const QString &hint);

// The notice after a write: "보고서: " and the PDF's full path, or the error line.
void showReportOutcome(QLineEdit *notice, bool written, const QString &pdfPath, const QString &error);

} // namespace report
