// The journal list as the operator uses it: lines read back exactly, the view follows the newest
// line unless scrolled up, all lines of one pass are painted once, whole lines and characters are
// selected with the mouse and keys and copied as text, the context menu, clearing, a cut-off
// line's tooltip, and the text, caret and selection that assistive technology reads and hears of.
#include "journalview/lineview.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace {
// Lines carry the numbers from to from + n - 1, so numbered(10, 100) continues numbered(100)
// without a gap. Number 75 gives the stamp 10:01:15 and 모션(75, …). From 3600 on the stamps repeat,
// but the motion's first number still tells the lines apart.
QStringList numbered(int n, int from = 0) {
    QStringList lines;
    for (int i = from; i < from + n; ++i)
        lines.append(QStringLiteral("2026-12-16 10:%1:%2 모션(%3, 2, 7, 0) 이동 완료(01.23 sec)")
                         .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg(i));
    return lines;
}

// A view of about ten rows, shown, with the given lines appended and painted.
struct Shown {
    LineView view;
    // Ten rows are reckoned at 15 pixels each, plus the margin and the frame at top and bottom.
    // The real row height depends on the font, so tests that need the exact count ask pageRows()
    // and don't assume ten.
    explicit Shown(const QStringList &lines = {}) {
        view.resize(420, 10 * 15 + 2 * LineView::kMargin + 2 * view.frameWidth());
        view.show();
        add(lines);
    }
    // append() leaves layout for later, so the events are run here. Without that, scroll bars, row
    // places and paints would still be those from before the lines came.
    void add(const QStringList &lines) {
        for (const QString &l : lines)
            view.append(l);
        QApplication::processEvents();
    }
    // The point is in viewport coordinates, so it serves for mouse events only while the line is
    // scrolled into sight.
    QPoint at(qsizetype line) const { return view.lineRect(line).center(); }
};

// The point on the viewport nearest to the boundary before character c of line l.
QPoint placeOf(const LineView &view, qsizetype l, qsizetype c) {
    // Text starts kMargin from the left edge and moves left by the scroll bar's value. Column 0 of
    // an unscrolled view is thus at x = kMargin, and column c lies further right by the width of
    // the c characters before it.
    const qreal x = LineView::kMargin - view.horizontalScrollBar()->value() +
                    QFontMetricsF(view.font()).horizontalAdvance(view.line(l).left(c));
    return QPoint(qRound(x), view.lineRect(l).center().y());
}

// Sends straight to the widget with a time of the caller's choosing, which lets a press follow a
// double click by a set number of milliseconds. On a release buttons() is empty, since Qt reports
// the buttons still down after the event.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, quint64 time) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(time);
    QApplication::sendEvent(w, &e);
}

// A triple click as the system delivers it: a click, a double click, and a press soon after; the
// button is left down when hold is set (a drag follows).
void tripleClick(QWidget *w, const QPoint &pos, bool hold = false) {
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    // Times count on from the last one QTest used, so the third press comes 2 ms after the double
    // click and not at some unrelated time.
    const quint64 t = quint64(QTest::lastMouseTimestamp);
    // The double click's second press is still down here; it must be let go before a third press
    // can come.
    sendMouse(w, QEvent::MouseButtonRelease, pos, t + 1);
    sendMouse(w, QEvent::MouseButtonPress, pos, t + 2);
    if (!hold)
        sendMouse(w, QEvent::MouseButtonRelease, pos, t + 3);
}

