/*
 * Table-driven checks of the core's text, number, money, date and encoding helpers. Most tests
 * loop over an array of inputs with expected outputs and stream the input on failure. Several run
 * two helpers on the same cases to show they agree: both integer readers, both number writers, and
 * MoneyText against a rounding-and-formatting chain. The encoding tests compare the unmarked-text
 * reader with a reference built from Qt's UTF-8 decoder on seeded random bytes. The zone test
 * changes TZ and restores it.
 */
#include "core/money.h"
#include "core/storeddate.h"
#include "core/texthelpers.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>

using namespace zav::core;

namespace {

// Turns a UTF-8 literal into a QString, so cases can hold "ä" and characters outside the basic
// plane.
QString q(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TEST(TextHelpers, PadLeftFillsToTheWidthInCharacters)
{
    // The width counts characters, not UTF-16 units: the emoji takes two units, yet width 3 adds
    // only two fills. A width of zero or less, or a text already as long, leaves the text
    // unchanged.
    struct Case {
        const char* text;
        int width;
        QChar fill;
        const char* expected;
    } cases[] = {
        {"7", 6, u'0', "000007"},         // report number
        {"3", 2, u'0', "03"},             // invoice counter
        {"1234567", 6, u'0', "1234567"},  // longer text unchanged
        {"123456", 6, u'0', "123456"},
        {"5", 0, u'0', "5"},
        {"5", -3, u'0', "5"},
        {"", 2, u'0', "00"},
        {"ä", 3, u'0', "00ä"},
        {"😀", 3, u'_', "__😀"},  // one character, two UTF-16 units
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadLeft(q(c.text), c.width, c.fill), q(c.expected)) << c.text << " " << c.width;
}

TEST(TextHelpers, IntegerReadersReadTheLeadingNumberLikeAStream)
{
    // Both readers skip leading white space, take one optional sign and then digits, and stop at
    // the first non-digit. No digits gives 0, and "- 5" gives 0 because the sign must touch the
    // digits. Out-of-range values are clamped to the nearest int limit.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"-", 0},
        {"+", 0},
        {"0815", 815},
        {"12abc", 12},
        {"  -7", -7},
        {"\t+42 x", 42},
        {"1.9", 1},
        {"- 5", 0},
        {"99999999999", INT_MAX},  // beyond the int range: the nearest limit
        {"-99999999999", INT_MIN},
        {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StdStringToInt(q(c.text)), c.expected) << c.text;
        EXPECT_EQ(StreamStringToInt(q(c.text)), c.expected) << c.text;
    }
}

TEST(TextHelpers, StringToFloatCommaReadsADecimalCommaInDoublePrecision)
{
    // A comma is the decimal separator and a point ends the number, so "1.234,56" reads 1.234.
    // "-3,25e2" applies its exponent and gives -325, while "7e" without exponent digits reads 7.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"12,5", 12.5},
        {"1.234,56", 1.234},  // the point of a thousands group ends the fraction
        {"", 0.0},
        {"abc", 0.0},
        {",5", 0.5},
        {"  -3,25e2x", -325.0},
        {"7e", 7.0},  // an exponent needs digits
        {"0,00", 0.0},
        // Double, not single precision: a float would give 1234567.875 and 167772.171875.
        {"1234567,89", 1234567.89},
        {"167772,17", 167772.17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToFloatComma(q(c.text)), c.expected) << c.text;
}

TEST(TextHelpers, AnsiStringToDoubleStopsAtAComma)
{
    // Here the point is the decimal separator and a comma ends the number: "12,5" reads 12. Text
    // after the number, such as " EUR", is ignored.
    EXPECT_EQ(AnsiStringToDouble(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(AnsiStringToDouble(QStringLiteral("12,5")), 12.0);
    EXPECT_EQ(AnsiStringToDouble(QString()), 0.0);
    EXPECT_EQ(AnsiStringToDouble(QStringLiteral(" -0.75 EUR")), -0.75);
    EXPECT_EQ(AnsiStringToDouble(QStringLiteral("1234567.89")), 1234567.89);  // not narrowed to float
}

TEST(TextHelpers, IntToStdStringWritesPlainDecimal)
{
    EXPECT_EQ(IntToStdString(0), u"0");
    EXPECT_EQ(IntToStdString(-42), u"-42");
    // INT_MIN is written in full, so its magnitude must be formed without overflowing an int.
    EXPECT_EQ(IntToStdString(INT_MIN), u"-2147483648");
}

TEST(TextHelpers, FloatToStdStringWritesTheWholeNumber)
{
    // Both writers give plain decimals without exponent or trailing zeros: 1e15 comes out as
    // sixteen digits, 0.00001 in full. The sum 0.1 + 0.2, whose double is 0.30000000000000004, is
    // written "0.3".
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {12.5, "12.5"},
        {100.0, "100"},
        {0.1, "0.1"},
        {40.5, "40.5"},
        {-40.5, "-40.5"},
        {0.0, "0"},
        // Six significant digits lost cents and wrote exponents (12345.7,
        // 1.23457e+06, 1e-05); amounts are written whole.
        {12345.67, "12345.67"},
        {1234567.0, "1234567"},
        {100000.4, "100000.4"},
        {0.00001, "0.00001"},
        {0.1 + 0.2, "0.3"},  // binary noise of a computed sum is not written
        {1e15, "1000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStdString(c.value), q(c.expected)) << c.expected;
        EXPECT_EQ(FloatToAnsiString(c.value), q(c.expected)) << c.expected;
    }
}

TEST(TextHelpers, MoneyTwoDecimalsCompletesTheDecimals)
{
    // Without a comma, ",00" is appended. With a comma and fewer than two decimals, one "0" is
    // appended, so "12," ends with a single decimal. Three decimals stay as they are, with no
    // rounding or cutting.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"12", "12,00"},
        {"12,5", "12,50"},
        {"12,", "12,0"},  // one character appended
        {"12,345", "12,345"},
        {"12,34", "12,34"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoneyTwoDecimals(q(c.text)), q(c.expected)) << c.text;
}

// The money text: rounded to cents, decimal comma, two decimals. The chain of
// rounding, FloatToStdString, "." to "," and MoneyTwoDecimals gives the same.
TEST(TextHelpers, MoneyTextKeepsEveryCent)
{
    // Rounding happens before formatting. -0.004 becomes 0 and prints without a sign, and -12.345
    // goes away from zero to -12,35.
    struct Case {
        double amount;
        const char* expected;
    } cases[] = {
        {12345.678, "12345,68"},   // was 12345,70 through six significant digits
        {100000.4, "100000,40"},   // was 100000,00
        {1234567.0, "1234567,00"}, // was 1,23457e+06
        {1000000.0, "1000000,00"}, // was 1e+06,00
        {1234567.5, "1234567,50"},
        {12.5, "12,50"},
        {0.0, "0,00"},
        {-0.004, "0,00"},
        {-12.345, "-12,35"},  // half away from zero
        {1.005, "1,01"},      // its double lies just below 1.005
        {0.1 + 0.2, "0,30"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoneyText(c.amount), q(c.expected)) << c.expected;
        // The chain for 12345.678: rounding gives 12345.68, writing gives "12345.68", the comma
        // swap gives "12345,68", and the padding adds nothing.
        const QString chain = MoneyTwoDecimals(
            ReplaceAll(FloatToStdString(RoundToDecimals(c.amount, 2)), QStringLiteral("."), QStringLiteral(",")));
        EXPECT_EQ(chain, q(c.expected)) << c.expected;
    }
}

TEST(TextHelpers, MoneyComputesInWholeCents)
{
    // Money sums whole cents, so ten additions of 0.1 give exactly 100 cents, where summing
    // doubles gives 0.9999999999999999.
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += Money::fromDouble(0.1);
    EXPECT_EQ(sum, Money::fromCents(100));
    EXPECT_EQ(sum.toText(), u"1,00");
    EXPECT_EQ((Money::fromDouble(0.1) + Money::fromDouble(0.2)).cents(), 30);
    EXPECT_EQ((Money::fromCents(100) - Money::fromCents(105)).toText(), u"-0,05");
    // `times` rounds the product to cents half away from zero. 5 cents × 0.5 is 2.5, which becomes
    // 3, and -5 becomes -3. 1000 × 0.19 gives exactly 190,00.
    EXPECT_EQ(Money::fromDouble(1000.0).times(0.19).toText(), u"190,00");
    EXPECT_EQ(Money::fromCents(5).times(0.5).cents(), 3);   // 2.5 cents, half away from zero
    EXPECT_EQ(Money::fromCents(-5).times(0.5).cents(), -3);
    EXPECT_EQ(Money::fromDouble(392.245).cents(), 39225);
    EXPECT_EQ(Money::fromCents(123456789).toDouble(), 1234567.89);
    EXPECT_LT(Money::fromCents(-1), Money());
}

// At the ends of its range Money takes an amount or refuses it, never makes
// another amount of it; the lowest 64-bit number still has its text.
TEST(TextHelpers, MoneyRefusesAmountsBeyondItsRange)
{
    // The limit is ±90,000,000,000,000.00, which is 9e15 cents. The limit itself is accepted in
    // both signs and under negation. The 64-bit ends are still formatted, since toText does not
    // check the range.
    EXPECT_EQ(Money::fromDouble(90000000000000.0).cents(), 9000000000000000LL);
    EXPECT_EQ(Money::fromDouble(-90000000000000.0).toText(), u"-90000000000000,00");
    EXPECT_EQ(Money::fromCents(9000000000000000LL).times(-1.0).cents(), -9000000000000000LL);
    EXPECT_EQ(Money::fromCents(LLONG_MIN).toText(), u"-92233720368547758,08");
    EXPECT_EQ(Money::fromCents(LLONG_MAX).toText(), u"92233720368547758,07");

    // The expected text of the refusal, with the amount in the form the row's `shown` column
    // gives.
    const auto refusal = [](const char* amount) {
        return QStringLiteral("Mit dem Betrag %1 kann nicht gerechnet werden: er liegt außerhalb von "
                              "±90.000.000.000.000,00.")
            .arg(QLatin1String(amount))
            .toStdString();
    };
    // Refused are amounts one unit past the limit, huge values, NaN and infinity. Products are
    // refused too: 9e15 cents × 2, and LLONG_MAX cents × 1.0, which already lies outside. For the
    // latter the message shows the amount in units as a double.
    const struct {
        std::function<Money()> make;
        const char* shown;
    } refused[] = {
        {[] { return Money::fromDouble(90000000000001.0); }, "90000000000001"},
        {[] { return Money::fromDouble(-90000000000001.0); }, "-90000000000001"},
        {[] { return Money::fromDouble(1e20); }, "1e+20"},
        {[] { return Money::fromDouble(-1e308); }, "-1e+308"},
        {[] { return Money::fromDouble(std::nan("")); }, "nan"},
        {[] { return Money::fromDouble(HUGE_VAL); }, "inf"},
        {[] { return Money::fromCents(9000000000000000LL).times(2.0); }, "180000000000000"},
        {[] { return Money::fromCents(LLONG_MAX).times(1.0); }, "9.22337203685478e+16"},
        {[] { return Money::fromCents(100).times(std::nan("")); }, "nan"},
    };
    for (const auto& c : refused) {
        // Every `make` must throw. A returned Money is a failure that reports its cents, and any
        // std::exception is caught so its text can be compared.
        try {
            const Money made = c.make();
            ADD_FAILURE() << c.shown << " gave " << made.cents();
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), refusal(c.shown));
        }
    }
}

// One reader for every German money text: exact cents or refused, never a
// prefix read as the amount ("1.000,50" once read as 1).
TEST(TextHelpers, ParseMoneyTextReadsGermanAmountsExactly)
{
    // Accepted: thousands points in groups of three before the comma, at most two decimals ("0,5"
    // is 50 cents), leading zeros, surrounding spaces, one sign. "1.234" reads as 1234. Refused:
    // "12.34", "1,234", "12,", ",5", exponents, digits of other scripts, and "99999999999999",
    // which lies past the 90-trillion limit.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"1.234,56", 123456}, {"-45,90", -4590}, {"1190", 119000}, {"0,5", 50},   {"1.000,50", 100050},
        {"120,50", 12050},    {"7", 700},        {" 3,00 ", 300},  {"0,00", 0},   {"+12,00", 1200},
        {"1.234.567,00", 123456700}, {"0012", 1200},
        {"1,2,3", {}},        {"12.34", {}},     {"abc", {}},      {"", {}},      {"1,234", {}},
        {"1.23,00", {}},      {"12,", {}},       {",5", {}},       {"1 000", {}}, {"1e3", {}},
        {"99999999999999", {}}, {"1.2345", {}},   {"-+1", {}},     {"1.234", 123400}, {"0,05", 5},
        {"١٢", {}},
    };
    for (const auto& [text, cents] : cases) {
        const std::optional<Money> amount = ParseMoneyText(QString::fromUtf8(text));
        ASSERT_EQ(amount.has_value(), cents.has_value()) << text;
        if (cents) {
            EXPECT_EQ(amount->cents(), *cents) << text;
        }
    }

