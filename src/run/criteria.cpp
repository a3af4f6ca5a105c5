/*
 * Reads pass limits from JSON, applies them to the figures of table rows and words the outcome in
 * Korean. Parsing, writing and merging limits share the table kKeys, while judgeRow compares the
 * limits itself. Control runs from parseCriteria to limitsFor, which gives a row its limits, then
 * judgeRow for that row, and runVerdict and verdictLine for the run. A limit that cannot be
 * checked yet is kept apart from a broken one: it blocks a pass without causing a failure.
 */
#include "run/criteria.h"

#include "run/outputfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace run {

namespace {

const QString kCannotRead = QStringLiteral("판정 기준 파일을 읽을 수 없습니다: %1");
const QString kNotJson = QStringLiteral("판정 기준 파일이 JSON 형식이 아닙니다 (%1번째 줄, %2번째 글자)");
const QString kErrorAt = QStringLiteral("판정 기준 오류 (%1): %2");
const QString kWhereTop = QStringLiteral("맨 바깥");
const QString kWhereMove = QStringLiteral("moves의 \"%1\"");
const QString kUnknownKey = QStringLiteral("알 수 없는 항목입니다: \"%1\"");
const QString kNotAnObject = QStringLiteral("{ }로 묶은 객체여야 합니다: %1");
const QString kNotANumber = QStringLiteral("\"%1\" 값이 숫자가 아닙니다: %2");
const QString kNegative = QStringLiteral("\"%1\" 값이 음수입니다: %2");
const QString kNotWhole = QStringLiteral("\"%1\" 값은 0 이상의 정수여야 합니다: %2");
const QString kNotCount = QStringLiteral("\"%1\" 값은 1 이상의 정수여야 합니다: %2");
const QString kTwice = QStringLiteral("같은 항목이 두 번 있습니다: \"%1\"");

const QString kPass = QStringLiteral("합격");
const QString kFail = QStringLiteral("불합격");
const QString kMedian = QStringLiteral("중앙값");
const QString kP99 = QStringLiteral("p99");
const QString kTimeouts = QStringLiteral("타임아웃");
const QString kAlarms = QStringLiteral("알람");
const QString kDrift = QStringLiteral("변화");
const QString kOverSeconds = QStringLiteral("%1 %2초, 기준 %3초 (%4초 초과)");
const QString kNoneDone = QStringLiteral("완료 0회");
const QString kDriftTooFew = QStringLiteral("%1 기준 ±%2%: 완료 %3회로는 변화를 구할 수 없습니다 (%4회부터)");
const QString kDriftNoBase = QStringLiteral("%1 기준 ±%2%: 처음 중앙값이 0이라 변화를 구할 수 없습니다");
const QString kMissingRow = QStringLiteral("기준에 있는 행이 실행되지 않았습니다");
const QString kNotYetRun = QStringLiteral("아직 실행되지 않음");
const QString kSomeUnjudged = QStringLiteral("판정하지 못한 기준이 있습니다: %1");
const QString kNamed = QStringLiteral("%1 (%2: %3)");
const QString kTooFew = QStringLiteral("완료 %1회, 기준 %2회 이상");
const QString kShortSoFar = QStringLiteral("최소 횟수 미달 (현재 %1회, 기준 %2회)");
const QString kOverCount = QStringLiteral("%1 %2회, 기준 %3회 (%4회 초과)");
const QString kOverDrift = QStringLiteral("%1 %2%, 기준 ±%3% (%4%p 초과)");
const QString kNoCriteria = QStringLiteral("판정 기준이 없습니다");
const QString kNoVerdictWord = QStringLiteral("판정 없음");
// Built from kNoVerdictWord when the program starts, so it must stay below it: globals of one
// source file are initialised in the order they are written.
const QString kNoVerdict = kNoVerdictWord + QStringLiteral(" (%1)");
const QString kNoLimits = QStringLiteral("한도 없음");
const QString kNothingJudged = QStringLiteral("판정할 이동이 없습니다");

const QLatin1String kDefault("default");
const QLatin1String kMoves("moves");

// The keys of a row's limits, in the order the reasons are given.
struct Key {
    QLatin1String name;
    // A pointer to member lets one loop over kKeys read, set, merge or print a limit without
    // naming it.
    std::optional<double> Limits::*field;
    bool whole;       // a count
    // Looked at for counts alone; limits in seconds or percent are held to 0 or more by the test
    // for negative values in readLimits.
    double lowest;    // the least value allowed
    const char *text; // the limit in Korean with its unit, %1 its value
};
const QLatin1String kMovesMin("moves_min");
const QLatin1String kMedianMax("median_max_s");
const QLatin1String kP99Max("p99_max_s");
const QLatin1String kTimeoutsMax("timeouts_max");
const QLatin1String kAlarmsMax("alarms_max");
const QLatin1String kDriftMax("drift_max_pct");
// A limit without a row here would be refused as an unknown key, left out when criteria are
// written and ignored when a row's limits are merged. A row here is not enough to have a limit
// judged: judgeRow needs a comparison for it too.
const Key kKeys[] = {
    {kMovesMin, &Limits::movesMin, true, 1, "완료 최소 %1회"},
    {kMedianMax, &Limits::medianMaxS, false, 0, "중앙값 최대 %1초"},
    {kP99Max, &Limits::p99MaxS, false, 0, "p99 최대 %1초"},
    {kTimeoutsMax, &Limits::timeoutsMax, true, 0, "타임아웃 최대 %1회"},
    {kAlarmsMax, &Limits::alarmsMax, true, 0, "알람 최대 %1회"},
    {kDriftMax, &Limits::driftMaxPct, false, 0, "변화 최대 ±%1%"},
};

// A JSON value as it stands in the file, for a message that quotes it.
QString jsonText(const QJsonValue &v) {
    // A JSON document has an array or object at its top, so the value is wrapped in an array and
    // the two brackets are cut off again. The string abc comes back with its quotes, which shows
    // the user that it was text and not a number.
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// Returns false so that a caller can report and give up in one statement. The error pointer may be
// null when the message is not wanted.
bool refuse(QString *error, const QString &where, const QString &what) {
    if (error)
        *error = kErrorAt.arg(where, what);
    return false;
}

// Limits go into out one by one as they are accepted, so a refusal can leave it partly filled;
// parseCriteria therefore reads into a local Criteria. Keys that are absent leave their limits
// unset, which is different from a limit of 0.
bool readLimits(const QJsonValue &value, const QString &where, Limits *out, QString *error) {
    if (!value.isObject())
        return refuse(error, where, kNotAnObject.arg(jsonText(value)));
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const Key *key = nullptr;
        for (const Key &k : kKeys) {
            if (it.key() == k.name)
                key = &k;
        }
        if (!key)
            return refuse(error, where, kUnknownKey.arg(it.key()));
        const QJsonValue v = it.value();
        if (!v.isDouble())
            return refuse(error, where, kNotANumber.arg(it.key(), jsonText(v)));
        const double d = v.toDouble();
        // Tested before the whole-number rule, so that -1 for a count is reported as negative and
        // not as a bad count.
        if (d < 0)
            return refuse(error, where, kNegative.arg(it.key(), jsonText(v)));
        // A timeouts_max of 0 is accepted and tolerates no timeout, but a moves_min of 0 is
        // refused because its lowest value is 1. 2.5 is refused for either.
        if (key->whole && (d != std::floor(d) || d < key->lowest))
            return refuse(error, where, (key->lowest > 0 ? kNotCount : kNotWhole).arg(it.key(), jsonText(v)));
        out->*(key->field) = d;
    }
    return true;
}

QJsonObject limitsObject(const Limits &l) {
    QJsonObject o;
    for (const Key &k : kKeys) {
        const std::optional<double> &v = l.*(k.field);
        if (v)
            // A count is written as a whole number where it fits one.
            o.insert(k.name, k.whole && *v < 1e15 ? QJsonValue(qint64(*v)) : QJsonValue(*v));
    }
    return o;
}

// A figure as the statistics table shows it, read back: what is judged is what is read.
double shown(double v, int decimals) {
    return QString::number(v, 'f', decimals).toDouble();
}

// A limit in seconds as half milliseconds, the unit travel figures are exact in; a limit written
// with at most four decimals is exact there too, its binary fraction's error taken off.
double limitHalves(double limit) {
    // A limit of 1.5 s becomes 3000. A product within about a millionth of a whole number is taken
    // as that number, so that a figure equal to its limit is not failed by binary rounding; 1.2341
    // s gives 2468.2 and stays fractional.
    const double h = limit * 2000.0;
    const double whole = std::round(h);
    return std::abs(h - whole) < 1e-6 * std::max(1.0, whole) ? whole : h;
}

// Reads the JSON text once more to find a key given twice in one object, which Qt's reader
// passes over (the last one wins). The text is known to be good JSON. Returns the key and the
// name of the object that holds it, as the messages name places.
struct Duplicate {
    QString key;
    QString where;
};
// Walks the text with one Level for each open brace or bracket. It must run on text the parser has
// accepted, since closing a level pops the stack without checking for a match. Keys are compared
// within their own object, so two rows under "moves" may both hold "p99_max_s".
std::optional<Duplicate> findDuplicateKey(const QByteArray &json) {
    struct Level {
        bool object;
        QString name;       // the object's place in the messages
        QStringList seen;   // its keys so far
        QString pendingKey; // the key whose value comes next
        // Set again by a comma and cleared once a key is read, which is how a key is told from a
        // string that is a value.
        bool expectKey = true;
    };
    std::vector<Level> stack;
    const char *p = json.constData();
    const char *const end = p + json.size();
    auto readString = [&]() {
        QByteArray bytes;
        ++p; // the opening quote
        while (p != end && *p != '"') {
            // The backslash and the character after it are taken together, so an escaped quote
            // does not end the string.
            if (*p == '\\' && p + 1 != end) {
                bytes.append(p, 2);
                p += 2;
            } else {
                bytes.append(*p++);
            }
        }
        if (p != end)
            ++p;
        // Escapes decoded as JSON does, so that "a" and "\u0061" are one key.
        const QJsonDocument d = QJsonDocument::fromJson("[\"" + bytes + "\"]");
        return d.array().at(0).toString();
    };
    // Called before the new level is pushed, so a stack of one means that the parent is the
    // outermost object, whose children go by their bare key. An object under "x" inside "default"
    // is named "default.x"; whatever stands in an array takes the array's name.
    auto childName = [&](const Level &parent) {
        if (!parent.object)
            return parent.name;
        if (stack.size() == 1)
            return parent.pendingKey;
        if (parent.name == kMoves)
            return kWhereMove.arg(parent.pendingKey);
        return parent.name + QLatin1Char('.') + parent.pendingKey;
    };
    while (p != end) {
        const char c = *p;
        if (c == '{' || c == '[') {
            const QString name = stack.empty() ? kWhereTop : childName(stack.back());
            stack.push_back(Level{c == '{', name, {}, {}, true});
            ++p;
        } else if (c == '}' || c == ']') {
            stack.pop_back();
            ++p;
        } else if (c == '"') {
            // Strings that are values are read through as well, or a brace or comma inside one
            // would be taken for structure.
            const QString text = readString();
            if (!stack.empty() && stack.back().object && stack.back().expectKey) {
                Level &l = stack.back();
                if (l.seen.contains(text))
                    return Duplicate{text, l.name};
                l.seen << text;
                l.pendingKey = text;
                l.expectKey = false;
            }
        } else if (c == ',') {
            if (!stack.empty())
                stack.back().expectKey = true;
            ++p;
        } else {
            ++p;
        }
    }
    return std::nullopt;
}

// A limit as it was written ("1.5", not "1.500").
QString limitText(double v) {
    return QString::number(v, 'g', 12);
}

} // namespace

