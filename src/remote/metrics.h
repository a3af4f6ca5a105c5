// The bytes of a Prometheus scrape: the text exposition format (version 0.0.4) that a lab's
// Prometheus reads from every bench's /metrics. A family is written once with its HELP and TYPE
// lines, then its samples; label values are escaped as the format asks (backslash, double quote
// and line feed), and a histogram's buckets are cumulative and end with +Inf, _sum and _count.
// Pure logic: values in, bytes out.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <utility>
#include <vector>

namespace remote::metrics {

// The content type of a scrape.
extern const char *const kContentType;

enum class Type { Gauge, Counter, Histogram };

// A label value as the format writes it between double quotes: \ as \\, " as \", a line feed
// as \n; everything else (Korean too) as UTF-8.
QByteArray escapeLabelValue(const QString &value);
// A sample value: the shortest decimal that reads back to the same double, and NaN, +Inf, -Inf.
QByteArray formatValue(double value);
// One label as written inside the braces, name="value" with the value escaped; name is a valid
// label name. A sample's labels are these joined by commas (see labels()).
QByteArray label(const char *name, const QString &value);
QByteArray labels(std::initializer_list<std::pair<const char *, QString>> pairs);

class Writer {
public:
    // Starts a family: its HELP (escaped: \ and line feed) and TYPE lines. name carries the
    // morvik_ prefix and, for a counter, the _total suffix.
    void family(const QByteArray &name, Type type, const QString &help);
    // One sample of the current gauge or counter family; labels as label()s joined by commas,
    // empty for none.
    void sample(const QByteArray &labels, double value);
    // One labelled histogram of the current histogram family: upperBounds ascending (seconds),
    // counts[i] the observations at or under upperBounds[i] and above the bound before it
    // (counts has one more entry for those above the last bound), sum of every observation.
    void histogram(const QByteArray &labels, const std::vector<double> &upperBounds,
                   const std::vector<quint64> &counts, double sum);

    // Room for size bytes, so that a large scrape is not moved as it grows.
    void reserve(qsizetype size) { m_out.reserve(size); }
    const QByteArray &bytes() const { return m_out; }

private:
    void line(const QByteArray &name, const QByteArray &labels, double value);

    QByteArray m_out;
    QByteArray m_family;
    // The le labels of the last histogram's bounds, written once.
    std::vector<double> m_bounds;
    std::vector<QByteArray> m_leLabels;
};

} // namespace remote::metrics