    // The point reader takes a point as the decimal separator. Trailing zeros beyond two decimals
    // are accepted ("12.300" is 1230 cents), but "12.345" is refused. A comma, "12." and ".5" are
    // refused.
    const std::pair<const char*, std::optional<qint64>> pointCases[] = {
        {"1234.50", 123450}, {"-3", -300}, {"0.5", 50}, {"12.300", 1230},
        {"1.234,50", {}}, {"12.345", {}}, {"1e308", {}}, {"", {}},
        {"12.", {}}, {"1.0", 100}, {"7.05000", 705}, {".5", {}},
    };
    for (const auto& [text, cents] : pointCases) {
        const std::optional<Money> amount = ParseMoneyPointText(QString::fromUtf8(text));
        ASSERT_EQ(amount.has_value(), cents.has_value()) << text;
        if (cents) {
            EXPECT_EQ(amount->cents(), *cents) << text;
        }
    }

    // toShortText drops ",00" and a trailing zero of the cents: 35000 gives "350" and 119050 gives
    // "1190,5".
    const std::pair<qint64, const char*> shortTexts[] = {
        {35000, "350"}, {29412, "294,12"}, {119050, "1190,5"}, {-5, "-0,05"}, {0, "0"},
    };
    for (const auto& [cents, text] : shortTexts)
        EXPECT_EQ(Money::fromCents(cents).toShortText(), QString::fromUtf8(text));
}

