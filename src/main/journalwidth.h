// The window's first width, so that a journal line shows whole.
#pragma once

class TFmMain;

// Widens a shown window where the installed font makes the longest travel-time line (a move to
// two-digit coordinates and its time, which ends the line) wider than the travel-time list, so
// that the time reads without scrolling sideways; never beyond the screen, never narrower.
void fitJournalWidth(TFmMain &w);
