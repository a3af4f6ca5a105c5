// The status page's pure parts: the request parser and its limits, the token, the block of an
// address that guesses, the fixed routes, the --serve address, and the page's data.
#include "remote/access.h"
#include "remote/http.h"
#include "remote/pagedata.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using remote::RequestParser;
using State = RequestParser::State;

// Exercises the status page's helpers on plain bytes and given clock times, with no socket open.
// RequestParser turns bytes into a request: feed adds bytes, and next moves on to a request
// already buffered. The path, query, cookie and authorization it separates are the kinds of value
// that the route, credential and redirect helpers take. Each test makes its own parser, block list
// or token file, so nothing carries over. Route is declared to the metatype system because it is
// the type of a test-data column.
Q_DECLARE_METATYPE(remote::Route)

namespace {
// Feeds bytes in chunks of `chunk` (0: all at once); returns the state after the last chunk.
State feedInChunks(RequestParser &p, const QByteArray &bytes, int chunk) {
    // This is also the answer for empty bytes with a chunk size, as feed is then never called.
    State s = State::Incomplete;
    if (chunk <= 0)
        return p.feed(bytes);
    // mid cuts the last chunk short at the end. Earlier states are overwritten, so Complete comes
    // back only if the last chunk leaves the parser there.
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        s = p.feed(bytes.mid(at, chunk));
    return s;
}
} // namespace

class TestRemoteHttp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parserTakesWhatThePageNeedsAndRefusesTheRest_data();
    void parserTakesWhatThePageNeedsAndRefusesTheRest();
    void parserGivesTheSameAnswerWhateverTheChunks();
    void pipelinedRequestsComeOneAfterTheOther();
    void parserNeverHoldsMoreThanItsLimit();
    void credentialsAreFoundWhereTheyAreSent_data();
    void credentialsAreFoundWhereTheyAreSent();
    void tokensAreRandomAndComparedWhole_data();
    void tokensAreRandomAndComparedWhole();
    void blocklistBlocksFiveWrongTokensWithinAMinute();
    void blocklistForgetsUnblockedAddressesFirst();
    void onlyFixedRoutesAreKnown_data();
    void onlyFixedRoutesAreKnown();
    void serveOptionDefaultsToThisPcOnly_data();
    void serveOptionDefaultsToThisPcOnly();
    void journalLinesAfterNAreTheNewestAtMost();
    void aTokenFileIsMadeOnceAndKeptByItsOwnerOnly_data();
    void aTokenFileIsMadeOnceAndKeptByItsOwnerOnly();
    void hostNamesThisPcOrNot_data();
    void hostNamesThisPcOrNot();
    void theBenchAnswersToItsOwnNamesOnly_data();
    void theBenchAnswersToItsOwnNamesOnly();
    void aRedirectStaysOnThisSite_data();
    void aRedirectStaysOnThisSite();
    void aBodyOfUnknownLengthGoesInChunks();
    void statusJsonHasTheAgreedFields();
};