QString limitsText(const Limits &l) {
    QStringList parts;
    for (const Key &k : kKeys) {
        if (const std::optional<double> &v = l.*(k.field))
            parts << QString::fromUtf8(k.text).arg(limitText(*v));
    }
    return parts.isEmpty() ? kNoLimits : parts.join(QStringLiteral(", "));
}

// Merges limit by limit. With defaults of 1.5 s for the median and 2 s for p99, a row that gives
// just a median of 1.2 s is held to 1.2 s and 2 s. Presence decides and not the value, so a row's
// 0 replaces a default of 3. A row can replace a default but has no way to lift it, since null is
// refused as not a number.
Limits Criteria::limitsFor(const QString &row) const {
    Limits l = defaults;
    const auto it = moves.find(row);
    if (it == moves.end())
        return l;
    for (const Key &k : kKeys) {
        if (it->second.*(k.field))
            l.*(k.field) = it->second.*(k.field);
    }
    return l;
}

// The result is built in a local value and moved to out at the very end, so a refused text leaves
// the caller's criteria as they were. Out may be null to check a text without keeping it.
bool parseCriteria(const QByteArray &json, Criteria *out, QString *error) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        // The offset counts bytes and stands just past the character that broke the parse; the
        // message counts lines and characters as an editor does.
        const QByteArray before = json.left(pe.offset);
        // Without a line break before the error lastIndexOf gives -1, and adding 1 makes the line
        // start at byte 0.
        const qsizetype lineStart = before.lastIndexOf('\n') + 1;
        const int line = int(before.count('\n')) + 1;
        // Decoding first makes a Korean letter of three bytes count as one character. The lower
        // bound keeps the column at 1 when nothing of the line precedes the error.
        const int column = std::max(1, int(QString::fromUtf8(before.mid(lineStart)).size()));
        if (error)
            *error = kNotJson.arg(line).arg(column);
        return false;
    }
    if (!doc.isObject())
        return refuse(error, kWhereTop, kNotAnObject.arg(QString::fromUtf8(json.trimmed().left(40))));
    // Needs the raw bytes: in the parsed object the first of two equal keys is already gone, and a
    // limit would be dropped without a word.
    if (const auto twice = findDuplicateKey(json))
        return refuse(error, twice->where, kTwice.arg(twice->key));
    Criteria c;
    c.given = true;
    // Taken over the bytes as given, so a change of spacing alone gives another digest although
    // the limits are the same.
    c.sha256 = QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
    const QJsonObject top = doc.object();
    for (auto it = top.begin(); it != top.end(); ++it) {
        if (it.key() == kDefault) {
            if (!readLimits(it.value(), kDefault, &c.defaults, error))
                return false;
        } else if (it.key() == kMoves) {
            if (!it.value().isObject())
                return refuse(error, kMoves, kNotAnObject.arg(jsonText(it.value())));
            const QJsonObject moves = it.value().toObject();
            for (auto m = moves.begin(); m != moves.end(); ++m) {
                // The entry is made even for an empty object. Such a row has just the defaults,
                // but its name stays in moves and criteriaJson writes it back.
                if (!readLimits(m.value(), kWhereMove.arg(m.key()), &c.moves[m.key()], error))
                    return false;
            }
        } else {
            return refuse(error, kWhereTop, kUnknownKey.arg(it.key()));
        }
    }
    if (out)
        *out = std::move(c);
    return true;
}

