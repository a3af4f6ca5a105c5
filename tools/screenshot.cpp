// Renders the main window offscreen to a PNG, for the README and the technicians' guide.
//   morvik_screenshot OUT.png
#include "main/fmmain.h"
#include "platform/fakeserialport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: morvik_screenshot OUT.png\n");
        return 2;
    }
    QTemporaryDir dir;
    platform::Platform p;
    auto clock = std::make_shared<platform::VirtualClock>();
    p.clock = clock;
    p.port = std::make_unique<platform::FakeSerialPort>();
    p.portList = std::make_unique<platform::FixedPortList>(QStringList{QStringLiteral("/dev/ttyUSB0")});
    p.screenSaver = std::make_unique<platform::NullScreenSaverGuard>();
    p.rootDir = dir.path();
    p.autoStart = false;
    TFmMain w(std::move(p));
    w.resize(979, 701 + 0);
    w.show();
    QApplication::processEvents();
    const QPixmap shot = w.grab();
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
