/*
 * Writes a scrape line by line into one growing byte array. Writer::family must come before the
 * samples, as it stores the name that sample and histogram put at the start of their lines. Label
 * text is escaped once, in label(), and line() copies it between the braces as it stands.
 */
#include "remote/metrics.h"

#include <QLocale>

#include <cmath>

namespace remote::metrics {

const char *const kContentType = "text/plain; version=0.0.4; charset=utf-8";

namespace {

const char *typeWord(Type t) {
    switch (t) {
    case Type::Gauge:
        return "gauge";
    case Type::Counter:
        return "counter";
    case Type::Histogram:
        return "histogram";
    }
    return "untyped";
}

// Backslash and line feed escaped, and the double quote where it would end a label value.
QByteArray escaped(const QString &text, bool quote) {
    // The escaping runs over UTF-8 bytes. Every byte of a multi-byte character is above 127, so
    // none can be taken for a backslash, line feed or quote.
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' && quote)
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

} // namespace

QByteArray escapeLabelValue(const QString &value) {
    return escaped(value, true);
}

QByteArray formatValue(double value) {
    // NaN and the infinities are taken first, as QByteArray::number would write them as "nan" and
    // "inf".
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    // Whole numbers (every counter) without an exponent up to 2^53, where doubles stop being
    // whole-exact; the rest in the shortest form that reads back to the same double.
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0)
        return QByteArray::number(qint64(value));
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

void Writer::family(const QByteArray &name, Type type, const QString &help) {
    m_family = name;
    m_out += "# HELP " + name + ' ' + escaped(help, false) + '\n';
    m_out += "# TYPE " + name + ' ' + typeWord(type) + '\n';
}

QByteArray label(const char *name, const QString &value) {
    return QByteArray(name) + "=\"" + escapeLabelValue(value) + '"';
}

QByteArray labels(std::initializer_list<std::pair<const char *, QString>> pairs) {
    QByteArray out;
    for (const auto &[name, value] : pairs) {
        if (!out.isEmpty())
            out += ',';
        out += label(name, value);
    }
    return out;
}

void Writer::line(const QByteArray &name, const QByteArray &labels, double value) {
    m_out += name;
    if (!labels.isEmpty()) {
        m_out += '{';
        m_out += labels;
        m_out += '}';
    }
    m_out += ' ';
    m_out += formatValue(value);
    m_out += '\n';
}

void Writer::sample(const QByteArray &labels, double value) {
    line(m_family, labels, value);
}

void Writer::histogram(const QByteArray &labels, const std::vector<double> &upperBounds,
                       const std::vector<quint64> &counts, double sum) {
    // The le labels are formatted again only when the bounds change, so a family's histograms with
    // equal bounds share them.
    if (upperBounds != m_bounds) {
        m_bounds = upperBounds;
        m_leLabels.clear();
        for (double b : upperBounds)
            m_leLabels.push_back(label("le", QString::fromLatin1(formatValue(b))));
        m_leLabels.push_back(label("le", QStringLiteral("+Inf")));
    }
    const QByteArray bucket = m_family + "_bucket";
    const QByteArray before = labels.isEmpty() ? QByteArray() : labels + ',';
    quint64 cumulative = 0;
    for (std::size_t i = 0; i < m_leLabels.size(); ++i) {
        // Counts {2, 3, 1} with bounds {0.5, 1} give the buckets 2, 5 and 6. A missing count adds
        // nothing, so the buckets never fall.
        cumulative += i < counts.size() ? counts[i] : 0;
        line(bucket, before + m_leLabels[i], double(cumulative));
    }
    line(m_family + "_sum", labels, sum);
    // The same total as the +Inf bucket, so the two always agree.
    line(m_family + "_count", labels, double(cumulative));
}

} // namespace remote::metrics
