/*
 * Tests the helpers that turn stored booking values into codes. `BookingStatusOf` reads a status,
 * where anything empty, zero or unreadable counts as New. `PrintMarkText` and `PrintMarkOf` map
 * print marks to texts and read them back. `NextPrintMark` steps a mark one click forward,
 * wrapping after 10.
 */
#include "core/bookingcodes.h"

#include <gtest/gtest.h>

namespace zav::core {
namespace {

TEST(BookingCodes, StatusEmptyZeroAndUnreadableAreNew)
{
    // Strings and integers decode the same way: 1 and "1" both give AccountsAssigned. A blank, "0"
    // or "x" falls back to New.
    const struct {
        QVariant stored;
        BookingStatus status;
    } cases[] = {
        {QVariant(), BookingStatus::New},
        {QString(), BookingStatus::New},
        {QStringLiteral(" "), BookingStatus::New},
        {0, BookingStatus::New},
        {QStringLiteral("0"), BookingStatus::New},
        {QStringLiteral("x"), BookingStatus::New},
        {1, BookingStatus::AccountsAssigned},
        {QStringLiteral("1"), BookingStatus::AccountsAssigned},
        {2, BookingStatus::AssignedByHand},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BookingStatusOf(c.stored), c.status) << c.stored.toString().toStdString();
    EXPECT_TRUE(IsNewBooking(QVariant()));
    EXPECT_FALSE(IsNewBooking(1));
}

// Marks 0 to 4 have their own texts. Marks 5 and 10 show the same "Nicht markiert" as 0.
TEST(BookingCodes, PrintMarksAndTheirTexts)
{
    const struct {
        int mark;
        const char* text;
    } cases[] = {
        {0, "Nicht markiert"},
        {1, "Buchung ohne Beleg für manuellen Druck markiert"},
        {2, "AR für manuellen Druck markiert"},
        {3, "Buchung für fehl. Fremdbeleg für manuellen Druck markiert"},
        {4, "Fehlender Rechnungsbetrag muss angefordert werden"},
        {5, "Nicht markiert"},
        {10, "Nicht markiert"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintMarkText(c.mark), QString::fromUtf8(c.text)) << c.mark;

    EXPECT_EQ(PrintMarkOf(QVariant()), 0);
    EXPECT_EQ(PrintMarkOf(QString()), 0);
    // Values outside 0..10, such as "11" and "-1", read as 0. A mark in range, such as "7", is
    // kept.
    EXPECT_EQ(PrintMarkOf(QStringLiteral("11")), 0);
    EXPECT_EQ(PrintMarkOf(QStringLiteral("-1")), 0);
    EXPECT_EQ(PrintMarkOf(QStringLiteral("7")), 7);
}

// A click counts up through 0..10; eleven clicks bring every mark back to its
// start, and an empty cell counts as 0.
TEST(BookingCodes, ElevenClicksBringAMarkBack)
{
    for (int start = 0; start <= kMaxPrintMark; ++start) {
        QString mark = QString::number(start);
        QStringList seen;
        // From every start, eleven clicks must come back to the start. Sorting and removing
        // duplicates must still leave 11 values, which shows each mark 0..10 was visited once.
        for (int click = 0; click < 11; ++click) {
            mark = NextPrintMark(mark);
            seen << mark;
        }
        EXPECT_EQ(mark, QString::number(start));
        seen.sort();
        seen.removeDuplicates();
        EXPECT_EQ(seen.size(), 11);
    }
    // A null cell counts as 0, so one click gives "1". At 10 the count wraps to "0".
    EXPECT_EQ(NextPrintMark(QVariant()), QStringLiteral("1"));
    EXPECT_EQ(NextPrintMark(QStringLiteral("10")), QStringLiteral("0"));
    EXPECT_EQ(NextPrintMark(QStringLiteral("9")), QStringLiteral("10"));
}

}  // namespace
}  // namespace zav::core
