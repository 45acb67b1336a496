#pragma once

// Small conversions between texts, numbers and dates that every subsystem uses
// for report numbers, invoice numbers, file names and the amounts written into
// reports and bookings. Stateless; no function throws. Arguments are left
// unchanged except the lists that the splitters append to.
//
// Character classes are ASCII only: letters are A-Z and a-z, digits 0-9, so an
// umlaut is neither. Numbers are read and written with "." as decimal point
// and no grouping, whatever the process's locale. Widths and positions count
// characters (code points), not bytes.

#include "platform/base/germandate.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zav::core {

// Conversions

// `text` with `fill` put in front until it is `width` characters long; a longer
// text, and every text for a width of 0 or less, comes back unchanged.
QString PadLeft(const QString& text, int width, QChar fill);

// The decimal integer at the start of `text` as a stream extraction reads it:
// leading white space skipped, an optional sign, digits up to the first other
// character ("12abc" gives 12). 0 when the text does not begin with a number;
// a number beyond the int range gives the nearest int limit.
int StdStringToInt(const QString& text);
int StreamStringToInt(const QString& text);

// An amount with a decimal comma: every "," read as ".", then the leading
// decimal number (sign, digits, fraction, exponent) in double precision;
// reading stops at the first character that does not fit ("1.234,56" gives
// 1.234). 0 when nothing fits or the number is beyond the double range.
double StringToFloatComma(const QString& text);

// The leading decimal number of `text`; a "," ends it ("12,50" gives 12).
// A null text counts as empty. 0 when nothing is read.
double AnsiStringToDouble(const QString& text);

QString IntToStdString(int value);

// A number as text for amounts and sums: fixed notation with at most 15
// significant digits, "." as decimal point, no trailing zeros and no trailing
// point ("12345.67", "1234567", "0.00001"). Fifteen digits hide the binary
// noise of a computed double (0.1 + 0.2 gives "0.3") without losing a cent
// of any amount below a trillion.
QString FloatToStdString(double value);
QString FloatToAnsiString(double value);

// Completes the decimals of a text with a decimal comma: without "," it gets
// ",00"; with fewer than two characters after its first "," it gets one "0";
// every other text comes back unchanged ("12,5" gives "12,50", "12," gives "12,0").
QString MoneyTwoDecimals(const QString& text);

// An amount as the money text the program writes into reports and bookings:
// rounded half away from zero to cents, decimal comma, always two decimals,
// no grouping ("1234567,50", "-0,05"). The same as Money::toText().
QString MoneyText(double amount);

// Rounds half away from zero to `places` decimals (negative places round to
// tens, hundreds, ...). The value is rounded as the decimal number it stands
// for (its 15 significant digits), so 1.005 gives 1.01 and 2.675 gives 2.68,
// although their doubles lie just below. NaN and infinities come back unchanged.
double RoundToDecimals(double value, int places);

// Cuts toward zero to `places` decimals, on the same decimal form as
// RoundToDecimals (0.29 to 2 places stays 0.29).
double TruncateToDecimals(double value, int places);

// Character tests and filters

// True when every character is an ASCII letter or digit; true for an empty text.
bool IsAlnumText(const QString& text);
// The ASCII letters and digits of `text` in their order.
QString KeepAlnum(const QString& text);
// True when every character is a digit 0-9; true for an empty text.
bool IsDigitsOnly(const QString& text);
// The digits at the start of `text`; white space is not skipped.
QString LeadingDigits(const QString& text);
// The digits and commas of `text` in their order.
QString KeepDigitsAndComma(const QString& text);
// The n-th run (from 0) of consecutive digits; empty when there are n runs or
// fewer, and for a negative n.
QString NthNumberInText(const QString& text, int n);

// Replacing and cutting

// Every occurrence of `search` replaced by `replacement`, in one pass from left
// to right; replaced text is not searched again. An empty search text returns
// the text unchanged.
QString ReplaceAll(const QString& text, const QString& search, const QString& replacement);

// `text` without the stretch from the first `startMarker` through the end of
// the first `endMarker` (both found from the start of the text); unchanged
// when either marker is missing.
QString CutOutBetweenMarkers(const QString& text, const QString& startMarker, const QString& endMarker);

// The text just after the first character of `text` that is in `startSet`, up
// to (not including) the last character that is in `endSet`; to the end of the
// text when that lies before the start. Empty when either set has no
// character in the text. ("[KEY]{value}" with "{" and "}" gives "value".)
QString TextBetweenDelimiterSets(const QString& text, const QString& startSet, const QString& endSet);

// The text after the first `startMarker` up to the first `endMarker`; to the
// end of the text when the end marker first occurs before the start marker
// ends. Empty when either marker is missing.
QString TextBetweenMarkers(const QString& text, const QString& startMarker, const QString& endMarker);

// Splitting and lists. The splitters append to `fields` and never empty it.

// The fields between separators; empty fields are kept except an empty last
// one ("a;b;" gives a, b; "" gives nothing).
void SplitAtChar(const QString& text, QStringList& fields, const QString& separator);
// The non-empty runs of characters that are not in `delimiters`.
void Tokenize(const QString& text, QStringList& tokens, const QString& delimiters);
// The fields between separators, every empty field kept ("a;b;" gives a, b and
// an empty field; "" gives one empty field).
void SplitKeepEmpty(const QString& text, QStringList& fields, const QString& separator);