// Requests with a byte that ends a C string in their midst; their lengths are taken from the arrays.
static const char kNulHeader[] = "GET / HTTP/1.1\r\nA: b\0c\r\n\r\n";
// The first bytes are those of a TLS handshake record. The closing blank line gives the parser an
// end of head, so the bytes are judged at once instead of waiting for more.
static const char kTlsHello[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\r\n\r\n";

// Status is read only for a failed row, path and keepAlive only for a complete one; in the other
// rows those columns are fillers.
void TestRemoteHttp::parserTakesWhatThePageNeedsAndRefusesTheRest_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("state");  // 0 incomplete, 1 complete, 2 failed
    QTest::addColumn<int>("status"); // when failed
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("keepAlive");

    // The 36 other bytes are 16 for the request line, 9 for "Host: a" with its line end, 7 for the
    // name X-Pad with colon and blank, 2 for the pad's line end and 2 for the closing blank line.
    const QByteArray pad = "X-Pad: " + QByteArray(8192 - 36, 'a') + "\r\n"; // makes the head exactly 8 KiB
    // The query is split off at the question mark, so it never reaches the route lookup as part of
    // the path. HTTP/1.1 keeps the connection unless told otherwise.
    QTest::newRow("a plain GET") << QByteArray("GET /api/status?x=1 HTTP/1.1\r\nHost: a\r\n\r\n") << 1 << 0
                                 << QByteArray("/api/status") << true;
    QTest::newRow("HTTP/1.0 closes after the answer")
        << QByteArray("GET / HTTP/1.0\r\n\r\n") << 1 << 0 << QByteArray("/") << false;
    // The value is matched without regard to case.
    QTest::newRow("Connection: close closes")
        << QByteArray("GET / HTTP/1.1\r\nConnection: Close\r\n\r\n") << 1 << 0 << QByteArray("/") << false;
    QTest::newRow("bare line feeds are taken")
        << QByteArray("HEAD /x HTTP/1.1\nHost: a\n\n") << 1 << 0 << QByteArray("/x") << true;
    QTest::newRow("blank lines before the request are skipped")
        << QByteArray("\r\n\r\nGET / HTTP/1.1\r\n\r\n") << 1 << 0 << QByteArray("/") << true;
    // The parser judges form only, so an unusual method is no parse failure.
    QTest::newRow("any method is read, answering it is the server's")
        << QByteArray("DELETE / HTTP/1.1\r\n\r\n") << 1 << 0 << QByteArray("/") << true;
    QTest::newRow("Content-Length 0 is no body")
        << QByteArray("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 1 << 0 << QByteArray("/") << true;
    QTest::newRow("a head of exactly 8 KiB is taken")
        << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n" + pad + "\r\n") << 1 << 0 << QByteArray("/") << true;
    // One more letter in Host makes the head 8193 bytes; the pad is the same as in the row above.
    QTest::newRow("a head one byte over 8 KiB is 431")
        << QByteArray("GET / HTTP/1.1\r\nHost: ab\r\n" + pad + "\r\n") << 2 << 431 << QByteArray() << true;
    // 16 + 8200 bytes are over the limit with no blank line in sight, so the parser gives up
    // rather than wait.
    QTest::newRow("8 KiB without an end is 431")
        << QByteArray("GET / HTTP/1.1\r\n" + QByteArray(8200, 'a')) << 2 << 431 << QByteArray() << true;
    // Only the blank line is missing; under the limit that is a wait, not a failure.
    QTest::newRow("a head not yet ended waits")
        << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n") << 0 << 0 << QByteArray() << true;
    QTest::newRow("a body is 413") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello") << 2
                                   << 413 << QByteArray() << true;
    // No body bytes follow here: the header alone decides the refusal.
    QTest::newRow("a chunked body is 413")
        << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 2 << 413 << QByteArray()
        << true;
    QTest::newRow("a length that is no number is 400")
        << QByteArray("GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << 2 << 400 << QByteArray() << true;
    // Two lengths are refused even when they agree, and even though a single 0 is accepted above.
    QTest::newRow("two lengths are 400")
        << QByteArray("GET / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n") << 2 << 400
        << QByteArray() << true;
    // The target has to begin with a slash, the only form the fixed routes can match.
    QTest::newRow("an absolute target is 400")
        << QByteArray("GET http://a/ HTTP/1.1\r\n\r\n") << 2 << 400 << QByteArray() << true;
    QTest::newRow("an asterisk target is 400")
        << QByteArray("OPTIONS * HTTP/1.1\r\n\r\n") << 2 << 400 << QByteArray() << true;
    // The extra blank makes four words of a request line that must have three.
    QTest::newRow("a blank in the target is 400")
        << QByteArray("GET /a b HTTP/1.1\r\n\r\n") << 2 << 400 << QByteArray() << true;
    // The two bytes are a UTF-8 letter; in a target it would have to be percent-encoded.
    QTest::newRow("a byte above ASCII in the target is 400")
        << QByteArray("GET /\xc3\xa9 HTTP/1.1\r\n\r\n") << 2 << 400 << QByteArray() << true;
    // A well-formed version that is not spoken gets 505, while a request line without one gets 400
    // in the next row.
    QTest::newRow("HTTP/2.0 is 505") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 2 << 505 << QByteArray()
                                     << true;
    QTest::newRow("no version is 400") << QByteArray("GET /\r\n\r\n") << 2 << 400 << QByteArray() << true;
    // A line that begins with a blank would continue the header before it, a form the parser does
    // not join.
    QTest::newRow("a folded header is 400")
        << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n") << 2 << 400 << QByteArray() << true;
    QTest::newRow("a blank before the colon is 400")
        << QByteArray("GET / HTTP/1.1\r\nHost : a\r\n\r\n") << 2 << 400 << QByteArray() << true;
    // The explicit length carries the array past its inner NUL, where a plain C string would end;
    // the minus one drops the terminator.
    QTest::newRow("a NUL in a header is 400")
        << QByteArray(kNulHeader, sizeof kNulHeader - 1) << 2 << 400 << QByteArray() << true;
    QTest::newRow("a lone CR in a line is 400")
        << QByteArray("GET / HTTP/1.1\r\nA: b\rc\r\n\r\n") << 2 << 400 << QByteArray() << true;
    // With two of them it would be unclear which credential counts, so neither is taken.
    QTest::newRow("two Authorization headers are 400")
        << QByteArray("GET / HTTP/1.1\r\nAuthorization: Bearer a\r\nAuthorization: Bearer b\r\n\r\n") << 2
        << 400 << QByteArray() << true;
    QTest::newRow("TLS bytes are 400")
        << QByteArray(kTlsHello, sizeof kTlsHello - 1) << 2 << 400 << QByteArray() << true;
}

void TestRemoteHttp::parserTakesWhatThePageNeedsAndRefusesTheRest() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QByteArray, path);
    QFETCH(bool, keepAlive);
    RequestParser p;
    const State s = p.feed(bytes);
    // The cast ties the table's numbers to the order of the enum's values: reordering State breaks
    // the rows.
    QCOMPARE(int(s), state);
    if (s == State::Failed)
        QCOMPARE(p.status(), status);
    if (s == State::Complete) {
        QCOMPARE(p.request().path, path);
        QCOMPARE(p.request().keepAlive, keepAlive);
    }
}

