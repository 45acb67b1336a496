#include "core/money.h"

#include <QRegularExpression>

namespace zav::core {

namespace {

// Sign, whole units without their grouping dots, decimals: one reader for both forms.
std::optional<Money> MoneyFromParts(const QRegularExpressionMatch& m)
{
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2);
    whole.remove(u'.');
    whole.remove(QRegularExpression(QStringLiteral("^0+(?=\\d)")));
    if (whole.size() > 13)
        return std::nullopt;
    const qint64 cents = whole.toLongLong() * 100 + m.captured(3).leftJustified(2, u'0').toLongLong();
    return Money::fromCents(m.captured(1) == u"-" ? -cents : cents);
}

}  // namespace

std::optional<Money> ParseMoneyText(const QString& text)
{
    static const QRegularExpression amount(
        QStringLiteral("^([+-]?)(\\d{1,3}(?:\\.\\d{3})+|\\d+)(?:,(\\d{1,2}))?$"));
    return MoneyFromParts(amount.match(text.trimmed()));
}

std::optional<Money> ParseMoneyPointText(const QString& text)
{
    static const QRegularExpression amount(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d{1,2})0*)?$"));
    return MoneyFromParts(amount.match(text.trimmed()));
}

}  // namespace zav::core
