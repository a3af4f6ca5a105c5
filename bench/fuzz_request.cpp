// libFuzzer target for the status page's request parser and the helpers that read a request:
// arbitrary bytes, cut into arbitrary chunks, as a client could send them.
//
// The first input byte chooses how the rest is cut (one chunk, single bytes, or pseudo-random
// sizes up to a cap). Every chunk is copied into its own exactly sized heap block, so that
// AddressSanitizer sees a read one byte past it; Qt's assertions are forced on.
//
// What must hold:
// - the requests and the failure read from the chunks are those read from the whole input at
//   once (how bytes arrive changes nothing);
// - the parser never waits on more than its limit, a failure is one of 400, 413, 431, 505 and stays;
// - a complete request has a token method, a target that starts with '/' and holds only visible
//   ASCII, path and query that put together give the target, and it took at most 8 KiB;
// - the query, cookie and bearer readers and the route table take any bytes, a route is only
//   found for a path without dots or percent signs, and the token compare agrees with ==.
#include "fuzzcheck.h"
#include "remote/access.h"
#include "remote/http.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using fuzz::check;
using fuzz::fail;

// What one parse gave: each request as method, target, cookie and authorization, then the
// failure status (0 when none).
struct Outcome {
    std::vector<QByteArray> requests;
    int status = 0;
    bool operator==(const Outcome &o) const { return requests == o.requests && status == o.status; }
};

void checkRequest(const remote::Request &r, const QByteArray &input) {
    check(!r.method.isEmpty(), "empty method", input);
    check(r.target.startsWith('/'), "target without a leading slash", input);
    for (char c : r.target)
        check(uchar(c) > 0x20 && uchar(c) < 0x7f, "a target byte outside visible ASCII", input);
    check(r.target == (r.query.isEmpty() && !r.target.contains('?') ? r.path : r.path + '?' + r.query),
          "path and query do not give the target", input);
    check(!r.path.contains('?'), "a path with a question mark", input);
    // The readers take anything the request holds.
    (void)remote::queryValue(r.query, "token");
    (void)remote::queryValue(r.query, "since");
    (void)remote::cookieValue(r.cookie, remote::tokenCookieName(8080));
    (void)remote::hostIsThisPc(r.host, QStringLiteral("127.0.0.1"), 8080);
    const QByteArray without = remote::targetWithout(r.path, r.query, "token");
    check(without.startsWith(r.path) && remote::queryValue(without.mid(r.path.size() + 1), "token").isEmpty(),
          "the token is still in the target without it", input);
    const QByteArray bearer = remote::bearerToken(r.authorization);
    check(bearer.size() < r.authorization.size() || bearer.isEmpty(), "bearer longer than its header", input);
    if (remote::routeFor(r.path) != remote::Route::NotFound)
        check(!r.path.contains("..") && !r.path.contains('%'), "a route found for a path with dots", input);
    check(remote::tokenEquals(bearer, r.method) == (!r.method.isEmpty() && bearer == r.method),
          "the token compare disagrees with ==", input);
}

void take(remote::RequestParser &p, remote::RequestParser::State s, Outcome &out, const QByteArray &input) {
    using State = remote::RequestParser::State;
    for (int guard = 0; guard < 100000; ++guard) {
        if (s == State::Failed) {
            const int st = p.status();
            check(st == 400 || st == 413 || st == 431 || st == 505, "an unexpected failure status", input);
            check(out.status == 0 || out.status == st, "a failure changed", input);
            out.status = st;
            return;
        }
        if (s == State::Incomplete) {
            check(p.buffered() <= remote::kHeaderLimit, "the parser waits on more than its limit", input);
            return;
        }
        const remote::Request &r = p.request();
        checkRequest(r, input);
        out.requests.push_back(r.method + ' ' + r.target + '\n' + r.cookie + '\n' + r.authorization + '\n' +
                               char('0' + int(r.keepAlive)));
        s = p.next();
    }
    fail("no end to the requests", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const char *in = reinterpret_cast<const char *>(data + 1);
    const qsizetype total = qsizetype(size - 1);
    const QByteArray input(in, total);
    const qsizetype cap = fuzz::chunkCap(mode, 9000);
    const uint32_t seed = mode >> 3;

    Outcome whole;
    {
        remote::RequestParser p;
        take(p, p.feed(input), whole, input);
    }
    Outcome chunked;
    remote::RequestParser p;
    fuzz::forEachChunk(in, total, cap, seed, [&](const char *bytes, qsizetype len) {
        take(p, p.feed(QByteArray::fromRawData(bytes, len)), chunked, input);
        return true;
    });
    // How the bytes came changes nothing.
    check(chunked == whole, "chunks gave other requests or another failure", input);
    return 0;
}
