/*
 * Converts values between SQLite columns and the QVariants the routines work with, steered by each
 * field's FieldKind. fieldKindOf maps a declared column type to a kind. readColumn turns a stepped
 * statement's column into a value of that kind. typedValue turns incoming values, often text the
 * user typed, into the same typed form, throwing DbError when text does not convert.
 * requireTextFits refuses text wider than a TEXT(n) column. The two format constants give the
 * stored text form of dates on both the read and the write side.
 */
#include "fieldvalue.h"

#include "platform/db/database.h"
#include "platform/db/sqlitehandle.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace zav::db {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Marked noreturn so the converters can end in it without returning a value.
[[noreturn]] void throwBadValue(const FieldInfo& f, const QVariant& v)
{
    throw DbError(QStringLiteral("\"%1\" ist kein gültiger Wert für das Feld \"%2\".").arg(v.toString(), f.name));
}

double parseDouble(const FieldInfo& f, const QVariant& v)
{
    bool ok = false;
    if (v.typeId() == QMetaType::QString) {
        // The user's decimal separator first, then the point; a group separator is no decimal one.
        const QString t = v.toString().trimmed();
        QLocale locale;
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        double d = locale.toDouble(t, &ok);
        if (!ok) {
            QLocale c = QLocale::c();
            c.setNumberOptions(QLocale::RejectGroupSeparator);
            d = c.toDouble(t, &ok);
        }
        if (ok)
            return d;
    } else {
        const double d = v.toDouble(&ok);
        if (ok)
            return d;
    }
    throwBadValue(f, v);
}

}  // namespace

// Ignores case and drops any size in parentheses, so "text(50)" becomes "TEXT" and maps to
// WideString. A type it does not list maps to Unknown.
FieldKind fieldKindOf(const QString& declaredType, bool autoIncrement)
{
    QString base = declaredType.trimmed().toUpper();
    const qsizetype paren = base.indexOf(u'(');
    if (paren >= 0)
        base = base.left(paren).trimmed();
    if (base == u"TEXT")
        return FieldKind::WideString;
    if (base == u"LONGTEXT")
        return FieldKind::Memo;
    if (base == u"INTEGER")
        return autoIncrement ? FieldKind::AutoInc : FieldKind::Integer;
    if (base == u"SMALLINT")
        return FieldKind::SmallInt;
    if (base == u"DOUBLE")
        return FieldKind::Float;
    if (base == u"CURRENCY")
        return FieldKind::Bcd;
    if (base == u"BOOLEAN")
        return FieldKind::Boolean;
    if (base == u"DATETIME")
        return FieldKind::DateTime;
    if (base == u"BLOB")
        return FieldKind::Blob;
    return FieldKind::Unknown;
}

bool isTextKind(FieldKind kind)
{
    return kind == FieldKind::String || kind == FieldKind::WideString || kind == FieldKind::Memo
           || kind == FieldKind::FixedChar;
}

// A NULL column gives an invalid QVariant whatever the kind. Otherwise the field kind chooses the
// conversion, and the Unknown kind falls through to the second switch, which goes by SQLite's
// storage type instead.
QVariant readColumn(sqlite3_stmt* st, int col, FieldKind kind)
{
    const int type = sqlite3_column_type(st, col);
    if (type == SQLITE_NULL)
        return QVariant();
    // Passes SQLite's byte count rather than relying on a terminator. sqlite3_column_text is
    // called before sqlite3_column_bytes, so the count is that of the UTF-8 text.
    auto text = [&] {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return QString::fromUtf8(t, sqlite3_column_bytes(st, col));
    };
    switch (kind) {
    case FieldKind::String:
    case FieldKind::WideString:
    case FieldKind::FixedChar:
    case FieldKind::Memo:
        if (type == SQLITE_BLOB)  // bytes stored in a text column come back as bytes
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
        return text();
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        return qlonglong(sqlite3_column_int64(st, col));
    case FieldKind::SmallInt:
    case FieldKind::Word:
        return sqlite3_column_int(st, col);
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::Bcd:
        return sqlite3_column_double(st, col);
    case FieldKind::Boolean:
        return sqlite3_column_int64(st, col) != 0;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        const QString t = text();
        // Exactly ten characters in ISO form become a QDate. Anything else tries the stored
        // date-and-time form first, then general ISO, such as one with a 'T' between date and
        // time.
        if (t.size() == 10) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                return d;
        }
        QDateTime dt = QDateTime::fromString(t, kDateTimeFormat);
        if (!dt.isValid())
            dt = QDateTime::fromString(t, Qt::ISODate);
        if (dt.isValid())
            return dt;
        return t;  // not a date: shown as stored rather than lost
    }
    case FieldKind::Blob:
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    case FieldKind::Unknown:
        break;
    }
    switch (type) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, col);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    default:
        return text();
    }
}

// Produces what readColumn would return for the same field. NULL and invalid values stay NULL, and
// for non-text kinds blank text also becomes NULL rather than zero or false.
QVariant typedValue(const FieldInfo& f, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    if (isTextKind(f.kind))  // raw bytes (scrambled settings) are kept as they are
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString());
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return QVariant();
    bool ok = true;
    switch (f.kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        // Trims text before parsing, so " 42 " becomes 42, while "4x" throws.
        const qlonglong n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok)
                                                              : v.toLongLong(&ok);
        if (!ok)
            throwBadValue(f, v);
        return n;
    }
    case FieldKind::SmallInt:
    case FieldKind::Word: {
        const int n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
        if (!ok)
            throwBadValue(f, v);
        return n;
    }
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::Bcd:
        return parseDouble(f, v);
    case FieldKind::Boolean:
        // Follows QVariant's own rule, so the texts "0" and "false" give false and most other
        // non-empty text gives true.
        return v.toBool();
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        // Values that are already dates pass unchanged. Text tries the date-only forms before the
        // date-and-time ones, and "d.M.yyyy" also accepts one-digit days and months.
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return v;
        const QString t = v.toString().trimmed();
        for (const QString& format : {kDateFormat, QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy")}) {
            const QDate d = QDate::fromString(t, format);
            if (d.isValid())
                return d;
        }
        for (const QString& format : {kDateTimeFormat, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"),
                                      QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy HH:mm")}) {
            const QDateTime dt = QDateTime::fromString(t, format);
            if (dt.isValid())
                return dt;
        }
        throwBadValue(f, v);
    }
    case FieldKind::Blob:
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
        return v.toByteArray();
    // Unknown and any kind not listed pass through unchanged.
    default:
        return v;
    }
}

QString textTooLongMessage(const FieldInfo& f, qsizetype length)
{
    return QStringLiteral("Der Text für das Feld \"%1\" ist %2 Zeichen lang; das Feld fasst höchstens %3 Zeichen.")
        .arg(f.name)
        .arg(length)
        .arg(f.size);
}

// Only fixed-width text kinds are checked, so memos pass. So do fields with no declared size (0),
// NULL values and byte arrays. Length is QString::size in UTF-16 units: a 51-unit text in a
// TEXT(50) field throws.
void requireTextFits(const FieldInfo& f, const QVariant& v)
{
    if (f.kind != FieldKind::WideString && f.kind != FieldKind::String && f.kind != FieldKind::FixedChar)
        return;
    if (f.size <= 0 || v.isNull() || v.typeId() == QMetaType::QByteArray)
        return;
    const qsizetype length = v.toString().size();
    if (length > f.size)
        throw DbError(textTooLongMessage(f, length));
}

}  // namespace zav::db
