/*
 * Turns stored values of the booking columns into a status or a print mark, all through one
 * reading of a stored number, and gives the mark after a click and the text the bookings view
 * shows for a mark.
 */
#include "bookingcodes.h"

namespace zav::core {

namespace {

// The whole number a stored value holds; -1 for NULL, empty text and no number.
int storedNumber(const QVariant& stored)
{
    // An invalid or NULL variant counts as no number at all.
    if (stored.isNull() || !stored.isValid())
        return -1;
    bool ok = false;
    // Text is trimmed before it is parsed, so " 2 " reads 2; any other type goes through toInt,
    // which fails for a value that holds no number.
    const int n = stored.typeId() == QMetaType::QString ? stored.toString().trimmed().toInt(&ok) : stored.toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

BookingStatus BookingStatusOf(const QVariant& stored)
{
    // Every other result is New, including the -1 of an unreadable value.
    switch (storedNumber(stored)) {
    case 1:
        return BookingStatus::AccountsAssigned;
    case 2:
        return BookingStatus::AssignedByHand;
    default:
        return BookingStatus::New;
    }
}

int PrintMarkOf(const QVariant& stored)
{
    const int n = storedNumber(stored);
    // A number outside 0..10, such as 11 or the -1 of an unreadable value, becomes 0.
    return n >= 0 && n <= kMaxPrintMark ? n : 0;
}

QString NextPrintMark(const QVariant& stored)
{
    const int mark = PrintMarkOf(stored);
    // "10" gives "0", "3" gives "4", and an unreadable value reads as 0 and gives "1".
    return QString::number(mark >= kMaxPrintMark ? 0 : mark + 1);
}

QString PrintMarkText(int mark)
{
    switch (mark) {
    case 1:
        return QStringLiteral("Buchung ohne Beleg für manuellen Druck markiert");
    case 2:
        return QStringLiteral("AR für manuellen Druck markiert");
    case 3:
        return QStringLiteral("Buchung für fehl. Fremdbeleg für manuellen Druck markiert");
    case 4:
        return QStringLiteral("Fehlender Rechnungsbetrag muss angefordert werden");
    default:
        return QStringLiteral("Nicht markiert");
    }
}

}  // namespace zav::core
