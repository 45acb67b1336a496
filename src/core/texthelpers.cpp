/*
 * Text helpers used across the program: lenient number reading, decimal rounding and printing,
 * splitting and tokenizing, date text checks, Windows-1252 conversion, and decoding of files that
 * mix UTF-8 and Windows-1252. characters and characterCount count code points, so widths don't
 * depend on surrogate pairs. decimalForm gives the 15-digit decimal form of a double; toDecimals
 * and FloatToStdString work on that form. The kCp1252High table is shared by ToWindows1252, its
 * checked variant, FromWindows1252 and windows1252Char. utf8SequenceAt feeds scanUtf8, which
 * drives decodeUtf8Where; FromUnmarkedText and FromUtf8OrWindows1252 decode through it, and
 * DecodeWindowsText picks one of them after cutting a byte order mark.
 */
#include "texthelpers.h"

#include "money.h"
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace zav::core {

namespace {

bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isAsciiLetter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }
// Space plus the controls from tab through carriage return: the C locale's white space.
bool isAsciiSpace(char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r'); }

// The characters (code points) of a text, so that widths and positions do not
// depend on how a character is encoded.
QList<char32_t> characters(const QString& text)
{
    QList<char32_t> result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is one code point; an unpaired surrogate stays as
        // its own unit.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.append(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            result.append(c.unicode());
        }
    }
    return result;
}

qsizetype characterCount(const QString& text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips only the low half of a valid pair, so the count equals characters(text).size()
        // without building the list.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++n;
    }
    return n;
}

// The first `count` characters of a text.
QString leftCharacters(const QString& text, qsizetype count)
{
    const QList<char32_t> chars = characters(text);
    // A count beyond the text returns the whole text.
    return QString::fromUcs4(chars.constData(), std::min(count, chars.size()));
}

// The leading integer as a stream extraction reads it; clamped to the int range.
int readLeadingInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isAsciiSpace(text.at(i).unicode()))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // The limit is one larger for a negative number, so "-2147483648" reaches int's minimum while
    // "99999999999" stops at its maximum; clamping at each step keeps value * 10 within qint64.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    qint64 value = 0;
    for (; i < n && isAsciiDigit(text.at(i).unicode()); ++i)
        value = std::min(limit, value * 10 + (text.at(i).unicode() - u'0'));
    return int(negative ? -value : value);
}

// The leading decimal number (white space, sign, digits, ".", fraction,
// exponent) read in the C locale; 0 when there is none or it is out of range.
double readLeadingNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digitAt = [&](qsizetype k) { return k < n && isAsciiDigit(text.at(k).unicode()); };
    while (i < n && isAsciiSpace(text.at(i).unicode()))
        ++i;
    std::string number;
    // A '+' is consumed but not written, since from_chars accepts no leading '+'.
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        if (text.at(i) == u'-')
            number += '-';
        ++i;
    }
    bool anyDigit = false;
    for (; digitAt(i); ++i, anyDigit = true)
        number += char(text.at(i).unicode());
    if (i < n && text.at(i) == u'.') {
        number += '.';
        for (++i; digitAt(i); ++i, anyDigit = true)
            number += char(text.at(i).unicode());
    }
    // A lone sign or "." has no digit and gives 0; ".5" and "5." both count as numbers.
    if (!anyDigit)
        return 0.0;
    // The exponent joins only when digits follow it, so "2e" and "2e+" read as 2.
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype k = i + 1;
        std::string exponent = "e";
        if (k < n && (text.at(k) == u'+' || text.at(k) == u'-')) {
            exponent += char(text.at(k).unicode());
            ++k;
        }
        if (digitAt(k)) {
            for (; digitAt(k); ++k)
                exponent += char(text.at(k).unicode());
            number += exponent;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // An out-of-range text such as "1e999" makes from_chars report an error, and the result is 0.
    return error == std::errc() ? value : 0.0;
}

// A finite, non-zero double as the decimal number it stands for: its
// significant digits (at most kSignificant, no trailing zeros) times a power of ten.
constexpr int kSignificant = 15;

struct DecimalForm {
    bool negative = false;
    std::string digits;  // the integer mantissa, without leading or trailing zeros
    int exponent = 0;    // value = digits * 10^exponent
};

