// The main window on screens of every size, and what it shows plainly: the selected variant,
// the seconds of a wait, long port names; read-only boxes out of the keyboard's way; the demo's
// device following the variant.
#include "app/demovariant.h"
#include "journal/logname.h"
#include "main/elidedlabel.h"
#include "main/windowfit.h"
#include "sim/fakeportcontroller.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

#include <array>
#include <cmath>
#include <tuple>

namespace {

const QString kLongPort = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

// The client area a window has on a screen of that size, less a 40-pixel task bar and the
// frame a desktop draws round it.
QSize clientOn(QSize screen) {
    const QMargins f = windowfit::kAssumedFrame;
    return {screen.width() - f.left() - f.right(), screen.height() - 40 - f.top() - f.bottom()};
}

// The form's central area (the window's own centralWidget() is the scroll area round it).
QWidget *central(TFmMain *w) {
    return w->Ui::TFmMain::centralWidget;
}

// Every control the operator uses inside the central area, as shown in the current variant.
QList<QWidget *> operatorControls(TFmMain *w) {
    QList<QWidget *> out;
    for (QWidget *c : central(w)->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(c) || qobject_cast<QComboBox *>(c) ||
                             qobject_cast<QLineEdit *>(c) || qobject_cast<LineView *>(c) ||
                             qobject_cast<QProgressBar *>(c) ||
                             (qobject_cast<QLabel *>(c) && !qobject_cast<QLabel *>(c)->text().isEmpty());
        if (control && c->isVisibleTo(w))
            out << c;
    }
    return out;
}

// The part of c that can be seen in the central area: its rectangle cut by every ancestor's.
QRect shownRect(QWidget *c, QWidget *top) {
    QRect r(c->mapTo(top, QPoint(0, 0)), c->size());
    for (QWidget *p = c->parentWidget(); p && p != top; p = p->parentWidget())
        r &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return r;
}

// Scrolls as an operator would until the whole of c shows, where it fits at all.
void reveal(QScrollArea *area, QWidget *c) {
    const QRect r(c->mapTo(area->widget(), QPoint(0, 0)), c->size());
    const QSize view = area->viewport()->size();
    for (auto [bar, lo, hi, room] :
         {std::tuple(area->horizontalScrollBar(), r.left(), r.right(), view.width()),
          std::tuple(area->verticalScrollBar(), r.top(), r.bottom(), view.height())}) {
        if (hi >= bar->value() + room)
            bar->setValue(hi - room + 1);
        if (lo < bar->value())
            bar->setValue(lo);
    }
}

double meanDistance(const QImage &a, const QImage &b) {
    auto mean = [](const QImage &img) {
        double r = 0, g = 0, bl = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                r += c.red();
                g += c.green();
                bl += c.blue();
            }
        const double n = double(img.width()) * img.height();
        return std::array<double, 3>{r / n, g / n, bl / n};
    };
    const auto ma = mean(a), mb = mean(b);
    return std::sqrt((ma[0] - mb[0]) * (ma[0] - mb[0]) + (ma[1] - mb[1]) * (ma[1] - mb[1]) +
                     (ma[2] - mb[2]) * (ma[2] - mb[2]));
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyControlIsReachableAndNothingOverlaps_data();
    void everyControlIsReachableAndNothingOverlaps();
    void opensInsideTheAvailableAreaOfItsScreen();
    void extraHeightGoesToTheListsAndGroupsStayTogether();
    void selectedVariantStandsOutAlsoWhileDisabled();
    void readOnlyBoxesTakeNoFocusFromTheKeyboard();
    void progressBarShowsTheSecondsOfTheWait_data();
    void progressBarShowsTheSecondsOfTheWait();
    void longPortNameIsShortenedInTheMiddleWithTheWholeNameInATooltip();
    void demoDeviceFollowsTheWindowsVariant();
    void renameDialogSaysWhichNamesItTakes();
};

void TestScreenFit::everyControlIsReachableAndNothingOverlaps_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("twoHand");
    QTest::newRow("1024x600") << clientOn({1024, 600}) << true;
    QTest::newRow("1280x720") << clientOn({1280, 720}) << false;
    QTest::newRow("1366x768") << clientOn({1366, 768}) << true;
    QTest::newRow("1920x1080") << clientOn({1920, 1080}) << true;
    QTest::newRow("smallest window") << QSize(0, 0) << true;
}

