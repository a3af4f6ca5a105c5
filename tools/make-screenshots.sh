#!/bin/sh
# Writes the pictures of the README and of the technicians' guide from the real window, driven
# by the in-process simulated controller:
#   tools/make-screenshots.sh [BUILD_DIR]      (default build/, built beforehand)
set -eu
cd "$(dirname "$0")/.."
tool="${1:-build}/morvik_screenshot"
if [ ! -x "$tool" ]; then
    echo "make-screenshots: $tool is missing; build first (cmake --build ${1:-build})" >&2
    exit 1
fi
if ! fc-list :lang=ko family | grep -q .; then
    echo "make-screenshots: no Korean font installed (tools/deps.sh installs fonts-nanum)" >&2
    exit 1
fi
mkdir -p docs/images
for scene in connected selftest alarm stats; do
    "$tool" "$scene" "docs/images/$scene.png"
done
# The window as it opens on the smallest screen it is made for, its central area scrolling.
"$tool" connected docs/images/small-screen.png 1024x600
cp docs/images/connected.png docs/screenshot.png
# The first page of the report an hour of self test leaves, and its first page of plots, as
# poppler renders them.
if command -v pdftoppm >/dev/null; then
    report=$(mktemp --suffix=.pdf)
    "$tool" report "$report"
    pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$report" docs/images/report
    pdftoppm -png -r 80 -f 2 -l 2 -singlefile "$report" docs/images/report-plots
    rm -f "$report"
else
    echo "make-screenshots: pdftoppm is missing (tools/deps.sh installs poppler-utils); report pages left as they were" >&2
fi
# The status page as headless Chromium renders it, from its browser test (needs chromium).
if [ -x "${1:-build}/tests/tst_remotepage" ] && command -v chromium >/dev/null; then
    QT_QPA_PLATFORM=offscreen MORVIK_PAGE_SCREENSHOT="$PWD/docs/images/remote-page.png" \
        "${1:-build}/tests/tst_remotepage" >/dev/null
    echo "wrote docs/images/remote-page.png"
fi
# "지난 실행" with five weekly runs of one unit, from its window test.
if [ -x "${1:-build}/tests/tst_historywindow" ]; then
    QT_QPA_PLATFORM=offscreen MORVIK_HISTORY_SCREENSHOT="$PWD/docs/images/history-trend.png" \
        "${1:-build}/tests/tst_historywindow" theTrendPlotShowsTheRunsChosenOrElseAllShown >/dev/null
    echo "wrote docs/images/history-trend.png"
fi
# The forecast drawn on the report's plots: the top of the plot page of the report that two
# virtual days of a wearing simulated controller leave (its window test).
if [ -x "${1:-build}/tests/tst_wear" ] && command -v pdftoppm >/dev/null; then
    report=$(mktemp --suffix=.pdf)
    QT_QPA_PLATFORM=offscreen MORVIK_WEAR_REPORT="$report" "${1:-build}/tests/tst_wear" >/dev/null
    pdftoppm -png -r 100 -f 3 -l 3 -x 0 -y 40 -W 827 -H 330 -singlefile "$report" docs/images/report-forecast
    rm -f "$report"
    echo "wrote docs/images/report-forecast.png"
fi
echo "wrote docs/screenshot.png and docs/images/{connected,selftest,alarm,stats,small-screen,report,report-plots}.png"
