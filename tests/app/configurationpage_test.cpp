/*
 * Tests the configuration page against a sample office database. Each test drives the page's
 * buttons, grid double-clicks and key handlers, and scripts the file pickers and message boxes it
 * expects through `dialogs`, registering them before the click that shows them. It then reads back
 * what landed in the System table, in the fake secret store or in the page's widgets. The fixture
 * connects the session, points it at the fake store and at an input dialog, creates a `template`
 * folder under the test root and builds the page inside a host widget. Helpers turn System rows
 * into plain strings so that whole lists can be compared at once.
 */
#include "app/configuration.h"
#include "app/configurationpage.h"
#include "app/userinputdialog.h"
#include "core/mailsecrets.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"
#include "platform/secrets/secretstore.h"
#include "support/fakesecretstore.h"
#include "support/sampleoffice.h"
#include "support/sessionfixture.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace zav::app;
using namespace zav::core;
using zav::ui::Answer;
using zav::ui::Buttons;

// Titles and texts the page is expected to show, kept letter for letter with their trailing blanks
// and colons, because the scripted expectations are given exactly these strings.
const QString kNewTitle = QStringLiteral("Bitte wählen Sie eine Benutzer-Dokumentenvorlage für Word");
const QString kModifyTitle = QStringLiteral("Bitte wählen Sie ein Dokument");
const QString kAutoTitle = QStringLiteral("Bitte wählen Sie eine automatische Dokumentenvorlage für Word");
const QString kLogoTitle = QStringLiteral("Bitte wählen Sie eine JPG-Datei für Ihr Firmenlogo in den Word-Dokumenten");
const QString kDatTitle = QStringLiteral("Bitte wählen Sie die Exe-Datei für den Aufruf des DAT-Kalkulationsprogramms");
const QString kNameCaption = QStringLiteral("Bitte vergeben Sie einen Namen für die neue Datei-Vorlage :");
const QString kNamePrompt = QStringLiteral("Name der Dateivorlage:! ");
const QString kDescCaption = QStringLiteral("Bitte geben eine Beschreibung für die neue Datei-Vorlage :");
const QString kDescPrompt = QStringLiteral("Beschreibung der Dateivorlage:! ");
const QString kTemplateCaption = QStringLiteral("Word-Vorlage anlegen ");
const QString kOutsideFolder = QStringLiteral("Sie können nur Vorlagen aus dem Verzeichnis 'template' auswählen.");
// Shown when a chosen template ends in .doc; the folder check runs first, so the .doc cases below
// put the file inside the template folder.
const QString kDocRefused =
    QStringLiteral("Word-Vorlagen müssen im Format .docx vorliegen. Dateien im alten Word-Format (.doc) kann das "
                   "Programm nicht lesen; bitte speichern Sie die Vorlage in Word oder LibreOffice als .docx.");