void TestScreenFit::everyControlIsReachableAndNothingOverlaps() {
    QFETCH(QSize, client);
    QFETCH(bool, twoHand);
    WindowFixture f;
    TFmMain *w = f.w.get();
    if (twoHand) {
        w->Sb_Lp->setChecked(true);
        w->Sb_BpClick(w->Sb_Lp);
    }
    w->resize(client);
    QApplication::processEvents();
    QVERIFY(w->width() <= qMax(client.width(), windowfit::kMinimumSize.width()));
    QVERIFY(w->height() <= qMax(client.height(), windowfit::kMinimumSize.height()));

    // The status bar, where every outcome shows, lies whole inside the window.
    QVERIFY(w->statusBar()->isVisible());
    QVERIFY(w->rect().contains(w->statusBar()->geometry()));
    QCOMPARE(w->statusBar()->height(), 30);

    // Each control can be scrolled to and then lies whole inside the visible part.
    QScrollArea *scroll = windowfit::centralScrollArea(*w);
    QVERIFY(scroll);
    QCOMPARE(scroll->widget(), central(w));
    QCOMPARE(w->QMainWindow::centralWidget(), static_cast<QWidget *>(scroll));
    // As wide as it was designed, or wider, nothing needs a sideways scroll.
    if (w->width() >= windowfit::kDesignedSize.width())
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("%1 wide, the form needs %2")
                                .arg(scroll->viewport()->width())
                                .arg(central(w)->minimumSizeHint().width())));
    const QList<QWidget *> controls = operatorControls(w);
    QVERIFY(controls.size() > 80);
    for (QWidget *c : controls) {
        if (c->parentWidget() == w->scrollMotionContents)
            reveal(w->scrollMotion, c);
        reveal(scroll, c);
        const QRect inViewport(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
        QVERIFY2(scroll->viewport()->rect().contains(inViewport),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 out of reach")
                                .arg(c->objectName())
                                .arg(inViewport.x())
                                .arg(inViewport.y())
                                .arg(inViewport.width())
                                .arg(inViewport.height())));
        if (c->parentWidget() == w->scrollMotionContents) {
            const QRect inMotion(c->mapTo(w->scrollMotion->viewport(), QPoint(0, 0)), c->size());
            QVERIFY2(w->scrollMotion->viewport()->rect().contains(inMotion), qPrintable(c->objectName()));
        }
    }

    // No two controls cover each other where they can be seen.
    scroll->verticalScrollBar()->setValue(0);
    scroll->horizontalScrollBar()->setValue(0);
    w->scrollMotion->verticalScrollBar()->setValue(0);
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i], *b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect ra = shownRect(a, central(w)), rb = shownRect(b, central(w));
            QVERIFY2(!ra.intersects(rb),
                     qPrintable(a->objectName() + QStringLiteral(" covers ") + b->objectName()));
        }
    }
}

void TestScreenFit::opensInsideTheAvailableAreaOfItsScreen() {
    WindowFixture f;
    TFmMain *w = f.w.get();
    const QRect avail = w->screen()->availableGeometry();
    w->resize(windowfit::kDesignedSize);
    w->hide();
    windowfit::fitToScreen(*w);
    // Placed by its frame's corner, the frame assumed while it is hidden.
    const QMargins frame = windowfit::kAssumedFrame;
    QVERIFY(avail.contains(QRect(w->pos(), w->size().grownBy(frame))));
    if (avail.width() >= windowfit::kDesignedSize.width() + frame.left() + frame.right())
        QCOMPARE(w->width(), windowfit::kDesignedSize.width());
    if (avail.height() >= windowfit::kDesignedSize.height() + frame.top() + frame.bottom())
        QCOMPARE(w->height(), windowfit::kDesignedSize.height());
    QVERIFY(w->width() >= windowfit::kMinimumSize.width() && w->height() >= windowfit::kMinimumSize.height());
}

void TestScreenFit::extraHeightGoesToTheListsAndGroupsStayTogether() {
    WindowFixture f;
    TFmMain *w = f.w.get();
    auto gaps = [w] {
        // From the options to the run buttons of the self test, and from the last origin button
        // row to the control buttons.
        const int self = w->Bt_SelfStr1->mapTo(w, QPoint()).y() -
                         (w->CBox_Random->mapTo(w, QPoint()).y() + w->CBox_Random->height());
        const int control = w->Bt_Ctr01->mapTo(w, QPoint()).y() - w->Bt_OLoop->mapTo(w, QPoint()).y();
        return QPair<int, int>(self, control);
    };
    w->resize(windowfit::kDesignedSize);
    QApplication::processEvents();
    const auto designed = gaps();
    const int listsDesigned = w->Memo_Status->height() + w->Memo_Time->height();
    QVERIFY(designed.first < 24);

    w->resize(1904, 1000);
    QApplication::processEvents();
    QCOMPARE(gaps(), designed);
    const int listsLarge = w->Memo_Status->height() + w->Memo_Time->height();
    QVERIFY2(listsLarge - listsDesigned >= 250, qPrintable(QString::number(listsLarge - listsDesigned)));
    // Nothing to scroll when there is room for everything.
    QScrollArea *scroll = windowfit::centralScrollArea(*w);
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
}

