#include "billing/textexport.h"

#include "platform/base/ownfiles.h"
#include "core/money.h"
#include "core/session.h"
#include "core/storeddate.h"
#include "core/texthelpers.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace zav::billing {

namespace {

bool breaksLine(QChar c)
{
    return c == u';' || c == u'\r' || c == u'\n';
}

}  // namespace

QString ExportValue(QString text)
{
    if (std::none_of(text.cbegin(), text.cend(), breaksLine))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u';', u',');
    return text;
}

QString SheetText(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    // A leading '"' opens a quoted field, whose content the spreadsheet reads
    // as if it stood alone: "=1+1" is computed.
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@' && first != u'\t' && first != u'\r'
        && first != u'"')
        return text;
    // A sign, digits, and digits after each "." or ",": "-9,90", "-1.234,56".
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(?:[.,][0-9]+)*$"));
    if (number.match(text).hasMatch())
        return text;
    return u'\'' + text;
}

QString SheetValue(const QString& text)
{
    return ExportValue(SheetText(text));
}

QString ExportMoney(const QVariant& value)
{
    return value.isNull() ? QString() : core::Money::fromDouble(value.toDouble()).toShortText();
}

QString ExportDate(const QVariant& value, bool withTime)
{
    if (value.isNull())
        return {};
    const std::optional<core::StoredDate> stored = core::ReadStoredDate(value);
    if (!stored)
        return value.toString();
    const QDate date = stored->day;
    const QTime time = stored->time;
    // By hand: QDate::toString() with a format costs a microsecond a date,
    // which an export of 100,000 bookings feels.
    const bool timed = withTime && time != QTime(0, 0);
    QString shown(timed ? 19 : 10, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(shown.data());
    const auto put = [&out](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = char16_t(u'0' + value % 10);
        out += digits;
    };
    put(date.day(), 2);
    *out++ = u'.';
    put(date.month(), 2);
    *out++ = u'.';
    put(date.year(), 4);
    if (timed) {
        *out++ = u' ';
        put(time.hour(), 2);
        *out++ = u':';
        put(time.minute(), 2);
        *out++ = u':';
        put(time.second(), 2);
    }
    return shown;
}

QString ExportField(const QVariant& value, ExportForm form)
{
    switch (form) {
    case ExportForm::Text: return ExportValue(value.toString());
    case ExportForm::Date: return ExportValue(ExportDate(value));
    case ExportForm::DateTime: return ExportValue(ExportDate(value, true));
    case ExportForm::Money: return ExportMoney(value);
    case ExportForm::Amount: return ExportMoney(value.isNull() ? QVariant(0.0) : value);
    case ExportForm::Flag: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

QString SheetField(const QVariant& value, ExportForm form)
{
    switch (form) {
    case ExportForm::Text: return SheetValue(value.toString());
    // A date column can hold a text that is no date, which goes out as stored.
    case ExportForm::Date: return SheetValue(ExportDate(value));
    case ExportForm::DateTime: return SheetValue(ExportDate(value, true));
    case ExportForm::Money:
    case ExportForm::Amount:
    case ExportForm::Flag: break;
    }
    return ExportField(value, form);
}

QStringList ExportColumnNames(const QList<ExportColumn>& columns)
{
    QStringList names;
    for (const ExportColumn& column : columns)
        names << column.name;
    return names;
}

QString ExportLine(const QList<ExportColumn>& columns, const QVector<QVariant>& values)
{
    QString line;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            line += u';';
        line += SheetField(values.value(i), columns[i].form);
    }
    return line;
}

QByteArray ExportBytes(const QString& text, int& replaced)
{
    // One pass, each character once: exports encode megabytes.
    replaced = 0;
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        char byte = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            byte = static_cast<char>(u);
        else if (u > 0xFF && !QChar::isSurrogate(u))
            byte = core::ToWindows1252(QString(QChar(u))).at(0);  // the code page's 27 characters above U+00FF
        else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;  // one character, one "?"
        // C1 controls have bytes of their own that Windows-1252 reads as other characters.
        if (byte == '?' && u != u'?')
            ++replaced;
        *out++ = byte;
    }
    bytes.truncate(out - bytes.data());
    return bytes;
}

QString AskExportFile(core::Session& session, const QString& fileFilter)
{
    return session.dialogs().saveFile(kSaveListCaption, session.DbDir, fileFilter);
}

QString ExportFilePath(core::Session& session, const QString& fixedName, const QString& fileFilter)
{
    if (!fixedName.isEmpty())
        return QDir(session.DbDir).filePath(fixedName);
    return AskExportFile(session, fileFilter);
}

bool WriteExportFile(core::Session& session, const QString& path, const QString& text)
{
    int replaced = 0;
    const QByteArray bytes = ExportBytes(text, replaced);
    ui::Dialogs& dialogs = session.dialogs();
    if (!WriteFileWhole(path, bytes)) {
        dialogs.message(kListNotWritten.arg(QDir::toNativeSeparators(path)), kListErrorCaption, ui::Buttons::Ok,
                        ui::Icon::Error);
        return false;
    }
    if (replaced > 0)
        dialogs.message(kListCharsReplaced.arg(replaced), QFileInfo(path).fileName(), ui::Buttons::Ok,
                        ui::Icon::Warning);
    return true;
}

}  // namespace zav::billing
