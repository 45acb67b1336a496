#pragma once

#include <QString>
#include <QVariant>

namespace zav::db {

// The fields of a table and their values: the kind a declared column type stands
// for, and the conversions between stored values and the values routines see.

// A field's data type, numbered as the messages of the dataset helpers show them.
enum class FieldKind : int {
    Unknown = 0,
    String = 1,
    SmallInt = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    Bcd = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,
    VarBytes = 13,
    AutoInc = 14,
    Blob = 15,
    Memo = 16,
    FixedChar = 23,
    WideString = 24,
};

// The kind a declared column type stands for: TEXT(n) -> WideString, LONGTEXT ->
// Memo, INTEGER -> Integer (AutoInc for an AUTOINCREMENT key), SMALLINT ->
// SmallInt, DOUBLE -> Float, CURRENCY -> Bcd, BOOLEAN -> Boolean, DATETIME ->
// DateTime, BLOB -> Blob.
FieldKind fieldKindOf(const QString& declaredType, bool autoIncrement = false);

struct FieldInfo {
    QString name;          // as stored
    QString declaredType;  // e.g. "TEXT(50)"
    FieldKind kind = FieldKind::Unknown;
    int size = 0;          // declared size of text columns, 0 otherwise
    bool primaryKey = false;
};

// True for the kinds that hold text.
bool isTextKind(FieldKind kind);

// The value as readColumn() (sqlitehandle.h) will read it back; text is converted (the user's
// decimal separator, dd.MM.yyyy dates), empty text becomes NULL for other kinds.
// Throws DbError for text that does not convert.
QVariant typedValue(const FieldInfo& f, const QVariant& v);

// The message for a text of `length` characters in the text column `f`, which
// holds at most `f.size` characters.
QString textTooLongMessage(const FieldInfo& f, qsizetype length);

// Refuses a text longer than the declared width of the text column `f`
// (TEXT(n)): throws DbError with textTooLongMessage(), so nothing is cut
// silently, as SQLite would keep the whole text and the booking program's
// import would not. Other kinds, memos, bytes and NULL pass.
void requireTextFits(const FieldInfo& f, const QVariant& v);

}  // namespace zav::db