void TestScreenFit::selectedVariantStandsOutAlsoWhileDisabled() {
    WindowFixture f;
    TFmMain *w = f.w.get();
    for (bool enabled : {true, false}) {
        w->ButtonActive(TFmMain::kButtonsAll, enabled);
        QApplication::processEvents();
        QCOMPARE(w->Sb_Bp->isEnabled(), enabled);
        const QImage selected = w->Sb_Bp->grab().toImage();
        const QImage other = w->Sb_Lp->grab().toImage();
        const double distance = meanDistance(selected, other);
        QVERIFY2(distance > 60, qPrintable(QStringLiteral("enabled %1: %2").arg(enabled).arg(distance)));
    }
    // The other way round once the variant changes.
    w->ButtonActive(TFmMain::kButtonsAll, true);
    QTest::mouseClick(w->Sb_Lp, Qt::LeftButton);
    QApplication::processEvents();
    QVERIFY(meanDistance(w->Sb_Lp->grab().toImage(), w->Sb_Bp->grab().toImage()) > 60);
}

void TestScreenFit::readOnlyBoxesTakeNoFocusFromTheKeyboard() {
    WindowFixture f;
    TFmMain *w = f.w.get();
    int readOnly = 0;
    for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
        if (!e->isReadOnly())
            continue;
        ++readOnly;
        QVERIFY2(!(e->focusPolicy() & Qt::TabFocus), qPrintable(e->objectName()));
    }
    QVERIFY(readOnly >= 11);

    // A command disables the button that had the focus: the focus moves on, past the boxes.
    QApplication::setActiveWindow(w);
    if (!w->isActiveWindow())
        QSKIP("the platform does not activate windows");
    f.connect();
    w->Bt_State->setFocus();
    QCOMPARE(QApplication::focusWidget(), w->Bt_State);
    w->Bt_StateClick(w->Bt_State);
    QVERIFY(!w->Bt_State->isEnabled());
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    const auto *edit = qobject_cast<QLineEdit *>(focus);
    QVERIFY2(!edit || !edit->isReadOnly(), qPrintable(focus->objectName()));
}

void TestScreenFit::progressBarShowsTheSecondsOfTheWait_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("atStart");
    QTest::addColumn<QString>("afterTwoSeconds");
    QTest::newRow("15 s") << 0 << "0 / 15"
                          << "2 / 15";
    QTest::newRow("60 s") << 2 << "0 / 60"
                          << "2 / 60";
}

void TestScreenFit::progressBarShowsTheSecondsOfTheWait() {
    QFETCH(int, item);
    QFETCH(QString, atStart);
    QFETCH(QString, afterTwoSeconds);
    WindowFixture f;
    TFmMain *w = f.w.get();
    f.connect();
    w->Cb_TmrOut->setCurrentIndex(item);
    w->Bt_Mot01Click(w->Bt_Mot05);
    QVERIFY(!w->PBar_Time->isHidden());
    QVERIFY(w->PBar_Time->isTextVisible());
    QCOMPARE(w->PBar_Time->text(), atStart);
    f.advance(2000);
    QCOMPARE(w->PBar_Time->text(), afterTwoSeconds);
    // The text fits the bar.
    QVERIFY(w->PBar_Time->fontMetrics().horizontalAdvance(QStringLiteral("60 / 60")) <
            w->PBar_Time->width() - 4);
}

