#pragma once

// How a merge field's value is shown: the field instruction's name and its
// date (\@) and number (\#) pictures, and the German rendering of a value.

#include <QString>
#include <QVariant>

#include <optional>

namespace zav::docx {

struct MergeInstruction {
    QString name;
    std::optional<QString> datePicture;    // \@
    std::optional<QString> numberPicture;  // \#
    QString textBefore;                    // \b: shown before a value that is not empty
    QString textAfter;                     // \f: shown after a value that is not empty
};

// The parts of a MERGEFIELD instruction (" MERGEFIELD  Name \@ "dd.MM.yyyy" \*
// MERGEFORMAT "); nullopt when the instruction is no MERGEFIELD or names no
// field. \* formats and other switches are ignored.
std::optional<MergeInstruction> parseMergeInstruction(const QString& instruction);

// The value as a German user expects it. The QVariant's type decides: QDate
// "dd.MM.yyyy", QDateTime "dd.MM.yyyy HH:mm" (the date alone at midnight),
// numbers with a decimal comma and no grouping, bool "Ja"/"Nein", text as it
// is, null as "". A date picture applies to dates (and to text that reads as
// a date), a number picture to numbers (and to text that reads as a number);
// a picture this function cannot honour falls back to the default. A value
// that shows as something gets the \b text before it and the \f text after.
QString formatMergeValue(const QVariant& value, const MergeInstruction& instruction);

// Word's date picture: d dd ddd dddd M MM MMM MMMM yy yyyy H HH h hh m mm s ss,
// 'quoted' text and other non-letters as they stand; nullopt for anything else.
std::optional<QString> formatDatePicture(const QDateTime& value, const QString& picture);
// Word's number picture: 0 and # digits, grouping and decimal separator
// (either convention: "#.##0,00" or "#,##0.00"), literal text around the
// digits, and positive;negative;zero sections. The result always uses the
// German separators. nullopt for a picture it cannot read.
std::optional<QString> formatNumberPicture(double value, const QString& picture);

}  // namespace zav::docx