// Ends a drag whose press the caller has already sent. The move names no button as its cause but
// reports the left one as held, which is how a drag differs from plain hovering.
void dragTo(QWidget *w, const QPoint &to) {
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// What assistive technology hears of a view: each event's kind and its numbers.
struct Heard {
    QAccessible::Event type;
    int first;  // caret, selection start, or where text was inserted or removed
    int second; // selection end, or the length inserted or removed
};
// The notifier is a plain function and can carry no context, so the list it writes to is reached
// through this pointer. Null means nobody is listening.
QList<Heard> *g_heard = nullptr;
// Copies the numbers out of the event and keeps no pointer to it. The event's type decides which
// subclass it is cast to, so each cast must stay under its own case.
void hear(QAccessibleEvent *e) {
    if (!g_heard)
        return;
    switch (e->type()) {
    case QAccessible::TextCaretMoved:
        // A caret has one position, so second is 0 and carries no meaning.
        g_heard->append({e->type(), static_cast<QAccessibleTextCursorEvent *>(e)->cursorPosition(), 0});
        break;
    case QAccessible::TextSelectionChanged: {
        auto *sel = static_cast<QAccessibleTextSelectionEvent *>(e);
        g_heard->append({e->type(), sel->selectionStart(), sel->selectionEnd()});
        break;
    }
    case QAccessible::TextInserted: {
        auto *ins = static_cast<QAccessibleTextInsertEvent *>(e);
        g_heard->append({e->type(), ins->changePosition(), int(ins->textInserted().size())});
        break;
    }
    case QAccessible::TextRemoved: {
        auto *rem = static_cast<QAccessibleTextRemoveEvent *>(e);
        g_heard->append({e->type(), rem->changePosition(), int(rem->textRemoved().size())});
        break;
    }
    case QAccessible::TextUpdated: {
        auto *upd = static_cast<QAccessibleTextUpdateEvent *>(e);
        // For a replacement the length is that of the text taken away; the length of the new text
        // is not kept.
        g_heard->append({e->type(), upd->changePosition(), int(upd->textRemoved().size())});
        break;
    }
    // Other kinds, such as focus changes, are dropped so that they can't upset the exact event
    // counts the test compares.
    default:
        break;
    }
}

// Counts the paint events of the object it is installed on. It goes on the viewport, because a
// scroll area's contents are painted there and not on the view itself.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        // The comparison adds 1 for a paint and 0 for anything else. Returning false afterwards
        // lets the event through, so the view still paints as usual.
        paints += e->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

// QTest finds the private slots by name: a slot ending in _data fills a table first, and its
// namesake then runs once for each row, building a fresh view each time.
class TestLineView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linesReadBackExactlyAsShown_data();
    void linesReadBackExactlyAsShown();
    void viewFollowsTheNewestLineUnlessScrolledUp_data();
    void viewFollowsTheNewestLineUnlessScrolledUp();
    void linesOfOnePassArePaintedOnceAfterThePass();
    void mouseAndKeysSelectLinesAndCtrlCCopiesThem_data();
    void mouseAndKeysSelectLinesAndCtrlCCopiesThem();
    void mouseAndKeysSelectCharactersAndCtrlCCopiesExactlyThem_data();
    void mouseAndKeysSelectCharactersAndCtrlCCopiesExactlyThem();
    void lineWiderThanTheListShowsWholeInItsTooltip_data();
    void lineWiderThanTheListShowsWholeInItsTooltip();
    void contextMenuCopiesAndSelectsAll();
    void keysScrollTheList();
    void widestLineCanBeScrolledIntoView();
    void clearEmptiesTheListAndItFillsAgain();
    void assistiveTechnologyReadsTheLinesAsText_data();
    void assistiveTechnologyReadsTheLinesAsText();
    void assistiveTechnologyHearsOfTheCaretTheSelectionAndTheClearing();
};

// "appended" is what goes into append(), "lines" what must be read back. They differ just in the
// line break row, where one appended string becomes five lines.
void TestLineView::linesReadBackExactlyAsShown_data() {
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<QStringList>("lines");
    const QString move = QStringLiteral("2024-03-05 14:07:09 모션(12, 12, 7, 0) 이동 완료(01.23 sec)");
    QTest::newRow("journal line") << QStringList{move} << QStringList{move};
    QTest::newRow("alarm line, four blanks") << QStringList{QStringLiteral("    (23 = 3번 모터 이상)")}
                                             << QStringList{QStringLiteral("    (23 = 3번 모터 이상)")};
    // Texts shaped like a time stamp but with an impossible day or second, a one-digit month,
    // nothing after the stamp, or a year far from today's. If a stamp were turned into a date and
    // written out again, 2024-02-30 could come back as another day; here each character must
    // survive.
    const QStringList stampLike{QStringLiteral("2024-02-30 10:00:00 no such day"),
                                QStringLiteral("2024-02-29 23:59:60 leap second"),
                                QStringLiteral("1999-12-31 23:59:59 last century"),
                                QStringLiteral("2024-1-05 10:00:00 short month"),
                                QStringLiteral("2024-03-05 14:07:09"),
                                QStringLiteral("2024-03-05 14:07:09 "),
                                QStringLiteral("2135-12-31 23:59:59 far ahead")};
    QTest::newRow("time stamps that are not, or nearly") << stampLike << stampLike;
    QTest::newRow("empty line") << QStringList{QString(), QStringLiteral("x")}
                                << QStringList{QString(), QStringLiteral("x")};
    // The emoji takes two UTF-16 units, so this line counts as 7 characters, in the same units as
    // QString::size(), against which the store's count is compared.
    QTest::newRow("characters beyond the BMP and controls")
        << QStringList{QStringLiteral("a\U0001F600b\tc\x01")}
        << QStringList{QStringLiteral("a\U0001F600b\tc\x01")};
    // The pair \r\n must count as one break; taken as two it would leave an empty line between "c"
    // and "d". U+2029 is Unicode's paragraph separator.
    QTest::newRow("line breaks start new lines")
        << QStringList{QStringLiteral("a\nb\rc\r\nd") + QChar(0x2029) + QStringLiteral("e")}
        << QStringList{"a", "b", "c", "d", "e"};
    QTest::newRow("across the store's blocks") << numbered(9000) << numbered(9000);
}