void TestRemoteHttp::parserGivesTheSameAnswerWhateverTheChunks() {
    const QByteArray request =
        "GET /api/journal?list=time&since=7 HTTP/1.1\r\nHost: a\r\nCookie: morvik_token=ab\r\n"
        "Authorization: Bearer cd\r\n\r\n";
    // Size 1 splits each CR from its LF, and the odd sizes cut names and values at shifting
    // places; 0 is the whole request at once, for comparison.
    for (int chunk : {0, 1, 2, 3, 5, 13}) {
        RequestParser p;
        QCOMPARE(int(feedInChunks(p, request, chunk)), int(State::Complete));
        QCOMPARE(p.request().method, QByteArray("GET"));
        QCOMPARE(p.request().path, QByteArray("/api/journal"));
        QCOMPARE(p.request().query, QByteArray("list=time&since=7"));
        QCOMPARE(p.request().cookie, QByteArray("morvik_token=ab"));
        QCOMPARE(p.request().authorization, QByteArray("Bearer cd"));
        // A completed request leaves none of its own bytes in the buffer, or they would be read as
        // the start of the next one.
        QCOMPARE(p.buffered(), 0);
    }
}

void TestRemoteHttp::pipelinedRequestsComeOneAfterTheOther() {
    RequestParser p;
    // One feed brings two and a half requests, but only the first is reported; the rest waits in
    // the buffer for next.
    QCOMPARE(p.feed("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\nGET /c HT"), State::Complete);
    QCOMPARE(p.request().path, QByteArray("/a"));
    QCOMPARE(p.next(), State::Complete);
    QCOMPARE(p.request().path, QByteArray("/b"));
    // The fragment "GET /c HT" is kept, and the feed below completes it without the start being
    // sent again.
    QCOMPARE(p.next(), State::Incomplete);
    QCOMPARE(p.feed("TP/1.1\r\n\r\n"), State::Complete);
    QCOMPARE(p.request().path, QByteArray("/c"));
    // A request body sent anyway is read as the next request, and fails as one.
    QCOMPARE(p.feed("hello\r\n\r\n"), State::Complete);
    // The feed above still answers for /c, the current request. Only next moves on to the word
    // "hello", which has neither target nor version.
    QCOMPARE(p.next(), State::Failed);
    QCOMPARE(p.status(), 400);
}

void TestRemoteHttp::parserNeverHoldsMoreThanItsLimit() {
    RequestParser p;
    // A million bytes without a line end, in pieces that are each well under the limit.
    for (int i = 0; i < 1000; ++i)
        p.feed(QByteArray(1000, 'a'));
    // The failure stays: the feeds after it neither restart the parser nor change the status.
    QCOMPARE(p.status(), 431);
    // On failure the buffer is emptied and later bytes are dropped, so a client cannot make it
    // grow.
    QCOMPARE(p.buffered(), 0);
    // Many requests in one chunk, more than the limit together, are each read.
    QByteArray many;
    // Each request is about 20 bytes, nearly 21 KB together, so the limit has to apply to one head
    // and not to the whole buffer.
    for (int i = 0; i < 1000; ++i)
        many += "GET /" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n";
    RequestParser q;
    State st = q.feed(many);
    int read = 0;
    // The bound of 2000 ends the loop should next keep reporting Complete without moving on; the
    // number in the path proves that none is skipped or repeated.
    for (; st == State::Complete && read < 2000; st = q.next())
        QCOMPARE(q.request().path, "/" + QByteArray::number(read++));
    QCOMPARE(read, 1000);
    QCOMPARE(st, State::Incomplete);
    QCOMPARE(q.buffered(), 0);
    // What follows a complete request and never ends fails at the limit as any other.
    QCOMPARE(q.feed("GET / HTTP/1.1\r\n\r\n" + QByteArray(3 * remote::kHeaderLimit, 'b')), State::Complete);
    // The complete request in front is delivered first, and the overlong rest is judged only when
    // its turn comes.
    QCOMPARE(q.next(), State::Failed);
    QCOMPARE(q.status(), 431);
}

void TestRemoteHttp::credentialsAreFoundWhereTheyAreSent_data() {
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("fromQuery");
    QTest::addColumn<QByteArray>("fromCookie");
    QTest::addColumn<QByteArray>("fromBearer");
    // The cookie header also holds a token under the name without a port, and that older value
    // must not be picked.
    QTest::newRow("each in its place")
        << QByteArray("a=1&token=ab12") << QByteArray("x=1; morvik_token=old; morvik_token_8080=cd34; y=2")
        << QByteArray("Bearer ef56") << QByteArray("ab12") << QByteArray("cd34") << QByteArray("ef56");
    // %62 is the letter b, so the value is decoded before it is compared.
    QTest::newRow("percent-encoded query value") << QByteArray("token=a%62") << QByteArray() << QByteArray()
                                                 << QByteArray("ab") << QByteArray() << QByteArray();
    // Names are matched whole; a plain search for "token=" would find both of these.
    QTest::newRow("a key that only ends in token is another key")
        << QByteArray("xtoken=ab") << QByteArray("xmorvik_token_8080=cd") << QByteArray() << QByteArray()
        << QByteArray() << QByteArray();
    // The scheme's case does not matter, and blanks on either side are not part of the token.
    QTest::newRow("the scheme in other case") << QByteArray() << QByteArray() << QByteArray("bearer   ab ")
                                              << QByteArray() << QByteArray() << QByteArray("ab");
    QTest::newRow("another scheme is nothing") << QByteArray() << QByteArray() << QByteArray("Basic YWI6Y2Q=")
                                               << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("a scheme without credentials is nothing")
        << QByteArray() << QByteArray() << QByteArray("Bearer") << QByteArray() << QByteArray()
        << QByteArray();
}

