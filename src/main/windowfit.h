// How the main window meets the screen it is on: every control reachable on a small screen,
// groups kept together on a large one, and what is selected or long shown plainly.
#pragma once

#include <QMargins>
#include <QSize>

class QScrollArea;
class QWidget;
class TFmMain;

namespace windowfit {

// The client size the window is designed for.
inline constexpr QSize kDesignedSize{979, 701};
// The smallest client size the window can be given; below its layout's own size the central
// area scrolls.
inline constexpr QSize kMinimumSize{640, 400};
// The frame a desktop puts round a window, assumed while the real one is not yet known.
inline constexpr QMargins kAssumedFrame{8, 32, 8, 8};

// Arranges the window built from its form, once, before it shows: the central area in a
// scroll area, extra height to the two lists, the variant buttons' selected look, read-only
// boxes out of the keyboard's tab order, the progress bar's seconds, long port names shortened.
void arrange(TFmMain &w);

// The scroll area that holds the central area.
QScrollArea *centralScrollArea(const TFmMain &w);

// Sizes and places a window inside the available area of its screen: its present size where it
// fits, smaller where not (never below its minimum), moved so that its frame lies inside.
void fitToScreen(QWidget &w);

} // namespace windowfit
