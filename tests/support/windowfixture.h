// A real main window on a fake serial port and a virtual clock, with its log folder in a
// temporary directory and its features attached as the program attaches them. Time moves only
// when the test advances the clock.
#pragma once

#include "main/fmmain.h"
#include "platform/fakeserialport.h"
#include "remote/remoteview.h"

#include <QTemporaryDir>

#include <memory>

namespace plan {
class Planner;
}
namespace reconnect {
class Reconnector;
}
namespace report {
class Reporter;
}
namespace run {
class LiveRun;
}
namespace stats {
class StatsWindow;
}

struct WindowFixture {
    // ports: the names the port list reports; the window is shown (FormShow runs) but the
    // start timer does not search unless autoStart is set.
    explicit WindowFixture(const QStringList &ports = {QStringLiteral("COM1")}, bool autoStart = false,
                           platform::PortNaming naming = platform::PortNaming::Com);
    ~WindowFixture();

    // Opens the fake port as a connected controller would leave it.
    void connect(const QString &name = QStringLiteral("COM1"));
    // Advances virtual time by ms (timer ticks and scheduled replies fire on the way), then waits
    // for the reports asked for on the way, which their worker writes in real time.
    void advance(qint64 ms);
    // Delivers bytes as received from the controller.
    void receive(const QByteArray &bytes) { port->inject(bytes); }
    // The log file's bytes, or its lines split at CR LF.
    QByteArray logBytes() const;
    QStringList logLines() const;
    QStringList statusLines() const;
    QStringList timeLines() const;
    // Empty when the log holds exactly the lines of the two lists, each list's in its order
    // (the log is the two lists interleaved); else what is wrong.
    QString logMismatch() const;

    QTemporaryDir dir;
    // Every hold and release of the sleep guard, in order ("hold", "release").
    std::shared_ptr<QStringList> sleepCalls = std::make_shared<QStringList>();
    std::shared_ptr<platform::VirtualClock> clock;
    platform::FakeSerialPort *port = nullptr;
    platform::FixedPortList *portList = nullptr;
    std::unique_ptr<TFmMain> w;
    // The features attached to w, owned by it.
    reconnect::Reconnector *reconnector = nullptr;
    run::LiveRun *run = nullptr;
    stats::StatsWindow *stats = nullptr;
    report::Reporter *reporter = nullptr;
    // The opt-in planned end ("시험 시간", "기준 초과 시 정지").
    plan::Planner *planner = nullptr;
    // The read-only status page's controls (not serving until asked).
    remote::RemoteView *remote = nullptr;
};

// The time stamp pattern of journal lines, "YYYY-MM-DD HH:MM:SS ".
extern const char *const kStampPattern;
