// The twenty motion buttons.
#include "main/fmmain.h"

void TFmMain::Bt_Mot01Click(QObject *) {
    // TODO(manual): arrives with manual operation.
}
