// Reassembling reply frames from the received bytes and decoding them.
#include "main/fmmain.h"

void TFmMain::VaComm1RxChar(QObject *, int) {
    // TODO(link): the framer arrives with reply reception.
    VaComm1->ReadText();
}

bool TFmMain::_DataAnalysis() {
    // TODO(link): the decoder arrives with reply reception.
    return false;
}
