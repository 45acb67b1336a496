/*
 * Turns a MERGEFIELD field code into a MergeInstruction and formats a row's value the way that
 * instruction asks. parseMergeInstruction tokenizes the code and takes the field name, the \@ date
 * picture, the \# number picture, the \b and \f texts and the \* case. formatMergeValue then
 * formats the value by its type, applies the case, and puts the before and after texts around a
 * non-empty result. When a picture cannot be applied, values fall back to German defaults:
 * dd.MM.yyyy dates, Ja/Nein and decimal commas. mergeSwitches returns the switch text after the
 * name exactly as written.
 */
#include "fieldformat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zav::docx {

namespace {

// Field-code tokens: quoted texts (with \" and \\ escapes), switches such as
// \@, and bare words; a switch may stick to its argument (\@"dd.MM.yyyy").
// `ends`, when given, gets the position after each token.
QStringList tokenize(const QString& text, std::vector<qsizetype>* ends = nullptr)
{
    QStringList tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A quoted token opens at a straight quote, „ or “ and closes at a straight quote, ” or “.
        // An unclosed quote runs to the end of the text, and the step after the loop can then take
        // i past n, which is why ends stores min(i, n).
        if (c == u'"' || c == u'\u201C' || c == u'\u201E') {
            QString t;
            ++i;
            while (i < n && text[i] != u'"' && text[i] != u'\u201D' && text[i] != u'\u201C') {
                if (text[i] == u'\\' && i + 1 < n && (text[i + 1] == u'"' || text[i + 1] == u'\\'))
                    ++i;
                t += text[i++];
            }
            ++i;
            tokens << t;
        } else if (c == u'\\' && i + 1 < n) {
            tokens << text.mid(i, 2);
            i += 2;
        } else {
            const qsizetype start = i;
            // A bare word stops at whitespace or a straight quote, so Name"x" yields Name and then
            // x.
            while (i < n && !text[i].isSpace() && text[i] != u'"')
                ++i;
            tokens << text.mid(start, i - start);
        }
        if (ends)
            ends->push_back(std::min(i, n));
    }
    return tokens;
}

