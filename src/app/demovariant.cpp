#include "app/demovariant.h"

#include "main/fmmain.h"
#include "sim/device.h"

void followWindowVariant(TFmMain &w, sim::Device &device) {
    QPushButton *twoHand = w.Sb_Lp;
    auto apply = [twoHand, &device] { device.setTwoHand(twoHand->isChecked()); };
    // Toggled also when the variant is set from code, as at start-up.
    QObject::connect(twoHand, &QAbstractButton::toggled, &w, apply);
    apply();
}
