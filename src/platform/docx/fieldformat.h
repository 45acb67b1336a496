#pragma once

// How a merge field's value is shown: the field instruction's name and its
// date (\@) and number (\#) pictures, and the German rendering of a value.

#include <QString>
#include <QVariant>

#include <optional>

namespace zav::docx {

// Word's case switches of a field: \* Upper, \* Lower, \* Caps, \* FirstCap.
enum class TextCase { AsIs, Upper, Lower, Caps, FirstCap };

struct MergeInstruction {
    QString name;
    std::optional<QString> datePicture;    // \@
    std::optional<QString> numberPicture;  // \#
    QString textBefore;                    // \b: shown before a value that is not empty
    QString textAfter;                     // \f: shown after a value that is not empty
    TextCase textCase = TextCase::AsIs;    // \* Upper and the like; the last one counts
};

// The parts of a MERGEFIELD instruction (" MERGEFIELD  Name \@ "dd.MM.yyyy" \*
// MERGEFORMAT "); nullopt when the instruction is no MERGEFIELD or names no
// field. Of the \* formats only the case switches count; other switches are
// ignored.
std::optional<MergeInstruction> parseMergeInstruction(const QString& instruction);

// A MERGEFIELD instruction's switches as they stand after the name
// ("\@ "dd.MM.yyyy" \* MERGEFORMAT"), trimmed; empty when it has none or is
// no MERGEFIELD.
QString mergeSwitches(const QString& instruction);

// The value as a German user expects it. The QVariant's type decides: QDate
// "dd.MM.yyyy", QDateTime "dd.MM.yyyy HH:mm" (the date alone at midnight),
// numbers with a decimal comma and no grouping, bool "Ja"/"Nein", text as it
// is, null as "". A date picture applies to dates (and to text that reads as
// a date), a number picture to numbers (and to text that reads as a number);
// a picture this function cannot honour falls back to the default. The case
// switch then applies to the shown value, as in Word's merge: Upper and Lower
// the whole text, Caps each word's first letter up and its other letters down,
// FirstCap the first letter up. A value that shows as something gets the \b
// text before it and the \f text after.
QString formatMergeValue(const QVariant& value, const MergeInstruction& instruction);

// Word's date picture: d dd ddd dddd M MM MMM MMMM yy yyyy H HH h hh m mm s ss,
// 'quoted' text and other non-letters as they stand; nullopt for anything else.
// The text in Word's case: a word begins at a letter or digit that follows
// neither a letter, a digit nor an apostrophe ("Müller-Lüdenscheid" has two).
QString applyTextCase(const QString& text, TextCase textCase);

std::optional<QString> formatDatePicture(const QDateTime& value, const QString& picture);
// Word's number picture: 0 and # digits, grouping and decimal separator
// (either convention: "#.##0,00" or "#,##0.00"), literal text around the
// digits, and positive;negative;zero sections. The result always uses the
// German separators. nullopt for a picture it cannot read.
std::optional<QString> formatNumberPicture(double value, const QString& picture);

}  // namespace zav::docx