// German names, indexed by Qt's dayOfWeek (1 is Monday) and month (1 is January), both less one.
const char* const kWeekdays[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
const char* const kMonths[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                               "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Date-time forms are tried before date-only ones, and a date alone becomes midnight, which
// defaultDateTime later prints without a time. d.M.yyyy also accepts days and months without a
// leading zero.
std::optional<QDateTime> dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "dd.MM.yyyy HH:mm:ss",
                          "dd.MM.yyyy HH:mm"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    for (const char* f : {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return std::nullopt;
}

// A comma marks German notation: every point is dropped as grouping and the comma becomes the
// decimal point, so "1.234,50" reads as 1234.5. Text without a comma goes to the C locale as it
// is, so "1.234" reads as 1.234.
std::optional<double> numberFromText(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.contains(u','))  // German: "1.234,50"
        t = t.remove(u'.').replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Up to 15 significant digits with a decimal comma, so 2.5 gives "2,5". A value that %g would
// write with an exponent is written without decimals instead: 1e20 gives all 21 digits, and 1e-7
// gives "0". NaN and infinity give an empty text.
QString defaultNumber(double v)
{
    if (!std::isfinite(v))
        return QString();
    QString s = QString::number(v, 'g', 15);
    if (s.contains(u'e'))
        s = QString::number(v, 'f', 0);
    return s.replace(u'.', u',');
}

QString defaultDateTime(const QDateTime& dt)
{
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
    return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// One section of a number picture with the literal text around the digits.
std::optional<QString> formatSection(double value, const QString& section, bool withSign)
{
    // Literal text: 'quoted' parts and everything outside the digit run.
    QString pattern;   // the section with quoted text replaced by markers
    // Each quoted literal is replaced by one private-use character from U+E000 upward, so digits
    // and separators inside quotes are not read as picture characters. literal() maps them back.
    // An unclosed quote runs to the end of the section.
    QStringList literals;
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (section[i] == u'\'') {
            const qsizetype end = section.indexOf(u'\'', i + 1);
            literals << section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            pattern += QChar(char16_t(0xE000 + literals.size() - 1));
            i = end < 0 ? section.size() : end;
        } else {
            pattern += section[i];
        }
    }
    auto literal = [&](const QString& s) {
        QString out;
        for (QChar c : s)
            out += (c.unicode() >= 0xE000 && c.unicode() < 0xE000 + literals.size()) ? literals[c.unicode() - 0xE000]
                                                                                        : QString(c);
        return out;
    };
    auto isDigitChar = [](QChar c) { return c == u'0' || c == u'#'; };
    // first and last bound the digit run, from the first to the last 0 or #. Text before and after
    // the run becomes the prefix and suffix.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (isDigitChar(pattern[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (pattern.contains(u'x'))
        return std::nullopt;  // Word's digit-dropping placeholder: not supported
    if (first < 0)  // a section of text alone ("0,00;-0,00;'keine'")
        return withSign ? std::nullopt : std::optional<QString>(literal(pattern));
    // Inside the run only 0, #, point and comma are allowed, so "0 000" fails and the caller falls
    // back to the default format.
    QString numberPart = pattern.mid(first, last - first + 1);
    for (QChar c : numberPart)
        if (!isDigitChar(c) && c != u'.' && c != u',')
            return std::nullopt;
    const QString prefix = literal(pattern.left(first));
    const QString suffix = literal(pattern.mid(last + 1));

    // Which separator is the decimal one: the last kind when both occur; a
    // lone comma (German); a lone point once, unless exactly three digits
    // follow it (then it groups thousands, as German templates write "#.##0").
    const qsizetype lastComma = numberPart.lastIndexOf(u',');
    const qsizetype lastPoint = numberPart.lastIndexOf(u'.');
    QChar decimal;
    if (lastComma >= 0 && lastPoint >= 0)
        decimal = lastComma > lastPoint ? u',' : u'.';
    else if (lastComma >= 0)
        decimal = numberPart.count(u',') == 1 ? u',' : QChar();
    else if (lastPoint >= 0)
        decimal = numberPart.count(u'.') == 1 && numberPart.size() - lastPoint - 1 != 3 ? u'.' : QChar();
    // For "#.##0,00", both separators occur and the comma is last, so it is the decimal separator:
    // the integer part is "#.##0" and the fraction is "00". For "0.000" there is no decimal
    // separator, and for "0.00" it is the point.
    const qsizetype decimalAt = decimal.isNull() ? -1 : numberPart.lastIndexOf(decimal);
    const QString intPart = decimalAt < 0 ? numberPart : numberPart.left(decimalAt);
    const QString fracPart = decimalAt < 0 ? QString() : numberPart.mid(decimalAt + 1);
    if (fracPart.contains(u'.') || fracPart.contains(u','))
        return std::nullopt;
    // Any separator left in the integer part turns on grouping in threes from the right, wherever
    // it stands in the picture. minInt counts the 0s there: "#.##0" keeps at least one integer
    // digit.
    const bool grouping = intPart.contains(u'.') || intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int fracDigits = int(fracPart.size());
    // Only the zeros at the start of the fraction are kept digits, and later ones may be chopped
    // when zero. With "0,0#", 1.5 shows "1,5" and 1.25 shows "1,25".
    int mandatoryFrac = 0;
    for (QChar c : fracPart) {
        if (c != u'0')
            break;
        ++mandatoryFrac;
    }

    // Round half away from zero; the nudge keeps 2.675 from reading as 2.67499….
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, fracDigits) * (1 + 1e-12));
    QString digits = QString::number(scaled, 'f', 0);
    // Padding leaves at least one integer digit. For 0.05 with two fraction digits, scaled is 5,
    // giving "005", integer "0" and fraction "05".
    while (digits.size() <= fracDigits)
        digits.prepend(u'0');
    QString intDigits = digits.left(digits.size() - fracDigits);
    QString fracDigitsText = digits.right(fracDigits);
    while (fracDigitsText.size() > mandatoryFrac && fracDigitsText.endsWith(u'0'))
        fracDigitsText.chop(1);
    // Leading zeros are stripped and then refilled up to minInt. So with "#", 0.4 leaves no digits
    // at all, and the check below turns that into "0".
    intDigits.remove(QRegularExpression(QStringLiteral("^0+")));
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');
    if (grouping)
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, u'.');
    QString number = intDigits;
    if (!fracDigitsText.isEmpty())
        number += u',' + fracDigitsText;
    if (number.isEmpty())
        number = QStringLiteral("0");
    // The minus sign goes between the prefix and the digits, and only when the rounded value is
    // not 0. With "'EUR' 0,00", -5 shows "EUR -5,00", and -0.001 shows "0,00".
    const bool negative = withSign && value < 0 && scaled != 0;
    return prefix + (negative ? QStringLiteral("-") : QString()) + number + suffix;
}