// The page sits in a plain host widget; each test gets a fresh database, a fresh folder and a
// fresh page.
class ConfigurationPageTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        // The sample office must be in the database file before the session connects, or the grids
        // open with none of the rows the counts below rely on.
        zav::test::AddSampleOffice(session.MainDbFile);
        session.ConnectDatabase();
        // Password writes land in this fake store; tests read its `secrets` map or set it
        // unavailable.
        session.secrets.store = &store;
        // The page opens its entry editor through this dialog; the lambda at the `inputBox` member
        // resolves the box's parent.
        session.UserInputBoxInstance = &inputBox;
        // Only files inside this folder are accepted by the page's template and logo choosers, as
        // the refusal tests show.
        templates = QDir(base.root()).filePath(QStringLiteral("template"));
        QDir().mkpath(templates);
        host.setObjectName(QStringLiteral("TBS_Konfiguration"));
        // The host owns the layout, and it also owns the page created below, so neither needs an
        // explicit delete.
        new QVBoxLayout(&host);
        host.resize(1000, 700);
        // Created last, once the secret store and input box are in place, because the page is
        // given the session that points to them.
        page = new ConfigurationPage(session, &host);
    }

    // Writes a two-byte file starting with "PK", the signature a zip-based .docx begins with, and
    // returns its full path for a scripted file picker. EXPECT rather than ASSERT lets the test go
    // on and report the later failures too.
    QString inTemplates(const QString& name)
    {
        const QString path = QDir(templates).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK");
        return path;
    }

    // `Feld|WertText|Label|Beschreibung` of the template rows of `feld`, in table order.
    QStringList rows(const QString& feld)
    {
        // The field is bound as a parameter; ORDER BY ID keeps the list in insertion order, so a
        // new row is expected at the end.
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT WertText, Label, Beschreibung FROM System WHERE Typ = 'Word-Template' "
                           "AND Feld = ? ORDER BY ID"),
            {feld});
        QStringList r;
        while (q.next())
            r << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
        return r;
    }

    // Reads one column of the first System row with the given Feld.
    QString systemText(const QString& feld, const QString& column)
    {
        // A column name cannot be a bound parameter, so it is spliced in with arg(); only literal
        // names from the tests are passed.
        QSqlQuery q =
            session.database().exec(QStringLiteral("SELECT %1 FROM System WHERE Feld = ?").arg(column), {feld});
        // A marker text instead of an empty string, so "no row" is not mistaken for a row whose
        // value is empty.
        return q.next() ? q.value(0).toString() : QStringLiteral("<keine Zeile>");
    }

    // The page asks for the name first, then the description; std::nullopt cancels that prompt,
    // which leaves the page's default texts in the row (see the first automatic template test).
    void expectNameAndDescription(std::optional<QString> name, std::optional<QString> description)
    {
        dialogs.expectInput(kNameCaption, kNamePrompt, name);
        dialogs.expectInput(kDescCaption, kDescPrompt, description);
    }

    QString templates;
    // Declared before `host`, so it is destroyed after the host has deleted the page that still
    // refers to it.
    zav::test::FakeSecretStore store;
    QWidget host;
    ConfigurationPage* page = nullptr;
    // The lambda reads `page` only when called, so it may be built before SetUp assigns the page.
    // Only the name "EmailAccount" resolves, to that tab of the page, which becomes the box's
    // parent.
    UserInputDialog inputBox{dialogs, [this](const QString& name) {
                                 return name == u"EmailAccount" ? page->EmailAccount : nullptr;
                             }};
};

TEST_F(ConfigurationPageTest, EachPageShowsItsGroupAndTheTabStartsOnTheMailAccounts)
{
    // Starts on a different tab so that the final checks show the show handlers themselves move
    // the tab back.
    page->PC_Konfiguration->setCurrentWidget(page->TabSheet36);
    ConfigurationPage& p = *page;
    // Each case pairs a page's show handler with its grid, the expected row count and the first
    // cell of the first row in the sample data.
    struct Case {
        std::function<void()> show;
        QTableView* grid;
        int rows;
        QString firstCell;
    };
    const Case cases[] = {
        {[&p] { p.TBS_KonfigurationShow(); }, p.DBGrid19, 10, "SMTP-Server Konto 1"},
        {[&p] { p.FirmendatenShow(); }, p.DBGrid45, 15, "Firma"},
        {[&p] { p.TBS_WordShow(); }, p.DBG_DateiVorlageWord, 2, "Vorlage-QEP-Standard-Reparaturfall.docx"},
        {[&p] { p.TBS_WordAutoTemplateShow(); }, p.DBG_DateiVorlageWord_Auto, 7,
         "Vorlage-QEP-Standard-Reparaturfall.docx"},
        {[&p] { p.TabSheet36Show(); }, p.DBGrid48, 1, "Bildbreite Word"},
        {[&p] { p.TBS_Konfiguration_RechnungenShow(); }, p.DBGrid55, 1, "MwSt.-Satz"},
        {[&p] { p.TBS_DAT_PATHShow(); }, p.DBG_DAT_PATH, 4,
         "Programmdatei des DAT-Kalkulationsprogramms (autostrt.exe); Doppelklick wählt die Datei aus"},
    };
    for (const Case& c : cases) {
        c.show();
        // The grid's object name is streamed so a failure says which page broke.
        EXPECT_EQ(c.grid->model()->rowCount(), c.rows) << c.grid->objectName().toStdString();
        EXPECT_EQ(c.grid->model()->index(0, 0).data().toString(), c.firstCell) << c.grid->objectName().toStdString();
    }
    // After all seven handlers ran, the outer tab is on the mail accounts and the inner one on the
    // user templates.
    EXPECT_EQ(page->PC_Konfiguration->currentWidget(), page->EmailAccount);
    EXPECT_EQ(page->PC_WinConf->currentWidget(), page->TBS_WordTemplate);
}