void TestRemoteHttp::credentialsAreFoundWhereTheyAreSent() {
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, cookie);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, fromQuery);
    QFETCH(QByteArray, fromCookie);
    QFETCH(QByteArray, fromBearer);
    QCOMPARE(remote::queryValue(query, "token"), fromQuery);
    // The port is part of the cookie's name because browsers do not keep cookies apart by port:
    // two servers on one host would overwrite each other's token.
    QCOMPARE(remote::cookieValue(cookie, remote::tokenCookieName(8080)), fromCookie);
    QCOMPARE(remote::bearerToken(authorization), fromBearer);
}

void TestRemoteHttp::tokensAreRandomAndComparedWhole_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<bool>("equal");
    // The test function repeats this value as the expected token, so the two must be changed
    // together.
    const QByteArray secret = "0123456789abcdef0123456789abcdef";
    QTest::newRow("the same") << secret << true;
    QTest::newRow("the last digit differs") << QByteArray("0123456789abcdef0123456789abcdee") << false;
    QTest::newRow("the first digit differs") << QByteArray("1123456789abcdef0123456789abcdef") << false;
    // 31 of 32 digits: a comparison that stops at the end of the shorter text would accept it.
    QTest::newRow("a prefix") << secret.left(31) << false;
    QTest::newRow("longer") << secret + "0" << false;
    // Catches a comparison that runs over the given text and wraps round in the secret.
    QTest::newRow("twice over") << secret + secret << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Compared byte by byte, although both would mean the same number as hex.
    QTest::newRow("upper case") << secret.toUpper() << false;
}

void TestRemoteHttp::tokensAreRandomAndComparedWhole() {
    QFETCH(QByteArray, given);
    QFETCH(bool, equal);
    QCOMPARE(remote::tokenEquals(given, "0123456789abcdef0123456789abcdef"), equal);
    // Two empty tokens are unequal on purpose: if no token were set, an empty one must not open
    // the page.
    QVERIFY(!remote::tokenEquals(QByteArray(), QByteArray()));
    const QByteArray a = remote::makeToken(), b = remote::makeToken();
    QCOMPARE(a.size(), 32);
    QVERIFY(a != b);
    // fromHex skips what is not a hex digit and toHex writes lower case, so the round trip gives
    // the same text only for lower-case hex throughout: 32 digits for 16 bytes.
    QVERIFY(QByteArray::fromHex(a).toHex() == a);
}

void TestRemoteHttp::blocklistBlocksFiveWrongTokensWithinAMinute() {
    remote::Blocklist b;
    const QString a = QStringLiteral("127.0.0.2"), other = QStringLiteral("127.0.0.3");
    // wrong reports whether this guess brought the block; the first four do not.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!b.wrong(a, 1000 + i * 14000)); // 0, 14, 28, 42 s
    QVERIFY(!b.blocked(a, 50000));
    // The first guess was at 1000 ms, so the fifth at 59000 still falls within its minute.
    QVERIFY(b.wrong(a, 59000)); // the fifth within 58 s
    QVERIFY(b.blocked(a, 59000));
    // Guesses are counted per address, so one client's mistakes do not lock out another.
    QVERIFY(!b.blocked(other, 59000));
    // The block runs for 60000 ms from the fifth guess: at 59999 it holds, and one millisecond
    // later it is over.
    QVERIFY(b.blocked(a, 59000 + 59999));
    QVERIFY(!b.blocked(a, 59000 + 60000));
    // After the block, counting starts again.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!b.wrong(a, 120000 + i));
    // Five spread over more than a minute: the oldest falls out of the window.
    remote::Blocklist c;
    // Four gaps of 15001 ms make 60004, so five guesses in a row never fit into a minute; at 15000
    // they would span exactly one.
    for (int i = 0; i < 20; ++i)
        QVERIFY(!c.wrong(a, i * 15001));
}