// The case a \* format names; MERGEFORMAT, CHARFORMAT and the number formats
// leave `current` as it is.
TextCase textCaseOf(const QString& format, TextCase current)
{
    // Names match without regard to case, so \* upper also counts. An unknown name keeps the
    // earlier case, so the last known \* switch wins.
    static const struct {
        const char16_t* name;
        TextCase textCase;
    } kCases[] = {{u"Upper", TextCase::Upper},
                  {u"Lower", TextCase::Lower},
                  {u"Caps", TextCase::Caps},
                  {u"FirstCap", TextCase::FirstCap}};
    for (const auto& c : kCases)
        if (format.compare(QStringView(c.name), Qt::CaseInsensitive) == 0)
            return c.textCase;
    return current;
}

}  // namespace

QString applyTextCase(const QString& text, TextCase textCase)
{
    switch (textCase) {
    case TextCase::AsIs:
        return text;
    case TextCase::Upper:
        return text.toUpper();
    case TextCase::Lower:
        return text.toLower();
    // Only the first letter or digit of the whole text is raised; the rest is left as it is.
    case TextCase::FirstCap: {
        QString out = text;
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out[i].isLetterOrNumber()) {
                out[i] = out[i].toUpper();
                break;
            }
        return out;
    }
    case TextCase::Caps: {
        QString out = text;
        // The first letter or digit of each word is raised and the rest lowered, so "DR. MÜLLER"
        // gives "Dr. Müller". An apostrophe keeps the word going, so "o'neil" gives "O'neil".
        bool inWord = false;
        for (qsizetype i = 0; i < out.size(); ++i) {
            const QChar c = out[i];
            if (c.isLetterOrNumber()) {
                out[i] = inWord ? c.toLower() : c.toUpper();
                inWord = true;
            } else {
                inWord = c == u'\'' || c == u'\u2019';
            }
        }
        return out;
    }
    }
    return text;
}

std::optional<MergeInstruction> parseMergeInstruction(const QString& instruction)
{
    const QStringList tokens = tokenize(instruction);
    // Anything other than a MERGEFIELD with a name in second place gives nullopt. A quoted name
    // such as "Kunden Name" counts as one token.
    if (tokens.size() < 2 || tokens[0].compare(u"MERGEFIELD", Qt::CaseInsensitive) != 0 || tokens[1].startsWith(u'\\'))
        return std::nullopt;
    MergeInstruction in;
    in.name = tokens[1].trimmed();
    if (in.name.isEmpty())
        return std::nullopt;
    // A switch without an argument at the end is ignored, and a repeated switch overwrites the
    // earlier one. \b and \f match in either case. Unknown switches and their arguments are passed
    // over token by token.
    for (qsizetype i = 2; i < tokens.size(); ++i) {
        const QString& t = tokens[i];
        if (t == u"\\@" && i + 1 < tokens.size())
            in.datePicture = tokens[++i];
        else if (t == u"\\#" && i + 1 < tokens.size())
            in.numberPicture = tokens[++i];
        else if (t.compare(u"\\b", Qt::CaseInsensitive) == 0 && i + 1 < tokens.size())
            in.textBefore = tokens[++i];
        else if (t.compare(u"\\f", Qt::CaseInsensitive) == 0 && i + 1 < tokens.size())
            in.textAfter = tokens[++i];
        else if (t == u"\\*" && i + 1 < tokens.size())
            in.textCase = textCaseOf(tokens[++i], in.textCase);
    }
    return in;
}

QString mergeSwitches(const QString& instruction)
{
    std::vector<qsizetype> ends;
    const QStringList tokens = tokenize(instruction, &ends);
    if (tokens.size() < 2 || tokens[0].compare(u"MERGEFIELD", Qt::CaseInsensitive) != 0 || tokens[1].startsWith(u'\\'))
        return QString();
    // ends[1] is the position just after the name token, so MERGEFIELD Datum \@ "dd.MM.yyyy"
    // yields \@ "dd.MM.yyyy" with its quotes as written.
    return instruction.mid(ends[1]).trimmed();
}

