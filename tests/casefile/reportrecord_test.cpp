/*
 * Checks the report record's fixed tables against the real schema: the twenty-two status codes and
 * their texts, the column names each group of report fields uses, the copy mapping from claimant
 * to client, the uniqueness of report numbers and column access in any letter case. Each database
 * test opens its own TempBase, so every test starts on a freshly created schema with no shared
 * rows.
 */
#include "casefile/reportrecord.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"
#include "support/tempbase.h"

#include <gtest/gtest.h>

using namespace zav::casefile;

TEST(ReportStatus, ComboItemsAreTheTwentyTwoCodedValues)
{
    // Each item reads "code=text", with codes 0 to 21 in ascending order; the texts are compared
    // exactly, including the trailing space of item 20.
    const QStringList expected = {
        "0=unbearbeitet",
        "1=In Bearbeitung",
        "2=warten",
        "3=nicht versendet",
        "4=versendet an Kunden",
        "5=Kundenfreigabe",
        "6=versendet an Anwalt",
        "7=versendet an Versicherung",
        "8=Regulierung offen",
        "9=Regulierung abgeschlossen",
        "10=Gutachten teilweise bezahlt",
        "11=Gutachten bezahlt",
        "12=Haftung abgelehnt",
        "13=Forderung prüfen",
        "14=Post. Mahnung einleiten",
        "15=Klageeinrechung durch Kunden",
        "16=Kundenklage erfolgreich",
        "17=Kundenklage nicht erfolgreich",
        "18=Einschaltung Rechtsanwalt prüfen",
        "19=Reparaturbestätigung erstellen",
        "20=Sonstige Maßnahmen prüfen ",
        "21=Warten auf Rückmeldung",
    };
    EXPECT_EQ(ReportStatusItems(), expected);
    // The count is the exclusive upper bound of the codes, so it must equal the number of items
    // above.
    EXPECT_EQ(ReportStatusCount, 22);
}

TEST(ReportStatus, ValuesTheProgramSetsHaveTheirTexts)
{
    EXPECT_EQ(ReportStatusText(StatusVersendetAnKunden), "versendet an Kunden");
    EXPECT_EQ(ReportStatusText(StatusVersendetAnAnwalt), "versendet an Anwalt");
    EXPECT_EQ(ReportStatusText(StatusVersendetAnVersicherung), "versendet an Versicherung");
    EXPECT_EQ(ReportStatusText(StatusTeilweiseBezahlt), "Gutachten teilweise bezahlt");
    EXPECT_EQ(ReportStatusText(StatusBezahlt), "Gutachten bezahlt");
    // Codes outside 0 to ReportStatusCount-1 give an empty string instead of a text; both bounds,
    // -1 and 22, are checked.
    EXPECT_EQ(ReportStatusText(-1), QString());
    EXPECT_EQ(ReportStatusText(ReportStatusCount), QString());
}

TEST(ReportRecord, EveryColumnOfTheGroupsIsAColumnOfItsTable)
{
    zav::test::TempBase base;
    zav::db::Database db(base.mainDb());
    // The column lists are read from the created tables, so a group that names a column the schema
    // lacks fails with that column printed.
    const QStringList report = zav::db::columnNames(db, zav::db::kReports.sql());
    const QStringList customer = zav::db::columnNames(db, zav::db::kCustomers.sql());

    QStringList reportColumns;
    // All six parties, together with the fee, payment, reminder, assessment, bidder and document
    // groups, must name columns of the report table.
    for (Party p : {Party::Claimant, Party::Client, Party::Policyholder, Party::Lawyer, Party::InvoiceAddress,
                    Party::Keeper})
        reportColumns << PartyColumns(p);
    reportColumns << FeeColumns() << PaymentColumns() << ReminderColumns() << AssessmentColumns()
                  << BidderColumns() << DocumentColumns();
    for (const QString& column : reportColumns)
        EXPECT_TRUE(report.contains(column)) << column.toStdString();

    // The claimant's address has the customer's column names.
    for (const QString& column : PartyColumns(Party::Claimant) + NewCustomerColumns())
        EXPECT_TRUE(customer.contains(column)) << column.toStdString();
}