// Empties both lists, then puts each character of `text` into `chars` and its
// position (0, 1, 2, ...) into `positions`.
void TextToCharsAndIndexes(const QString& text, QList<char32_t>& chars, QList<int>& positions);

// True when an element after the first equals `text` exactly; the first
// element is a heading and never compared.
bool ContainsFromSecond(const QStringList& list, const QString& text);

// Dates

// The text fits "DD.DD.DD" (short) or "DD.DD.DDDD" (long): a digit wherever the
// pattern has D; the dot positions and anything after the pattern are not tested.
bool MatchesDatePatternShort(const QString& text);
bool MatchesDatePatternLong(const QString& text);

// `today` as day, separator, month, separator, year, without leading zeros
// (5.3.2007). Callers pass the session clock's date; the default is the local date.
QString TodayText(const QString& separator, const QDate& today = QDate::currentDate());

// A date in day-month-year or year-month-day order with ".", "-" or "/" among
// its first 10 characters, rewritten as day "." month "." year, each part as it
// stands (anything after the 10th character is dropped). Every other text, and
// a year below 1900, a month above 12 or a day above 31, comes back unchanged.
QString NormalizeDateText(const QString& text);

// A typed date ("D.M.YY" to "DD.MM.YYYY", a two-digit year near today), and
// the same forms stored or in files (a two-digit year is 20YY); they live with
// the platform so that the date pickers read dates the same way.
using ::zav::ParseGermanDate;
using ::zav::ParseStoredGermanDate;

// The code page of texts from Windows programs and of scrambled settings.
// Characters outside Windows-1252 become '?'; U+0080..U+009F stand for the byte
// of the same number, so a text read back with FromWindows1252 keeps its bytes.
QByteArray ToWindows1252(const QString& text);
QString FromWindows1252(const QByteArray& bytes);

// The bytes of a text file written by a Windows program: after a byte order
// mark the Unicode form it names (UTF-8, UTF-16 or UTF-32 in either byte
// order) as UTF-8 without the mark, and `unicode` true; any other file as it
// is, and `unicode` false (it is Windows-1252 then).
QByteArray Utf8AfterByteOrderMark(const QByteArray& contents, bool& unicode);
// The bytes of a file without a byte order mark, byte by byte: a valid UTF-8
// sequence of a character German text uses (U+00A0..U+017F: umlauts, ß,
// accented and East-European letters; U+2000..U+20CF: typographic quotes and
// dashes, €) reads as UTF-8, every other byte as its Windows-1252 character.
// So a line reads the same whatever else its file holds, a plain UTF-8 and a
// plain Windows-1252 file read as written, and a UTF-8 file cut inside a
// character keeps its whole letters. `windowsAt` receives the offsets of the
// bytes above 0x7F read as Windows-1252, ascending; `utf8Letters` whether a
// sequence was read as UTF-8. Linear in the size.
QString FromUnmarkedText(QByteArrayView bytes, QList<qsizetype>* windowsAt = nullptr, bool* utf8Letters = nullptr);
// The texts that the bytes which FromUnmarkedText reads as `text` may have
// given when a whole file was read as one encoding, the forms an earlier
// reading stored: [0] as Windows-1252 (its UTF-8 letters as two or three
// characters each), [1] the same with a letter that begins a sequence before
// ASCII kept (a cut's byte), [2] as UTF-8 (characters of other scripts whole).
// An entry may equal `text`; empty for ASCII text, which read the same.
QStringList EarlierUnmarkedReadings(QStringView text);
// `bytes` as UTF-8, each byte that belongs to no valid sequence read as the
// Windows-1252 character of that byte; `invalidAt`, when given, receives the
// offsets of those bytes in ascending order. Linear in the size.
QString FromUtf8OrWindows1252(QByteArrayView bytes, QList<qsizetype>* invalidAt = nullptr);
// Such a file as text: after a byte order mark the Unicode form it names
// (FromUtf8OrWindows1252), without one FromUnmarkedText; a Ctrl-Z ends it, as
// a text file of the Windows runtime ends there. `undecodedLines`, when given,
// receives the lines (from 0, split at line feeds) that hold a byte read as
// Windows-1252, each once, in order: in a file with a mark, and in one
// without when it also holds UTF-8 letters (a UTF-8 file cut inside a
// character); a plain Windows-1252 file names none.
QString DecodeWindowsText(const QByteArray& contents, QList<int>* undecodedLines = nullptr);

// `text` in Windows-1252 for output that must not lose a character (PDF text).
// Returns false and sets `unmappable` to the first character that has no byte
// there: anything beyond U+00FF outside the 27 characters of 0x80..0x9F, the
// C1 controls U+0080..U+009F themselves (their bytes stand for other
// characters in Windows-1252), and a lone surrogate. `bytes` is then undefined.
bool ToWindows1252Checked(const QString& text, QByteArray& bytes, char32_t& unmappable);

}  // namespace zav::core
