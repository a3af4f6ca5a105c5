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

void Writer::line(const QByteArray &name, const Labels &labels, double value) {
    m_out += name;
    if (!labels.isEmpty()) {
        m_out += '{';
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (i > 0)
                m_out += ',';
            m_out += labels[i].first + "=\"" + escapeLabelValue(labels[i].second) + '"';
        }
        m_out += '}';
    }
    m_out += ' ' + formatValue(value) + '\n';
}

void Writer::sample(const Labels &labels, double value) {
    line(m_family, labels, value);
}

void Writer::histogram(const Labels &labels, const std::vector<double> &upperBounds,
                       const std::vector<quint64> &counts, double sum) {
    const QByteArray bucket = m_family + "_bucket";
    quint64 cumulative = 0;
    for (std::size_t i = 0; i <= upperBounds.size(); ++i) {
        cumulative += i < counts.size() ? counts[i] : 0;
        Labels l = labels;
        l.append(qMakePair(QByteArray("le"), i < upperBounds.size()
                                                 ? QString::fromLatin1(formatValue(upperBounds[i]))
                                                 : QStringLiteral("+Inf")));
        line(bucket, l, double(cumulative));
    }
    line(m_family + "_sum", labels, sum);
    line(m_family + "_count", labels, double(cumulative));
}

} // namespace remote::metrics