// Callers pass only finite, non-zero values.
DecimalForm decimalForm(double value)
{
    // Fourteen decimals in scientific form give 15 significant digits. For 0.1, the digits without
    // the point are fifteen, the exponent becomes -1 - 14 = -15, and dropping the trailing zeros
    // leaves digits "1" with exponent -1.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, kSignificant - 1);
    const std::string_view text(buffer, result.ptr - buffer);

    DecimalForm form;
    std::size_t i = 0;
    if (text[0] == '-') {
        form.negative = true;
        i = 1;
    }
    const std::size_t e = text.find('e');
    for (; i < e; ++i) {
        if (text[i] != '.')
            form.digits += text[i];
    }
    // to_chars always writes a sign after 'e', so the exponent's digits start at e + 2.
    const bool negativeExponent = text[e + 1] == '-';
    int exponent = 0;
    std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
    form.exponent = (negativeExponent ? -exponent : exponent) - int(form.digits.size() - 1);
    while (form.digits.size() > 1 && form.digits.back() == '0') {
        form.digits.pop_back();
        ++form.exponent;
    }
    return form;
}

// Rounds half away from zero (or cuts toward zero) to `places` decimals on the
// value's decimal form.
double toDecimals(double value, int places, bool roundHalf)
{
    if (!std::isfinite(value))
        return value;
    if (value == 0.0)
        return 0.0;
    const DecimalForm form = decimalForm(value);
    // shift is the number of the value's digits left after the wanted places; a negative shift
    // counts digits to drop. For 2.345 to two places: digits "2345", exponent -3, shift -1; 234 is
    // kept, the dropped '5' rounds up to 235, and "235e-2" reads as 2.35.
    const long long shift = (long long)form.exponent + places;
    if (shift >= 0) {
        // No digit beyond the wanted places: the decimal form itself, without
        // the binary noise (0.30000000000000004 is 0.3). A whole number stays as it is.
        if (form.exponent >= 0)
            return value;
        const std::string text =
            (form.negative ? "-" : "") + form.digits + "e" + std::to_string(form.exponent);
        double result = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), result);
        return result;
    }
    const long long dropped = -shift;
    const long long length = (long long)form.digits.size();
    long long kept = 0;
    bool up = false;
    // When more digits are dropped than exist, the value is below a tenth of the last place kept:
    // 0.0004 to two places has digits "4", exponent -4 and drops 2, so kept stays 0 and nothing
    // rounds up.
    if (dropped <= length) {
        for (long long i = 0; i < length - dropped; ++i)
            kept = kept * 10 + (form.digits[i] - '0');
        up = roundHalf && form.digits[length - dropped] >= '5';
    }
    if (up)
        ++kept;
    // Returns a positive zero where "-0e-2" would give -0.0.
    if (kept == 0)
        return 0.0;
    const std::string text = (form.negative ? "-" : "") + std::to_string(kept) + "e" + std::to_string(-(long long)places);
    double result = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// Fields between single separators, from left to right.
void splitFields(const QString& text, QStringList& fields, const QString& separator, bool keepEmptyLast)
{
    // An empty separator makes the whole text one field.
    if (separator.isEmpty()) {
        if (keepEmptyLast || !text.isEmpty())
            fields.append(text);
        return;
    }
    qsizetype p = 0;
    // Adjacent separators give empty fields in the middle; only the last empty field depends on
    // keepEmptyLast: "a;;b;" gives a, "", b and, with keepEmptyLast, a final "". Fields are
    // appended to what the list already holds.
    for (qsizetype q = text.indexOf(separator, p); q >= 0; q = text.indexOf(separator, p)) {
        fields.append(text.mid(p, q - p));
        p = q + separator.size();
    }
    const QString last = text.mid(p);
    if (keepEmptyLast || !last.isEmpty())
        fields.append(last);
}

bool matchesDatePattern(const QString& text, QStringView pattern)
{
    const QList<char32_t> chars = characters(text);
    // Only the 'D' positions are checked: the '.' positions take any character, and characters
    // after the pattern are allowed, so "12x34x56" matches the short pattern.
    if (chars.size() < pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'D' && !isAsciiDigit(chars[i]))
            return false;
    }
    return true;
}

}  // namespace

