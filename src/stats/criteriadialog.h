// "판정 기준": a small dialog that shows the criteria as the JSON text of a criteria file, to be
// edited by hand, loaded from a file or saved to one. The text is checked on 확인 and on 저장: a
// text that is not good criteria keeps the dialog open with the reason under it, and the criteria
// in force stay. An empty text means no criteria. "행 이름" offers the run's rows by the names the
// criteria take, and "행 추가" puts the chosen one under "moves".
#pragma once

#include "run/criteria.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace stats {

class CriteriaDialog : public QDialog {
    Q_OBJECT
public:
    // folder: where the file dialogs open (the log folder); rows: the run's row names.
    CriteriaDialog(const run::Criteria &current, const QString &folder, QWidget *parent,
                   const QStringList &rows = {});

    // The criteria of the text, after 확인.
    const run::Criteria &result() const { return m_result; }
    QPlainTextEdit *textEdit() const { return m_text; }
    QComboBox *rowBox() const { return m_rows; }
    QString errorText() const;

    // The text of a criteria file; false (with the reason shown) when it cannot be read or is not
    // good criteria, its text shown all the same to be mended.
    bool loadFile(const QString &path);
    // The checked criteria of the text to a file; false (with the reason shown) otherwise.
    bool saveFile(const QString &path);

    // The chosen row under "moves" with no limits of its own (it is then required), the text
    // written again; false (with the reason shown) when the text is not good criteria.
    bool addRow();

    void accept() override;

private:
    // The criteria of the text in *out; false with the reason shown when it is not good criteria.
    bool check(run::Criteria *out);
    void showError(const QString &text);

    QPlainTextEdit *m_text = nullptr;
    QComboBox *m_rows = nullptr;
    QLabel *m_error = nullptr;
    QString m_folder;
    run::Criteria m_result;
    // The criteria last loaded from a file and their text as shown: accepted unchanged, they keep
    // the file's name and checksum.
    run::Criteria m_loaded;
    QString m_loadedText;
};

} // namespace stats