void TestRemoteHttp::blocklistForgetsUnblockedAddressesFirst() {
    remote::Blocklist b;
    // Five guesses within 4 ms block this entry. The key is an ordinary string and need not be an
    // address.
    for (int i = 0; i < 5; ++i)
        b.wrong(QStringLiteral("blocked"), i);
    QVERIFY(b.blocked(QStringLiteral("blocked"), 10));
    // Three times as many addresses as the list remembers, each with one guess; the division and
    // remainder by 256 keep them distinct.
    for (int i = 0; i < 3 * remote::Blocklist::kRemembered; ++i)
        b.wrong(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), 10);
    // The list stays bounded however many addresses guess.
    QVERIFY(b.remembered() <= remote::Blocklist::kRemembered);
    // A flood of new addresses must not push out a block in force, or it would be a way to lift
    // it.
    QVERIFY(b.blocked(QStringLiteral("blocked"), 10));
}

void TestRemoteHttp::onlyFixedRoutesAreKnown_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<remote::Route>("route");
    QTest::newRow("the page") << QByteArray("/") << remote::Route::Page;
    QTest::newRow("status") << QByteArray("/api/status") << remote::Route::Status;
    QTest::newRow("rows") << QByteArray("/api/rows") << remote::Route::Rows;
    QTest::newRow("journal") << QByteArray("/api/journal") << remote::Route::Journal;
    QTest::newRow("plot") << QByteArray("/api/plot.svg") << remote::Route::Plot;
    QTest::newRow("moves") << QByteArray("/files/moves.csv") << remote::Route::MovesFile;
    QTest::newRow("log") << QByteArray("/files/log.txt") << remote::Route::LogFile;
    QTest::newRow("report") << QByteArray("/files/report.pdf") << remote::Route::ReportFile;
    // Resolved, this would be the log's path; the lookup compares the text as it stands and
    // resolves nothing.
    QTest::newRow("dot segments") << QByteArray("/files/../files/log.txt") << remote::Route::NotFound;
    // Percent signs are not decoded for the lookup, so an encoded path matches no route.
    QTest::newRow("encoded dots") << QByteArray("/%2e%2e/files/log.txt") << remote::Route::NotFound;
    QTest::newRow("encoded slash") << QByteArray("/files%2flog.txt") << remote::Route::NotFound;
    // There is no tidying either: one slash more makes it another path.
    QTest::newRow("trailing slash") << QByteArray("/api/status/") << remote::Route::NotFound;
    QTest::newRow("other case") << QByteArray("/API/STATUS") << remote::Route::NotFound;
    QTest::newRow("another file") << QByteArray("/files/other.txt") << remote::Route::NotFound;
    // Even an empty path gets an answer, NotFound.
    QTest::newRow("empty") << QByteArray() << remote::Route::NotFound;
}

void TestRemoteHttp::onlyFixedRoutesAreKnown() {
    QFETCH(QByteArray, path);
    QFETCH(remote::Route, route);
    QCOMPARE(remote::routeFor(path), route);
}

void TestRemoteHttp::serveOptionDefaultsToThisPcOnly_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    // Without an address the server is bound to loopback; being reachable from other machines
    // takes an address written out.
    QTest::newRow("a port alone is this PC only") << "8080" << true << "127.0.0.1" << 8080;
    QTest::newRow("every interface when asked") << "0.0.0.0:8080" << true << "0.0.0.0" << 8080;
    QTest::newRow("a given address as it stands") << "127.0.0.2:9000" << true << "127.0.0.2" << 9000;
    // The brackets only separate address from port and are not part of the address returned.
    QTest::newRow("IPv6 in brackets") << "[::1]:8080" << true << "::1" << 8080;
    // Without brackets the last group could be a port or a part of the address, so the text is
    // refused rather than guessed at.
    QTest::newRow("IPv6 without brackets") << "::1:8080" << false << "" << 0;
    // To the system, port 0 means any free port, and nobody would know where to find the page.
    QTest::newRow("port 0") << "0" << false << "" << 0;
    // One above 65535, the largest port; cut to 16 bits it would turn into 0.
    QTest::newRow("port too large") << "65536" << false << "" << 0;
    QTest::newRow("no port") << "127.0.0.1:" << false << "" << 0;
    QTest::newRow("no address") << ":8080" << false << "" << 0;
    QTest::newRow("a word") << "http" << false << "" << 0;
}

void TestRemoteHttp::serveOptionDefaultsToThisPcOnly() {
    QFETCH(QString, option);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    QFETCH(int, port);
    QString a, error;
    quint16 p = 0;
    QCOMPARE(remote::parseServeOption(option, &a, &p, &error), ok);
    if (ok) {
        QCOMPARE(a, address);
        QCOMPARE(int(p), port);
    } else {
        // Each refusal has to come with a message for the person who typed the option.
        QVERIFY(!error.isEmpty());
    }
}

