#include "report/reportcontrols.h"

#include <QBoxLayout>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace report {

namespace {
const QString kButton = QStringLiteral("보고서");
const QString kWritten = QStringLiteral("보고서: %1");
constexpr int kNoticeMinimumWidth = 280;
} // namespace

ReportControls addReportControls(QBoxLayout *buttons, QWidget *parent, const QString &hint) {
    QWidget *host = buttons ? buttons->parentWidget() : parent;
    ReportControls c;
    c.button = new QPushButton(kButton, host);
    c.button->setObjectName(QStringLiteral("Bt_StatsReport"));
    c.button->setToolTip(hint);
    c.button->setMinimumSize(84, 28);
    c.button->setAutoDefault(false);
    // A line that shows the whole path and scrolls when it is longer than the room it has; the
    // operator selects and copies it to find or mail the file.
    c.notice = new QLineEdit(host);
    c.notice->setObjectName(QStringLiteral("La_StatsReport"));
    c.notice->setReadOnly(true);
    // Selected with the mouse; the keyboard's Tab passes it by, as it passes every read-only box.
    c.notice->setFocusPolicy(Qt::ClickFocus);
    c.notice->setFrame(false);
    c.notice->setMinimumWidth(kNoticeMinimumWidth);
    c.notice->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    if (buttons) {
        buttons->addWidget(c.button);
        buttons->addWidget(c.notice, 1);
    } else {
        c.button->hide();
        c.notice->hide();
    }
    return c;
}

void showReportOutcome(QLineEdit *notice, bool written, const QString &pdfPath, const QString &error) {
    const QString text = written ? kWritten.arg(QDir::toNativeSeparators(pdfPath)) : error;
    notice->setText(text);
    notice->setToolTip(text);
    notice->setCursorPosition(0);
}

} // namespace report
