// The twelve jog buttons.
#include "main/fmmain.h"

void TFmMain::Bt_Ctr01Click(QObject *) {
    // TODO(manual): arrives with manual operation.
}
