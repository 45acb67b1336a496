/*
 * Prepares each bank chain test with a connected session whose statement configuration the test
 * writes itself: a field count in the System table, the column names in ImpLexwareFelder and the
 * column assignment in FieldmappingLexware. SetUp writes this configuration, empties the sample,
 * criterion and booking tables and reopens the shared components so they see rows changed by plain
 * SQL. Tests can change the configuration after SetUp with the same setters, each of which
 * replaces the stored rows rather than adding to them. The other helpers write input files and
 * read back a protocol file, one SQL column or a row count.
 */
#pragma once

// A connected session with the statement configuration the bank chain tests
// set themselves: the field count, the column names and the assignment.

#include "billing/bankimport.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"
#include "support/tablebycomponent.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

namespace zav::billing::test {

using zav::test::SessionFixture;

// Column names of the test statement and the booking column each fills.
inline const QStringList kColumns{"Buchungstag", "Valuta", "Buchungstext", "Verwendungszweck", "Soll", "Haben"};

class BankChain : public SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        // The count of six matches the six names of kColumns set next.
        setPattern(6);
        setColumnNames(kColumns);
        // Each pair names a booking column and the statement column it takes; the amount is given
        // as "Soll+Haben", two statement columns, not one.
        setAssignment({{"Belegdatum", "Buchungstag"},
                       {"Buchungsdatum", "Valuta"},
                       {"Buchungstext", "Buchungstext"},
                       {"Verwendungszweck", "Verwendungszweck"},
                       {"Buchungsbetrag", "Soll+Haben"}});
        exec("DELETE FROM Musterbuchungen_Lexware");
        exec("DELETE FROM Musterbuchung_Kriterium");
        exec("DELETE FROM Buchungen_Lexware");
        // The shared components see what SQL changed behind them.
        for (const char* table : {"Musterbuchungen_Lexware", "Musterbuchung_Kriterium", "Buchungen_Lexware",
                                  "ImpLexwareFelder", "FieldmappingLexware"})
            session.table(zav::test::TableByComponent(QString::fromLatin1(table))).reopen();
    }

    db::Database& db() { return session.database(); }
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) { return db().exec(sql, values); }

    // The old row is deleted first, so a count of zero or less leaves no Pattern1_Bankauszug row
    // at all, and a positive count never leaves two rows behind.
    void setPattern(int count)
    {
        exec("DELETE FROM System WHERE Feld = 'Pattern1_Bankauszug'");
        if (count > 0)
            exec("INSERT INTO System (Feld, Typ, WertInteger, WertMemo) VALUES ('Pattern1_Bankauszug', '', ?, '')",
                 {count});
    }
    // Stores one row per name in the order given; an empty list leaves the table empty.
    void setColumnNames(const QStringList& names)
    {
        exec("DELETE FROM ImpLexwareFelder");
        for (const QString& name : names)
            exec("INSERT INTO ImpLexwareFelder (FeldName) VALUES (?)", {name});
    }
    // Replaces the whole assignment; a booking column not listed has no row at all.
    void setAssignment(const QList<QPair<QString, QString>>& rows)
    {
        exec("DELETE FROM FieldmappingLexware");
        for (const auto& [column, names] : rows)
            exec("INSERT INTO FieldmappingLexware (FeldName, Feldzuordnung) VALUES (?, ?)", {column, names});
    }
    // Stores one sample purpose with its debit and credit accounts; the tax key is empty unless
    // given.
    void addSample(const QString& purpose, const QString& soll, const QString& haben, const QString& key = "")
    {
        exec("INSERT INTO Musterbuchungen_Lexware (Verwendungszweck, Sollkonto, Habenkonto, Steuerschluessel) "
             "VALUES (?, ?, ?, ?)",
             {purpose, soll, haben, key});
    }

    // Writes the bytes into the scratch folder under `name` and returns the full path, which the
    // tests pass on to the readers.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.at(name);
        zav::test::WriteFile(path, bytes);
        return path;
    }
    // A protocol that can't be opened reads as "<missing>", so a comparison fails with a readable
    // value instead of an empty string.
    QString protocol(const char* name)
    {
        QFile f(QDir(session.DbDir).filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    // Collects the first column of every result row as text, in the order the query returns them.
    QStringList column(const QString& sql)
    {
        QStringList values;
        QSqlQuery q = exec(sql);
        while (q.next())
            values << q.value(0).toString();
        return values;
    }
    // Yields -1 when the count query returns no row, a value no real count can equal; `table` is
    // put into the SQL unquoted.
    int rows(const QString& table)
    {
        QSqlQuery q = exec("SELECT COUNT(*) FROM " + table);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Scratch folder behind writeFile.
    zav::test::Folder files;
};

}  // namespace zav::billing::test
