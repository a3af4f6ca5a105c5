#pragma once
#include <QString>
#include <QtGlobal>
// Posts a message to the ring: kind 0 message panel, 1 status list, 2 travel-time list.
void _Msg_Post(qint32 kind, qint32 code, const QString &text);
