/*
 * Builds each text from fixed Korean words and the values passed in, and keeps no state. The two
 * HTML answers share one page frame, and the three journal lines share one pattern: the time
 * stamp, then the event.
 */
#include "remote/remotetext.h"

namespace remote {

QString checkBoxText() {
    return QStringLiteral("원격 보기");
}

QString checkBoxHint(const QString &address) {
    return QStringLiteral("다른 자리의 브라우저에서 볼 수 있는 읽기 전용 상태 페이지를 엽니다 (주소 %1). "
                          "페이지에서는 장비를 움직이거나 설정을 바꿀 수 없습니다.")
        .arg(address);
}

QString portBoxHint() {
    return QStringLiteral("상태 페이지의 포트");
}

QString linkBoxHint() {
    return QStringLiteral("이 링크(토큰 포함)로 상태 페이지를 엽니다. 토큰은 시작할 때마다 새로 만들어지고, "
                          "Morvik을 닫으면 페이지도 닫힙니다.");
}

QString startLine(const QString &stamp, const QString &url) {
    // The stamp is joined without a separator, so a space after it has to be part of the stamp.
    return stamp + QStringLiteral("원격 보기 시작 : ") + url;
}

QString stopLine(const QString &stamp) {
    return stamp + QStringLiteral("원격 보기 끝");
}

QString failLine(const QString &stamp, const QString &where, const QString &why) {
    return stamp + QStringLiteral("원격 보기 실패 : ") + where + QStringLiteral(" (") + why +
           QStringLiteral(")");
}

namespace {
// The text goes into the markup unescaped. Both callers pass fixed words, one with a number in it;
// other text would need escaping first.
QString smallPage(const QString &text) {
    return QStringLiteral(
               "<!doctype html><html lang=\"ko\"><head><meta charset=\"utf-8\"><title>Morvik</title>"
               "</head><body><p>") +
           text + QStringLiteral("</p></body></html>\n");
}
} // namespace

QString unauthorizedPage() {
    return smallPage(QStringLiteral("이 주소는 Morvik 창에 표시된 링크로 여세요"));
}

QString tooManyRequestsPage(qint64 seconds) {
    return smallPage(
        QStringLiteral("토큰 없는 요청이 너무 많습니다. %1초 뒤에 Morvik 창에 표시된 링크로 여세요")
            .arg(seconds));
}

} // namespace remote