QString PadLeft(const QString& text, int width, QChar fill)
{
    const qsizetype length = characterCount(text);
    // Width is counted in code points, so a surrogate pair pads like one character.
    if (width <= 0 || length >= width)
        return text;
    return QString(width - length, fill) + text;
}

int StdStringToInt(const QString& text) { return readLeadingInt(text); }

int StreamStringToInt(const QString& text) { return readLeadingInt(text); }

double StringToFloatComma(const QString& text)
{
    // Every comma becomes a point: "1,5" reads 1.5, and "1.234,5" stops at the second point and
    // reads 1.234.
    return readLeadingNumber(ReplaceAll(text, QStringLiteral(","), QStringLiteral(".")));
}

double AnsiStringToDouble(const QString& text) { return readLeadingNumber(text); }

QString IntToStdString(int value) { return QString::number(value); }

QString FloatToStdString(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (value == 0.0)
        return QStringLiteral("0");
    const DecimalForm form = decimalForm(value);
    std::string text = form.negative ? "-" : "";
    const int length = int(form.digits.size());
    // Plain notation with up to 15 significant digits. 1e20 gives "1" followed by twenty zeros.
    // For 0.001, point = 1 - 3 = -2, giving "0.001". For 12.5 (digits "125", exponent -1), point
    // is 2, giving "12.5".
    if (form.exponent >= 0) {
        text += form.digits + std::string(form.exponent, '0');
    } else {
        const int point = length + form.exponent;
        if (point > 0)
            text += form.digits.substr(0, point) + "." + form.digits.substr(point);
        else
            text += "0." + std::string(-point, '0') + form.digits;
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString FloatToAnsiString(double value) { return FloatToStdString(value); }

QString MoneyTwoDecimals(const QString& text)
{
    // Only pads: "5" gives "5,00" and "5,5" gives "5,50"; a text with two or more decimals stays
    // as it is.
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return text + QStringLiteral(",00");
    if (characterCount(text.mid(comma + 1)) < 2)
        return text + u'0';
    return text;
}

QString MoneyText(double amount) { return Money::fromDouble(amount).toText(); }

double RoundToDecimals(double value, int places) { return toDecimals(value, places, true); }

double TruncateToDecimals(double value, int places) { return toDecimals(value, places, false); }

bool IsAlnumText(const QString& text)
{
    // ASCII letters and digits only; an empty text counts as alphanumeric.
    for (QChar c : text) {
        if (!isAsciiLetter(c.unicode()) && !isAsciiDigit(c.unicode()))
            return false;
    }
    return true;
}

QString KeepAlnum(const QString& text)
{
    QString result;
    for (QChar c : text) {
        if (isAsciiLetter(c.unicode()) || isAsciiDigit(c.unicode()))
            result += c;
    }
    return result;
}

bool IsDigitsOnly(const QString& text)
{
    // True for an empty text as well.
    for (QChar c : text) {
        if (!isAsciiDigit(c.unicode()))
            return false;
    }
    return true;
}

QString LeadingDigits(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && isAsciiDigit(text.at(n).unicode()))
        ++n;
    return text.left(n);
}

QString KeepDigitsAndComma(const QString& text)
{
    QString result;
    for (QChar c : text) {
        if (isAsciiDigit(c.unicode()) || c == u',')
            result += c;
    }
    return result;
}

QString NthNumberInText(const QString& text, int n)
{
    if (n < 0)
        return {};
    // Every non-digit becomes ';', so Tokenize returns the runs of digits; n counts from 0, so
    // "A12-b7" with n = 1 gives "7", and "3,5" holds two numbers.
    QString separated = text;
    for (QChar& c : separated) {
        if (!isAsciiDigit(c.unicode()))
            c = u';';
    }
    QStringList numbers;
    Tokenize(separated, numbers, QStringLiteral(";"));
    return n < numbers.size() ? numbers.at(n) : QString();
}

QString ReplaceAll(const QString& text, const QString& search, const QString& replacement)
{
    // An empty search leaves the text unchanged.
    if (search.isEmpty())
        return text;
    QString result = text;
    return result.replace(search, replacement, Qt::CaseSensitive);
}

QString CutOutBetweenMarkers(const QString& text, const QString& startMarker, const QString& endMarker)
{
    // Both markers are searched from the start independently; everything from the first start
    // marker through the end of the first end marker is removed, markers included.
    const qsizetype start = text.indexOf(startMarker);
    const qsizetype end = text.indexOf(endMarker);
    if (start < 0 || end < 0)
        return text;
    return text.left(start) + text.mid(end + endMarker.size());
}

QString TextBetweenDelimiterSets(const QString& text, const QString& startSet, const QString& endSet)
{
    // The first character of startSet from the left and the last character of endSet from the
    // right: "(a(b)c)" with "(" and ")" gives "a(b)c". When the end stands at or before the start,
    // everything after the start is returned.
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size() && first < 0; ++i) {
        if (startSet.contains(text.at(i)))
            first = i;
    }
    qsizetype last = -1;
    for (qsizetype i = text.size() - 1; i >= 0 && last < 0; --i) {
        if (endSet.contains(text.at(i)))
            last = i;
    }
    if (first < 0 || last < 0)
        return {};
    const qsizetype from = first + 1;
    return last < from ? text.mid(from) : text.mid(from, last - from);
}

