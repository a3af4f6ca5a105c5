#include "support/windowfixture.h"

#include "func/func.h"

#include <QFile>

const char *const kStampPattern = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ";

WindowFixture::WindowFixture(const QStringList &ports, bool autoStart, platform::PortNaming naming) {
    platform::Platform p;
    clock = std::make_shared<platform::VirtualClock>();
    p.clock = clock;
    auto fake = std::make_unique<platform::FakeSerialPort>();
    port = fake.get();
    p.port = std::move(fake);
    auto list = std::make_unique<platform::FixedPortList>(ports, naming);
    portList = list.get();
    p.portList = std::move(list);
    p.screenSaver = std::make_unique<platform::NullScreenSaverGuard>();
    p.rootDir = dir.path();
    p.autoStart = autoStart;
    w = std::make_unique<TFmMain>(std::move(p));
    w->show();
}

WindowFixture::~WindowFixture() {
    w.reset();
}

void WindowFixture::connect(const QString &name) {
    port->Open(name);
    w->CommOpenKind(1, true);
    w->ButtonActive(0, true);
}

QByteArray WindowFixture::logBytes() const {
    QFile f(w->logFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList WindowFixture::logLines() const {
    QStringList lines = QString::fromUtf8(logBytes()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

static QStringList linesOf(const LineView *e) {
    QStringList lines;
    lines.reserve(e->lineCount());
    for (qsizetype i = 0; i < e->lineCount(); ++i)
        lines.append(e->line(i));
    return lines;
}

QStringList WindowFixture::statusLines() const {
    return linesOf(w->Memo_Status);
}
QStringList WindowFixture::timeLines() const {
    return linesOf(w->Memo_Time);
}
