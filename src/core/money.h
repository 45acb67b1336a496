#pragma once

#include "core/texthelpers.h"

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <compare>
#include <optional>

namespace zav::core {

// An amount of money in whole cents. Amounts are stored as REAL; every sum,
// difference and share of one is computed here in integers, so no amount
// drifts by a cent through binary fractions.
class Money {
public:
    constexpr Money() = default;

    static constexpr Money fromCents(qint64 cents) { return Money(cents); }

    // The most cents an amount taken from a double may have, either sign:
    // 90.000.000.000.000,00. Below 2^53, so a double still fixes every cent,
    // and thousands of such amounts add up without leaving 64 bits.
    static constexpr qint64 kMaxCents = 9'000'000'000'000'000LL;

    // Whether fromDouble takes `amount`: a number whose cents lie within ±kMaxCents.
    static bool fits(double amount) { return centsFit(RoundToDecimals(amount, 2) * 100.0); }

    // Rounds half away from zero to whole cents, on the decimal number the
    // double stands for (1.005 gives 1,01). NaN, infinities and amounts beyond
    // ±kMaxCents are refused with a zav::Error that names the amount: no
    // other amount is made of them.
    static Money fromDouble(double amount)
    {
        const double cents = RoundToDecimals(amount, 2) * 100.0;
        if (!centsFit(cents))
            refuse(amount);
        return Money(std::llround(cents));
    }

    constexpr qint64 cents() const { return m_cents; }
    double toDouble() const { return double(m_cents) / 100.0; }

    // This amount times `factor` (a tax rate, a share), rounded half away from
    // zero to whole cents. Refused as fromDouble refuses when the product is
    // no number or lies beyond ±kMaxCents.
    Money times(double factor) const
    {
        const double cents = RoundToDecimals(double(m_cents) * factor, 0);
        if (!centsFit(cents))
            refuse(cents / 100.0);
        return Money(std::llround(cents));
    }

    // Decimal comma, two decimals, no grouping: "1234567,50", "-0,05", "0,00".
    QString toText() const
    {
        // Unsigned, so that even the lowest 64-bit number has its magnitude.
        const quint64 magnitude = m_cents < 0 ? 0 - quint64(m_cents) : quint64(m_cents);
        return QStringLiteral("%1%2,%3")
            .arg(m_cents < 0 ? QStringLiteral("-") : QString())
            .arg(magnitude / 100)
            .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    }

    // Decimal comma, no grouping, the decimals only as far as they are not
    // zero: "350", "294,12", "1190,5", "-0,05".
    QString toShortText() const
    {
        QString text = toText();
        while (text.endsWith(u'0') && text.contains(u','))
            text.chop(1);
        if (text.endsWith(u','))
            text.chop(1);
        return text;
    }

    constexpr Money operator-() const { return Money(-m_cents); }
    constexpr Money operator+(Money other) const { return Money(m_cents + other.m_cents); }
    constexpr Money operator-(Money other) const { return Money(m_cents - other.m_cents); }
    constexpr Money& operator+=(Money other)
    {
        m_cents += other.m_cents;
        return *this;
    }
    constexpr Money& operator-=(Money other)
    {
        m_cents -= other.m_cents;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    // False for NaN too.
    static bool centsFit(double cents) { return std::abs(cents) <= double(kMaxCents); }
    [[noreturn]] static void refuse(double amount);

    qint64 m_cents = 0;
};

// A money text as people type it and German files write it, read exactly to
// cents: an optional sign, whole units either plain ("1234") or grouped by
// dots in threes ("1.234"), then optionally a comma and one or two decimals
// ("1.234,56", "-45,90", "0,5", "1190"). Blanks around it are ignored.
// Everything else is refused: "1,2,3", "12.34", "1,234", "abc", "", and
// amounts of 10^13 or more whole units.
std::optional<Money> ParseMoneyText(const QString& text);

// The same with a decimal point and no grouping, as XML and other machine
// formats write amounts ("1234.50", "-3", "0.5"); no exponent.
std::optional<Money> ParseMoneyPointText(const QString& text);

}  // namespace zav::core
