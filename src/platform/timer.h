// The window's timer: enabled, interval in ms, an integer tag and a tick handler. Enabling an
// enabled timer or setting an unchanged interval does not restart its count; a new interval
// on a running timer does.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace platform {

class Clock;
class VirtualClock;

class Timer final : public QObject {
    Q_OBJECT
public:
    explicit Timer(Clock *clock, QObject *parent = nullptr);
    ~Timer() override;

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    int Interval() const { return m_interval; }
    void setInterval(int ms);
    qint32 Tag = 0;
    std::function<void()> OnTimer;

    // Runs the tick handler now, as an expiry would.
    void fire();

signals:
    // The timer was switched on or off (not emitted for a restart or a tick).
    void enabledChanged(bool on);

private:
    friend class VirtualClock;
    void restart();

    VirtualClock *m_virtual = nullptr;
    QTimer m_qtimer;
    bool m_enabled = false;
    int m_interval = 1000;
    qint64 m_dueNs = 0;
    bool m_firing = false;
};

} // namespace platform