// The view is never shown and no events are run, so lines must be readable as soon as append()
// returns, before any layout.
void TestLineView::linesReadBackExactlyAsShown() {
    QFETCH(QStringList, appended);
    QFETCH(QStringList, lines);
    LineView view;
    for (const QString &l : appended)
        view.append(l);
    QCOMPARE(view.lineCount(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(view.line(i), lines.at(i));
    // Lines are joined by one \n with none after the last, so an empty line followed by "x" makes
    // a text of 2 characters.
    const QString all = lines.join(QLatin1Char('\n'));
    QCOMPARE(view.text(), all);
    QCOMPARE(view.store().characterCount(), all.size());
    // Where each line begins in the whole text, and which line an offset falls in.
    const qsizetype last = lines.size() - 1;
    // The last line starts its own length before the end of the text. For "a" to "e" the text has
    // 9 characters and the last line starts at 8.
    QCOMPARE(view.store().lineStart(last), all.size() - lines.last().size());
    QCOMPARE(view.store().lineAt(all.size() - lines.last().size()), last);
    if (last > 0)
        QCOMPARE(view.store().lineAt(all.size() - lines.last().size() - 1), last - 1);
}

// Covers the view at its end, scrolled away from it, and not yet filled. A list shorter than the
// page counts as being at its end, so it starts to follow once it grows past the page.
void TestLineView::viewFollowsTheNewestLineUnlessScrolledUp_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("scrollTo"); // -1: left at the end
    QTest::addColumn<int>("added");
    QTest::addColumn<bool>("follows");
    QTest::addColumn<int>("firstShown"); // when it does not follow
    QTest::newRow("at the end: follows") << 100 << -1 << 10 << true << 0;
    QTest::newRow("scrolled up: stays") << 100 << 20 << 10 << false << 20;
    QTest::newRow("scrolled to the top: stays") << 100 << 0 << 500 << false << 0;
    QTest::newRow("list not yet full: from the top") << 3 << -1 << 2 << true << 0;
    QTest::newRow("filling up: follows") << 8 << -1 << 30 << true << 0;
}

void TestLineView::viewFollowsTheNewestLineUnlessScrolledUp() {
    QFETCH(int, before);
    QFETCH(int, scrollTo);
    QFETCH(int, added);
    QFETCH(bool, follows);
    QFETCH(int, firstShown);
    Shown s(numbered(before));
    if (scrollTo >= 0)
        s.view.verticalScrollBar()->setValue(scrollTo);
    s.add(numbered(added, before));
    const qsizetype total = before + added;
    QCOMPARE(s.view.isAtEnd(), follows);
    if (follows) {
        QCOMPARE(s.view.firstVisibleLine(), std::max<qsizetype>(0, total - s.view.pageRows()));
        // The newest line must be in sight down to its bottom edge, not cut off by the end of the
        // viewport.
        QVERIFY(s.view.lineRect(total - 1).bottom() < s.view.viewport()->height());
    } else {
        QCOMPARE(s.view.firstVisibleLine(), qsizetype(firstShown));
    }
}

// The filter goes on after the first fifty lines have been laid out, and no events run between the
// appends and the first checks, so the seven lines make up one pass.
void TestLineView::linesOfOnePassArePaintedOnceAfterThePass() {
    Shown s(numbered(50));
    PaintCounter counter;
    s.view.viewport()->installEventFilter(&counter);
    const int maximum = s.view.verticalScrollBar()->maximum();
    for (const QString &l : numbered(7, 50))
        s.view.append(l);
    // Appending lays nothing out: the scroll bar moves when the pass is over.
    QCOMPARE(s.view.verticalScrollBar()->maximum(), maximum);
    QCOMPARE(counter.paints, 0);
    for (int i = 0; i < 5; ++i) // the update, then the paint it asks for
        QApplication::processEvents();
    QCOMPARE(counter.paints, 1);
    // One step of the scroll bar is one line, so seven lines raise the maximum by exactly 7.
    QCOMPARE(s.view.verticalScrollBar()->maximum(), maximum + 7);
    QVERIFY(s.view.isAtEnd());
}

// "first" and "last" are line numbers, both included. A triple click takes a whole line and makes
// it the anchor that later shift steps extend from.
void TestLineView::mouseAndKeysSelectLinesAndCtrlCCopiesThem_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("triple click one line") << "triple-click 3" << 3 << 3;
    QTest::newRow("shift-click below extends") << "triple-click 2, shift-click 5" << 2 << 5;
    QTest::newRow("shift-click above extends") << "triple-click 6, shift-click 1" << 1 << 6;
    QTest::newRow("shift-click moves the far end only")
        << "triple-click 4, shift-click 7, shift-click 2" << 2 << 4;
    QTest::newRow("drag down") << "triple-drag 1 to 4" << 1 << 4;
    QTest::newRow("drag up") << "triple-drag 5 to 2" << 2 << 5;
    QTest::newRow("shift+down extends by a line") << "triple-click 2, shift+down, shift+down" << 2 << 4;
    QTest::newRow("ctrl+a selects all") << "ctrl+a" << 0 << 19;
}

