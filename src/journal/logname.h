// The dialog that renames the run's log file.
#pragma once

#include "ui_logname.h"

#include <QDialog>

class TFmLogName : public QDialog, public Ui::TFmLogName {
    Q_OBJECT
public:
    explicit TFmLogName(QWidget *parent = nullptr);

    void FormShow(QObject *Sender);
    // Typed characters: only digits, Latin letters, backspace and return get through; any
    // other Key is set to 0 and so discarded.
    void Edit1KeyPress(QObject *Sender, QChar &Key);
    void BitBtn3Click(QObject *Sender);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
