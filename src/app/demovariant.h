// The demo's simulated controller answers as the device variant the window shows.
#pragma once

class TFmMain;
namespace sim {
class Device;
}

// Makes device answer as the variant selected in w, now and at every change of the variant
// buttons (the two-hand device reports its LP board's state too). The device must outlive w.
void followWindowVariant(TFmMain &w, sim::Device &device);
