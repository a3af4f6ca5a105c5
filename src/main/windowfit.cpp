#include "main/windowfit.h"

#include "main/elidedlabel.h"
#include "main/fmmain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>

namespace windowfit {

namespace {

const char *const kScrollName = "scrollCentral";

// The selected variant stands out in any state: filled, framed and bold; while a command waits
// or a test runs both buttons are disabled and the selected one still shows filled.
const QString kVariantStyle = QStringLiteral(
    "QPushButton { border: 1px solid #8c8c8c; border-radius: 3px; background: #f4f4f4; color: #202020; "
    "padding: 2px 8px; }"
    "QPushButton:hover { background: #e4edf8; }"
    "QPushButton:checked { border: 2px solid #123c6c; background: #1f5fa8; color: white; font-weight: bold; }"
    "QPushButton:disabled { border-color: #c8c8c8; background: #ececec; color: #a4a4a4; }"
    "QPushButton:checked:disabled { border: 2px solid #5b7ba0; background: #7f9dc2; color: white; "
    "font-weight: bold; }");

// The port box shows this many characters of a name before it shortens it.
constexpr int kPortNameChars = 22;

void wrapCentralInScrollArea(TFmMain &w) {
    QWidget *central = w.takeCentralWidget();
    auto *scroll = new QScrollArea(&w);
    scroll->setObjectName(QString::fromLatin1(kScrollName));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(central);
    w.setCentralWidget(scroll);
}

// A larger window gives its extra height to the two lists on the right; the left column keeps
// its groups at their own height, each group's controls together, and leaves the rest below.
void keepGroupsTogether(TFmMain &w) {
    w.layLeft->addStretch(1);
    w.spcSelfTest->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    w.laySelfTest->addStretch(1);
    w.laySelfTest->invalidate();
}

} // namespace

void arrange(TFmMain &w) {
    wrapCentralInScrollArea(w);
    keepGroupsTogether(w);
    w.setMinimumSize(kMinimumSize);

    for (QWidget *b : {static_cast<QWidget *>(w.Sb_Bp), static_cast<QWidget *>(w.Sb_Lp)})
        b->setStyleSheet(kVariantStyle);

    // Read-only boxes are for reading: the keyboard's tab order, and the focus a disabled button
    // hands on, pass them by. A click still selects their text for copying.
    for (QLineEdit *e : w.findChildren<QLineEdit *>()) {
        if (e->isReadOnly())
            e->setFocusPolicy(Qt::ClickFocus);
    }

    w.Cb_ComPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    w.Cb_ComPort->setMinimumContentsLength(kPortNameChars);
    elideComboBoxText(w.Cb_ComPort);
}

QScrollArea *centralScrollArea(const TFmMain &w) {
    return w.findChild<QScrollArea *>(QString::fromLatin1(kScrollName), Qt::FindDirectChildrenOnly);
}

void fitToScreen(QWidget &w) {
    const QScreen *screen = w.screen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    QMargins frame = kAssumedFrame;
    if (w.isVisible() && w.frameGeometry() != w.geometry()) {
        const QRect f = w.frameGeometry(), g = w.geometry();
        frame =
            QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }
    const QSize room(avail.width() - frame.left() - frame.right(),
                     avail.height() - frame.top() - frame.bottom());
    const QSize size = w.size().boundedTo(room).expandedTo(w.minimumSize());
    if (size != w.size())
        w.resize(size);

    const QSize outer(size.width() + frame.left() + frame.right(),
                      size.height() + frame.top() + frame.bottom());
    QPoint topLeft = w.isVisible() ? w.frameGeometry().topLeft()
                                   : avail.topLeft() + QPoint((avail.width() - outer.width()) / 2,
                                                              (avail.height() - outer.height()) / 2);
    topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.right() + 1 - outer.width())));
    topLeft.setY(qBound(avail.top(), topLeft.y(), qMax(avail.top(), avail.bottom() + 1 - outer.height())));
    if (!w.isVisible() || topLeft != w.frameGeometry().topLeft())
        w.move(topLeft);
}

} // namespace windowfit