TEST_F(ConfigurationPageTest, ANewTemplateMustBeADocxInTheTemplateFolderAndIsStoredByName)
{
    page->TBS_WordTemplateShow();
    // Snapshot taken before the refused choices, so it is the reference for "nothing written".
    const QStringList before = rows("Word-Vorlage");
    // Outside the folder, in a folder that differs in letter case only, and a .doc inside it.
    const QString elsewhere = QDir(base.root()).filePath(QStringLiteral("andere/Gutachten.docx"));
    // Differs from the template folder only in letter case; being refused shows the folder
    // comparison is case-sensitive.
    const QString otherCase = QDir(base.root()).filePath(QStringLiteral("Template/Gutachten.docx"));
    for (const QString& chosen : {elsewhere, otherCase}) {
        dialogs.expectFile(kNewTitle, chosen);
        dialogs.expectMessage(kOutsideFolder, kTemplateCaption);
        page->BBT_NewWordTemplate->click();
    }
    // Inside the folder but an old .doc: refused with its own message, no name prompt follows.
    dialogs.expectFile(kNewTitle, inTemplates(QStringLiteral("Alt.doc")));
    dialogs.expectMessage(kDocRefused, kTemplateCaption);
    page->BBT_NewWordTemplate->click();
    dialogs.verify();
    EXPECT_EQ(rows("Word-Vorlage"), before);

    // Accepted: the name and description prompts follow, and the row stores only the file name,
    // not the full path.
    dialogs.expectFile(kNewTitle, inTemplates(QStringLiteral("Gutachten-Kurz.docx")));
    expectNameAndDescription(QStringLiteral("Gutachten kurz"), QStringLiteral("Kurzgutachten bis 1.500 €"));
    page->BBT_NewWordTemplate->click();
    dialogs.verify();
    EXPECT_EQ(rows("Word-Vorlage"),
              before + QStringList{"Gutachten-Kurz.docx|Gutachten kurz|Kurzgutachten bis 1.500 €"});
    // The grid is back on the user templates, on the new one.
    EXPECT_EQ(page->DBG_DateiVorlageWord->model()->rowCount(), 3);
    // The page's table cursor sits on the new row, which is why its label is read without moving.
    EXPECT_EQ(page->rows(ConfigPage::WordTemplate).value("Label").toString(), "Gutachten kurz");
}

TEST_F(ConfigurationPageTest, TheFirstAutomaticTemplateCanBeAddedAndCancelKeepsTheDefaultTexts)
{
    // Empties the automatic list so the add button runs on a table with no rows.
    session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'Word-Vorlage-Auto'"));
    page->TBS_WordAutoTemplateShow();
    ASSERT_EQ(page->DBG_DateiVorlageWord_Auto->model()->rowCount(), 0);
    dialogs.expectFile(kNewTitle, inTemplates(QStringLiteral("Reparatur.docx")));
    // Both prompts cancelled: the row is still written, with the default placeholder texts.
    expectNameAndDescription(std::nullopt, std::nullopt);
    page->BBT_NewAutoWordTemplate->click();
    dialogs.verify();
    EXPECT_EQ(rows("Word-Vorlage-Auto"), QStringList{"Reparatur.docx|Dateivorlage ...|Beschreibung ..."});
    EXPECT_EQ(page->DBG_DateiVorlageWord_Auto->model()->rowCount(), 1);

    // The same name again replaces the row's file: the documents would only ever use the first.
    dialogs.expectFile(kNewTitle, inTemplates(QStringLiteral("Reparatur-2.docx")));
    // Same name as the existing row, so the row count stays at one and only the file and
    // description change.
    expectNameAndDescription(QStringLiteral("Dateivorlage ..."), QStringLiteral("neu"));
    page->BBT_NewAutoWordTemplate->click();
    EXPECT_EQ(rows("Word-Vorlage-Auto"), QStringList{"Reparatur-2.docx|Dateivorlage ...|neu"});
}

