// The features beyond the window's design, attached to a window as the program attaches them in
// its main(): the opt-in reconnection, then the move file and the statistics window. Tests and
// benchmarks that build a window of their own attach them here, and find them by what it returns.
#pragma once

#include "main/fmmain.h"
#include "reconnect/reconnector.h"
#include "stats/statswindow.h"

struct Features {
    reconnect::Reconnector *reconnector = nullptr;
    stats::StatsWindow *stats = nullptr;
};

inline Features attachFeatures(TFmMain &w) {
    Features f;
    f.reconnector = new reconnect::Reconnector(w);
    f.stats = stats::attach(&w);
    return f;
}