// Typed dates, read near a fixed day (20.03.2026, and two turns of a century):
// a two-digit year at most 20 years ahead, else in the century before. Stored
// texts and files keep 20YY whatever the day.
TEST(TextHelpers, ParseGermanDateReadsTheFourFormsNearTheDayGiven)
{
    // From 20.03.2026 the window reaches 2046: "46" means 2046 and "47" means 1947. 29.02.48 is
    // valid in both 1948 and 2048, and 2023 has no 29 February. Refused: a three-digit year or
    // day, the ISO form, month 13, a missing year and a one-digit year.
    const QDate today(2026, 3, 20);
    struct Case {
        const char* text;
        QDate typed;   // read near `today`
        QDate stored;  // read by ParseStoredGermanDate
    } cases[] = {
        {"1.2.26", QDate(2026, 2, 1), QDate(2026, 2, 1)},
        {"01.02.26", QDate(2026, 2, 1), QDate(2026, 2, 1)},
        {"1.2.2026", QDate(2026, 2, 1), QDate(2026, 2, 1)},
        {"31.12.1999", QDate(1999, 12, 31), QDate(1999, 12, 31)},
        {" 29.02.2024 ", QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"1.1.85", QDate(1985, 1, 1), QDate(2085, 1, 1)},
        {"05.03.99", QDate(1999, 3, 5), QDate(2099, 3, 5)},
        {"1.1.00", QDate(2000, 1, 1), QDate(2000, 1, 1)},
        {"31.12.46", QDate(2046, 12, 31), QDate(2046, 12, 31)},  // 20 years ahead
        {"1.1.47", QDate(1947, 1, 1), QDate(2047, 1, 1)},
        {"29.02.48", QDate(1948, 2, 29), QDate(2048, 2, 29)},
        {"29.02.2023", QDate(), QDate()},
        {"29.02.23", QDate(), QDate()},
        {"1.2.026", QDate(), QDate()},
        {"2026-02-01", QDate(), QDate()},
        {"", QDate(), QDate()},
        {"1.13.26", QDate(), QDate()},
        {"001.2.26", QDate(), QDate()},
        {"1.1.", QDate(), QDate()},
        {"1.1.5", QDate(), QDate()},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ParseGermanDate(text, today).value_or(QDate()), c.typed) << c.text;
        EXPECT_EQ(ParseStoredGermanDate(text).value_or(QDate()), c.stored) << c.text;
    }
    // The window moves with the day: the last year it reaches, and the one after.
    const std::tuple<QDate, const char*, QDate> days[] = {
        {QDate(2080, 1, 1), "1.1.00", QDate(2100, 1, 1)},
        {QDate(2080, 1, 1), "1.1.01", QDate(2001, 1, 1)},
        {QDate(1999, 12, 31), "1.1.19", QDate(2019, 1, 1)},
        {QDate(1999, 12, 31), "1.1.20", QDate(1920, 1, 1)},
        {QDate(), "1.1.85", QDate(2085, 1, 1)},  // no day: as stored
    };
    for (const auto& [day, text, date] : days)
        EXPECT_EQ(ParseGermanDate(QString::fromUtf8(text), day).value_or(QDate()), date) << text;
}

