#pragma once

// Dates as the database holds them. Typed dates are ParseGermanDate's
// (texthelpers.h); every stored one is read here, so that all readers agree.

#include <QDate>
#include <QTime>
#include <QVariant>

#include <optional>

namespace zav::core {

// A date or date-time as the database holds it.
struct StoredDate {
    QDate day;
    QTime time;  // midnight when the value has no time of day or an unreadable one
};

// The one reader of stored dates: a QDate or QDateTime value, or a text whose
// first 10 characters are "yyyy-MM-dd", after one more character (a blank or
// "T") optionally the time "HH:mm" or "HH:mm:ss" (seconds' fractions and a
// zone after it ignored), or a text whose day is written as
// ParseStoredGermanDate reads it (a two-digit year is 20YY, whatever the day
// it is read on), a time after a blank. Blanks around the text are ignored.
// Nothing for a null or empty value, any other text, and a day the calendar lacks.
std::optional<StoredDate> ReadStoredDate(const QVariant& value);
// The day of ReadStoredDate; an invalid QDate when there is none.
QDate StoredDay(const QVariant& value);

}  // namespace zav::core