void TestRemoteHttp::journalLinesAfterNAreTheNewestAtMost() {
    remote::RecentLines lines(5);
    QVERIFY(lines.after(0, 10).empty());
    for (int i = 1; i <= 8; ++i)
        lines.add(QStringLiteral("line %1").arg(i));
    // Numbers start at 1 and go on counting when old lines drop out, so a reader can name the last
    // line it has seen.
    QCOMPARE(lines.last(), quint64(8));
    auto got = lines.after(0, 10); // only the five kept
    QCOMPARE(got.size(), std::size_t(5));
    QCOMPARE(got.front().first, quint64(4));
    QCOMPARE(got.front().second, QStringLiteral("line 4"));
    // The number given is the last one already seen, so 6 yields 7 and 8.
    got = lines.after(6, 10);
    QCOMPARE(got.size(), std::size_t(2));
    QCOMPARE(got.back().second, QStringLiteral("line 8"));
    // When more lines fit than may be returned, the older ones are left out: 7 and 8 come back,
    // not 4 and 5.
    got = lines.after(0, 2); // the newest two
    QCOMPARE(got.front().first, quint64(7));
    QVERIFY(lines.after(8, 10).empty());
    // A number beyond the last line, as a reader may hold after a restart, gives nothing rather
    // than an error.
    QVERIFY(lines.after(100, 10).empty());
    // since + 1 wraps to 0 at the largest value: that must not read as "from the start".
    QVERIFY(lines.after(std::numeric_limits<quint64>::max(), 10).empty());
}

void TestRemoteHttp::aTokenFileIsMadeOnceAndKeptByItsOwnerOnly_data() {
    QTest::addColumn<QByteArray>("content"); // "-": no file
    // Permission bits in octal as chmod writes them; unused when there is no file.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a missing file is made") << QByteArray("-") << 0 << true;
    QTest::newRow("a kept token is read") << QByteArray("0123456789abcdef0123456789abcdef\n") << 0600 << true;
    // 22 characters are left after trimming. A token made by hand may hold other signs than hex
    // digits, and a file that its owner can only read is accepted.
    QTest::newRow("blanks round it are not the token")
        << QByteArray("  Ab-Cd_Ef.gh~0123456789 \r\n") << 0400 << true;
    // The content is the valid token from above, so the permission alone causes the refusal; the
    // next row does the same for others.
    QTest::newRow("group-readable is refused")
        << QByteArray("0123456789abcdef0123456789abcdef") << 0640 << false;
    QTest::newRow("world-readable is refused")
        << QByteArray("0123456789abcdef0123456789abcdef") << 0604 << false;
    QTest::newRow("too short is not a token") << QByteArray("0123456789") << 0600 << false;
    QTest::newRow("a blank inside is not a token")
        << QByteArray("0123456789abcdef 0123456789abcdef") << 0600 << false;
    QTest::newRow("an empty file is not a token") << QByteArray() << 0600 << false;
    // The literal is split because a hex escape swallows the digits that follow it. The length of
    // 20 is 4 + 16 bytes, long enough for a token, so the bytes themselves are what is refused.
    QTest::newRow("binary is not a token") << QByteArray("\x01\x02\xff\xfe"
                                                         "0123456789abcdef",
                                                         20)
                                           << 0600 << false;
}

void TestRemoteHttp::aTokenFileIsMadeOnceAndKeptByItsOwnerOnly() {
#if defined(Q_OS_WIN)
    QSKIP("Windows keeps a file's readers in its ACL, not in mode bits");
#else
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.token"));
    if (content != "-") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Sets just the bits that the rows use; Qt has its own flags, so the octal value is
        // translated one bit at a time.
        QVERIFY(QFile::setPermissions(
            path, QFileDevice::Permissions(((mode & 0400) ? QFileDevice::ReadOwner : 0) |
                                           ((mode & 0200) ? QFileDevice::WriteOwner : 0) |
                                           ((mode & 0040) ? QFileDevice::ReadGroup : 0) |
                                           ((mode & 0004) ? QFileDevice::ReadOther : 0))));
    }
    QByteArray token;
    QString error;
    QCOMPARE(remote::tokenFromFile(path, &token, &error), taken);
    if (!taken) {
        // The message must name the file, and stay on one line.
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!error.contains(QLatin1Char('\n')));
        return;
    }
    QVERIFY(token.size() >= 16);
    if (content == "-") {
        // A token the program makes has 32 characters; for one read from a file, 16 are enough.
        QCOMPARE(token.size(), 32);
        // On Unix, Qt also reports the current user's rights as separate User flags. They are
        // masked out so that exactly read and write for the owner remain.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        QCOMPARE(token, content.trimmed());
    }
    // The next start reads the same token.
    QByteArray again;
    // On the row without a file this is the real test: the first call must have written the token
    // it returned, or the second would make another.
    QVERIFY(remote::tokenFromFile(path, &again, &error));
    QCOMPARE(again, token);
#endif
}

void TestRemoteHttp::hostNamesThisPcOrNot_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<bool>("ours");
    const QString v4 = QStringLiteral("127.0.0.1"), v6 = QStringLiteral("::1");
    // A request without a Host header, as HTTP/1.0 allows, is let through.
    QTest::newRow("no Host") << QByteArray() << v4 << true;
    QTest::newRow("the address and port") << QByteArray("127.0.0.1:8080") << v4 << true;
    QTest::newRow("localhost and port") << QByteArray("LocalHost:8080") << v4 << true;
    QTest::newRow("IPv6 in brackets") << QByteArray("[::1]:8080") << v6 << true;
    // As with the serve option, an IPv6 address counts only in brackets, even when it is the bound
    // one.
    QTest::newRow("IPv6 without brackets") << QByteArray("::1:8080") << v6 << false;
    QTest::newRow("another name") << QByteArray("evil.example:8080") << v4 << false;
    QTest::newRow("another port") << QByteArray("127.0.0.1:8081") << v4 << false;
    // The port is compared whole: 80800 begins with 8080 and is still another port.
    QTest::newRow("a longer port") << QByteArray("127.0.0.1:80800") << v4 << false;
    // The name is compared whole too, not by its ending.
    QTest::newRow("a name ending like localhost") << QByteArray("notlocalhost:8080") << v4 << false;
}