TEST_F(ConfigurationPageTest, ChangingATemplateFileChecksTheFolderAndKeepsNameAndDescription)
{
    page->TBS_WordAutoTemplateShow();
    // Second row of the automatic list; the checks below expect only that row to change.
    page->rows(ConfigPage::WordAutoTemplate).moveTo(1);
    const QStringList before = rows("Word-Vorlage-Auto");
    // Cancel, a file elsewhere and a .doc change nothing.
    dialogs.expectFile(kModifyTitle, QString());
    page->BBT_ModifyAutoWordTemplate->click();
    dialogs.expectFile(kModifyTitle, QStringLiteral("/tmp/Totalschaden.docx"));
    dialogs.expectMessage(kOutsideFolder, kTemplateCaption);
    page->BBT_ModifyAutoWordTemplate->click();
    // The double-click uses a different picker title from the modify button, yet the same folder
    // and format checks.
    dialogs.expectFile(kAutoTitle, inTemplates(QStringLiteral("Totalschaden.doc")));
    dialogs.expectMessage(kDocRefused, kTemplateCaption);
    page->DBG_DateiVorlageWord_AutoDblClick();
    dialogs.verify();
    EXPECT_EQ(rows("Word-Vorlage-Auto"), before);

    dialogs.expectFile(kAutoTitle, inTemplates(QStringLiteral("Totalschaden-2024.docx")));
    page->DBG_DateiVorlageWord_AutoDblClick();
    dialogs.verify();
    QStringList expected = before;
    // Only the file of row 1 changed; its label and description are kept.
    expected[1] = "Totalschaden-2024.docx|Standard-Gutachten-Totalschaden|Gutachten bei Totalschaden";
    EXPECT_EQ(rows("Word-Vorlage-Auto"), expected);
    // The cursor stays on the edited row after the grid reloads.
    EXPECT_EQ(page->rows(ConfigPage::WordAutoTemplate).recNo(), 1);

    // The user templates' button works on its own page's row, never on the
    // automatic list's: it asks for a file, and Cancel changes nothing.
    dialogs.expectFile(kModifyTitle, QString());
    // The user templates' button opens the picker with the modify title even while the automatic
    // page was shown.
    page->BBT_ModifyWordTemplate->click();
    EXPECT_EQ(rows("Word-Vorlage-Auto"), expected);
    dialogs.verify();
}

TEST_F(ConfigurationPageTest, DeletingATemplateAsksFirst)
{
    page->TBS_WordTemplateShow();
    // Second user template; its label appears in the question with two blanks before "wirklich".
    page->rows(ConfigPage::WordTemplate).moveTo(1);
    const QString question =
        QStringLiteral("Achtung!!! Wollen Sie das Template Gutachten Totalschaden  wirklich löschen ??");
    // Answering No leaves both rows in place.
    dialogs.expectMessage(question, QStringLiteral("Template löschen "), Buttons::YesNo, Answer::No);
    page->BBT_DeleteWordTemplate->click();
    EXPECT_EQ(rows("Word-Vorlage").size(), 2);
    dialogs.expectMessage(question, QStringLiteral("Template löschen "), Buttons::YesNo, Answer::Yes);
    page->BBT_DeleteWordTemplate->click();
    dialogs.verify();
    EXPECT_EQ(rows("Word-Vorlage"),
              QStringList{"Vorlage-QEP-Standard-Reparaturfall.docx|Gutachten Reparaturfall|"
                          "Standard-Gutachten für den Reparaturfall"});
}

