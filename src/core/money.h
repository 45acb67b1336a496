#pragma once

#include "core/texthelpers.h"

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <compare>

namespace zav::core {

// An amount of money in whole cents. Amounts are stored as REAL; every sum,
// difference and share of one is computed here in integers, so no amount
// drifts by a cent through binary fractions.
class Money {
public:
    constexpr Money() = default;

    static constexpr Money fromCents(qint64 cents) { return Money(cents); }

    // Rounds half away from zero to whole cents, on the decimal number the
    // double stands for (1.005 gives 1,01). Not for NaN or infinities.
    static Money fromDouble(double amount)
    {
        return Money(std::llround(RoundToDecimals(amount, 2) * 100.0));
    }

    constexpr qint64 cents() const { return m_cents; }
    double toDouble() const { return double(m_cents) / 100.0; }

    // This amount times `factor` (a tax rate, a share), rounded half away from
    // zero to whole cents.
    Money times(double factor) const
    {
        return Money(std::llround(RoundToDecimals(double(m_cents) * factor, 0)));
    }

    // Decimal comma, two decimals, no grouping: "1234567,50", "-0,05", "0,00".
    QString toText() const
    {
        const qint64 magnitude = m_cents < 0 ? -m_cents : m_cents;
        return QStringLiteral("%1%2,%3")
            .arg(m_cents < 0 ? QStringLiteral("-") : QString())
            .arg(magnitude / 100)
            .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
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

    qint64 m_cents = 0;
};

}  // namespace zav::core