QString TextBetweenMarkers(const QString& text, const QString& startMarker, const QString& endMarker)
{
    const qsizetype start = text.indexOf(startMarker);
    const qsizetype end = text.indexOf(endMarker);
    if (start < 0 || end < 0)
        return {};
    // "x[ab]y" with "[" and "]" gives "ab"; if the end marker lies before the start marker's end,
    // the rest after the start marker is returned.
    const qsizetype from = start + startMarker.size();
    return end < from ? text.mid(from) : text.mid(from, end - from);
}

void SplitAtChar(const QString& text, QStringList& fields, const QString& separator)
{
    splitFields(text, fields, separator, false);
}

void Tokenize(const QString& text, QStringList& tokens, const QString& delimiters)
{
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n) {
        // Runs of delimiters count as one, and leading or trailing ones give no token: "a;;b;"
        // gives a and b. Tokens are appended to what the list already holds.
        while (p < n && delimiters.contains(text.at(p)))
            ++p;
        if (p == n)
            break;
        const qsizetype start = p;
        while (p < n && !delimiters.contains(text.at(p)))
            ++p;
        tokens.append(text.mid(start, p - start));
    }
}

void SplitKeepEmpty(const QString& text, QStringList& fields, const QString& separator)
{
    splitFields(text, fields, separator, true);
}

void TextToCharsAndIndexes(const QString& text, QList<char32_t>& chars, QList<int>& positions)
{
    chars = characters(text);
    positions.clear();
    positions.reserve(chars.size());
    // Each position is the code-point index, 0 to n - 1, matching chars.
    for (qsizetype i = 0; i < chars.size(); ++i)
        positions.append(int(i));
}

bool ContainsFromSecond(const QStringList& list, const QString& text)
{
    // Starts at index 1, so the first entry is never compared.
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (list.at(i) == text)
            return true;
    }
    return false;
}

bool MatchesDatePatternShort(const QString& text) { return matchesDatePattern(text, u"DD.DD.DD"); }

bool MatchesDatePatternLong(const QString& text) { return matchesDatePattern(text, u"DD.DD.DDDD"); }

QString TodayText(const QString& separator, const QDate& today)
{
    // No zero padding: a day or month below 10 prints with one digit.
    return QString::number(today.day()) + separator + QString::number(today.month()) + separator
           + QString::number(today.year());
}

QString NormalizeDateText(const QString& text)
{
    // Only the first ten code points are read, and anything after them is left out of the result.
    if (characterCount(text) < 10)
        return text;
    const QString head = leftCharacters(text, 10);
    QString separator;
    // The first of '.', '-' and '/' found in the head is the separator, checked in that order.
    for (const char* candidate : {".", "-", "/"}) {
        if (head.contains(QLatin1String(candidate))) {
            separator = QLatin1String(candidate);
            break;
        }
    }
    if (separator.isEmpty())
        return text;
    QStringList parts;
    Tokenize(head, parts, separator);
    if (parts.size() < 3)
        return text;
    // A four-character first part means year first ("yyyy-MM-dd" becomes "dd.MM.yyyy"); otherwise
    // the day comes first. Leading zeros stay as written.
    const bool yearFirst = characterCount(parts.at(0)) == 4;
    const QString& year = yearFirst ? parts.at(0) : parts.at(2);
    const QString& month = parts.at(1);
    const QString& day = yearFirst ? parts.at(2) : parts.at(0);
    // Only these bounds are checked; a text that fails them is returned unchanged.
    if (StdStringToInt(year) < 1900 || StdStringToInt(month) > 12 || StdStringToInt(day) > 31)
        return text;
    return day + u'.' + month + u'.' + year;
}

