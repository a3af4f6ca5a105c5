/*
 * Measures a sample line in the list's own font and widens the whole window by what the list
 * lacks.
 */
#include "main/journalwidth.h"

#include "journal/timetext.h"
#include "link/protocol.h"
#include "main/fmmain.h"
#include "platform/clock.h"

#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>

void fitJournalWidth(TFmMain &w) {
    // Settles pending layout changes first, as list->width() below could otherwise be stale.
    if (w.layout())
        w.layout()->activate();
    // Each 0x0c byte is 12, so two digits.
    const QByteArray widestReply("S\x0c\x0c\x0cR1E", 7);
    const QString line = platform::timeStamp() + wire::motionDoneText(widestReply) + QStringLiteral("(") +
                         journal::secondsText(10.0) + QStringLiteral(" sec)");
    LineView *list = w.Memo_Time;
    const int margins =
        2 * LineView::kMargin + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + 4;
    const int need = QFontMetrics(list->font()).horizontalAdvance(line) + margins;
    const int missing = need - list->width();
    if (missing <= 0)
        return;
    int width = w.width() + missing;
    // resize() excludes the frame: 1024 free pixels less a 16-pixel frame allow 1008, possibly
    // under the present width.
    if (const QScreen *screen = w.screen())
        width = qMin(width, screen->availableGeometry().width() - (w.frameGeometry().width() - w.width()));
    if (width > w.width())
        w.resize(width, w.height());
}
