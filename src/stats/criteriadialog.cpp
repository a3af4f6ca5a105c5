/*
 * Lets the operator edit criteria as JSON text and hands back the parsed criteria once the text
 * passes. Saving, adding a row and accepting each parse the editor's text afresh through check(),
 * which also shows or clears the error line. Loading goes the other way, from a file into the
 * editor, and remembers the criteria with the text they gave, so that accept() can tell an
 * untouched text from an edited one. m_result starts as the current criteria and changes only in
 * accept(), so a cancelled dialog leaves it as it was.
 */
#include "stats/criteriadialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stats {

namespace {
const QString kTitle = QStringLiteral("판정 기준");
const QString kLoad = QStringLiteral("불러오기...");
const QString kSave = QStringLiteral("저장...");
const QString kOk = QStringLiteral("확인");
const QString kCancel = QStringLiteral("취소");
const QString kFilter = QStringLiteral("판정 기준 (*.json)");
const QString kRowLabel = QStringLiteral("행 이름");
const QString kAddRow = QStringLiteral("행 추가");
const QString kHelp =
    QStringLiteral("행마다 완료 횟수의 최소(회), 중앙값·p99(초), 타임아웃·알람(회), 변화(%)의 "
                   "한도입니다. "
                   "\"default\"는 모든 행에, \"moves\"는 이름이 같은 행에 덧씌워집니다. "
                   "\"moves\"에 적은 행이 실행에 없으면 불합격입니다. "
                   "비워 두면 판정하지 않습니다.");
const QString kExample = QStringLiteral("{\n  \"default\": {\"median_max_s\": 1.5, \"p99_max_s\": 2.0, "
                                        "\"timeouts_max\": 0, \"alarms_max\": 0, \"drift_max_pct\": 10, "
                                        "\"moves_min\": 100},\n"
                                        "  \"moves\": {\"모션 12-5 R\": {\"median_max_s\": 1.2}}\n}");
} // namespace

CriteriaDialog::CriteriaDialog(const run::Criteria &current, const QString &folder, QWidget *parent,
                               const QStringList &rows)
    : QDialog(parent), m_folder(folder), m_result(current) {
    setObjectName(QStringLiteral("FmCriteria"));
    setWindowTitle(kTitle);
    resize(560, 420);

    auto *help = new QLabel(kHelp, this);
    help->setWordWrap(true);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Ed_Criteria"));
    // A placeholder is drawn only while the editor is empty and is not part of its text, so with
    // the example showing the dialog still yields no criteria.
    m_text->setPlaceholderText(kExample);
    m_text->setTabChangesFocus(true);
    if (current.given) {
        m_text->setPlainText(QString::fromUtf8(run::criteriaJson(current)));
        m_loaded = current;
        // Read back from the editor rather than kept from the JSON, so that accept() compares two
        // texts that went through the same widget.
        m_loadedText = m_text->toPlainText();
    }
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("La_CriteriaError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #c01010;"));
    m_error->setVisible(false);

    auto *load = new QPushButton(kLoad, this);
    load->setObjectName(QStringLiteral("Bt_CriteriaLoad"));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // open a file dialog instead of confirming.
    load->setAutoDefault(false);
    auto *save = new QPushButton(kSave, this);
    save->setObjectName(QStringLiteral("Bt_CriteriaSave"));
    save->setAutoDefault(false);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(kOk);
    box->button(QDialogButtonBox::Cancel)->setText(kCancel);
    connect(box, &QDialogButtonBox::accepted, this, &CriteriaDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CriteriaDialog::reject);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, kTitle, m_folder, kFilter);
        if (!path.isEmpty())
            loadFile(path);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        run::Criteria c;
        // Checked before a path is asked for, so that a bad text is reported at once; c is then
        // dropped, as saveFile() parses the text again.
        if (!check(&c))
            return;
        QString path = QFileDialog::getSaveFileName(this, kTitle, m_folder, kFilter);
        if (path.isEmpty())
            return;
        // "limits" becomes "limits.json", while "limits.JSON" stays as typed.
        if (!path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
            path += QLatin1String(".json");
        saveFile(path);
    });

    auto *rowLabel = new QLabel(kRowLabel, this);
    m_rows = new QComboBox(this);
    m_rows->setObjectName(QStringLiteral("Cb_CriteriaRow"));
    m_rows->addItems(rows);
    m_rows->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    rowLabel->setBuddy(m_rows);
    auto *addRowButton = new QPushButton(kAddRow, this);
    addRowButton->setObjectName(QStringLiteral("Bt_CriteriaAddRow"));
    addRowButton->setAutoDefault(false);
    addRowButton->setEnabled(!rows.isEmpty());
    connect(addRowButton, &QPushButton::clicked, this, &CriteriaDialog::addRow);
    auto *rowLine = new QHBoxLayout();
    rowLine->addWidget(rowLabel);
    rowLine->addWidget(m_rows, 1);
    rowLine->addWidget(addRowButton);

    auto *buttons = new QHBoxLayout();
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(box);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(help);
    layout->addLayout(rowLine);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
}

QString CriteriaDialog::errorText() const {
    return m_error->isVisible() ? m_error->text() : QString();
}

void CriteriaDialog::showError(const QString &text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

bool CriteriaDialog::check(run::Criteria *out) {
    const QString text = m_text->toPlainText();
    QString error;
    // Blank text, spaces and line breaks included, skips the parser and gives default criteria.
    if (text.trimmed().isEmpty()) {
        *out = run::Criteria{};
    } else if (!run::parseCriteria(text.toUtf8(), out, &error)) {
        showError(error);
        return false;
    }
    showError(QString());
    return true;
}

// Good criteria are shown as criteriaJson() writes them, not as the file's own bytes. A file that
// fails is shown raw when it is under 1 MiB (1 << 20 bytes); a larger or unreadable one leaves the
// editor as it was. A failure does not touch m_loaded and m_loadedText, which still describe the
// last good load.
bool CriteriaDialog::loadFile(const QString &path) {
    run::Criteria c;
    QString error;
    const bool ok = run::loadCriteriaFile(path, &c, &error);
    QFile f(path);
    if (ok) {
        m_text->setPlainText(QString::fromUtf8(run::criteriaJson(c)));
        m_loaded = c;
        m_loadedText = m_text->toPlainText();
    } else if (f.open(QIODevice::ReadOnly) && f.size() < (1 << 20))
        m_text->setPlainText(QString::fromUtf8(f.readAll()));
    showError(error);
    return ok;
}

bool CriteriaDialog::saveFile(const QString &path) {
    run::Criteria c;
    if (!check(&c))
        return false;
    QString error;
    const bool ok = run::saveCriteriaFile(path, c, &error);
    showError(error);
    return ok;
}

bool CriteriaDialog::addRow() {
    run::Criteria c;
    if (m_rows->currentText().isEmpty() || !check(&c))
        return false;
    // Indexing alone creates the entry, with default limits; a row already listed keeps the limits
    // it has.
    c.moves[m_rows->currentText()];
    // The whole text is written anew from the parsed criteria, so spacing made by hand is not
    // kept.
    m_text->setPlainText(QString::fromUtf8(run::criteriaJson(c)));
    return true;
}

void CriteriaDialog::accept() {
    run::Criteria c;
    if (!check(&c))
        return;
    // Criteria parsed from the text alone lack the file's name and checksum, so an unchanged text
    // takes m_loaded instead. One differing character, even a space, is enough to take c.
    m_result = c.given && m_text->toPlainText() == m_loadedText ? m_loaded : c;
    QDialog::accept();
}

} // namespace stats
