#include "germandate.h"

#include <QRegularExpression>

namespace zav {

std::optional<QDate> ParseGermanDate(const QString& text)
{
    static const QRegularExpression date(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = date.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += 2000;
    const QDate result(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!result.isValid())
        return std::nullopt;
    return result;
}

}  // namespace zav
