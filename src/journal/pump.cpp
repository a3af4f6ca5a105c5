// The status pump: drains the message ring to the panel, the lists and the log file, and acts
// on the reply flags.
#include "main/fmmain.h"

void TFmMain::startTravelMeasurement() {
    _Tick_Motion = 1;
    _Tick_Start = clock().counter();
    _Tick_Freq = clock().frequency();
}

void TFmMain::stopTravelMeasurement() {
    if (_Tick_Motion == 1) {
        _Tick_Stop = clock().counter();
        _Tick_Motion = 2;
    }
}

void TFmMain::Tmr_MRunTimer(QObject *) {
    // TODO(journal): the status pump arrives with the message ring.
}