// Each gesture is split at ", " into steps and each step at blanks into words. In "triple-drag 1
// to 4" the places are words 1 and 3, as word 2 is "to".
void TestLineView::mouseAndKeysSelectLinesAndCtrlCCopiesThem() {
    QFETCH(QString, gesture);
    QFETCH(int, first);
    QFETCH(int, last);
    const QStringList lines = numbered(20);
    Shown s(lines);
    s.view.verticalScrollBar()->setValue(0);
    QWidget *vp = s.view.viewport();
    s.view.setFocus();
    for (const QString &step : gesture.split(QStringLiteral(", "))) {
        const QStringList w = step.split(QLatin1Char(' '));
        if (w.at(0) == QLatin1String("triple-click"))
            tripleClick(vp, s.at(w.at(1).toInt()));
        else if (w.at(0) == QLatin1String("shift-click"))
            QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, s.at(w.at(1).toInt()));
        else if (w.at(0) == QLatin1String("shift+down"))
            QTest::keyClick(&s.view, Qt::Key_Down, Qt::ShiftModifier);
        else if (w.at(0) == QLatin1String("ctrl+a"))
            QTest::keyClick(&s.view, Qt::Key_A, Qt::ControlModifier);
        else if (w.at(0) == QLatin1String("triple-drag")) {
            // The third press is left down so that the drag goes on from it in whole lines;
            // dragTo() then sends the move and the release.
            tripleClick(vp, s.at(w.at(1).toInt()), true);
            dragTo(vp, s.at(w.at(3).toInt()));
        }
    }
    QVERIFY(s.view.hasSelection());
    QCOMPARE(s.view.selectionFirst(), qsizetype(first));
    QCOMPARE(s.view.selectionLast(), qsizetype(last));
    // Emptied first, so that text left by an earlier row can't pass for a copy that never
    // happened.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&s.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             lines.mid(first, last - first + 1).join(QLatin1Char('\n')));
}

namespace {
const QStringList kJournal{
    QStringLiteral("2026-12-16 10:00:05 모션(3, 2, 7, 0) 이동 완료(01.23 sec)"),
    QStringLiteral("    (23 = 3번 모터 이상)"),
    QStringLiteral("2026-12-16 10:00:07 통신 끊김"),
    QStringLiteral("2026-12-16 10:00:09 통신 재연결 (00:00:02)"),
    QStringLiteral("2026-12-16 10:00:11 상태 읽기 성공"),
};
} // namespace

