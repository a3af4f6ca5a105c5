// Helpers for tests and benchmarks that run in real time: the event loop until a condition
// holds, and the resident memory of this process.
#pragma once

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <functional>

// Runs the event loop until done() holds (checked every 5 ms) or ms pass, as the program's own
// loop runs: blocked in the system's wait, not sleeping between checks as QTest::qWaitFor does
// (a loop that sleeps would throttle a fast line). True when done() held.
inline bool runUntil(const std::function<bool()> &done, int ms) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// VmRSS of /proc/self/status in KiB (Linux); 0 where unknown.
inline qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