void TestRemoteHttp::hostNamesThisPcOrNot() {
    QFETCH(QByteArray, host);
    QFETCH(QString, bound);
    QFETCH(bool, ours);
    QCOMPARE(remote::hostIsThisPc(host, bound, 8080), ours);
}

void TestRemoteHttp::theBenchAnswersToItsOwnNamesOnly_data() {
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("ours");
    const QString all = QStringLiteral("0.0.0.0"), lan = QStringLiteral("192.0.2.7"),
                  loop = QStringLiteral("127.0.0.1");
    // The rows speak of one PC, with the host name, domain, addresses and extra name that the test
    // function hands to benchHostNames.
    QTest::newRow("every address: the host name") << all << QByteArray("bench3:8080") << true;
    QTest::newRow("every address: the host name in capitals") << all << QByteArray("BENCH3:8080") << true;
    // A Host without a port is accepted; one with a port has to carry the right one.
    QTest::newRow("every address: the name with its domain")
        << all << QByteArray("bench3.lab.example") << true;
    QTest::newRow("every address: a given name") << all << QByteArray("plate-bench.lab.example:8080") << true;
    QTest::newRow("every address: one of its addresses") << all << QByteArray("192.0.2.7:8080") << true;
    QTest::newRow("every address: its IPv6 address") << all << QByteArray("[2001:db8::7]:8080") << true;
    QTest::newRow("every address: loopback") << all << QByteArray("127.0.0.1:8080") << true;
    QTest::newRow("every address: localhost") << all << QByteArray("localhost:8080") << true;
    QTest::newRow("every address: another name") << all << QByteArray("evil.example:8080") << false;
    // The short name matches only alone or with the PC's own domain behind it, not in front of a
    // foreign one.
    QTest::newRow("every address: a name that starts like its own")
        << all << QByteArray("bench3.evil.example:8080") << false;
    QTest::newRow("every address: another port") << all << QByteArray("bench3:8081") << false;
    QTest::newRow("every address: the bound address itself") << all << QByteArray("0.0.0.0:8080") << true;
    QTest::newRow("one LAN address: itself") << lan << QByteArray("192.0.2.7:8080") << true;
    QTest::newRow("one LAN address: the host name") << lan << QByteArray("bench3:8080") << true;
    QTest::newRow("one LAN address: a given name") << lan << QByteArray("plate-bench.lab.example") << true;
    // Bound to one LAN address, the server is not reached over loopback, so that is not one of its
    // names here.
    QTest::newRow("one LAN address: another address of the PC")
        << lan << QByteArray("127.0.0.1:8080") << false;
    QTest::newRow("one LAN address: another name") << lan << QByteArray("evil.example:8080") << false;
    QTest::newRow("loopback: itself") << loop << QByteArray("127.0.0.1:8080") << true;
    QTest::newRow("loopback: localhost") << loop << QByteArray("localhost:8080") << true;
    // On loopback the list shrinks to loopback names: even the PC's real host name is refused.
    QTest::newRow("loopback: not the host name (rebinding)") << loop << QByteArray("bench3:8080") << false;
}

void TestRemoteHttp::theBenchAnswersToItsOwnNamesOnly() {
    QFETCH(QString, bound);
    QFETCH(QByteArray, host);
    QFETCH(bool, ours);
    // The two facts about the binding, every address or loopback, are worked out here from its
    // text and passed in as flags.
    const bool all = bound == QStringLiteral("0.0.0.0");
    const QList<QByteArray> names = remote::benchHostNames(
        bound, all, bound.startsWith(QStringLiteral("127.")), QStringLiteral("bench3"),
        QStringLiteral("lab.example"),
        {QStringLiteral("127.0.0.1"), QStringLiteral("192.0.2.7"), QStringLiteral("2001:db8::7")},
        {QStringLiteral("plate-bench.lab.example")});
    QCOMPARE(remote::hostIsOneOf(host, names, 8080), ours);
}