// A place is the boundary before a character, so a selection from 1:5 to 1:7 holds characters 5
// and 6, "23". An empty "copied" means that nothing may be selected.
void TestLineView::mouseAndKeysSelectCharactersAndCtrlCCopiesExactlyThem_data() {
    // Places are "line:column"; a gesture is steps joined by ", ".
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("copied");
    const QStringList &j = kJournal;
    QTest::newRow("drag within a line: a time") << "drag 0:11 to 0:19" << j[0].mid(11, 8);
    QTest::newRow("drag backwards within a line") << "drag 1:7 to 1:5" << QStringLiteral("23");
    QTest::newRow("drag across lines") << "drag 0:42 to 1:8" << j[0].mid(42) + "\n" + j[1].left(8);
    QTest::newRow("drag backwards across lines")
        << "drag 2:5 to 0:30" << j[0].mid(30) + "\n" + j[1] + "\n" + j[2].left(5);
    QTest::newRow("a click alone selects nothing") << "click 1:5" << QString();
    QTest::newRow("shift-click extends by characters")
        << "click 1:5, shift-click 1:7" << QStringLiteral("23");
    QTest::newRow("shift+right, twice") << "click 1:5, shift+right, shift+right" << QStringLiteral("23");
    // From column 2 two steps reach the line's start and the third crosses the break, which counts
    // as one character. The selection is then the break and two blanks.
    QTest::newRow("shift+left over the line break")
        << "click 1:2, shift+left, shift+left, shift+left" << QStringLiteral("\n  ");
    // The click lands before "sec)", the last four characters. Four steps take those and the fifth
    // takes the line break.
    QTest::newRow("shift+right over the line break") << "click 0:" + QString::number(j[0].size() - 4) +
                                                            ", shift+right, shift+right, shift+right, "
                                                            "shift+right, shift+right"
                                                     << QStringLiteral("sec)\n");
    QTest::newRow("shift+down keeps the column")
        << "click 2:11, shift+down" << j[2].mid(11) + "\n" + j[3].left(11);
    QTest::newRow("shift+up keeps the column")
        << "click 4:11, shift+up" << j[3].mid(11) + "\n" + j[4].left(11);
    QTest::newRow("shift+end to the line's end") << "click 3:20, shift+end" << j[3].mid(20);
    QTest::newRow("shift+home to the line's start") << "click 3:10, shift+home" << j[3].left(10);
    QTest::newRow("ctrl+shift+end to the text's end")
        << "click 3:20, ctrl+shift+end" << j[3].mid(20) + "\n" + j[4];
    // The drag selects "23 " with its blank, and its end at column 8 is the one that moves. One
    // step back leaves "23".
    QTest::newRow("shift+left after a drag moves its far end")
        << "drag 1:5 to 1:8, shift+left" << QStringLiteral("23");
    QTest::newRow("double click: a time") << "dclick 0:13" << QStringLiteral("10:00:05");
    QTest::newRow("double click: a date") << "dclick 0:3" << QStringLiteral("2026-12-16");
    QTest::newRow("double click: an alarm code") << "dclick 1:5" << QStringLiteral("23");
    QTest::newRow("double click: a travel time") << "dclick 0:44" << QStringLiteral("01.23");
    QTest::newRow("double click: a Korean word") << "dclick 0:21" << QStringLiteral("모션");
    QTest::newRow("double click and drag takes whole words")
        << "ddrag 0:13 to 0:21" << QStringLiteral("10:00:05 모션");
    QTest::newRow("double click and drag back takes whole words")
        << "ddrag 3:21 to 2:13" << j[2].mid(11) + "\n" + j[3].left(22);
}

// Runs the steps on five lines, which fit the page, so the view needs no scrolling to reach a
// place.
void TestLineView::mouseAndKeysSelectCharactersAndCtrlCCopiesExactlyThem() {
    QFETCH(QString, gesture);
    QFETCH(QString, copied);
    Shown s(kJournal);
    QWidget *vp = s.view.viewport();
    s.view.setFocus();
    auto place = [&](const QString &lc) {
        const QStringList p = lc.split(QLatin1Char(':'));
        return placeOf(s.view, p.at(0).toInt(), p.at(1).toInt());
    };
    for (const QString &step : gesture.split(QStringLiteral(", "))) {
        const QStringList w = step.split(QLatin1Char(' '));
        const QString &what = w.at(0);
        if (what == QLatin1String("click"))
            QTest::mouseClick(vp, Qt::LeftButton, {}, place(w.at(1)));
        else if (what == QLatin1String("shift-click"))
            QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, place(w.at(1)));
        else if (what == QLatin1String("dclick")) {
            QTest::mouseClick(vp, Qt::LeftButton, {}, place(w.at(1)));
            QTest::mouseDClick(vp, Qt::LeftButton, {}, place(w.at(1)));
            // Ends the double click. The "ddrag" step has no release here because the button must
            // stay down until dragTo() lets it go.
            QTest::mouseRelease(vp, Qt::LeftButton, {}, place(w.at(1)));
        } else if (what == QLatin1String("drag")) {
            QTest::mousePress(vp, Qt::LeftButton, {}, place(w.at(1)));
            dragTo(vp, place(w.at(3)));
        } else if (what == QLatin1String("ddrag")) {
            QTest::mouseClick(vp, Qt::LeftButton, {}, place(w.at(1)));
            QTest::mouseDClick(vp, Qt::LeftButton, {}, place(w.at(1)));
            dragTo(vp, place(w.at(3)));
        } else {
            static const QHash<QString, Qt::Key> keys{
                {"shift+left", Qt::Key_Left},   {"shift+right", Qt::Key_Right}, {"shift+up", Qt::Key_Up},
                {"shift+down", Qt::Key_Down},   {"shift+home", Qt::Key_Home},   {"shift+end", Qt::Key_End},
                {"ctrl+shift+end", Qt::Key_End}};
            // An unknown step fails by name here; value() would otherwise return a default key and
            // the row would test something else.
            QVERIFY2(keys.contains(what), qPrintable(what));
            const Qt::KeyboardModifiers mods = what.startsWith(QLatin1String("ctrl"))
                                                   ? Qt::ShiftModifier | Qt::ControlModifier
                                                   : Qt::ShiftModifier;
            QTest::keyClick(&s.view, keys.value(what), mods);
        }
    }
    QCOMPARE(s.view.hasSelection(), !copied.isEmpty());
    QCOMPARE(s.view.selectedText(), copied);
    // Known text goes on the clipboard first, so that Ctrl+C with nothing selected is shown to
    // leave it as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&s.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied.isEmpty() ? QStringLiteral("before") : copied);
}

