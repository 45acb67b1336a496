/*
 * Tests how a report's merge row travels from the main database into the print database and into a
 * .docx document, and how a document's lock file is found. The fixture adds one report row, with
 * an apostrophe and umlauts, to gafelder1 before the session connects. The tests then call
 * core::FillGaFelderDruck, SV_UpdatePrintDB and CopyMergeRowToPrintDb in that order, since one
 * test shows the order matters. They read the result back through printValue, PrintDbMergeRow or a
 * saved document. The lock test stands apart and needs no session.
 */
#include "core/mergetable.h"
#include "platform/base/error.h"
#include "documents/mergedocument.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include "../platform/docx/docxtestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace zav;
using namespace zav::documents;

namespace {

// Shares one report, GA000123, whose surname and place hold a doubled SQL quote and umlauts, so
// every test can check that these characters survive each copy.
class MergeDocumentTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            // The row goes in through a connection of its own, which closes at the end of the
            // inner block, before ConnectDatabase opens the session's connection.
            db::Database db(base.mainDb());
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST, Ort_AST, Druckdatum, "
                    "Wiederbeschaffungswert) VALUES ('GA000123', 'O''Brien-Müßig', 'Görlitz', '2026-03-09', 1234.5)");
        }
        session.ConnectDatabase();
    }

    // Reads one column of the print table through the schema gaP. With no row it returns the
    // marker "<keine Zeile>", so a missing row can't be mistaken for an empty value.
    QString printValue(const QString& column)
    {
        QSqlQuery q = session.database().exec(QString("SELECT \"%1\" FROM gaP.gaFelderDruck").arg(column));
        return q.next() ? q.value(0).toString() : QString("<keine Zeile>");
    }

    // An appraiser column in both merge tables, as the set-up makes it for an SV_DATA row.
    void addAppraiserColumn(const QString& name)
    {
        // Both merge tables need the column: SV_UpdatePrintDB writes the one in main, and
        // CopyMergeRowToPrintDb then carries the value over to gaP.
        session.database().exec(QString("ALTER TABLE main.gaFelderDruck ADD COLUMN \"%1\" TEXT(255)").arg(name));
        session.database().exec(QString("ALTER TABLE gaP.gaFelderDruck ADD COLUMN \"%1\" TEXT(255)").arg(name));
    }
};

// A lock file is written by another program, perhaps of another account:
// anything under its name is a lock, but only a regular file is read, never
// through a link, never waiting on it, and only its first few hundred bytes.
TEST(DocumentLockTest, OnlyARegularLockFileIsReadAndNothingBlocks)
{
    QTemporaryDir dir;
    const QString document = QDir(dir.path()).filePath("GA000123.docx");
    const QString writer = QDir(dir.path()).filePath(".~lock.GA000123.docx#");
    const QString word = QDir(dir.path()).filePath("~$000123.docx");
    // One FIFO outlives all cases: the link cases point at it, and the watchdog below opens it to
    // free a reader that blocked.
    const QString fifo = QDir(dir.path()).filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString ownerFile = QDir(dir.path()).filePath("owner");
    // Comma-separated owner fields; the first case expects them shown as the first field, then the
    // second in parentheses, then "auf" and the third.
    const QByteArray libreOfficeOwner = "Bea Beispiel,bea,pc-bea,16.12.2026 10:12,file:///home/bea/.config/libreoffice/4;";
    auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    auto link = [](const QString& target, const QString& name) { ASSERT_TRUE(QFile::link(target, name)); };
    // Each case makes its file, names the lock file that must be found (empty when none) and the
    // owner text read from it. An empty owner with a lock means the file counted as a lock but was
    // not read.
    const struct {
        const char* what;
        QString lockFile;  // empty: none
        std::function<void()> make;
        QString owner;
    } cases[] = {
        {"LibreOffice", writer, [&] { write(writer, libreOfficeOwner); }, "Bea Beispiel (bea) auf pc-bea"},
        {"LibreOffice, a link to an owner", writer, [&] { write(ownerFile, libreOfficeOwner); link(ownerFile, writer); },
         ""},
        {"LibreOffice, a link to a FIFO", writer, [&] { link(fifo, writer); }, ""},
        {"LibreOffice, a FIFO", writer, [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(writer).constData(), 0600), 0); },
         ""},
        {"LibreOffice, a folder", writer, [&] { ASSERT_TRUE(QDir().mkdir(writer)); }, ""},
        {"LibreOffice, a link to nothing", writer, [&] { link(QDir(dir.path()).filePath("fehlt"), writer); }, ""},
        {"LibreOffice, a name longer than what is read", writer,
         [&] { write(writer, QByteArray(2000, 'x') + ",bea,pc-bea,16.12.2026 10:12;"); }, QString(512, u'x')},
        {"Word", word, [&] { write(word, QByteArray("\x03" "bea") + QByteArray(50, ' ')); }, "bea"},
        {"Word, a link to a FIFO", word, [&] { link(fifo, word); }, ""},
        {"none", "", [] {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // FindDocumentLock runs on a thread of its own, so a read that blocks on a FIFO shows up
        // as a timeout instead of hanging the test.
        auto found = std::async(std::launch::async, [&] { return FindDocumentLock(document); });
        if (found.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Blocked on the FIFO: a writer lets it go, so that the test can end.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            // Opening the write end without blocking succeeds only while a reader waits in open,
            // and that open lets the waiting reader go on; closing it at once leaves that reader
            // at end of file.
            if (fd >= 0)
                ::close(fd);
            ADD_FAILURE() << "blocked on the lock file";
        }
        // get() waits for the thread, which the FIFO opened above has released, so every case
        // ends.
        const std::optional<DocumentLock> lock = found.get();
        if (c.lockFile.isEmpty()) {
            EXPECT_FALSE(lock.has_value());
        } else {
            ASSERT_TRUE(lock.has_value());
            EXPECT_EQ(lock->lockFile, c.lockFile);
            // The long-name case traces the read limit: 2000 'x' come before the first comma, so
            // the read stops inside the name, no comma field is seen, and the owner is the first
            // 512 'x' left unformatted.
            EXPECT_EQ(lock->owner, c.owner);
        }
        // Clean-up covers every shape a case leaves under the two lock names: remove for files,
        // FIFOs and links, rmdir for the folder case. The FIFO named "pipe" stays for the later
        // cases.
        QFile::remove(writer);
        QDir().rmdir(writer);
        QFile::remove(word);
        QFile::remove(ownerFile);
    }
}