TEST_F(ConfigurationPageTest, TheLogoGetsACopyAtAThirdOfItsSize)
{
    // 600 by 300 pixels so the third-size copy has exact dimensions, 200 by 100.
    QImage logo(600, 300, QImage::Format_RGB32);
    logo.fill(QColor(20, 60, 140));
    const QString chosen = QDir(templates).filePath(QStringLiteral("Firmenlogo.jpg"));
    {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zav::jpeg::encode(logo));
    }
    // Outside the folder: refused, nothing written.
    dialogs.expectFile(kLogoTitle, QStringLiteral("/tmp/Firmenlogo.jpg"));
    dialogs.expectMessage(kOutsideFolder, kTemplateCaption);
    page->SetLogoFile->click();
    // Empty rather than the no-row marker: the sample has a UserDocLogo row, and the refusal left
    // its memo blank.
    EXPECT_EQ(systemText("UserDocLogo", "WertMemo"), "");

    dialogs.expectFile(kLogoTitle, chosen);
    page->SetLogoFile->click();
    dialogs.verify();
    // The copy is written next to the original with a "Scaled_" prefix.
    QFile scaled(QDir(templates).filePath(QStringLiteral("Scaled_Firmenlogo.jpg")));
    ASSERT_TRUE(scaled.open(QIODevice::ReadOnly));
    // 600/3 = 200 and 300/3 = 100.
    EXPECT_EQ(zav::jpeg::readSize(scaled.readAll()), QSize(200, 100));
    // The memo keeps the original's file name, not the scaled copy's and not a path.
    EXPECT_EQ(systemText("UserDocLogo", "WertMemo"), "Firmenlogo.jpg");
    EXPECT_EQ(page->Image_Logo->pixmap().size(), QSize(200, 100));
    EXPECT_EQ(page->DBMemo32->toPlainText(), "Firmenlogo.jpg");
}

TEST_F(ConfigurationPageTest, ALogoThatIsNoJpegChangesNothing)
{
    // A "PK" file with a .jpg name: the name passes, the content is not a JPEG.
    const QString chosen = inTemplates(QStringLiteral("Kaputt.jpg"));
    dialogs.expectFile(kLogoTitle, chosen);
    dialogs.expectError(QString(), true);
    page->SetLogoFile->click();
    dialogs.verify();
    EXPECT_EQ(systemText("UserDocLogo", "WertMemo"), "");
    // No scaled copy is left behind when decoding fails.
    EXPECT_FALSE(QFile::exists(QDir(templates).filePath(QStringLiteral("Scaled_Kaputt.jpg"))));
}

TEST_F(ConfigurationPageTest, TheDatProgramIsChosenOnItsOwnRowOnly)
{
    page->TBS_DAT_PATHShow();
    // The DAT page's rows; the handler acts on whichever row this cursor is on.
    zav::db::Table& uni = page->rows(ConfigPage::DatPath);
    ASSERT_TRUE(uni.locate("Feld", "SD3_Export_Pfad"));
    // On the export path row the double-click opens no picker and writes nothing.
    page->DBG_DAT_PATHDblClick();  // no dialog expected
    EXPECT_EQ(systemText("DAT-Pfad", "WertText"), "/opt/dat/SilverDAT/autostrt.exe");

    ASSERT_TRUE(uni.locate("Feld", "DAT-Pfad"));
    dialogs.expectFile(kDatTitle, QString());
    page->DBG_DAT_PATHDblClick();
    // The picker starts in the folder of the program already stored.
    EXPECT_EQ(dialogs.shown().last().defaultText, "/opt/dat/SilverDAT");
    // Cancel keeps the stored program path.
    EXPECT_EQ(systemText("DAT-Pfad", "WertText"), "/opt/dat/SilverDAT/autostrt.exe");

    // Re-located before each double-click so the handler sees the DAT-Pfad row.
    ASSERT_TRUE(uni.locate("Feld", "DAT-Pfad"));
    // A path with a space is stored as chosen.
    dialogs.expectFile(kDatTitle, QStringLiteral("/home/sv/.wine/drive_c/DAT/SilverDAT II/autostrt.exe"));
    page->DBG_DAT_PATHDblClick();
    dialogs.verify();
    EXPECT_EQ(systemText("DAT-Pfad", "WertText"), "/home/sv/.wine/drive_c/DAT/SilverDAT II/autostrt.exe");
    // The export path row is untouched by the DAT program's choice.
    EXPECT_EQ(systemText("SD3_Export_Pfad", "WertText"), "");
    EXPECT_EQ(page->DBG_DAT_PATH->model()->rowCount(), 4);  // with the two rows of the DAT3 import
}