void TestScreenFit::longPortNameIsShortenedInTheMiddleWithTheWholeNameInATooltip() {
    WindowFixture shortName({QStringLiteral("/dev/ttyUSB0")}, true, platform::PortNaming::Path);
    WindowFixture f({kLongPort}, true, platform::PortNaming::Path);
    sim::FakePortController controller(*f.port, *f.clock, kLongPort);
    TFmMain *w = f.w.get();
    for (TFmMain *win : {shortName.w.get(), w}) {
        win->resize(clientOn({1024, 600}));
        QApplication::processEvents();
    }
    f.advance(2000);
    shortName.advance(2000);
    QApplication::processEvents();
    QVERIFY(w->VaComm1->Active());

    // The panel keeps the whole text and draws it shortened, its two ends kept.
    const QString panel = w->Panel(0);
    QVERIFY2(panel.contains(kLongPort), qPrintable(panel));
    auto *label = w->StatusBar1->findChild<ElidedLabel *>(QStringLiteral("StatusPanel0"));
    QVERIFY(label);
    QVERIFY(label->isElided());
    const QString shown = label->shownText();
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QCOMPARE(shown.left(12), panel.left(12));
    QCOMPARE(shown.right(12), panel.right(12));
    QVERIFY(label->width() <= 420);
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &help);
    QCOMPARE(QToolTip::text(), panel);
    QToolTip::hideText();

    // The message panel keeps its room: as wide as beside a short port name.
    auto *message = w->StatusBar1->findChild<QLabel *>(QStringLiteral("StatusPanel2"));
    auto *messageShort = shortName.w->StatusBar1->findChild<QLabel *>(QStringLiteral("StatusPanel2"));
    QVERIFY(message->width() >= 250);
    QVERIFY(messageShort->width() - message->width() <= 120);
    QVERIFY(message->fontMetrics().horizontalAdvance(w->Panel(2)) < message->width());

    // The port box: no wider than for a short name, the name shortened, whole in its tooltip.
    QCOMPARE(w->Cb_ComPort->currentText(), kLongPort);
    QCOMPARE(w->Cb_ComPort->width(), shortName.w->Cb_ComPort->width());
    const QString boxShown = comboBoxShownText(w->Cb_ComPort);
    QVERIFY2(boxShown.contains(QChar(0x2026)) && boxShown.startsWith(QStringLiteral("/dev/")) &&
                 boxShown.endsWith(QStringLiteral("port0")),
             qPrintable(boxShown));
    QCOMPARE(w->Cb_ComPort->toolTip(), kLongPort);
    QCOMPARE(shortName.w->Cb_ComPort->currentText(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(comboBoxShownText(shortName.w->Cb_ComPort), QStringLiteral("/dev/ttyUSB0"));
}

void TestScreenFit::demoDeviceFollowsTheWindowsVariant() {
    WindowFixture f({QStringLiteral("/dev/ttyUSB0")}, true, platform::PortNaming::Path);
    sim::FakePortController controller(*f.port, *f.clock, QStringLiteral("/dev/ttyUSB0"));
    TFmMain *w = f.w.get();
    followWindowVariant(*w, controller.device());
    f.advance(2000);
    QVERIFY(w->VaComm1->Active());
    QVERIFY(!controller.device().config().twoHand);

    QTest::mouseClick(w->Sb_Lp, Qt::LeftButton);
    w->Bt_StateClick(w->Bt_State);
    f.advance(1000);
    QCOMPARE(w->Ed_LPState->text(), QStringLiteral("정상"));

    QTest::mouseClick(w->Sb_Bp, Qt::LeftButton);
    w->Ed_LPState->clear();
    w->Bt_StateClick(w->Bt_State);
    f.advance(1000);
    QCOMPARE(w->Ed_BPState->text(), QStringLiteral("정상"));
    QVERIFY(w->Ed_LPState->text().isEmpty());
}

void TestScreenFit::renameDialogSaysWhichNamesItTakes() {
    WindowFixture f;
    TFmLogName *dlg = f.w->FmLogName;
    dlg->show();
    QApplication::processEvents();
    QLabel *rule = dlg->lblNameRule;
    QVERIFY(rule->isVisible());
    QVERIFY(rule->text().contains(QStringLiteral("15")) && rule->text().contains(QLatin1Char('_')));
    // The line shows whole inside the dialog, clear of the edit box and the buttons.
    QVERIFY(rule->fontMetrics().horizontalAdvance(rule->text()) <= rule->contentsRect().width());
    QVERIFY(dlg->rect().contains(rule->geometry()));
    for (QWidget *other : {static_cast<QWidget *>(dlg->Edit1), static_cast<QWidget *>(dlg->BitBtn1),
                           static_cast<QWidget *>(dlg->BitBtn3)}) {
        const QRect r(other->mapTo(dlg, QPoint(0, 0)), other->size());
        QVERIFY2(!r.intersects(rule->geometry()), qPrintable(other->objectName()));
    }
    dlg->hide();
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