// Runs the whole chain from report row to saved document. The doubled quotes of the SQL inserts
// come out single, umlauts stay, the date is rewritten day first with dots, and 1234.5 becomes
// "1234,5": a decimal comma with no thousands separator.
TEST_F(MergeDocumentTest, ApostropheAndUmlautsReachTheDocumentIntact)
{
    addAppraiserColumn("SV_Name");
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('SV_Name', 'SV_DATA', "
                            "'Dipl.-Ing. Jürgen D''Amato')");
    const QString file = QDir(base.root()).filePath("GA000123.docx");
    // The body mixes fields from test::mergeField with one fldSimple field whose shown text is a
    // placeholder. It also names one field in lower case where the column is capitalised. The
    // third argument is the header, which holds the appraiser field.
    test::writeDocx(file,
                    "<w:p>" + test::mergeField("Nachname_Anspruchsteller_AST") + "</w:p>"
                        + "<w:p><w:fldSimple w:instr=\" MERGEFIELD Ort_AST \\* MERGEFORMAT \"><w:r><w:t>«Ort_AST»"
                          "</w:t></w:r></w:fldSimple></w:p>"
                        + "<w:p>" + test::mergeField("Druckdatum") + "</w:p><w:p>"
                        + test::mergeField("wiederbeschaffungswert") + "</w:p>",
                    "<w:p>" + test::mergeField("SV_Name") + "</w:p>");
    // Fills the merge table, adds the appraiser values to it and copies the row into the print
    // database, all before the document is opened and saved.
    core::FillGaFelderDruck(session);
    SV_UpdatePrintDB(session);
    CopyMergeRowToPrintDb(session);
    std::optional<docx::Document> document = OpenMergeDocument(session, file);
    ASSERT_TRUE(document);
    document->save();

    const QJsonObject read = test::readBack(file);
    const QMap<QString, QString> expected = {{"Nachname_Anspruchsteller_AST", "O'Brien-Müßig"},
                                             {"Ort_AST", "Görlitz"},
                                             {"Druckdatum", "09.03.2026"},
                                             {"wiederbeschaffungswert", "1234,5"}};
    EXPECT_EQ(test::fieldResults(read["body"]), expected);
    EXPECT_EQ(test::fieldResults(read["header"]).value("SV_Name"), "Dipl.-Ing. Jürgen D'Amato");
}

