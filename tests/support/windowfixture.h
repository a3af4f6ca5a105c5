// A real main window on a fake serial port and a virtual clock, with its log folder in a
// temporary directory and its features attached as the program attaches them. Time moves only
// when the test advances the clock.
#pragma once

#include "app/features.h"
#include "main/fmmain.h"
#include "platform/fakeserialport.h"
#include "remote/remoteview.h"

#include <QTemporaryDir>

#include <memory>

// The features attached to w (owned by it) are the fixture's own members, as main() gets them.
struct WindowFixture : Features {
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
};

// The time stamp pattern of journal lines, "YYYY-MM-DD HH:MM:SS ".
extern const char *const kStampPattern;
