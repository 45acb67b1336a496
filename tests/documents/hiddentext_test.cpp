// What of the shipped templates prints, as python-docx reads it: the markers
// of the marker tables are hidden text, the letters' text-block tables are
// hidden whole, and a postal reminder of the demo takes the report's
// paragraphs into them without a message and shows none of them.
#include "billing/postalreminder.h"
#include "documents/labeldocument.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"
#include "reportfixture.h"
#include "support/recordingdesktop.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;

namespace {

const QString kSaveTitle = "Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei";

// What read_visible.py prints for `docx`: the body's whole and shown text,
// and per table, row and cell both texts.
QJsonObject readVisible(const QString& docx)
{
    return test::readBack(docx, QStringLiteral(VISIBLE_READER_SCRIPT));
}

QString firstCell(const QJsonValue& table)
{
    return table[0][0]["text"].toString().trimmed();
}

bool shownNothing(const QJsonValue& row)
{
    for (const QJsonValue& cell : row.toArray())
        if (!cell["shown"].toString().trimmed().isEmpty())
            return false;
    return true;
}

QStringList blocks(int from, int to)
{
    QStringList names;
    for (int n = from; n <= to; ++n)
        names << QStringLiteral("Textbaustein%1").arg(n);
    return names;
}

TEST(ShippedTemplates, MarkersAreHiddenTextAndTheLettersHideTheirBlockTablesWhole)
{
    const QStringList letter = blocks(1, 9);
    const QStringList reportParts = blocks(1, 3) << "Lichtbilder" << blocks(4, 9);
    struct Case {
        const char* file;
        QStringList markers;      // the first cells of the body's tables, in order
        QStringList hiddenWhole;  // tables that show nothing at all
    } cases[] = {
        {"Vorlage-QEP-Standard-Reparaturfall.docx", blocks(1, 9) << "Lichtbilder", {}},
        {"Reparaturbestätigung-Vorlage-QEP.docx", reportParts, blocks(4, 9)},
        {"RestwertanfrageTmp.docx", reportParts, blocks(4, 9)},
        {"Vorlage-QEP-Standard-Stellungnahme.docx", QStringList{"Stellungnahme"} << reportParts, blocks(4, 9)},
        {"Vorlage-GA-Rechnung.docx", {"Rechnungspositionen"}, {}},
        {"Vorlage-QEP-Standard-Mahnschreiben-1.docx", letter, letter},
        {"Vorlage-QEP-Standard-Mahnschreiben-2.docx", letter, letter},
        {"Vorlage-QEP-Standard-Mahnschreiben-3.docx", letter, letter},
        {"Vorlage-QEP-Standard-RA-Auftrag.docx", letter, letter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QJsonObject read = readVisible(QDir(ZAV_TEMPLATE_DIR).filePath(QString::fromUtf8(c.file)));
        const QJsonArray tables = read["tables"].toArray();
        QStringList markers;
        for (const QJsonValue& table : tables) {
            const QString marker = firstCell(table);
            markers << marker;
            SCOPED_TRACE(marker.toStdString());
            // The marker row shows nothing; the rows below it show what goes into them.
            EXPECT_TRUE(shownNothing(table[0]));
            ASSERT_GE(table.toArray().size(), 2);
            if (c.hiddenWhole.contains(marker)) {
                for (const QJsonValue& row : table.toArray())
                    EXPECT_TRUE(shownNothing(row));
            }
        }
        EXPECT_EQ(markers, c.markers);
        EXPECT_EQ(read["text"].toString().contains("Textbaustein1"), c.markers.contains("Textbaustein1"));
        EXPECT_FALSE(read["shown"].toString().contains("Textbaustein"));
    }
}

class DemoLetterTest : public test::ReportFixture {
protected:
    void SetUp() override
    {
        test::ReportFixture::SetUp();
        // The demo's profiles: nine active report paragraphs and the receipt's profile.
        useDemoRows();
        session.table(zav::db::kReports).locate("GutachtenNr", "GA000123");
        session.table(zav::db::kReports).editRecord({{"Forderung", 321.5}, {"Rechnungsnummer", 260309101}});
        fillInvoiceAddress();
    }

    // The wording of each active block of the standard profile up to its first marker.
    QStringList blockWordings()
    {
        QSqlQuery q = session.database().exec(
            "SELECT t.text FROM Texte_GA t JOIN GA_Text_Profile p ON p.ID = t.id_Profile "
            "WHERE p.Standard_Profile = 1 AND t.Aktiv = 1 ORDER BY t.rowid");
        QStringList wordings;
        while (q.next())
            wordings << q.value(0).toString().section("<<", 0, 0);
        return wordings;
    }

    test::RecordingDesktop desktop;
};

TEST_F(DemoLetterTest, APostalReminderTakesTheParagraphsSilentlyAndShowsNoneOfThem)
{
    const QStringList wordings = blockWordings();
    ASSERT_EQ(wordings.size(), 9);
    const QString path = QDir(base.root()).filePath("GA000123-Standard-Mahnschreiben1.docx");
    // Only the file's own dialogs: no block is appended, so no marker message.
    dialogs.expectFile(kSaveTitle, path);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(QDir(templates).filePath("Vorlage-QEP-Standard-Mahnschreiben-1.docx"), "Dateipfad quelle :");
    documents::StatementLetterMaker maker(desktop);
    billing::BBT_MahnungClick(session, maker);
    dialogs.verify();
    EXPECT_EQ(desktop.opened, QStringList{path});

    const QJsonObject read = readVisible(path);
    EXPECT_EQ(read["tables"].toArray().size(), 9);
    const QString whole = read["text"].toString();
    const QString shown = read["shown"].toString();
    for (const QString& wording : wordings) {
        SCOPED_TRACE(wording.toStdString());
        ASSERT_GE(wording.size(), 15);
        EXPECT_TRUE(whole.contains(wording));  // filled in, as hidden text
        EXPECT_FALSE(shown.contains(wording));
    }
    EXPECT_FALSE(shown.contains("Vorbemerkung"));
    // The letter itself shows, to the invoice address.
    EXPECT_TRUE(shown.contains("1. Mahnung"));
    EXPECT_TRUE(shown.contains(kInvoiceAddressLines)) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Kfz-Sachverständigenbüro Südvorstadt, Berger, Karl-Liebknecht-Straße 12a, 04107 Leipzig"))
        << shown.toStdString();

    if (test::libreOffice().isEmpty())
        return;
    const QString printed = test::pdfText(test::convertWithLibreOffice(path, "pdf", QDir(base.root()).filePath("pdf")));
    EXPECT_TRUE(printed.contains("Autohaus Krause GmbH")) << printed.toStdString();
    for (const QString& wording : wordings)
        EXPECT_FALSE(printed.contains(wording.simplified())) << wording.toStdString();
}

}  // namespace
