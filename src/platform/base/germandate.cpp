#include "germandate.h"

#include <QRegularExpression>

namespace zav {

namespace {

// The typed years that may lie ahead of today; the other two-digit years are past.
constexpr int kYearsAhead = 20;

// `lastYear` is the latest year a two-digit year may stand for.
std::optional<QDate> parse(const QString& text, int lastYear)
{
    static const QRegularExpression date(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = date.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year = lastYear - (((lastYear - year) % 100) + 100) % 100;
    const QDate result(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!result.isValid())
        return std::nullopt;
    return result;
}

}  // namespace

std::optional<QDate> ParseGermanDate(const QString& text, const QDate& today)
{
    return parse(text, today.isValid() ? today.year() + kYearsAhead : 2099);
}

std::optional<QDate> ParseStoredGermanDate(const QString& text)
{
    return parse(text, 2099);
}

}  // namespace zav
