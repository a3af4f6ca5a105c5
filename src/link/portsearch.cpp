// Finding the controller's port, opening and closing it.
#include "main/fmmain.h"

void TFmMain::CommPSearch() {
    // TODO(link): port listing arrives with port discovery.
}

void TFmMain::AutoCommOpen() {
    // TODO(link): the automatic port search arrives with port discovery.
}

bool TFmMain::CommSend_PortSearch() {
    // TODO(link): arrives with port discovery.
    return false;
}

void TFmMain::Bt_ComOpenClick(QObject *) {
    // TODO(link): arrives with port discovery.
}

void TFmMain::Bt_ComCloseClick(QObject *) {
    // TODO(link): arrives with port discovery.
}

void TFmMain::Bt_ComSearchClick(QObject *) {
    // TODO(link): arrives with port discovery.
}

void TFmMain::VaComm1Lost() {
    // TODO(link): arrives with port discovery.
}
