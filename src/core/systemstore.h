#pragma once

// Accessors of the configuration table `System` through its shared table
// component `uni`. Each works on the first matching row in the component's
// order; none creates a row. Keys are bound values, never filter text.
// Reads (Get…) leave `uni` as it is: each setting is read by one bound query
// and kept for the run; a write of this program and a reload of `uni` drop
// what was kept, and another workstation's change is seen at the next start. Counters
// (LAST_GA_NR) are not read through these: they are read in the transaction
// that writes them. Writes (Set…, Upsert…) set a filter on `uni` and (all but
// GetIntFrSystemEntry, which reads through `uni` as well) switch it off again.
// Errors of the database (a failed post) throw DbError; the edit is then
// cancelled, so the component is not left holding a row it cannot post, and
// `uni` stays filtered as the failed accessor left it.

#include "core/texthelpers.h"
#include "platform/db/filter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QString>
#include <QStringList>

namespace zav::db {
class Table;
}

namespace zav::core {

// The filter of one entry: `Feld` = key, and `Typ` = group when a group is given.
zav::db::Filter SystemKey(const QString& feld, const QString& typ = {});

// Column numbers of SetSystemEntry/GetSystemEntry.
enum SystemColumn { WertTextColumn = 0, WertMemoColumn = 1, LabelColumn = 2 };

bool GetSystemEntryByFeld(zav::db::Table& uni, const QString& feld, QString& wertText, QString& wertMemo,
                          int& wertInteger);
// The named column of the first matching row as text (`WertInteger` gives its digits).
QString GetSystemText(zav::db::Table& uni, const zav::db::Filter& filter, const QString& column);
int GetSystemIntByFilter(zav::db::Table& uni, const zav::db::Filter& filter);
bool SetSystemIntByFeld(zav::db::Table& uni, const QString& feld, int value);
// Returns the text as stored (scrambled when asked), or an empty text when no
// row matches or the column number is not 0, 1 or 2 (then `uni` is untouched).
QString SetSystemEntry(zav::db::Table& uni, const QString& feld, const QString& typ, const QString& text, bool scramble,
                       int column);
QString GetSystemEntry(zav::db::Table& uni, const QString& feld, const QString& typ, bool descramble, int column,
                       QString* out = nullptr);
// An empty filter returns false or an empty text without touching `uni`.
bool SetScrambledSystemText(zav::db::Table& uni, const zav::db::Filter& filter, const QString& text);
QString GetScrambledSystemText(zav::db::Table& uni, const zav::db::Filter& filter);
// `WertInteger` of the first row, 1 when none; leaves `uni` filtered to the key.
int GetIntFrSystemEntry(zav::db::Table& uni, const QString& feld);

// One column and the value it gets.
using SystemValues = QList<QPair<QString, QVariant>>;

// The one way a write creates a row: writes `values` into the first row
// matching `key`, or into a new row when none matches (the caller names the
// key columns among the values then). A failed post cancels the edit and
// throws DbError. Leaves `uni` unfiltered.
void UpsertSystemRow(zav::db::Table& uni, const zav::db::Filter& key, const SystemValues& values);

// The column of `uni`'s current row as text; a scrambled value (raw bytes)
// reads as its Windows-1252 characters. Throws DbError for an unknown column.
QString SystemFieldText(const zav::db::Table& uni, const QString& column);

// The distinct non-empty `Typ` values of the rows `uni` shows under its current
// filter, in the order of their first occurrence. Walks `uni` from its first
// row and leaves it past its last row.
QStringList SystemTypList(zav::db::Table& uni);

// The scramble primitives. A scrambled value is the byte-wise complement of the
// Windows-1252 bytes of the plain text. In a QString every text, plain or
// scrambled, is the Windows-1252 reading of its bytes (the five bytes that code
// page leaves undefined read as the C1 control of the same number), so that
// Scramble is its own inverse on any text it produced. In the database a
// scrambled value is kept as its raw bytes (a BLOB value in the text column),
// since those bytes are no valid UTF-8.
QByteArray BytesToBitString(const QByteArray& bytes);
char BitCharsToByte(const char* eight);
// A final group of fewer than eight characters counts the missing ones as 0 bits.
QByteArray BitStringToBytes(bool swap, const QByteArray& bits);

// Plain text -> scrambled text and back: one operation, applied twice it
// returns the text it was given.
QString Scramble(const QString& text);
inline QString Descramble(const QString& scrambled)
{
    return Scramble(scrambled);
}

}  // namespace zav::core