namespace {

// The 0x80..0x9F block of Windows-1252; 0 marks the five undefined bytes,
// which map to the C1 control of the same number so that they round-trip.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

QByteArray ToWindows1252(const QString& text)
{
    // One byte per UTF-16 unit, written in place: exports encode megabytes.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Units up to 0xFF pass as their own byte, 0x80 to 0x9F included, so C1 controls come back
        // as their byte. Other units are looked up in the table and become '?' when absent.
        if (u <= 0xFF) {
            *out++ = static_cast<char>(u);
            continue;
        }
        char mapped = '?';
        for (size_t i = 0; i < kCp1252High.size(); ++i) {
            if (kCp1252High[i] == u) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        *out++ = mapped;
    }
    return bytes;
}

bool ToWindows1252Checked(const QString& text, QByteArray& bytes, char32_t& unmappable)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text.at(i).unicode();
        // A surrogate pair is reported as its code point and ends the conversion; bytes keeps what
        // was converted before it.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            unmappable = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            return false;
        }
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        const auto high = std::find(kCp1252High.begin(), kCp1252High.end(), static_cast<char16_t>(u));
        // Unlike ToWindows1252, a unit from 0x80 to 0x9F is refused here, and so is a unit missing
        // from the table.
        if (u < 0xA0 || high == kCp1252High.end()) {
            unmappable = u;
            return false;
        }
        bytes.append(static_cast<char>(0x80 + (high - kCp1252High.begin())));
    }
    return true;
}

QString FromWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A table entry of 0 falls back to the byte's own value, the reverse of ToWindows1252.
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
            text.append(QChar(kCp1252High[b - 0x80]));
        else
            text.append(QChar(b));
    }
    return text;
}

namespace {

bool startsWithMark(const QByteArray& bytes, std::string_view mark)
{
    // The string_view carries its length, so marks containing zero bytes compare in full.
    return bytes.startsWith(QByteArrayView(mark.data(), qsizetype(mark.size())));
}

QByteArray unicodeToUtf8(const QByteArray& bytes, qsizetype markSize, QStringConverter::Encoding encoding)
{
    // The rest of the bytes are decoded in one call, with QStringDecoder's replacement for invalid
    // units.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(markSize));
    return text.toUtf8();
}

}  // namespace

QByteArray Utf8AfterByteOrderMark(const QByteArray& contents, bool& unicode)
{
    using namespace std::string_view_literals;
    // unicode reports whether a mark was found; a UTF-8 mark is only cut off, while UTF-16 and
    // UTF-32 content is converted to UTF-8.
    unicode = true;
    if (startsWithMark(contents, "\xEF\xBB\xBF"sv))
        return contents.sliced(3);
    // UTF-32LE before UTF-16LE: its mark begins with the UTF-16LE mark.
    if (startsWithMark(contents, "\xFF\xFE\0\0"sv))
        return unicodeToUtf8(contents, 4, QStringConverter::Utf32LE);
    if (startsWithMark(contents, "\0\0\xFE\xFF"sv))
        return unicodeToUtf8(contents, 4, QStringConverter::Utf32BE);
    if (startsWithMark(contents, "\xFF\xFE"sv))
        return unicodeToUtf8(contents, 2, QStringConverter::Utf16LE);
    if (startsWithMark(contents, "\xFE\xFF"sv))
        return unicodeToUtf8(contents, 2, QStringConverter::Utf16BE);
    unicode = false;
    return contents;
}