// Rebuilds the print table with its columns reversed but the same types, so a copy by position
// would put every value in the wrong column. The checks show that the copy goes by name.
TEST_F(MergeDocumentTest, ColumnsInAnotherOrderInThePrintDatabaseLandInTheirFields)
{
    db::Database& db = session.database();
    QStringList columns = db::columnNames(db, "gaP.gaFelderDruck");
    std::reverse(columns.begin(), columns.end());
    QStringList defs;
    QSqlQuery types = db.exec("SELECT name, type FROM pragma_table_info('gaFelderDruck', 'gaP')");
    QHash<QString, QString> typeOf;
    while (types.next())
        typeOf.insert(types.value(0).toString(), types.value(1).toString());
    for (const QString& c : columns)
        defs << db::quoteIdentifier(c) + ' ' + typeOf.value(c);
    db.exec("DROP TABLE gaP.gaFelderDruck");
    db.exec("CREATE TABLE gaP.gaFelderDruck (" + defs.join(", ") + ")");

    core::FillGaFelderDruck(session);
    CopyMergeRowToPrintDb(session);
    EXPECT_EQ(printValue("GutachtenNr"), "GA000123");
    EXPECT_EQ(printValue("Nachname_Anspruchsteller_AST"), "O'Brien-Müßig");
    EXPECT_EQ(printValue("Ort_AST"), "Görlitz");
    // The merge row finds "ort_ast" although the column is Ort_AST, so its lookup ignores case.
    const docx::MergeRow row = PrintDbMergeRow(session);
    ASSERT_TRUE(row.find("ort_ast"));
    EXPECT_EQ(row.find("ort_ast")->toString(), "Görlitz");
}

// Two entries for one column that differ only in case both land in SV_Titel, and the later
// inserted one is the value left.
TEST_F(MergeDocumentTest, AppraiserEntriesLaterWinsAndOneWithoutAColumnStopsNamingIt)
{
    addAppraiserColumn("SV_Titel");
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('SV_Titel', 'SV_DATA', 'alt'), "
                            "('sv_titel', 'SV_DATA', 'Kfz-Meister''s')");
    core::FillGaFelderDruck(session);
    SV_UpdatePrintDB(session);
    CopyMergeRowToPrintDb(session);
    EXPECT_EQ(printValue("SV_Titel"), "Kfz-Meister's");  // the later entry wins

    // The second round adds an entry with a quote in a name that no column has, then a valid entry
    // after it. The error message quotes the name as stored.
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('Gibts\"Nicht', 'SV_DATA', 'x'), "
                            "('SV_Titel', 'SV_DATA', 'nach dem Fehler')");
    core::FillGaFelderDruck(session);
    try {
        SV_UpdatePrintDB(session);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Der Sachverständigen-Eintrag \"Gibts\"Nicht\" (Typ 'SV_DATA') nennt keine "
                                   "Spalte der Tabelle gaFelderDruck.");
    }
    // The entries before it are written, the one after it is not.
    QSqlQuery q = session.database().exec("SELECT SV_Titel FROM main.gaFelderDruck");
    // SV_Titel still holds the value from before the error, so 'nach dem Fehler', inserted after
    // the bad entry, was never written.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Kfz-Meister's");
    // After the error the system table is still filtered.
    EXPECT_TRUE(session.system().isFiltered());
    dialogs.verify();
}

// Run after the copy, SV_UpdatePrintDB leaves the print database untouched, so the column there
// stays empty.
TEST_F(MergeDocumentTest, AppraiserValuesAfterTheCopyDoNotReachThePrintDatabase)
{
    addAppraiserColumn("SV_Titel");
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('SV_Titel', 'SV_DATA', 'neu')");
    core::FillGaFelderDruck(session);
    CopyMergeRowToPrintDb(session);
    SV_UpdatePrintDB(session);
    EXPECT_EQ(printValue("SV_Titel"), "");
}

TEST_F(MergeDocumentTest, AReportWithoutRowLeavesThePrintDatabaseEmpty)
{
    // A filter on a report number that no row has leaves the report table without a current row.
    session.table(zav::db::kReports).setFilter(db::Filter::eq("GutachtenNr", "GA999999"));
    session.table(zav::db::kReports).setFiltered(true);
    core::FillGaFelderDruck(session);
    CopyMergeRowToPrintDb(session);
    EXPECT_EQ(printValue("GutachtenNr"), "<keine Zeile>");
    // Even without a row, the merge row still holds the key GutachtenNr, with a null value.
    const docx::MergeRow row = PrintDbMergeRow(session);
    ASSERT_TRUE(row.find("GutachtenNr"));
    EXPECT_TRUE(row.find("GutachtenNr")->isNull());
}

TEST_F(MergeDocumentTest, ADocumentThatCannotBeOpenedStopsWithItsReason)
{
    // Text that is no ZIP archive makes a .docx that can't be opened. OpenMergeDocument shows the
    // message scripted here and returns no document.
    const QString file = QDir(base.root()).filePath("kaputt.docx");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein ZIP");
    f.close();
    dialogs.expectMessage("Das Dokument " + file + " kann nicht geöffnet werden: ", "Word-Dokument",
                          ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::None, true);
    EXPECT_FALSE(OpenMergeDocument(session, file));
}

}  // namespace
