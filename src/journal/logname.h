// The dialog that renames the run's log file.
#pragma once

#include "ui_logname.h"

#include <QDialog>

#include <functional>

class QRegularExpressionValidator;

class TFmLogName : public QDialog, public Ui::TFmLogName {
    Q_OBJECT
public:
    explicit TFmLogName(QWidget *parent = nullptr);

    void FormShow(QObject *Sender);
    // Typed characters: only digits, Latin letters, backspace and return get through; any
    // other Key is set to 0 and so discarded.
    void Edit1KeyPress(QObject *Sender, QChar &Key);
    void BitBtn3Click(QObject *Sender);

    // Asked on "확인" for a name other than the run's own: true when the run may take it (the
    // caller has then claimed it). On false the dialog stays open and says that another
    // running program writes under that name.
    void setNameClaim(std::function<bool(const QString &)> claim) { m_claim = std::move(claim); }
    void accept() override;

    // Shown in place of the name rule while a refused name stands in the box.
    static const QString kNameHeld;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRule();

    QRegularExpressionValidator *m_validator = nullptr;
    std::function<bool(const QString &)> m_claim;
    QString m_rule;
    QString m_ruleStyle;
};
