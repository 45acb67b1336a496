#include "core/money.h"

#include "platform/base/error.h"

#include <QStringView>

namespace zav::core {

void Money::refuse(double amount)
{
    throw Error(QStringLiteral("Mit dem Betrag %1 kann nicht gerechnet werden: er liegt außerhalb von "
                               "±90.000.000.000.000,00.")
                    .arg(QString::number(amount, 'g', 15)));
}

namespace {

// Amounts are read by hand: matching is hot (every bank line, every booking),
// and a scan of a dozen characters costs less than any pattern engine.
class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    bool take(char16_t c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    // The run of ASCII digits from here, at most `most` of them.
    QStringView digits(qsizetype most = -1)
    {
        const qsizetype start = m_pos;
        while (!atEnd() && (most < 0 || m_pos - start < most) && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
            ++m_pos;
        return m_text.sliced(start, m_pos - start);
    }
    // The sign: true for "-"; "+" and none read as plus.
    bool minus()
    {
        if (take(u'-'))
            return true;
        take(u'+');
        return false;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Whole units (digits only, grouping dots already left out) and up to two
// decimals to cents; none for 10^13 or more whole units.
std::optional<Money> MoneyFromParts(bool minus, const QString& whole, QStringView decimals)
{
    qsizetype first = 0;
    while (first + 1 < whole.size() && whole[first] == u'0')
        ++first;
    if (whole.size() - first > 13)
        return std::nullopt;
    qint64 units = 0;
    for (qsizetype i = first; i < whole.size(); ++i)
        units = units * 10 + (whole[i].unicode() - u'0');
    qint64 cents = units * 100;
    if (!decimals.isEmpty())
        cents += (decimals[0].unicode() - u'0') * 10 + (decimals.size() > 1 ? decimals[1].unicode() - u'0' : 0);
    return Money::fromCents(minus ? -cents : cents);
}

}  // namespace

std::optional<Money> ParseMoneyText(const QString& text)
{
    Scanner s(QStringView(text).trimmed());
    const bool minus = s.minus();
    QString whole = s.digits().toString();
    if (whole.isEmpty())
        return std::nullopt;
    if (whole.size() <= 3) {
        // Grouped in threes: "1.234.567".
        while (s.take(u'.')) {
            const QStringView group = s.digits();
            if (group.size() != 3)
                return std::nullopt;
            whole += group;
        }
    }
    QStringView decimals;
    if (s.take(u',')) {
        decimals = s.digits(2);
        if (decimals.isEmpty())
            return std::nullopt;
    }
    if (!s.atEnd())
        return std::nullopt;
    return MoneyFromParts(minus, whole, decimals);
}

std::optional<Money> ParseMoneyPointText(const QString& text)
{
    Scanner s(QStringView(text).trimmed());
    const bool minus = s.minus();
    const QString whole = s.digits().toString();
    if (whole.isEmpty())
        return std::nullopt;
    QStringView decimals;
    if (s.take(u'.')) {
        decimals = s.digits(2);
        if (decimals.isEmpty())
            return std::nullopt;
        while (s.take(u'0')) {
        }
    }
    if (!s.atEnd())
        return std::nullopt;
    return MoneyFromParts(minus, whole, decimals);
}

}  // namespace zav::core
