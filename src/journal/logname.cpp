#include "journal/logname.h"

#include "func/func.h"
#include "journal/lognamerules.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include <algorithm>

const QString TFmLogName::kNameHeld = QStringLiteral("실행 중인 다른 Morvik이 쓰는 이름입니다");

TFmLogName::TFmLogName(QWidget *parent) : QDialog(parent) {
    setupUi(this);
    m_rule = lblNameRule->text();
    m_ruleStyle = lblNameRule->styleSheet();
    // Pasted or dropped text obeys the same rule as typed text.
    m_validator = new QRegularExpressionValidator(QRegularExpression(journal::logNamePattern()), Edit1);
    Edit1->setValidator(m_validator);
    Edit1->installEventFilter(this);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { showRule(); });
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
    // The box shows the name the run really has, whole: a numbered start-up name may be longer
    // than a typed name may be, and it stands as it is, while whatever is typed keeps to the rule.
    m_validator->setRegularExpression(QRegularExpression(journal::logNamePattern(_LOG_FILE)));
    Edit1->setMaxLength(std::max<int>(journal::kLogNameMaxTyped, int(_LOG_FILE.size())));
    Edit1->setText(_LOG_FILE);
    showRule();
}

void TFmLogName::Edit1KeyPress(QObject *, QChar &Key) {
    if (!journal::isLogNameKey(Key.unicode()))
        Key = QChar();
}

void TFmLogName::BitBtn3Click(QObject *) {
    Edit1->setText(journal::autoLogName(QDateTime::currentDateTime()));
}

void TFmLogName::accept() {
    const QString name = Edit1->text();
    if (!name.isEmpty() && name != _LOG_FILE && m_claim && !m_claim(name)) {
        lblNameRule->setStyleSheet(QStringLiteral("QLabel#lblNameRule { color: #c00000; font-size: 11px; }"));
        lblNameRule->setText(kNameHeld);
        Edit1->setFocus();
        return;
    }
    QDialog::accept();
}

void TFmLogName::showRule() {
    if (lblNameRule->text() == m_rule)
        return;
    lblNameRule->setStyleSheet(m_ruleStyle);
    lblNameRule->setText(m_rule);
}
