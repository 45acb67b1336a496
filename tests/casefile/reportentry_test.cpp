/*
 * Tests the description of the report entry pages and the conversion between typed text and stored
 * values. The page description is checked against the live customer and report tables: each column
 * must stand on exactly one page or be listed with the place that shows it, and each described
 * column must exist with a kind that fits. ReadEntryText is tried on dates, amounts, numbers and
 * text relative to a fixed day, and EntryText on turning stored values back into field text.
 */
#include "casefile/reportentry.h"

#include "casefile/reportrecord.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QDate>
#include <QMap>
#include <gtest/gtest.h>

namespace {

using namespace zav::casefile;

class ReportEntryTest : public zav::test::SessionFixture {
protected:
    void SetUp() override { session.ConnectDatabase(); }
};

// Every column of the customer and report rows is on exactly one entry page or
// named with the place that shows it instead; each entry fits its column's kind.
TEST_F(ReportEntryTest, EveryColumnHasOnePageOrAReason)
{
    // A column listed twice collects two entries, which the size check further down reports.
    QMap<QString, QStringList> places;  // "table.column" -> where
    for (const EntryPage& page : ReportEntryPages()) {
        for (const EntryGroup& group : page.groups) {
            zav::db::Table& table = session.table(group.table);
            for (const EntryField& f : group.fields) {
                // The test stops at a described column the table lacks, because field() is asked
                // for that column next.
                ASSERT_TRUE(table.hasField(f.column)) << group.table.sqlName() << "." << f.column.toStdString();
                EXPECT_TRUE(EntryKindFits(f.kind, table.field(f.column).kind))
                    << f.column.toStdString() << " is described as another kind than its column";
                EXPECT_FALSE(f.label.isEmpty()) << f.column.toStdString();
                places[group.table.sql() + u'.' + f.column] << page.page;
            }
        }
    }
    for (const ColumnElsewhere& c : ColumnsElsewhere()) {
        EXPECT_TRUE(session.table(c.table).hasField(c.column)) << c.column.toStdString();
        EXPECT_FALSE(c.reason.isEmpty()) << c.column.toStdString();
        places[c.table.sql() + u'.' + c.column] << c.reason;
    }
    int columns = 0;
    for (const zav::db::TableName& table : {zav::db::kCustomers, zav::db::kReports}) {
        const QString name = table.sql();
        for (const zav::db::FieldInfo& f : session.table(table).fields()) {
            ++columns;
            // A column on no page and with no reason gives an empty list and fails the check.
            const QStringList where = places.value(name + u'.' + f.name);
            EXPECT_EQ(where.size(), 1) << name.toStdString() << "." << f.name.toStdString() << ": "
                                       << where.join(u", ").toStdString();
        }
    }
    // Every counted column already has its own key, so equal sizes leave no key for another table
    // or for a column these tables lack.
    EXPECT_EQ(columns, places.size());  // nothing described that the tables do not have
}

// The columns the issue names, on the pages an appraiser looks for them.
TEST_F(ReportEntryTest, ColumnsStandOnTheirPages)
{
    QMap<QString, QString> pageOf;
    // A column on two pages keeps the last one here. The test above catches such duplicates.
    for (const EntryPage& page : ReportEntryPages())
        for (const EntryGroup& group : page.groups)
            for (const EntryField& f : group.fields)
                pageOf[group.table.sql() + u'.' + f.column] = page.page;
    const std::pair<const char*, const char*> cases[] = {
        {"Kunden.Nachname_Anspruchsteller_AST", "TBS_Kunde"},
        {"Kunden.Durchwahl", "TBS_Kunde"},
        {"Kunden.Faxnummer", "TBS_Kunde"},
        {"gafelder1.Strasse_AST", "TBS_Kunde"},
        {"gafelder1.Aktenzeichen", "TBS_Kunde"},
        {"gafelder1.Sachverstaendiger", "TBS_Kunde"},
        {"gafelder1.Anrede_VN", "TBS_Versicherungsnehmer"},
        {"gafelder1.EmailAdresse_VN", "TBS_Versicherungsnehmer"},
        {"gafelder1.Ereignis_vom_Unfalltag", "TBS_Unfalldaten"},
        {"gafelder1.AKZ", "TBS_Unfalldaten"},
        {"gafelder1.Reparaturkosten_Netto", "TBS_Kalkulation"},
        {"gafelder1.Sonstige_Kosten_Betrag", "TBS_Kalkulation"},
        {"gafelder1.Amtliches_Kennzeichen_AST", "TBS_Fahrzeugdaten"},
        {"gafelder1.Fz_Ident_Nr", "TBS_Fahrzeugdaten"},
        {"gafelder1.Tachostand", "TBS_Fahrzeugdaten"},
        {"gafelder1.Ort_Halter", "TBS_Fahrzeugdaten"},
    };
    for (const auto& [column, page] : cases)
        EXPECT_EQ(pageOf.value(QString::fromLatin1(column)), QString::fromLatin1(page)) << column;
}

TEST(ReportEntryText, TypedTextBecomesTheStoredValueOrIsRefused)
{
    struct Case {
        EntryKind kind;
        const char* typed;
        QVariant stored;      // when accepted
        const char* refusal;  // when refused
    };
    // Two-digit years: '85' and '47' go back to the 1900s and '46' goes forward to 2046, so for
    // this day the switch lies between 46 and 47. Date yields a QDate and DateText a dd.MM.yyyy
    // string. Blank dates and amounts are accepted as null, and a dot decimal or an ISO date is
    // refused.
    const Case cases[] = {
        {EntryKind::Date, "12.03.2024", QDate(2024, 3, 12), nullptr},
        {EntryKind::Date, " 1.3.24 ", QDate(2024, 3, 1), nullptr},
        {EntryKind::Date, "1.1.85", QDate(1985, 1, 1), nullptr},  // near the day given: 20.03.2026
        {EntryKind::Date, "1.1.46", QDate(2046, 1, 1), nullptr},
        {EntryKind::DateText, "5.1.47", QStringLiteral("05.01.1947"), nullptr},
        {EntryKind::Date, "", QVariant(), nullptr},
        {EntryKind::Date, "31.02.2024", {},
         "Das Datum \"31.02.2024\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder TT.MM.JJJJ ein."},
        {EntryKind::Date, "2024-03-12", {},
         "Das Datum \"2024-03-12\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder TT.MM.JJJJ ein."},
        {EntryKind::DateText, "5.1.2023", QStringLiteral("05.01.2023"), nullptr},
        {EntryKind::DateText, "morgen", {}, "Das Datum \"morgen\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder TT.MM.JJJJ ein."},
        {EntryKind::Money, "1.234,56", 1234.56, nullptr},
        {EntryKind::Money, "-45,9", -45.9, nullptr},
        {EntryKind::Money, "  ", QVariant(), nullptr},
        {EntryKind::Money, "12.34", {},
         "Der Betrag \"12.34\" ist ungültig. Bitte geben Sie ihn in Euro ein, z.B. 1.234,56."},
        {EntryKind::Money, "abc", {}, "Der Betrag \"abc\" ist ungültig. Bitte geben Sie ihn in Euro ein, z.B. 1.234,56."},
        {EntryKind::Number, "7", qlonglong(7), nullptr},
        {EntryKind::Number, "7,5", {}, "Die Zahl \"7,5\" ist ungültig. Bitte geben Sie eine ganze Zahl ein."},
        {EntryKind::Text, " bleibt wie getippt ", QStringLiteral(" bleibt wie getippt "), nullptr},
        {EntryKind::Memo, "", QStringLiteral(""), nullptr},
    };
    for (const Case& c : cases) {
        QString refusal;
        const std::optional<QVariant> value =
            ReadEntryText(c.kind, QString::fromUtf8(c.typed), QDate(2026, 3, 20), refusal);
        if (c.refusal) {
            // A refused text returns no value and fills refusal with the message meant for the
            // user.
            EXPECT_FALSE(value.has_value()) << c.typed;
            EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
        } else {
            ASSERT_TRUE(value.has_value()) << c.typed << ": " << refusal.toStdString();
            EXPECT_EQ(*value, c.stored) << c.typed;
            // Checking isNull as well keeps a null value apart from an empty string, as with the
            // blank date and the empty memo.
            EXPECT_EQ(value->isNull(), c.stored.isNull()) << c.typed;
        }
    }
    // Refusals are shown under this caption.
    EXPECT_EQ(EntryRefusalCaption(), "Eingabefehler");
}

TEST(ReportEntryText, StoredValuesShowAsTheFieldsShowThem)
{
    // Money shows two decimals with a comma and no thousands separator. 1.005 rounds to 1,01, and
    // a null value shows as empty text.
    EXPECT_EQ(EntryText(EntryKind::Money, 1234.5), "1234,50");
    EXPECT_EQ(EntryText(EntryKind::Money, 0.0), "0,00");
    EXPECT_EQ(EntryText(EntryKind::Money, 1.005), "1,01");
    EXPECT_EQ(EntryText(EntryKind::Money, QVariant()), "");
    // A stored date shows as dd.MM.yyyy, the same form that DateText stores.
    EXPECT_EQ(EntryText(EntryKind::Date, QDate(2024, 3, 1)), "01.03.2024");
    EXPECT_EQ(EntryText(EntryKind::DateText, QStringLiteral("01.03.2024")), "01.03.2024");
    EXPECT_EQ(EntryText(EntryKind::Number, qlonglong(42)), "42");
    EXPECT_EQ(EntryText(EntryKind::Text, QStringLiteral("AB-C 12")), "AB-C 12");
}

}  // namespace