TEST(ReportRecord, CustomerBecomesClientFieldByField)
{
    // "Kunden ist Auftraggeber" copies these columns of the customer row.
    const QStringList expected = {
        "Anrede_Anspruchsteller_AST>Anrede_AG", "Vorname_Anspruchsteller_AST>Vorname_AG",
        "Nachname_Anspruchsteller_AST>Nachname_AG", "Firma_AST>Firma_AG", "Strasse_AST>Strasse_Nr_AG",
        "Postleitzahl_AST>Postleitzahl_AG", "Ort_AST>Ort_AG", "Telefonnummer_AST>Telefonnummer_AG",
        "Email_AST>EmailAdresse_AG"};
    QStringList pairs;
    // Each pair reads "customer column>client column". The names do not differ by a single suffix
    // (Strasse_AST becomes Strasse_Nr_AG, Email_AST becomes EmailAdresse_AG), so the mapping is
    // fixed pair by pair.
    for (AddressField f : {AddressField::Anrede, AddressField::Vorname, AddressField::Nachname, AddressField::Firma,
                           AddressField::Strasse, AddressField::Postleitzahl, AddressField::Ort,
                           AddressField::Telefon, AddressField::Email})
        pairs << PartyColumn(Party::Claimant, f) + u'>' + PartyColumn(Party::Client, f);
    EXPECT_EQ(pairs, expected);
    // The invoice address has no telephone or e-mail, the keeper no salutation.
    EXPECT_EQ(PartyColumn(Party::InvoiceAddress, AddressField::Telefon), QString());
    // An empty string marks a field the party does not have, so a loop that copies fields must
    // skip it.
    EXPECT_EQ(PartyColumn(Party::Keeper, AddressField::Anrede), QString());
}

TEST(ReportRecord, AReportNumberNamesOneReportOnly)
{
    zav::test::TempBase base;
    zav::db::Database db(base.mainDb());
    // GutachtenNr is unique: a second row with GA000042 throws DbError, even though it belongs to
    // another customer.
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000042', 1)"));
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000042', 2)")),
                 zav::db::DbError);
    // Rows that have no number yet do not collide.
    db.exec(QStringLiteral("INSERT INTO gafelder1 (KundenNr) VALUES (3)"));
    // Leaving GutachtenNr out stores NULL, and NULLs do not collide under a unique constraint, so
    // several unnumbered reports can exist at once.
    db.exec(QStringLiteral("INSERT INTO gafelder1 (KundenNr) VALUES (4)"));
}

// Code addresses some columns in another letter case than they are stored in.
TEST(ReportRecord, ColumnsAreAddressedIgnoringLetterCase)
{
    zav::test::TempBase base;
    zav::db::Database db(base.mainDb());
    zav::db::Table report(db, zav::db::kReports.sql());
    report.open();
    report.append();
    // Columns are written here as DruckDatum, gesamt_Nutzungsausfall and MahnDatum1, and the query
    // below reads them with other capitals; the values must still round-trip.
    report.setValue(QStringLiteral("GutachtenNr"), QStringLiteral("GA000042"));
    report.setValue(QStringLiteral("DruckDatum"), QDate(2024, 1, 31));
    report.setValue(QStringLiteral("gesamt_Nutzungsausfall"), 430.5);
    report.setValue(QStringLiteral("MahnDatum1"), QDate(2024, 2, 14));
    report.post();

    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT Druckdatum, Gesamt_Nutzungsausfall, Mahndatum1 FROM gafelder1 WHERE GutachtenNr = 'GA000042'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDate(), QDate(2024, 1, 31));
    EXPECT_EQ(q.value(1).toDouble(), 430.5);
    EXPECT_EQ(q.value(2).toDate(), QDate(2024, 2, 14));
}