namespace {

// The length of the valid multi-byte UTF-8 sequence that begins at `p` (whose
// byte is above 0x7F), or 0 when none begins there; `decoded` receives its character.
int utf8SequenceAt(const uchar* p, const uchar* end, char32_t* decoded = nullptr)
{
    const uchar lead = *p;
    int more = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        least = 0x10000;
    } else {
        return 0;
    }
    // Fewer than more + 1 bytes remain, so a sequence cut off at the end of the buffer counts as
    // invalid.
    if (end - p <= more)
        return 0;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C3 A4: (0x03 << 6) | 0x24 = 0xE4.
    char32_t code = lead & (0x7Fu >> (more + 1));
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and codes beyond Unicode are no UTF-8.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    if (decoded)
        *decoded = code;
    return more + 1;
}

// Calls `sequence(length)` for each valid multi-byte sequence whose character
// `accept` takes and `invalid(offset)` for each byte above 0x7F outside one, in order.
template <typename Accept, typename Sequence, typename Invalid>
void scanUtf8(QByteArrayView bytes, Accept accept, Sequence sequence, Invalid invalid)
{
    const auto* const begin = reinterpret_cast<const uchar*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const auto* p = begin;
    while (p < end) {
        if (*p < 0x80) {
            // Bank files are mostly ASCII: eight bytes at a time.
            ++p;
            quint64 word = 0;
            // memcpy reads the word without any alignment requirement; a word with a high bit set
            // ends the skip, and the loop goes back to single bytes.
            while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0))
                p += 8;
            continue;
        }
        char32_t code = 0;
        const int length = utf8SequenceAt(p, end, &code);
        // A byte that begins no valid sequence, or whose character accept refuses, is reported
        // alone, and scanning resumes at the next byte, so the following bytes may still form a
        // sequence.
        if (length == 0 || !accept(code)) {
            invalid(p - begin);
            ++p;
        } else {
            sequence(length);
            p += length;
        }
    }
}

QChar windows1252Char(uchar b)
{
    // The same mapping as FromWindows1252, for one byte.
    if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0)
        return QChar(kCp1252High[b - 0x80]);
    return QChar(b);
}

// The characters German text uses beyond ASCII: Latin-1 and Latin Extended-A
// letters (umlauts, ß, accented and East-European letters) and the general
// punctuation and currency signs (typographic quotes and dashes, €).
bool isGermanTextCharacter(char32_t c) { return (c >= 0xA0 && c <= 0x17F) || (c >= 0x2000 && c <= 0x20CF); }


// `bytes` as UTF-8 where `accept` takes a sequence's character, every other
// byte as Windows-1252 (its offset into `windowsAt`); `sequences` tells
// whether a sequence was read as UTF-8.
template <typename Accept>
QString decodeUtf8Where(QByteArrayView bytes, Accept accept, QList<qsizetype>* windowsAt, bool* sequences)
{
    // A byte gives at most one UTF-16 unit, so the text is written in place, in one allocation.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    // ConvertInitialBom keeps a leading UTF-8 mark inside the bytes as the character U+FEFF
    // instead of dropping it.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    qsizetype run = 0;  // where the bytes not yet written begin, ASCII and accepted sequences
    bool any = false;
    scanUtf8(
        bytes, accept, [&](int) { any = true; },
        [&](qsizetype offset) {
            // Flushes the pending run through the UTF-8 decoder, then writes the rejected byte as
            // its Windows-1252 character. A run ends at a rejected byte, so it never splits an
            // accepted sequence.
            out = utf8.appendToBuffer(out, bytes.sliced(run, offset - run));
            *out++ = windows1252Char(uchar(bytes[offset]));
            run = offset + 1;
            if (windowsAt)
                windowsAt->append(offset);
        });
    out = utf8.appendToBuffer(out, bytes.sliced(run));
    // Shrinks to what was written, since a multi-byte sequence gives fewer units than bytes.
    text.resize(out - text.constData());
    if (sequences)
        *sequences = any;
    return text;
}

}  // namespace

// Only sequences whose character lies in the German ranges are read as UTF-8; a valid sequence
// decoding to any other character reads as separate Windows-1252 characters.
QString FromUnmarkedText(QByteArrayView bytes, QList<qsizetype>* windowsAt, bool* utf8Letters)
{
    // Windows-1252 "ß“" or "Ä…" are valid UTF-8 of other scripts: such bytes read each on its own.
    return decodeUtf8Where(bytes, isGermanTextCharacter, windowsAt, utf8Letters);
}

