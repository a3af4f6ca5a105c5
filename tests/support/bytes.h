// Byte strings written as their values, for frames that carry raw numbers: bytes({'S', 12, 'E'}).
#pragma once

#include <QByteArray>

#include <initializer_list>

inline QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}