void TestLineView::lineWiderThanTheListShowsWholeInItsTooltip_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("scrolledToTheEnd");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a wide line") << 1 << false << true;
    QTest::newRow("a wide line scrolled to its end") << 1 << true << true;
    QTest::newRow("a line that fits") << 0 << false << false;
    QTest::newRow("a line that fits, the list scrolled aside") << 0 << true << true;
    QTest::newRow("below the last line") << 3 << false << false;
}

void TestLineView::lineWiderThanTheListShowsWholeInItsTooltip() {
    QFETCH(int, line);
    QFETCH(bool, scrolledToTheEnd);
    QFETCH(bool, shown);
    const QStringList lines{QStringLiteral("2026-12-16 10:00:05 통신 끊김"),
                            QStringLiteral("2026-12-16 10:00:09 통신 재연결 (00:00:02) "
                                           "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
                            QStringLiteral("short")};
    Shown s(lines);
    if (scrolledToTheEnd)
        s.view.horizontalScrollBar()->setValue(s.view.horizontalScrollBar()->maximum());
    // The wide line must really be wider than the view; on a font where it fitted, the rows would
    // prove nothing.
    QVERIFY(s.view.horizontalScrollBar()->maximum() > 0);
    QWidget *vp = s.view.viewport();
    const QPoint at = line < lines.size() ? s.at(line) : QPoint(10, s.view.lineRect(2).bottom() + 4);
    // The help event goes straight to the viewport, which avoids waiting for the delay before a
    // tooltip under a resting pointer.
    QHelpEvent help(QEvent::ToolTip, at, vp->mapToGlobal(at));
    QApplication::sendEvent(vp, &help);
    if (shown) {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), lines.at(line));
    } else {
        // A new event counts as accepted, so this holds only if the view has refused it.
        QVERIFY(!help.isAccepted());
        QVERIFY(!QToolTip::isVisible() || (line < lines.size() && QToolTip::text() != lines.at(line)));
    }
    QToolTip::hideText();
}

void TestLineView::contextMenuCopiesAndSelectsAll() {
    const QStringList lines = numbered(4);
    Shown s(lines);
    // The menu is made without a parent, so the unique_ptr is its sole owner and deletes it.
    std::unique_ptr<QMenu> menu(s.view.createContextMenu(nullptr));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("복사"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("모두 선택"));
    QVERIFY(!actions.at(0)->isEnabled()); // nothing selected yet
    QVERIFY(actions.at(1)->isEnabled());
    actions.at(1)->trigger();
    QCOMPARE(s.view.selectedText(), lines.join(QLatin1Char('\n')));

    // A new menu is made now that lines are selected, and its copy entry must be enabled from the
    // start.
    menu.reset(s.view.createContextMenu(nullptr));
    QVERIFY(menu->actions().at(0)->isEnabled());
    QGuiApplication::clipboard()->clear();
    menu->actions().at(0)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));
}