TEST(TextHelpers, ReadStoredDateReadsEveryStoredForm)
{
    // Accepted: QDate, QDateTime, ISO dates with a time after a space or a "T" (a fraction or
    // offset leaves the written time as it is), and German dates with an optional time. An
    // unreadable or impossible time yields midnight. Impossible dates, year 0000, a non-padded ISO
    // date and null or invalid values give nullopt, and StoredDay gives an invalid QDate for them.
    const QDate day(2026, 3, 1);
    const QTime midnight(0, 0);
    struct Case {
        QVariant stored;
        std::optional<QDate> day;
        QTime time;
    } cases[] = {
        {QVariant(day), day, midnight},
        {QVariant(QDateTime(day, QTime(23, 59, 7))), day, QTime(23, 59, 7)},
        {QStringLiteral("2026-03-01"), day, midnight},
        {QStringLiteral("2026-03-01 10:15:00"), day, QTime(10, 15)},
        {QStringLiteral("2026-03-01 10:15"), day, QTime(10, 15)},
        {QStringLiteral("2026-03-01T10:15:09.123"), day, QTime(10, 15, 9)},  // Qt's own form of a date-time
        {QStringLiteral("2026-03-01T10:15:09+01:00"), day, QTime(10, 15, 9)},
        {QStringLiteral(" 2026-03-01 "), day, midnight},
        {QStringLiteral("2026-03-01 spät"), day, midnight},  // an unreadable time is midnight
        {QStringLiteral("2026-03-01 25:00:00"), day, midnight},
        {QStringLiteral("01.03.2026"), day, midnight},
        {QStringLiteral("1.3.26 10:15"), day, QTime(10, 15)},
        {QStringLiteral(" 01.03.2026 "), day, midnight},
        {QStringLiteral("2024-02-29"), QDate(2024, 2, 29), midnight},
        {QVariant(), std::nullopt, {}},
        {QString(), std::nullopt, {}},
        {QStringLiteral(""), std::nullopt, {}},
        {QStringLiteral("morgen"), std::nullopt, {}},
        {QStringLiteral("2026-02-30"), std::nullopt, {}},
        {QStringLiteral("31.02.2026"), std::nullopt, {}},
        {QStringLiteral("2026-3-1"), std::nullopt, {}},
        {QStringLiteral("0000-03-01"), std::nullopt, {}},
        {QVariant(QDate()), std::nullopt, {}},
        {QVariant(QDateTime()), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        const std::optional<StoredDate> read = ReadStoredDate(c.stored);
        ASSERT_EQ(read.has_value(), c.day.has_value());
        EXPECT_EQ(StoredDay(c.stored), c.day.value_or(QDate()));
        if (read) {
            EXPECT_EQ(read->day, *c.day);
            EXPECT_EQ(read->time, c.time);
        }
    }
}

TEST(TextHelpers, RoundToDecimalsRoundsHalfAwayFromZero)
{
    // Halves round away from zero even when the double lies just below one, as with 1.005 and
    // 2.675. Negative places round to tens: 1234.5 gives 1230 and 1235 gives 1240. 1e20 passes
    // through, NaN stays NaN, and -0.001 yields +0.
    struct Case {
        double value;
        int places;
        double expected;
    } cases[] = {
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {0.125, 2, 0.13},
        {-0.125, 2, -0.13},
        {0.124, 2, 0.12},
        {12345.678, 2, 12345.68},
        {1.005, 2, 1.01},  // the double is 1.00499999999999989...
        {2.675, 2, 2.68},
        {-2.675, 2, -2.68},
        {0.004, 2, 0.0},
        {1234.5, -1, 1230.0},
        {1235.0, -1, 1240.0},
        {0.5, 0, 1.0},
        {0.49, 0, 0.0},
        {1e20, 2, 1e20},
        {392.24, 2, 392.24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToDecimals(c.value, c.places), c.expected) << c.value << " to " << c.places;
    EXPECT_TRUE(std::isnan(RoundToDecimals(std::nan(""), 2)));
    EXPECT_FALSE(std::signbit(RoundToDecimals(-0.001, 2))) << "no negative zero";
}

TEST(TextHelpers, TruncateToDecimalsCutsTowardZero)
{
    // In double precision 0.29 × 100 is 28.999999999999996, so a plain multiply-and-cut would give
    // 0.28; the expected 0.29 rules that out. 119 × 33.33 × 0.01 is 39.6627, which cuts to 39.66.
    // 3e10 shows the cut cannot pass through a 32-bit int.
    struct Case {
        double value;
        int places;
        double expected;
    } cases[] = {
        {0.29, 2, 0.29},  // single precision cut this to 0.28
        {-0.29, 2, -0.29},
        {1.999, 2, 1.99},
        {-1.999, 2, -1.99},
        {119 * 33.33 * 0.01, 2, 39.66},
        {0.1 + 0.2, 1, 0.3},
        {3e10 + 0.129, 2, 3e10 + 0.12},  // beyond the 32-bit range
        {7.0, 0, 7.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateToDecimals(c.value, c.places), c.expected) << c.value << " to " << c.places;
}

TEST(TextHelpers, CharacterTestsKnowOnlyAsciiLettersAndDigits)
{
    // Only ASCII letters and digits count. Empty text passes both tests, "Müller" loses its "ü",
    // and LeadingDigits does not skip a leading space. KeepDigitsAndComma drops points, so "EUR
    // 1.234,56" becomes "1234,56".
    struct Case {
        const char* text;
        bool alnum;
        bool digits;
        const char* keptAlnum;
        const char* leadingDigits;
        const char* digitsAndComma;
    } cases[] = {
        {"", true, true, "", "", ""},
        {"abc123", true, false, "abc123", "", "123"},
        {"123", true, true, "123", "123", "123"},
        {"a b", false, false, "ab", "", ""},
        {"a-b", false, false, "ab", "", ""},
        {"Müller", false, false, "Mller", "", ""},
        {"12a", true, false, "12a", "12", "12"},
        {" 12", false, false, "12", "", "12"},  // white space is not skipped
        {"EUR 1.234,56", false, false, "EUR123456", "", "1234,56"},
        {"١٢", false, false, "", "", ""},  // digits of another script are no digits
    };
    for (const Case& c : cases) {
        const QString text = q(c.text);
        EXPECT_EQ(IsAlnumText(text), c.alnum) << c.text;
        EXPECT_EQ(IsDigitsOnly(text), c.digits) << c.text;
        EXPECT_EQ(KeepAlnum(text), q(c.keptAlnum)) << c.text;
        EXPECT_EQ(LeadingDigits(text), q(c.leadingDigits)) << c.text;
        EXPECT_EQ(KeepDigitsAndComma(text), q(c.digitsAndComma)) << c.text;
    }
}

TEST(TextHelpers, NthNumberInTextCountsRunsOfDigitsFromZero)
{
    // Runs of digits are counted from zero, and leading zeros are kept. An index past the last
    // run, or a negative index, gives empty text.
    EXPECT_EQ(NthNumberInText(QStringLiteral("ab12cd345"), 0), u"12");
    EXPECT_EQ(NthNumberInText(QStringLiteral("ab12cd345"), 1), u"345");
    EXPECT_EQ(NthNumberInText(QStringLiteral("ab12cd345"), 2), u"");
    EXPECT_EQ(NthNumberInText(QStringLiteral("GA000123"), 0), u"000123");
    EXPECT_EQ(NthNumberInText(QStringLiteral("no digits"), 0), u"");
    EXPECT_EQ(NthNumberInText(QStringLiteral("12"), -1), u"");
}

TEST(TextHelpers, ReplaceAllReplacesEveryOccurrenceOnce)
{
    // An empty search returns the text unchanged. Inserted replacements are not searched again, so
    // "a" to "ab" happens once. Removing "ab" from "aabb" leaves the "ab" that the removal forms.
    // No count limit applies: 200 replacements double the text to 400.
    struct Case {
        QString text, search, replacement, expected;
    } cases[] = {
        {"abc", "", "x", "abc"},
        {"abc", "b", "b", "abc"},
        {"a,b,c", ",", ".", "a.b.c"},
        {"aA", "a", "b", "bA"},  // letter case counts
        // Each search used to start again at the front: "a" became "a" and
        // 102 times "b", and "aabb" lost both pairs.
        {"a", "a", "ab", "ab"},
        {"aabb", "ab", "", "ab"},
        // At most 102 replacements: the rest stayed, line feeds among them.
        {QString(200, u'x'), "x", "xx", QString(400, u'x')},
        {QString(150, u'\n'), "\n", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected) << c.text.left(20).toStdString();
}

TEST(TextHelpers, CutOutBetweenMarkersRemovesTheFirstStretch)
{
    // The cut runs from the start of the first start marker through the end of the first end
    // marker after it, so both markers go. If either marker is missing, the text comes back
    // unchanged.
    struct Case {
        const char *text, *start, *end, *expected;
    } cases[] = {
        {"top<HTML>frame\n\nbody", "<HTML>", "\n\n", "topbody"},
        {"x<A name=a1>y<PRE>calc</PRE>z</HTML>", "<A name=", "<PRE>", "xcalc</PRE>z</HTML>"},
        {"calc</PRE>z</HTML>tail", "</PRE", "</HTML>", "calctail"},
        {"no start</PRE>", "<PRE>", "</PRE>", "no start</PRE>"},
        {"<PRE>no end", "<PRE>", "</PRE>", "<PRE>no end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutOutBetweenMarkers(q(c.text), q(c.start), q(c.end)), q(c.expected)) << c.text;
}

TEST(TextHelpers, TextBetweenDelimiterSetsTakesFirstStartAndLastEnd)
{
    struct Case {
        // The start is the first character from the start set and the end is the last character
        // from the end set. No start gives empty text. When the last end lies before the start,
        // the value runs to the end of the text: "}x{abc" gives "abc".
        const char *text, *startSet, *endSet, *expected;
    } cases[] = {
        {"[KEY]{value}", "{", "}", "value"},
        {"[KEY]{value}", "[", "]", "KEY"},
        {"[KEY]value}", "{", "}", ""},  // no "{": empty value even with a "}"
        {"KEY]{value}", "[", "]", ""},  // no "[": empty key
        {"x \"a\" and \"b\" y", "\"", "\"", "a\" and \"b"},
        {"[KEY]{va{l}ue}", "{", "}", "va{l}ue"},
        {"}x{abc", "{", "}", "abc"},  // the end lies before the start: to the end
        {"", "{", "}", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBetweenDelimiterSets(q(c.text), q(c.startSet), q(c.endSet)), q(c.expected)) << c.text;
}

TEST(TextHelpers, TextBetweenMarkersTakesTheFirstOfBoth)
{
    // The first start marker and the first end marker after it. A missing start or a missing end
    // gives empty text, but an end marker that occurs only before the start gives the rest of the
    // text.
    struct Case {
        const char *text, *start, *end, *expected;
    } cases[] = {
        {"<a><ns2:Description>GA000123</ns2:Description>x</ns2:Description>", "<ns2:Description>",
         "</ns2:Description>", "GA000123"},
        {"no start</d>", "<d>", "</d>", ""},
        {"<d>no end", "<d>", "</d>", ""},
        {"</d>a<d>rest", "<d>", "</d>", "rest"},  // the end marker first occurs before the start
        {"<d></d>", "<d>", "</d>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBetweenMarkers(q(c.text), q(c.start), q(c.end)), q(c.expected)) << c.text;
}

TEST(TextHelpers, SplittersAppendFieldsAndDifferInTheEmptyLastField)
{
    // Both splitters append to the list they are given. SplitAtChar drops a trailing empty field
    // and adds nothing for empty text, while SplitKeepEmpty keeps both. Leading and inner empty
    // fields survive in both.
    struct Case {
        const char* text;
        QStringList atChar;     // after "pre"
        QStringList keepEmpty;  // after "pre"
    } cases[] = {
        {"a;;b", {"pre", "a", "", "b"}, {"pre", "a", "", "b"}},
        {"a;b;", {"pre", "a", "b"}, {"pre", "a", "b", ""}},
        {"", {"pre"}, {"pre", ""}},
        {";a", {"pre", "", "a"}, {"pre", "", "a"}},
        {"abc", {"pre", "abc"}, {"pre", "abc"}},
    };
    for (const Case& c : cases) {
        QStringList atChar{QStringLiteral("pre")};
        SplitAtChar(q(c.text), atChar, QStringLiteral(";"));
        EXPECT_EQ(atChar, c.atChar) << c.text;
        QStringList keepEmpty{QStringLiteral("pre")};
        SplitKeepEmpty(q(c.text), keepEmpty, QStringLiteral(";"));
        EXPECT_EQ(keepEmpty, c.keepEmpty) << c.text;
    }
}

TEST(TextHelpers, TokenizeAppendsOnlyNonEmptyTokens)
{
    // Any character of the delimiter set splits the text, empty tokens are dropped, and the tokens
    // are appended after what the list held.
    struct Case {
        const char *text, *delimiters;
        QStringList expected;  // after "pre"
    } cases[] = {
        {";;a;b;;", ";", {"pre", "a", "b"}},
        {"", ";", {"pre"}},
        {";;;", ";", {"pre"}},
        {"a b,c", " ,", {"pre", "a", "b", "c"}},
        {"abc", ";", {"pre", "abc"}},
    };
    for (const Case& c : cases) {
        QStringList tokens{QStringLiteral("pre")};
        Tokenize(q(c.text), tokens, q(c.delimiters));
        EXPECT_EQ(tokens, c.expected) << c.text;
    }
}

TEST(TextHelpers, TextToCharsAndIndexesEmptiesThenFillsBothLists)
{
    // Both lists start non-empty, to show they are cleared before filling. The result is one code
    // point and one index per character.
    QList<char32_t> chars{U'z'};
    QList<int> positions{7, 8};
    TextToCharsAndIndexes(q("aä😀"), chars, positions);
    EXPECT_EQ(chars, (QList<char32_t>{U'a', U'ä', U'😀'}));
    EXPECT_EQ(positions, (QList<int>{0, 1, 2}));
}

TEST(TextHelpers, ContainsFromSecondNeverComparesTheHeading)
{
    // Index 0 is never compared, and the comparison is case-sensitive. A list of one element or
    // none never matches.
    const QStringList list{QStringLiteral("Kopf"), QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_TRUE(ContainsFromSecond(list, QStringLiteral("b")));
    EXPECT_FALSE(ContainsFromSecond(list, QStringLiteral("Kopf")));
    EXPECT_FALSE(ContainsFromSecond(list, QStringLiteral("B")));
    EXPECT_FALSE(ContainsFromSecond(QStringList{QStringLiteral("a")}, QStringLiteral("a")));
    EXPECT_FALSE(ContainsFromSecond(QStringList{}, QString()));
}

TEST(TextHelpers, DatePatternsTestOnlyTheDigitPositions)
{
    // The short pattern requires digits at positions 0, 1, 3, 4, 6 and 7; the long one also at 8
    // and 9. Separator positions are not checked, so "/" and "-" pass, as does trailing text.
    // "1.1.2007" fails because position 1 holds a point.
    struct Case {
        const char* text;
        bool shortPattern;
        bool longPattern;
    } cases[] = {
        {"01.02.07", true, false},
        {"01.02.2007", true, true},
        {"01/02/2007", true, true},
        {"01-02-2007", true, true},
        {"1.1.2007", false, false},  // shorter than 10; and a dot where a digit belongs
        {"ab.cd.efgh", false, false},
        {"01.02.0", false, false},
        {"01.02.2007 12:00", true, true},
        {"01.02.20x7", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesDatePatternShort(q(c.text)), c.shortPattern) << c.text;
        EXPECT_EQ(MatchesDatePatternLong(q(c.text)), c.longPattern) << c.text;
    }
}

TEST(TextHelpers, TodayTextWritesTheDateWithoutLeadingZeros)
{
    // Day and month are written without leading zeros. The separator is used as given, so an empty
    // one joins 2, 1 and 2024 into "212024".
    EXPECT_EQ(TodayText(QStringLiteral("."), QDate(2007, 3, 5)), u"5.3.2007");
    EXPECT_EQ(TodayText(QStringLiteral("-"), QDate(2024, 12, 31)), u"31-12-2024");
    EXPECT_EQ(TodayText(QString(), QDate(2024, 1, 2)), u"212024");
}

// The date was taken in UTC, so shortly after midnight it was yesterday's.
// Two zones 26 hours apart: at every moment one of them is on another day than UTC.
TEST(TextHelpers, TodayTextDefaultsToTheLocalDateNotUtc)
{
    // Both the value and whether TZ was set are kept, so the variable can be restored exactly:
    // unset rather than empty.
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    bool differedFromUtc = false;
    // "Etc/GMT+12" uses the POSIX sign, so it lies twelve hours behind UTC, while Kiritimati lies
    // fourteen ahead.
    for (const char* zone : {"Pacific/Kiritimati", "Etc/GMT+12"}) {
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ before TodayText takes the local date.
        tzset();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The expected date comes from Qt's zone database for the same zone name, at the same
        // instant as the default call.
        const QDate local = now.toTimeZone(QTimeZone(zone)).date();
        const QString text = TodayText(QStringLiteral("."));
        EXPECT_EQ(text, TodayText(QStringLiteral("."), local)) << zone;
        // At least one of the two zones must show a day other than UTC's, which proves the default
        // does not use the UTC date.
        differedFromUtc = differedFromUtc || text != TodayText(QStringLiteral("."), now.date());
    }
    // The environment is restored before the final check, so the zone does not leak into later
    // tests.
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_TRUE(differedFromUtc);
}

TEST(TextHelpers, NormalizeDateTextRewritesToDayMonthYear)
{
    // Only the first ten characters are examined. Day-first or year-first fields in any separator
    // become "DD.MM.YYYY", and anything after them is dropped. A year below 1900, a day above 31,
    // a month above 12 or a text shorter than ten characters returns the input unchanged, trailing
    // text included.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2007-01-05 12:30:00", "05.01.2007"},  // what follows the 10th character goes
        {"05/01/2007", "05.01.2007"},
        {"05.01.2007", "05.01.2007"},
        {"2007.12.01", "01.12.2007"},
        {"5.1.2007", "5.1.2007"},      // shorter than 10
        {"1899-01-05", "1899-01-05"},  // year below 1900
        {"2007.13.01", "2007.13.01"},  // month 13
        {"32.01.2007", "32.01.2007"},
        {"2007.12   ", "2007.12   "},  // two fields only
        {"abcdefghij", "abcdefghij"},
        {"00.00.1900", "00.00.1900"},  // no lower bound for day and month
        {"2007.13.01 trailing", "2007.13.01 trailing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeDateText(q(c.text)), q(c.expected)) << c.text;
}

TEST(TextHelpers, ToWindows1252CheckedKeepsEveryCharacterOrNamesTheFirstItCannot)
{
    // On failure the helper returns false and names the first character it cannot map, as one code
    // point even when it is a surrogate pair. U+0081 is refused as a character.
    struct Case {
        QString text;
        QByteArray bytes;       // when it converts
        char32_t unmappable;    // otherwise
    } cases[] = {
        {QStringLiteral("Müller, Straße 5 €"), QByteArray("M\xfcller, Stra\xdf" "e 5 \x80"), 0},
        {QStringLiteral("„Zitat“ – Š…ÿ"), QByteArray("\x84Zitat\x93 \x96 \x8a\x85\xff"), 0},
        {QStringLiteral("Tab\tZeile\n"), QByteArray("Tab\tZeile\n"), 0},
        {QString(), QByteArray(), 0},
        {QStringLiteral("a → b"), {}, U'→'},
        {QStringLiteral("x\u0081y"), {}, U'\u0081'},   // a C1 control, not the byte 0x81
        {QStringLiteral("Auto 🚗 ✓"), {}, U'🚗'},       // the first one, a pair of surrogates
        {QStringLiteral("Łódź"), {}, U'Ł'},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        char32_t bad = 0;
        const bool ok = ToWindows1252Checked(c.text, bytes, bad);
        EXPECT_EQ(ok, c.unmappable == 0) << c.text.toStdString();
        if (ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text.toStdString();
        } else {
            EXPECT_EQ(bad, c.unmappable) << c.text.toStdString();
        }
    }
}

// Without a byte order mark a text is read byte by byte: the UTF-8 of a
// character German text uses (U+00A0..U+017F, U+2000..U+20CF) as UTF-8, every
// other byte as Windows-1252.
TEST(TextHelpers, UnmarkedTextReadsItsUtf8LettersAndEveryOtherByteAsWindows1252)
{
    // `windowsAt` lists the byte offsets read as Windows-1252, and `letters` tells whether at
    // least one UTF-8 sequence was taken. In "Jürgen M\xFCller" the lone 0xFC at byte 9 is listed
    // while "ü" reads as UTF-8. "™" is U+2122, outside both ranges, so its three bytes read
    // singly. Overlong forms and surrogates are never taken.
    const struct {
        QByteArray bytes;
        const char* text;
        QList<qsizetype> windowsAt;
        bool letters;
    } cases[] = {
        {"", "", {}, false},
        {"Mueller", "Mueller", {}, false},
        {"M\xC3\xBCller \xE2\x80\x9E\xC3\x9F\xE2\x80\x9C \xE2\x82\xAC \xC5\x81\xC3\xB3" "d\xC5\xBA", "Müller „ß“ € Łódź", {}, true},
        {"M\xFCller", "Müller", {1}, false},
        {"J\xC3\xBCrgen M\xFCller", "Jürgen Müller", {9}, true},                      // a tie of both
        {"\x84Gro\xDF\x93 Vo\xDF\xA0GmbH Fu\xDF\x85", "„Groß“ Voß\u00A0GmbH Fuß…", {0, 4, 5, 9, 10, 18, 19}, false},
        {"B\xC3\xA4" "ckerei M\xC3;x", "Bäckerei MÃ;x", {11}, true},                  // one sequence cut
        {"\xC3\xBC\xE2\x82", "üâ‚", {2, 3}, true},
        {"Stra\xDF", "Straß", {4}, false},                                            // a lead byte at the end
        {"\xF0\x9F\x9A\x97 \xD0\x98", "ðŸš— Ð˜", {0, 1, 2, 3, 5, 6}, false},           // other scripts: byte by byte
        {"\xE2\x84\xA2", "â„¢", {0, 1, 2}, false},                                   // ™ lies beyond U+20CF
        {"\xC2\xA0\xC5\xBF\xE2\x80\x80\xE2\x83\x8F", "\u00A0\u017F\u2000\u20CF", {}, true},  // the ranges' ends
        {"\xC2\x9F\xC6\x80\xE2\x83\x90", "Â\u0178Æ€â\u0192\u0090", {0, 1, 2, 3, 4, 5, 6}, false},  // just outside
        {"\xC0\xAF\xED\xA0\x80", "À¯í\u00A0€", {0, 1, 2, 3, 4}, false},               // overlong, a surrogate
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D", {0, 1, 2, 3, 4}, false},
    };
    for (const auto& c : cases) {
        QList<qsizetype> windowsAt;
        // Seeded with the opposite value, so the test sees that the reader wrote it.
        bool letters = !c.letters;
        EXPECT_EQ(FromUnmarkedText(c.bytes, &windowsAt, &letters), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(windowsAt, c.windowsAt) << c.text;
        EXPECT_EQ(letters, c.letters) << c.text;
    }

    // Against Qt's decoder on short random byte strings: at a byte above 0x7F
    // the shortest piece of two to four bytes it reads as one character without
    // error is a sequence, which reads so (marked files) or, for unmarked text,
    // only as a character of the two ranges; else the byte reads as Windows-1252.
    std::srand(80);
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes;
        // Lengths run from 0 to 6, and about a third of the bytes are ASCII, so sequences are
        // often cut off or mixed with single high bytes.
        for (int n = std::rand() % 7; n > 0; --n)
            bytes.append(char(std::rand() % 3 == 0 ? std::rand() % 128 : 0x80 + std::rand() % 128));
        for (const bool marked : {true, false}) {
            QList<qsizetype> invalid;
            QString text;
            // The reference copies an ASCII byte as it is. At a high byte it tries lengths 2, 3
            // and 4 and takes the first piece Qt decodes without error into exactly one character.
            // Unmarked text also needs that character inside the two ranges. Otherwise the single
            // byte is read as Windows-1252 and its offset recorded.
            for (qsizetype p = 0; p < bytes.size();) {
                if (uchar(bytes[p]) < 0x80) {
                    text += QChar(bytes[p++]);
                    continue;
                }
                qsizetype length = 0;
                for (qsizetype k = 2; k <= 4 && p + k <= bytes.size() && length == 0; ++k) {
                    // Stateless makes every try start afresh. ConvertInitialBom turns EF BB BF
                    // into one U+FEFF character instead of dropping it, so that piece also counts
                    // as one character.
                    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                                       | QStringConverter::Flag::ConvertInitialBom);
                    const QString piece = decoder.decode(bytes.mid(p, k));
                    const QList<uint> codes = piece.toUcs4();
                    const bool german = codes.size() == 1
                                        && ((codes[0] >= 0xA0 && codes[0] <= 0x17F)
                                            || (codes[0] >= 0x2000 && codes[0] <= 0x20CF));
                    if (!decoder.hasError() && codes.size() == 1 && (marked || german)) {
                        length = k;
                        text += piece;
                    }
                }
                if (length == 0) {
                    invalid << p;
                    text += FromWindows1252(bytes.mid(p, 1));
                    length = 1;
                }
                p += length;
            }
            const std::string hex = bytes.toHex().toStdString();
            QList<qsizetype> invalidAt;
            // Marked text is compared with FromUtf8OrWindows1252 and unmarked text with
            // FromUnmarkedText; both the text and the offsets must match.
            EXPECT_EQ(marked ? FromUtf8OrWindows1252(bytes, &invalidAt) : FromUnmarkedText(bytes, &invalidAt), text)
                << hex << marked;
            EXPECT_EQ(invalidAt, invalid) << hex << marked;
        }
    }
}

// The forms an earlier reading, which took a whole file as one encoding, stored.
TEST(TextHelpers, EarlierReadingsOfAnUnmarkedText)
{
    // Pure ASCII yields no earlier reading, and other texts yield three in a fixed order. The "ƒ"
    // case shows that identical readings are all kept.
    const struct {
        const char* text;
        QStringList readings;
    } cases[] = {
        {"GA000001 Mueller", {}},
        {"GA000001 Müller", {"GA000001 MÃ¼ller", "GA000001 MÃ¼ller", "GA000001 Müller"}},
        // A cut's byte before ASCII: kept in the second.
        {"Jürgen MÃ;x", {"JÃ¼rgen MÃƒ;x", "JÃ¼rgen MÃ;x", "Jürgen MÃ;x"}},
        {"Voß", {"VoÃŸ", "Voß", "Voß"}},
        {"€ 5", {"â‚¬ 5", "â‚¬ 5", "€ 5"}},
        // Other scripts, which now read as their bytes.
        {"Ð˜Ð²Ð°Ð½ Müller",
         {"Ã\u0090˜Ã\u0090Â²Ã\u0090Â°Ã\u0090Â½ MÃ¼ller", "Ã\u0090˜Ã\u0090Â²Ã\u0090Â°Ã\u0090Â½ MÃ¼ller",
          "Иван Müller"}},
        {"â„¢", {"Ã¢â€žÂ¢", "Ã¢â€žÂ¢", "™"}},
        {"ƒ", {"ƒ", "ƒ", "ƒ"}},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const QString& r : c.readings)
            expected << r;
        EXPECT_EQ(EarlierUnmarkedReadings(QString::fromUtf8(c.text)), expected) << c.text;
    }
}

TEST(TextHelpers, WindowsTextNamesTheLinesWithABrokenSequence)
{
    // Lists zero-based lines containing a byte that broke UTF-8 in a text where UTF-8 occurs. Pure
    // Windows-1252 lists no line, but one UTF-8 letter elsewhere marks the line with 0xFC. A byte
    // order mark is dropped from the text and makes that 0xFC count as broken. A Ctrl-Z byte ends
    // the text.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
        QList<int> lines;
    } cases[] = {
        {"utf8_one_sequence_cut",
         "J\xC3\xBCrgen M\xC3\xBCller \xC3\xA4\xC3\xB6\r\nok\r\nB\xC3\xA4" "ckerei M\xC3;x\r\n\xE2\x82\n",
         QString::fromUtf8("Jürgen Müller äö\r\nok\r\nBäckerei MÃ;x\r\nâ‚\n"), {2, 3}},
        {"utf8_whole", "M\xC3\xBCller\n", QString::fromUtf8("Müller\n"), {}},
        {"windows_1252", "M\xFCller\n\x84Gro\xDF\x93\n", QString::fromUtf8("Müller\n„Groß“\n"), {}},
        {"windows_1252_and_one_utf8_letter", "M\xFCller\n\xC3\xBC\n", QString::fromUtf8("Müller\nü\n"), {0}},
        {"utf8_with_its_mark_and_a_cut_sequence", "\xEF\xBB\xBFM\xFCller\n", QString::fromUtf8("Müller\n"), {0}},
        {"a_ctrl_z_ends_it", "\xC3\xBC\xC3\xBC\n\xC3\x1a\xC3", QString::fromUtf8("üü\nÃ"), {1}},
    };
    for (const auto& c : cases) {
        QList<int> lines;
        EXPECT_EQ(DecodeWindowsText(c.bytes, &lines), c.text) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        // The overload without a line list must decode to the same text.
        EXPECT_EQ(DecodeWindowsText(c.bytes), c.text) << c.name;
    }
}