void TestRemoteHttp::aRedirectStaysOnThisSite_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("location");
    // With the token gone no key is left, and the question mark goes as well.
    QTest::newRow("the page") << QByteArray("/?token=t") << QByteArray("/");
    // The other keys keep their order, and the ampersands close up round the gap.
    QTest::newRow("a route with other keys") << QByteArray("/api/journal?list=status&token=t&since=3")
                                             << QByteArray("/api/journal?list=status&since=3");
    // A browser reads a Location with two leading slashes as another host. Reduced to one slash,
    // the same text is a path on this site.
    QTest::newRow("another site, protocol-relative")
        << QByteArray("//evil.example/x?token=t") << QByteArray("/evil.example/x");
    QTest::newRow("another site with three slashes")
        << QByteArray("///evil.example?token=t") << QByteArray("/evil.example");
    // Browsers treat a backslash like a slash, so a slash and a backslash in front would also lead
    // to another host.
    QTest::newRow("another site through a backslash")
        << QByteArray("/\\evil.example/x?token=t&a=1") << QByteArray("/evil.example/x?a=1");
    // The literal stands for one slash and two backslashes; the whole run becomes a single slash.
    QTest::newRow("backslashes only") << QByteArray("/\\\\?token=t") << QByteArray("/");
}

void TestRemoteHttp::aRedirectStaysOnThisSite() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, location);
    RequestParser p;
    // The target passes through the real parser first, so path and query are split just as for a
    // live request, and the parser accepts these odd targets.
    QCOMPARE(p.feed("GET " + target + " HTTP/1.1\r\n\r\n"), State::Complete);
    QCOMPARE(remote::targetWithout(p.request().path, p.request().query, "token"), location);
}

void TestRemoteHttp::aBodyOfUnknownLengthGoesInChunks() {
    const QByteArray head = remote::responseHead(200, "text/plain", remote::kChunkedLength, {}, false);
    QVERIFY(head.contains("\r\nTransfer-Encoding: chunked\r\n"));
    // A chunked answer must not state a length as well: the two would contradict each other about
    // where the body ends.
    QVERIFY(!head.contains("Content-Length"));
    QVERIFY(!head.contains("Connection: close"));
    // No length and no chunks: the close ends it.
    QVERIFY(remote::responseHead(200, "text/plain", -1, {}, false).contains("Connection: close\r\n"));
    // The size line is hexadecimal: 26 bytes are 1a.
    QCOMPARE(remote::bodyChunk(QByteArray(26, 'a')), "1a\r\n" + QByteArray(26, 'a') + "\r\n");
    QCOMPARE(remote::bodyChunk(QByteArray()), QByteArray()); // an empty chunk would end the body
    // The chunk of size zero is what tells the client that the body is complete.
    QCOMPARE(remote::lastBodyChunk(), QByteArray("0\r\n\r\n"));
    RequestParser p;
    QCOMPARE(p.feed("GET / HTTP/1.1\r\nConnection: close\r\n\r\n"), State::Complete);
    // Version and keepAlive are separate facts: a 1.1 client that wants the connection closed can
    // still read chunks.
    QVERIFY(p.request().http11 && !p.request().keepAlive);
    RequestParser old;
    QCOMPARE(old.feed("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"), State::Complete);
    // Asking for keep-alive does not make a client 1.1, and chunks are only understood from 1.1
    // on.
    QVERIFY(!old.request().http11);
}

void TestRemoteHttp::statusJsonHasTheAgreedFields() {
    RunSnapshot s;
    s.connected = true;
    s.port = QStringLiteral("COM3");
    s.variant = QStringLiteral("양손형");
    s.test = RunSnapshot::Test::Repeat;
    s.cycles = 42;
    remote::PageFacts f;
    f.elapsedSeconds = 61;
    f.moves = 40;
    f.alarms = 2;
    f.lastAlarm = QStringLiteral("x");
    // The answer is parsed back, so the order of the keys and the spacing are free to change.
    const QJsonObject o = QJsonDocument::fromJson(remote::statusJson(s, f)).object();
    QCOMPARE(o[QStringLiteral("connected")].toBool(), true);
    QCOMPARE(o[QStringLiteral("port")].toString(), QStringLiteral("COM3"));
    QCOMPARE(o[QStringLiteral("variant")].toString(), QStringLiteral("양손형"));
    QCOMPARE(o[QStringLiteral("test")].toString(), QStringLiteral("repeat"));
    QCOMPARE(o[QStringLiteral("elapsed_s")].toInt(), 61);
    QCOMPARE(o[QStringLiteral("cycles")].toInt(), 42);
    QCOMPARE(o[QStringLiteral("moves")].toInt(), 40);
    QCOMPARE(o[QStringLiteral("alarms")].toInt(), 2);
    QCOMPARE(o[QStringLiteral("last_alarm")].toString(), QStringLiteral("x"));
    // No verdict was set in the facts, and the page is told so by a word, not by a missing key.
    QCOMPARE(o[QStringLiteral("verdict")].toString(), QStringLiteral("none"));
    s = RunSnapshot();
    const QJsonObject idle = QJsonDocument::fromJson(remote::statusJson(s, remote::PageFacts())).object();
    // isNull is true for a JSON null but not for a missing key, so this proves that the keys stay
    // in the answer when there is nothing to tell.
    for (const char *key : {"test", "elapsed_s", "last_alarm", "port"})
        QVERIFY2(idle[QLatin1String(key)].isNull(), key);
    // Here only the presence of the key is asked for; its value is left open.
    QVERIFY(idle.contains(QStringLiteral("phase")));
}

QTEST_APPLESS_MAIN(TestRemoteHttp)
#include "tst_remotehttp.moc"