// Writes the limits as they were given, defaults and rows apart, not merged. The file name and
// digest are left out because they describe the bytes that were read; reading this text back gives
// a digest of the new bytes.
QByteArray criteriaJson(const Criteria &c) {
    QJsonObject top;
    top.insert(kDefault, limitsObject(c.defaults));
    QJsonObject moves;
    for (const auto &[name, limits] : c.moves)
        moves.insert(name, limitsObject(limits));
    top.insert(kMoves, moves);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

bool loadCriteriaFile(const QString &path, Criteria *out, QString *error) {
    QFile f(path);
    // A criteria file is a few lines; anything far larger is not one.
    constexpr qint64 kMaxSize = 1 << 20;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxSize) {
        if (error)
            *error = kCannotRead.arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The file name is set after parsing, because a successful parse replaces the whole of out and
    // would wipe a name set earlier.
    if (parseCriteria(f.readAll(), out, error)) {
        if (out)
            out->file = QFileInfo(path).fileName();
        return true;
    }
    // On failure parseCriteria has filled in a non-null error, so the path can be put before its
    // text.
    if (error)
        *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + *error;
    return false;
}

bool saveCriteriaFile(const QString &path, const Criteria &c, QString *error) {
    return writeChosenFile(path, criteriaJson(c), error);
}

const char *verdictWord(Verdict v) {
    switch (v) {
    case Verdict::Pass:
        return "pass";
    case Verdict::Fail:
        return "fail";
    case Verdict::None:
        break;
    }
    return "none";
}

// None gives an empty string here; rowVerdictText and verdictLine have words of their own for it.
QString verdictText(Verdict v) {
    switch (v) {
    case Verdict::Pass:
        return kPass;
    case Verdict::Fail:
        return kFail;
    case Verdict::None:
        break;
    }
    return QString();
}

// Broken limits come first, then those that could not be checked.
QStringList RowJudgement::reasonTexts() const {
    QStringList texts;
    for (const std::vector<Reason> *list : {&reasons, &unjudged})
        for (const Reason &r : *list)
            texts << r.text;
    return texts;
}

// Collects every broken limit rather than stopping at the first, so the reasons tell the operator
// all that went wrong. A row without limits keeps Verdict::None and has no reasons. One failure
// decides the verdict, whatever else is unjudged.
RowJudgement judgeRow(const Limits &limits, const rundata::RowFigures &figures, quint64 timeouts,
                      quint64 alarms, Rows rows) {
    RowJudgement j;
    if (limits.empty())
        return j;
    auto fail = [&j](const QString &key, std::optional<double> limit, std::optional<double> value,
                     const QString &text) {
        j.verdict = Verdict::Fail;
        j.reasons.push_back(Reason{key, limit, value, text});
    };
    const rundata::Summary &t = figures.travel;
    // This fails the row whichever limits are set and even if it may still run more moves. Its key
    // "done" is not one of the criteria keys, and it carries no limit. Timeouts and alarms are
    // still judged below, so they can appear beside it.
    if (t.count == 0) {
        // Moves and not one completed: nothing shows that any travel limit was kept.
        fail(QStringLiteral("done"), std::nullopt, 0.0, kNoneDone);
    } else {
        // With a minimum of 10 and 8 completed moves, a final row fails with moves_min, while a
        // row still open gets the same figures as an unjudged reason and can pass later.
        if (limits.movesMin && double(t.count) < *limits.movesMin) {
            // A row that may still run more moves is short so far, not failed.
            if (rows == Rows::Final)
                fail(kMovesMin, *limits.movesMin, double(t.count),
                     kTooFew.arg(t.count).arg(limitText(*limits.movesMin)));
            else
                j.unjudged.push_back(Reason{kMovesMin, *limits.movesMin, double(t.count),
                                            kShortSoFar.arg(t.count).arg(limitText(*limits.movesMin))});
        }
        const struct {
            const QString &name;
            QLatin1String key;
            const std::optional<double> &limit;
            double value;
        } travel[] = {{kMedian, kMedianMax, limits.medianMaxS, t.median},
                      {kP99, kP99Max, limits.p99MaxS, t.p99}};
        for (const auto &x : travel) {
            if (!x.limit)
                continue;
            // Exact: the figure's half milliseconds against the limit's.
            const qint64 halves = rundata::toHalfMilliseconds(x.value);
            // A figure equal to its limit passes. A median of 3001 half milliseconds against a
            // limit of 1.5 s, which is 3000, is over by 1: the reason gives 1.5005 s as the value
            // and 0.0005 s as the excess.
            const double over = double(halves) - limitHalves(*x.limit);
            if (over > 0)
                fail(x.key, *x.limit, double(halves) / 2000.0,
                     kOverSeconds.arg(x.name, rundata::travelText(double(halves) / 2000.0),
                                      limitText(*x.limit), rundata::travelText(over / 2000.0)));
        }
    }
    const struct {
        const QString &name;
        QLatin1String key;
        const std::optional<double> &limit;
        quint64 value;
    } counts[] = {{kTimeouts, kTimeoutsMax, limits.timeoutsMax, timeouts},
                  {kAlarms, kAlarmsMax, limits.alarmsMax, alarms}};
    for (const auto &x : counts) {
        // The limit itself is still allowed: with a limit of 1, one timeout passes and three fail
        // as 2 over. The unsigned subtraction cannot wrap, because it is reached just when the
        // value is above the limit.
        if (x.limit && double(x.value) > *x.limit)
            fail(x.key, *x.limit, double(x.value),
                 kOverCount.arg(x.name, QString::number(x.value), limitText(*x.limit),
                                QString::number(x.value - quint64(*x.limit))));
    }
    // Skipped when nothing was completed, since that row has already failed and a note on its
    // drift would add nothing.
    if (limits.driftMaxPct && t.count > 0) {
        if (figures.drift) {
            // Rounded before the comparison so that verdict and text agree. Against a limit of 5,
            // a drift of 5.04 is read as 5.0 and passes, while 5.06 is read as 5.1 and fails by
            // 0.1.
            const double d = shown(*figures.drift, 1);
            // A drift either way counts: -7.3 against a limit of 5 is 2.3 over, and the text keeps
            // the minus sign.
            if (std::abs(d) > *limits.driftMaxPct)
                fail(kDriftMax, *limits.driftMaxPct, d,
                     kOverDrift.arg(kDrift, QString::number(d, 'f', 1), limitText(*limits.driftMaxPct),
                                    QString::number(std::abs(d) - *limits.driftMaxPct, 'f', 1)));
        } else {
            // The completed count decides which explanation is given for the absent drift: too few
            // moves, which more moves can cure, or a first median of 0.
            const QString why = t.count < rundata::kDriftMinimum
                                    ? kDriftTooFew.arg(kDrift, limitText(*limits.driftMaxPct))
                                          .arg(t.count)
                                          .arg(rundata::kDriftMinimum)
                                    : kDriftNoBase.arg(kDrift, limitText(*limits.driftMaxPct));
            j.unjudged.push_back(Reason{kDriftMax, *limits.driftMaxPct, std::nullopt, why});
        }
    }
    // An unjudged limit leaves the row at None, so a row whose other limits were kept is not
    // called a pass too early.
    if (j.verdict == Verdict::None && j.unjudged.empty())
        j.verdict = Verdict::Pass;
    return j;
}

// A failed row outweighs everything else, then a missing row fails the run. What is merely open is
// weighed last, so a run can be failed before it has finished but not passed. Without criteria
// even missing rows give no verdict.
Verdict runVerdict(const Criteria &c, const std::vector<RowJudgement> &rows, const QStringList &missing,
                   const QStringList &notYetRun) {
    if (!c.given)
        return Verdict::None;
    // A row without limits sets neither flag: it cannot earn the run a pass, nor does it hold one
    // back.
    bool judged = false, open = false;
    for (const RowJudgement &r : rows) {
        if (r.verdict == Verdict::Fail)
            return Verdict::Fail;
        judged = judged || r.verdict == Verdict::Pass;
        open = open || !r.unjudged.empty();
    }
    if (!missing.isEmpty())
        return Verdict::Fail;
    // At least one row must have passed, so criteria that applied to no row give None and not an
    // empty pass. Three passed rows and a fourth with too few moves for its drift also give None.
    return judged && !open && notYetRun.isEmpty() ? Verdict::Pass : Verdict::None;
}

// Tells two kinds of None apart: a row with limits still unchecked says so in words, a row without
// limits stays blank.
QString rowVerdictText(const RowJudgement &j) {
    return j.verdict == Verdict::None && !j.unjudged.empty() ? kNoVerdictWord : verdictText(j.verdict);
}

QString missingRowText() {
    return kMissingRow;
}

QString notYetRunText() {
    return kNotYetRun;
}

// Takes the verdict as given and does not work it out again, so the lists must be those the
// verdict was made from.
QString verdictLine(const Criteria &c, Verdict v, const QStringList &missing, const QStringList &unjudged,
                    const QStringList &notYetRun) {
    const QString names = QStringLiteral(", ");
    switch (v) {
    case Verdict::Pass:
        return kPass;
    case Verdict::Fail:
        // Missing rows are named even if another row failed as well; failed rows are not named
        // here.
        return missing.isEmpty() ? kFail : kNamed.arg(kFail, kMissingRow, missing.join(names));
    case Verdict::None:
        break;
    }
    if (!c.given)
        return kNoVerdict.arg(kNoCriteria);
    QStringList why;
    if (!notYetRun.isEmpty())
        why << kNotYetRun + QStringLiteral(": ") + notYetRun.join(names);
    if (!unjudged.isEmpty())
        why << kSomeUnjudged.arg(unjudged.join(names));
    // With neither list filled, as when no row had limits to judge, the line still gives a cause
    // in the brackets.
    return kNoVerdict.arg(why.isEmpty() ? kNothingJudged : why.join(QStringLiteral("; ")));
}

// Goes by the key and not the text, so the Korean wording can change without touching this.
bool isCountReason(const Reason &r) {
    return r.key == kTimeoutsMax || r.key == kAlarmsMax;
}

// True for a failed minimum and for one that is short so far, since both carry moves_min. The
// "done" reason of a row with no completed move does not count as one.
bool isTooFewReason(const Reason &r) {
    return r.key == kMovesMin;
}

} // namespace run