std::optional<QString> formatDatePicture(const QDateTime& value, const QString& picture)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    const qsizetype n = picture.size();
    // Quoted text is copied without its quotes and other non-letters are copied as they are. Each
    // run of one letter is a unit whose length picks the form: ddd gives "Mo", MMM gives "Mär". A
    // letter outside d, M, y, H, h, m, s fails the whole picture, so the caller uses its default.
    for (qsizetype i = 0; i < n;) {
        const QChar c = picture[i];
        if (c == u'\'') {
            const qsizetype end = picture.indexOf(u'\'', i + 1);
            out += picture.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (!c.isLetter()) {
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && picture[i + run] == c)
            ++run;
        i += run;
        switch (c.unicode()) {
        case 'd':
        case 'D':
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += two(d.day());
            else if (run == 3)
                out += QString::fromUtf8(kWeekdays[d.dayOfWeek() - 1]).left(2);
            else
                out += QString::fromUtf8(kWeekdays[d.dayOfWeek() - 1]);
            break;
        case 'M':
            if (run == 1)
                out += QString::number(d.month());
            else if (run == 2)
                out += two(d.month());
            else if (run == 3)
                out += QString::fromUtf8(kMonths[d.month() - 1]).left(3);
            else
                out += QString::fromUtf8(kMonths[d.month() - 1]);
            break;
        case 'y':
        case 'Y':
            // y and yy give the last two digits of the year; three or more letters give the full
            // year.
            if (run <= 2)
                out += two(d.year() % 100);
            else
                out += QString::number(d.year());
            break;
        case 'H':
            out += run == 1 ? QString::number(t.hour()) : two(t.hour());
            break;
        case 'h': {
            // In 12-hour form, hours 0 and 12 both show 12.
            const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
            out += run == 1 ? QString::number(h12) : two(h12);
            break;
        }
        case 'm':
            out += run == 1 ? QString::number(t.minute()) : two(t.minute());
            break;
        case 's':
        case 'S':
            out += run == 1 ? QString::number(t.second()) : two(t.second());
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::optional<QString> formatNumberPicture(double value, const QString& picture)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Sections split at ";" outside quoted text.
    QStringList sections{QString()};
    bool quoted = false;
    for (QChar c : picture) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u';' && !quoted)
            sections << QString();
        else
            sections.last() += c;
    }
    if (sections.size() > 3)
        return std::nullopt;
    // A negative value with two or more sections uses the second one, which writes its own sign:
    // "0,00;(0,00)" shows -3 as "(3,00)". Zero uses the third section only when there are three;
    // otherwise the first section is used, with a sign.
    if (value < 0 && sections.size() >= 2)
        return formatSection(value, sections[1], false);
    if (value == 0 && sections.size() == 3)
        return formatSection(value, sections[2], false);
    return formatSection(value, sections[0], true);
}

namespace {

QString formatValue(const QVariant& value, const MergeInstruction& instruction)
{
    // An invalid or null value gives an empty text, so formatMergeValue adds no \b or \f text
    // around it.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // A QDate becomes midnight, so the default format shows the date alone.
        const QDateTime dt = value.metaType().id() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                                        : value.toDateTime();
        if (instruction.datePicture)
            if (const auto s = formatDatePicture(dt, *instruction.datePicture))
                return *s;
        return defaultDateTime(dt);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const double v = value.toDouble();
        if (instruction.numberPicture)
            if (const auto s = formatNumberPicture(v, *instruction.numberPicture))
                return *s;
        // Without a usable picture, integers keep Qt's plain digits, while floating types get
        // defaultNumber's decimal comma.
        if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
            return defaultNumber(v);
        return value.toString();
    }
    default:
        break;
    }
    // Any other type, text above all, is read as a date only when there is a \@ picture and as a
    // number only when there is a \# picture, in that order. Text that fits neither is shown
    // unchanged.
    const QString text = value.toString();
    if (instruction.datePicture)
        if (const auto dt = dateFromText(text))
            if (const auto s = formatDatePicture(*dt, *instruction.datePicture))
                return *s;
    if (instruction.numberPicture)
        if (const auto v = numberFromText(text))
            if (const auto s = formatNumberPicture(*v, *instruction.numberPicture))
                return *s;
    return text;
}

}  // namespace

QString formatMergeValue(const QVariant& value, const MergeInstruction& instruction)
{
    const QString shown = applyTextCase(formatValue(value, instruction), instruction.textCase);
    // The case applies to the value alone, not to the \b and \f texts. Those are added only around
    // a non-empty result, so an empty field leaves no stray label.
    return shown.isEmpty() ? shown : instruction.textBefore + shown + instruction.textAfter;
}

}  // namespace zav::docx
