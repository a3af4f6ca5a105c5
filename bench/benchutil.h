// Small helpers shared by the benchmark programs: clocks, order statistics, the process's
// CPU time, the figure lines they print, and a real window on given ports.
#pragma once

#include "app/features.h"
#include "main/fmmain.h"
#include "platform/qtserialport.h"
#include "support/realtime.h"

#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The q-quantile (0..1) of the values, nearest rank; 0 for none.
double quantile(std::vector<double> values, double q);

// User plus system CPU time this process has used, in seconds.
double cpuSeconds();

// True when the program was started with this flag (e.g. "--quick").
bool hasFlag(int argc, char **argv, const char *flag);

// One figure: "  name ........ value unit   note".
void figure(const char *name, double value, const char *unit, const QString &note = QString());
void heading(const char *title);

// Starts the application for a benchmark: the offscreen platform unless another is set, and
// without the offscreen platform's warnings about window hints it cannot honour.
void prepareApplication();

// Runs the event loop for ms, with nothing of its own to do.
void runFor(int ms);

// The lateness (ms) of a 1 ms single-shot timer on the window's thread, started again each time
// it fires, over ms of the event loop, or until done holds where it is given (asked each time the
// timer fires).
std::vector<double> timerLateness(int ms, const std::function<bool()> &done = {});

// A main window as the program builds it (real clock, QSerialPort, no screen-saver change), its
// log folder in a temporary directory, the given paths as its port list.
struct LiveWindow {
    QTemporaryDir dir;
    std::unique_ptr<TFmMain> w;
    // The features as the program attaches them, owned by w.
    Features features;
    LiveWindow(const QStringList &ports, bool autoStart);
};

// A viewer of the status page on a thread of its own, as a browser at another desk is a process of
// its own: every periodMs it asks for what the page asks for (status, rows, both journals, the
// plot), over one kept-alive connection to 127.0.0.1:port with the token.
class PagePoller {
public:
    PagePoller(quint16 port, const QByteArray &token, int periodMs);
    ~PagePoller();
    // Answers read so far.
    quint64 answers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The i-th move of a synthetic run over `rows` distinct motions in turn, travel times around a
// second with noise, one move every 2.6 s (thirty days for a million).
MoveRecord syntheticMove(std::size_t i, int rows, std::mt19937 &rng);

// CPU time the calling thread has used, in seconds.
double threadCpuSeconds();

} // namespace bench