TEST_F(ConfigurationPageTest, TheCompanyGridAddsNoRows)
{
    page->FirmendatenShow();
    zav::db::Table& uni = page->rows(ConfigPage::Firmendaten);
    // Row 3 of the 15 sample rows, not the last.
    uni.moveTo(3);
    // Away from the last row the handler returns false, leaving the grid's own Down movement to
    // run.
    EXPECT_FALSE(page->DBGrid45KeyDown(Qt::Key_Down));
    uni.last();
    dialogs.expectMessage(QStringLiteral("Hinzufügen nicht erlaubt"), QString());
    // Sent as a real key event so it passes through the grid's event handling rather than a direct
    // call to the handler.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(page->DBGrid45, &down);
    dialogs.verify();
    // Still on the last row (index 14 of 15) and no row was appended.
    EXPECT_EQ(uni.recNo(), 14);
    EXPECT_EQ(uni.recordCount(), 15);
}

// The bytes of every file of the database folder.
QByteArray databaseBytes(const QString& dbDir)
{
    // Concatenates the raw bytes of every readable file under the folder, subfolders included, so
    // a search for plain text covers the database and its side files; unopenable files are
    // skipped.
    QByteArray all;
    QDirIterator it(dbDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

TEST_F(ConfigurationPageTest, AMailPasswordGoesToTheSecretStoreOnlyAndShowsMasked)
{
    page->EmailAccountShow();
    QAbstractItemModel* model = page->DBGrid19->model();
    // The password row is found by its label rather than by a fixed index, since the grid's order
    // comes from the table.
    int pwRow = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toString() == u"Passwort Konto 1")
            pwRow = r;
    }
    ASSERT_GE(pwRow, 0);
    const QModelIndex cell = model->index(pwRow, 1);
    // The display role masks the password and the edit role is empty, so an editor never starts
    // with the stored secret.
    EXPECT_EQ(cell.data().toString(), "********");
    EXPECT_EQ(cell.data(Qt::EditRole).toString(), "");
    const QString password = QStringLiteral("Kfz-Gutachten#2024!");
    ASSERT_TRUE(model->setData(cell, password));
    // The value lands in the secret store under the key the session derives for "EmailPW1".
    EXPECT_EQ(store.secrets.value(MailSecretKey(session, "EmailPW1")), password);
    EXPECT_EQ(cell.data().toString(), "********");
    // An editor left empty keeps the password.
    EXPECT_FALSE(model->setData(cell, QString()));
    EXPECT_EQ(MailPassword(session, "EmailPW1"), password);
    // Other cells of the grid are edited as they are.
    ASSERT_TRUE(model->setData(model->index(0, 1), QStringLiteral("mail.sv-berger.example")));
    EXPECT_EQ(systemText("EmailHOST1", "WertText"), "mail.sv-berger.example");

    // Checkpoints the write-ahead log so written pages reach the main file; the log file is
    // searched as well, since every file of the folder is read.
    session.database().exec(QStringLiteral("PRAGMA wal_checkpoint"));
    const QByteArray bytes = databaseBytes(session.DbDir);
    EXPECT_FALSE(bytes.contains(password.toUtf8()));
    // Also checks the Base64 form, so a merely encoded copy would also be found.
    EXPECT_FALSE(bytes.contains(password.toUtf8().toBase64()));
    EXPECT_EQ(systemText("EmailPW1", "WertText"), "");

    // The input box is not for passwords.
    page->rows(ConfigPage::EmailAccount).moveTo(pwRow);
    dialogs.expectMessage(QStringLiteral("Ein E-Mail-Passwort geben Sie in seiner Zeile auf der Seite "
                                         "\"Email-Account\" ein; es wird im Schlüsselbund des Desktops "
                                         "gespeichert, nicht in der Datenbank."),
                          QStringLiteral("Ändern Word-Datei-Vorlage"));
    page->BBT_ChangeEmailEntry->click();
    dialogs.verify();
    EXPECT_FALSE(inputBox.box());
}