QStringList EarlierUnmarkedReadings(QStringView text)
{
    // utf8Letters: some non-ASCII character lies in the German ranges; other: any non-ASCII
    // character is present.
    bool utf8Letters = false;
    bool other = false;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        if (isGermanTextCharacter(c.unicode()))
            utf8Letters = true;
        other = true;
    }
    QStringList readings;
    // Pure ASCII reads the same every way, so the list stays empty; otherwise it always ends up
    // with three readings.
    if (!other)
        return readings;
    if (!utf8Letters) {
        // Without any German-range character, the text itself fills the first two readings.
        readings << text.toString() << text.toString();
    } else {
        // The whole file read as Windows-1252: each letter's UTF-8 bytes as two or three characters.
        // A letter that begins a sequence and stands before ASCII may be a cut's byte read so already.
        for (const bool keepCut : {false, true}) {
            QString reading;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t c = text[i].unicode();
                // cut: a character from 0xC2 to 0xF4 at the end or before ASCII, such as a lead
                // byte that FromUnmarkedText left standing alone.
                const bool cut = c >= 0xC2 && c <= 0xF4 && (i + 1 == text.size() || text[i + 1].unicode() < 0x80);
                if (c < 0x80 || !isGermanTextCharacter(c) || (keepCut && cut))
                    reading += QChar(c);
                else
                    reading += FromWindows1252(QString(QChar(c)).toUtf8());
            }
            readings << reading;
        }
    }
    // The whole file read as UTF-8: characters of other scripts, which now read as their Windows-1252 bytes.
    QString reading;
    QByteArray run;
    auto flush = [&] {
        reading += FromUtf8OrWindows1252(run);
        run.clear();
    };
    for (const QChar c : text) {
        const QByteArray byte = c.unicode() < 0x80 ? QByteArray() : ToWindows1252(QString(c));
        // Consecutive characters the code page can encode gather their bytes in run, which is then
        // decoded as UTF-8 where valid. ASCII and unencodable characters, which ToWindows1252
        // turns into "?", end the run and are kept as they are.
        if (c.unicode() >= 0x80 && byte != "?") {
            run += byte;
            continue;
        }
        flush();
        reading += c;
    }
    flush();
    readings << reading;
    return readings;
}

QString FromUtf8OrWindows1252(QByteArrayView bytes, QList<qsizetype>* invalidAt)
{
    // Every valid sequence is accepted; invalidAt receives the offsets of the bytes read as
    // Windows-1252.
    return decodeUtf8Where(bytes, [](char32_t) { return true; }, invalidAt, nullptr);
}

QString DecodeWindowsText(const QByteArray& contents, QList<int>* undecodedLines)
{
    bool unicode = false;
    QByteArray bytes = Utf8AfterByteOrderMark(contents, unicode);
    // Everything from the first 0x1A byte onward is dropped.
    const qsizetype end = bytes.indexOf('\x1a');
    if (end >= 0)
        bytes.truncate(end);
    QList<qsizetype> windows;
    bool letters = false;
    // A marked file reads every valid UTF-8 sequence; an unmarked one reads only German-range
    // characters, so Windows-1252 bytes that happen to form other UTF-8 stay single characters.
    QString text = unicode ? FromUtf8OrWindows1252(bytes, undecodedLines ? &windows : nullptr)
                           : FromUnmarkedText(bytes, undecodedLines ? &windows : nullptr, &letters);
    // In a plain Windows-1252 file every such byte is meant so; beside UTF-8 letters it is a cut sequence.
    if (undecodedLines && (unicode || letters)) {
        // A line feed is never part of a sequence, so the bytes' lines are the text's.
        int line = 0;
        qsizetype counted = 0;
        for (const qsizetype offset : windows) {
            line += int(QByteArrayView(bytes).sliced(counted, offset - counted).count('\n'));
            counted = offset;
            if (undecodedLines->isEmpty() || undecodedLines->last() != line)
                undecodedLines->append(line);
        }
    }
    return text;
}

}  // namespace zav::core
