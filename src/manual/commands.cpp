// Version, state, origin and balance commands.
#include "main/fmmain.h"

void TFmMain::Bt_VerClick(QObject *) {
    // TODO(manual): arrives with manual operation.
}

void TFmMain::Bt_StateClick(QObject *) {
    // TODO(manual): arrives with manual operation.
}

void TFmMain::Bt_Org1Click(QObject *) {
    // TODO(manual): arrives with manual operation.
}
