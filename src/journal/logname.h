// The dialog that renames the run's log file.
#pragma once

#include "ui_logname.h"

#include <QDialog>

class TFmLogName : public QDialog, public Ui::TFmLogName {
    Q_OBJECT
public:
    explicit TFmLogName(QWidget *parent = nullptr);

    void FormShow(QObject *Sender);
    void BitBtn3Click(QObject *Sender);
};
