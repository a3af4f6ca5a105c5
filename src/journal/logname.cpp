#include "journal/logname.h"

TFmLogName::TFmLogName(QWidget *parent) : QDialog(parent) {
    setupUi(this);
}

void TFmLogName::FormShow(QObject *) {
    // TODO(journal): arrives with the log-name dialog.
}

void TFmLogName::BitBtn3Click(QObject *) {
    // TODO(journal): arrives with the log-name dialog.
}