// Keys without Shift scroll the view. With ten rows to a page and 200 lines the top goes from 190
// to 189 by Up and to 179 by Page Up.
void TestLineView::keysScrollTheList() {
    Shown s(numbered(200));
    s.view.setFocus();
    const qsizetype end = s.view.firstVisibleLine();
    QCOMPARE(end, 200 - s.view.pageRows());
    QTest::keyClick(&s.view, Qt::Key_Up);
    QCOMPARE(s.view.firstVisibleLine(), end - 1);
    QTest::keyClick(&s.view, Qt::Key_PageUp);
    QCOMPARE(s.view.firstVisibleLine(), end - 1 - s.view.pageRows());
    QTest::keyClick(&s.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(s.view.firstVisibleLine(), 0);
    // Scrolled up, a new line leaves the view where it is; End goes back and it follows again.
    s.add(numbered(1, 200));
    QCOMPARE(s.view.firstVisibleLine(), 0);
    QTest::keyClick(&s.view, Qt::Key_End, Qt::ControlModifier);
    s.add(numbered(1, 201));
    // 200 lines and the two added since make 202. The last came after End, so the view must have
    // moved along with it.
    QCOMPARE(s.view.firstVisibleLine(), 202 - s.view.pageRows());
    // A jump anywhere in the list shows that line at the top.
    s.view.scrollToLine(77);
    QCOMPARE(s.view.firstVisibleLine(), 77);
    QCOMPARE(s.view.lineAt(s.at(77)), 77);
}

void TestLineView::widestLineCanBeScrolledIntoView() {
    const QString wide =
        QStringLiteral("2026-12-16 10:00:00 ") + QString(120, QChar(0xAC00)) + QStringLiteral("(01.23 sec)");
    Shown s({QStringLiteral("short"), wide, QStringLiteral("short again")});
    QScrollBar *h = s.view.horizontalScrollBar();
    QVERIFY(h->maximum() > 0);
    // Text begins kMargin from the left, so its right edge is at its width plus kMargin. Scrolled
    // fully right, the view shows up to the bar's maximum plus the viewport's width, which must
    // reach that edge.
    const qreal needed = QFontMetricsF(s.view.font()).horizontalAdvance(wide) + LineView::kMargin;
    QVERIFY2(
        h->maximum() + s.view.viewport()->width() >= needed,
        qPrintable(
            QStringLiteral("%1 + %2 < %3").arg(h->maximum()).arg(s.view.viewport()->width()).arg(needed)));
}

void TestLineView::clearEmptiesTheListAndItFillsAgain() {
    Shown s(numbered(20000));
    // Everything is selected before clearing, so that a selection left pointing at lines that are
    // gone would show.
    s.view.selectAll();
    s.view.clear();
    QCOMPARE(s.view.lineCount(), 0);
    QVERIFY(!s.view.hasSelection());
    QCOMPARE(s.view.text(), QString());
    // Unlike after append(), no events are run before these checks: clear() must reset both scroll
    // bars at once.
    QCOMPARE(s.view.verticalScrollBar()->maximum(), 0);
    QCOMPARE(s.view.horizontalScrollBar()->maximum(), 0);
    // The new lines start at number 7, so a first line left from the old list, number 0, can't be
    // taken for the new one.
    s.add(numbered(30, 7));
    QCOMPARE(s.view.lineCount(), 30);
    QCOMPARE(s.view.line(0), numbered(1, 7).first());
    QVERIFY(s.view.isAtEnd());
}

// Characters of the first line are at 0 to 3 and its break at 4. Offset 5 is both the start of the
// empty line and its break, and 11, one past the last character, still belongs to the last line.
void TestLineView::assistiveTechnologyReadsTheLinesAsText_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("line"); // the line LineBoundary gives at offset
    // Lines of 4, 0 and 5 characters: "abcd\n\nefghi".
    QTest::newRow("first character") << 0 << 0;
    QTest::newRow("inside the first line") << 2 << 0;
    QTest::newRow("on the first line break") << 4 << 0;
    QTest::newRow("the empty line") << 5 << 1;
    QTest::newRow("start of the last line") << 6 << 2;
    QTest::newRow("last character") << 10 << 2;
    QTest::newRow("end of the text") << 11 << 2;
}