TEST_F(ConfigurationPageTest, WithoutSecretServiceThePasswordIsKeptForTheRunAfterOneNotice)
{
    // The fake store now reports it cannot be reached.
    store.unavailable = true;
    // Expected only once although two passwords are stored below, so the second store must not
    // warn again.
    dialogs.expectMessage(QStringLiteral("Der Schlüsselbund des Desktops ist nicht erreichbar."),
                          QStringLiteral("E-Mail-Passwort"), Buttons::Ok, Answer::Ok, zav::ui::Icon::Warning, true);
    StoreMailPassword(session, "EmailPW1", "eins");
    StoreMailPassword(session, "EmailPW2", "Konto2-ohne-Dienst!");
    dialogs.verify();
    EXPECT_EQ(MailPassword(session, "EmailPW1"), "eins");
    EXPECT_EQ(MailPassword(session, "EmailPW2"), "Konto2-ohne-Dienst!");
    // Nothing reached the store and the database files do not hold the text; the passwords live
    // only for this run.
    EXPECT_TRUE(store.secrets.isEmpty());
    const QByteArray bytes = databaseBytes(session.DbDir);
    EXPECT_FALSE(bytes.contains("Konto2-ohne-Dienst!"));
}

TEST_F(ConfigurationPageTest, ChangeEntryWritesTheCurrentRowAndDiscardStoresNothing)
{
    page->TBS_KonfigurationShow();
    zav::db::Table& uni = page->rows(ConfigPage::EmailAccount);
    // Cursor on the second account's user name, which the change button edits.
    ASSERT_TRUE(uni.locate("Feld", "EmailUID2"));
    page->BBT_ChangeEmailEntry->click();
    ASSERT_TRUE(inputBox.box());
    EXPECT_EQ(inputBox.box()->title(), "Ändern Word-Datei-Vorlage");
    // The input box's parent comes from the fixture's lambda, which resolves "EmailAccount" to the
    // page's tab.
    EXPECT_EQ(inputBox.box()->parentWidget(), page->EmailAccount);
    QList<QLineEdit*> edits = inputBox.box()->findChildren<QLineEdit*>();
    // One edit for the value and one for the label.
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0]->text(), "buchhaltung@sv-berger.example");
    EXPECT_EQ(edits[1]->text(), "Benutzer Konto 2");
    edits[0]->setText("nirgends@sv-berger.example");
    // Discarding after an edit writes nothing and enables the button again.
    inputBox.box()->findChild<QPushButton*>("Button_NO")->click();
    EXPECT_EQ(systemText("EmailUID2", "WertText"), "buchhaltung@sv-berger.example");
    EXPECT_TRUE(page->BBT_ChangeEmailEntry->isEnabled());

    ASSERT_TRUE(uni.locate("Feld", "EmailUID2"));
    page->BBT_ChangeEmailEntry->click();
    edits = inputBox.box()->findChildren<QLineEdit*>();
    edits[0]->setText("rechnung@sv-berger.example");
    // Confirming writes the edited value; the untouched label stays as it was.
    inputBox.box()->findChild<QPushButton*>("Button_OK")->click();
    EXPECT_EQ(systemText("EmailUID2", "WertText"), "rechnung@sv-berger.example");
    EXPECT_EQ(systemText("EmailUID2", "Label"), "Benutzer Konto 2");
}

}  // namespace
