#include "billing/bookingtable.h"

#include "core/bookingcodes.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "support/tablebycomponent.h"

#include <QSqlQuery>

namespace zav::billing {
namespace {

using test::SessionFixture;

class BookingTable : public SessionFixture {
protected:
    void SetUp() override { session.ConnectDatabase(); }

    QVariant sqlValue(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
};

// The booking program cuts nothing silently, so neither do we: the session's
// booking tables refuse a text one character too long, name column and length,
// and leave no row behind.
TEST_F(BookingTable, TheBookingTablesRefuseATextLongerThanItsColumn)
{
    db::Table& bookings = session.table(zav::db::kBookings);
    try {
        bookings.appendRecord({{QStringLiteral("Verwendungszweck"), QString(256, u'a')}});
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Der Text für das Feld \"Verwendungszweck\" ist 256 Zeichen lang; "
                                              "das Feld fasst höchstens 255 Zeichen."));
    }
    EXPECT_EQ(bookings.state(), db::Table::State::Browse);
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Buchungen_Lexware")).toInt(), 0);

    for (const char* name : {"Musterbuchungen_Lexware", "Musterbuchung_Kriterium", "SKR03", "FieldmappingLexware",
                             "ImpLexwareFelder", "Buchungen_Lexware"})
        EXPECT_TRUE(session.table(zav::test::TableByComponent(QString::fromLatin1(name))).refusesLongText()) << name;
}

// An unassigned booking holds an empty assignment, never NULL, however it was
// appended; its empty status counts as new.
TEST_F(BookingTable, AssignmentIsNeverNullAndAnEmptyStatusIsNew)
{
    session.table(zav::db::kBookings).appendRecord({{QStringLiteral("Buchungstext"), QStringLiteral("Miete")}});
    session.database().exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Buchungstext) VALUES ('Strom')"));
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Buchungen_Lexware WHERE GAZuordnung = ''")).toInt(), 2);
    EXPECT_ANY_THROW(
        session.database().exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = NULL")));
    EXPECT_TRUE(core::IsNewBooking(sqlValue(QStringLiteral("SELECT Status FROM Buchungen_Lexware LIMIT 1"))));
}

// The names come back in their place in the line, whatever order the rows
// were stored in; a refill replaces every row; a name too long writes nothing.
TEST_F(BookingTable, StatementColumnsKeepTheirPlace)
{
    StoreStatementColumns(session, {{QStringLiteral("Buchungstag"), QStringLiteral("01.02.26")},
                                    {QStringLiteral("Valuta"), QString()},
                                    {QStringLiteral("Betrag"), QStringLiteral("-45,90")}});
    EXPECT_EQ(StatementColumnNames(session), QStringList({"Buchungstag", "Valuta", "Betrag"}));

    // Rows whose keys run against their places still read in place order.
    session.database().exec(QStringLiteral("UPDATE ImpLexwareFelder SET Position = 4 - Position"));
    EXPECT_EQ(StatementColumnNames(session), QStringList({"Betrag", "Valuta", "Buchungstag"}));
    db::Table& table = session.table(zav::db::kStatementFields);

    StoreStatementColumns(session, {{QStringLiteral("Datum"), QString()}, {QStringLiteral("Text"), QString()}});
    EXPECT_EQ(StatementColumnNames(session), QStringList({"Datum", "Text"}));
    EXPECT_EQ(table.recordCount(), 2);

    EXPECT_THROW(StoreStatementColumns(session, {{QStringLiteral("Neu"), QString()},
                                                 {QString(256, u'n'), QString()}}),
                 db::DbError);
    EXPECT_EQ(StatementColumnNames(session), QStringList({"Datum", "Text"}));
}

// The seeded chart names every account the booking operations and the balances
// write or read, the seeded samples cover the usual incoming payments and the
// broker commission, and every seeded text fits its column.
TEST_F(BookingTable, SeedsNameTheAccountsInUseAndFitTheirColumns)
{
    for (const QString& account : {core::kCashAccount, core::kRevenueAccount, core::kTransitAccount,
                                   core::kBrokerAccount, QStringLiteral("1200"), QStringLiteral("1210")}) {
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT Name FROM SKR03 WHERE Kontonummer = ?"),
                                              {account});
        ASSERT_TRUE(q.next()) << account.toStdString();
        EXPECT_FALSE(q.value(0).toString().isEmpty());
        EXPECT_FALSE(q.next()) << "once: " << account.toStdString();
    }
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Name FROM SKR03 WHERE Kontonummer = '8400'")).toString(),
              QStringLiteral("Erlöse 19 % USt"));
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Musterbuchungen_Lexware WHERE Sollkonto = '1210' "
                                      "AND Habenkonto = '8400'")).toInt(),
              4);
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Verwendungszweck FROM Musterbuchungen_Lexware WHERE Sollkonto = '1800' "
                                      "AND Habenkonto = '1000'")).toString().left(19),
              core::kBrokerCommission);
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Musterbuchung_Kriterium WHERE ID_Buchung NOT IN "
                                      "(SELECT ID FROM Musterbuchungen_Lexware)")).toInt(),
              0);

    for (const char* name : {"SKR03", "Musterbuchungen_Lexware", "Musterbuchung_Kriterium"}) {
        db::Table& table = session.table(zav::test::TableByComponent(QString::fromLatin1(name)));
        table.reopen();
        EXPECT_GT(table.recordCount(), 0) << name;
        for (table.first(); !table.eof(); table.next()) {
            db::Table::Values row;
            for (const db::FieldInfo& field : table.fields())
                row.append({field.name, table.value(field.name)});
            EXPECT_NO_THROW(table.requireTextsFit(row)) << name;
        }
    }
}

}  // namespace
}  // namespace zav::billing