void TestLineView::assistiveTechnologyReadsTheLinesAsText() {
    QFETCH(int, offset);
    QFETCH(int, line);
    const QStringList lines{QStringLiteral("abcd"), QString(), QStringLiteral("efghi")};
    // Each start is the one before plus that line's length and its break: 0, 0 + 4 + 1 = 5, 5 + 0
    // + 1 = 6.
    const int starts[3] = {0, 5, 6};
    Shown s(lines);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&s.view);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::EditableText);
    QVERIFY(a->state().readOnly);
    QVERIFY(a->state().multiLine);
    QAccessibleTextInterface *t = a->textInterface();
    QVERIFY(t);
    const QString all = lines.join(QLatin1Char('\n'));
    QCOMPARE(t->characterCount(), all.size());
    QCOMPARE(t->text(0, t->characterCount()), all);
    QCOMPARE(a->text(QAccessible::Value), all);
    // The end is held to the text's length: from offset 10 it is 11, and one character is read.
    QCOMPARE(t->text(offset, std::min(offset + 3, int(all.size()))), all.mid(offset, 3));

    int start = -1, end = -1;
    QCOMPARE(t->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), lines.at(line));
    QCOMPARE(start, starts[line]);
    // The end is exclusive and leaves the break out: the first line runs from 0 to 4, and the
    // empty line starts and ends at 5.
    QCOMPARE(end, starts[line] + int(lines.at(line).size()));
    const QString after = t->textAfterOffset(offset, QAccessible::LineBoundary, &start, &end);
    // Past either end of the list there is no neighbour, and the answer is an empty text.
    QCOMPARE(after, line < 2 ? lines.at(line + 1) : QString());
    const QString before = t->textBeforeOffset(offset, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(before, line > 0 ? lines.at(line - 1) : QString());
    if (offset < all.size())
        QCOMPARE(t->textAtOffset(offset, QAccessible::CharBoundary, &start, &end), all.mid(offset, 1));

    // The selection, in offsets of the text, set and read back character by character.
    QCOMPARE(t->selectionCount(), 0);
    t->setSelection(0, 1, 7);
    QCOMPARE(s.view.selectionFirst(), 0);
    QCOMPARE(s.view.selectionLast(), 2);
    QCOMPARE(s.view.selectedText(), all.mid(1, 6));
    t->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 7);
    QCOMPARE(t->cursorPosition(), 7);
}

void TestLineView::assistiveTechnologyHearsOfTheCaretTheSelectionAndTheClearing() {
    QList<Heard> heard;
    g_heard = &heard;
    // The notifier is set before the view is made, so that the insertion of its first lines is
    // heard too.
    LineView::setAccessibleNotifier(hear);
    Shown s(kJournal);
    QAccessibleTextInterface *t = QAccessible::queryAccessibleInterface(&s.view)->textInterface();
    const QString all = kJournal.join(QLatin1Char('\n'));
    // Five lines appended in one pass are told as one insertion of the whole text, breaks
    // included.
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard.last().type, QAccessible::TextInserted);
    QCOMPARE(heard.last().first, 0);
    QCOMPARE(heard.last().second, int(all.size()));
    // The first line has 51 characters and its break adds one, so column 5 of the second line is
    // offset 57.
    const int at = int(kJournal[0].size()) + 1 + 5; // the alarm code "23" of the second line

    heard.clear();
    QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, placeOf(s.view, 1, 5));
    // With nothing selected before or after, the click may report the caret and no selection
    // change.
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard.last().type, QAccessible::TextCaretMoved);
    QCOMPARE(heard.last().first, at);
    QCOMPARE(t->cursorPosition(), at);

    heard.clear();
    QTest::keyClick(&s.view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&s.view, Qt::Key_Right, Qt::ShiftModifier);
    // Each key press reports the selection and then the caret, so entries 2 and 3 belong to the
    // second press. The selection then runs from 57 to 59, with the caret at 59.
    QCOMPARE(heard.size(), 4);
    QCOMPARE(heard.at(2).type, QAccessible::TextSelectionChanged);
    QCOMPARE(heard.at(2).first, at);
    QCOMPARE(heard.at(2).second, at + 2);
    QCOMPARE(heard.at(3).type, QAccessible::TextCaretMoved);
    QCOMPARE(heard.at(3).first, at + 2);
    int start = -1, end = -1;
    t->selection(0, &start, &end);
    QCOMPARE(start, at);
    QCOMPARE(end, at + 2);

    // Clearing removes, by its real length, all the text the screen reader was given.
    heard.clear();
    s.view.clear();
    // Other events may follow the clearing, so no count is fixed, but the removal must come first.
    QVERIFY(!heard.isEmpty());
    QCOMPARE(heard.first().type, QAccessible::TextRemoved);
    QCOMPARE(heard.first().first, 0);
    QCOMPARE(heard.first().second, int(all.size()));
    QCOMPARE(t->characterCount(), 0);
    // A list filled again is told as new text from the start.
    heard.clear();
    s.add({QStringLiteral("again")});
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard.first().type, QAccessible::TextInserted);
    QCOMPARE(heard.first().first, 0);
    QCOMPARE(heard.first().second, 5);

    LineView::setAccessibleNotifier(nullptr);
    // The pointer holds the address of a list local to this test, so it must not stay set once the
    // test has returned.
    g_heard = nullptr;
}

// QTEST_MAIN supplies main() with the QApplication that widgets need. The .moc include below it is
// needed because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestLineView)
#include "tst_lineview.moc"
