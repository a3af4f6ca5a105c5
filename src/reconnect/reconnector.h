// Opt-in reconnection ("자동 재연결"): when the open port's device goes away, Morvik journals it,
// pauses a running test, and looks for the same port a few times a second on the window's clock.
// When it is back, the port-search handshake ("$CE" → "SCE") must answer before the link counts
// as back; then the test goes on where it stood. A device that opens but does not answer is
// closed and waited for again. Closing the port, stopping the test or unticking the box while
// it waits ends the wait as closing the port does.
#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class TFmMain;

namespace platform {
class Timer;
}

namespace reconnect {

class Reconnector final : public QObject {
    Q_OBJECT
public:
    // Looks for the port this often while it is away, and gives the handshake this long.
    static constexpr int kLookMs = 250;
    static constexpr int kHandshakeMs = 1000;

    // Puts the check box into the connection bar and follows the window's port and buttons.
    explicit Reconnector(TFmMain &window);
    ~Reconnector() override;

    QCheckBox *checkBox() const { return m_box; }
    // The port is away and being waited for (or is being asked whether the controller answers).
    bool waiting() const { return m_state != State::Idle; }
    // The window's port went away by itself. True when the box is ticked and the wait has begun;
    // false leaves the window to close the port as usual.
    bool takeOver();

signals:
    // The port's device went away and is waited for, and it answered again after downMs; each
    // with the journal line that says so.
    void portAway(const QString &port, const QString &line);
    void portBack(const QString &port, qint64 downMs, const QString &line);

private:
    enum class State { Idle, Away, Asking };
    void look();
    void received();
    void giveUpHandshake();
    void back();
    // Close, stop or untick while waiting: the port ends closed, as the close button leaves it.
    void end();

    TFmMain &m_w;
    QCheckBox *m_box = nullptr;
    platform::Timer *m_look = nullptr;
    platform::Timer *m_handshake = nullptr;
    State m_state = State::Idle;
    QString m_item;         // the port as the list shows it, and as the journal names it
    QString m_device;       // the name it is opened by
    qint64 m_downSince = 0; // the clock's counter in ms when the port went away
    // The test panel as the paused test left it, shown again when it goes on.
    QString m_testPanel;
};

} // namespace reconnect
