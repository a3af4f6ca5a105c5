#include "journal/logname.h"

#include "func/func.h"
#include "journal/lognamerules.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

TFmLogName::TFmLogName(QWidget *parent) : QDialog(parent) {
    setupUi(this);
    // Pasted or dropped text obeys the same rule as typed text.
    Edit1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(journal::logNamePattern()), Edit1));
    Edit1->installEventFilter(this);
    connect(BitBtn1, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QAbstractButton::clicked, this, [this] { BitBtn3Click(BitBtn3); });
}

void TFmLogName::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow(this);
}

bool TFmLogName::eventFilter(QObject *watched, QEvent *event) {
    // Keys that type no printable character (Escape, Tab, shortcuts such as Ctrl+C) keep
    // their usual meaning.
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() == 1 && text.at(0).isPrint()) {
            QChar key = text.at(0);
            Edit1KeyPress(Edit1, key);
            if (key.isNull())
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFmLogName::FormShow(QObject *) {
    Edit1->setText(_LOG_FILE);
}

void TFmLogName::Edit1KeyPress(QObject *, QChar &Key) {
    if (!journal::isLogNameKey(Key.unicode()))
        Key = QChar();
}

void TFmLogName::BitBtn3Click(QObject *) {
    Edit1->setText(journal::autoLogName(QDateTime::currentDateTime()));
}
