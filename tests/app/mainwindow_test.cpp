/*
 * Drives the main window end to end on temporary bases: the branch and year chooser, the
 * first-user dialog and login, damaged databases and the repair offered for them, closing with
 * pending edits, user levels with F11 and F12, and the window's layout at 1280 x 800.
 * MainWindowTest builds the window on a TempBase and ScriptedDialogs; a test queues the dialogs it
 * expects, chooses a branch, which connects and logs in, and verify() checks every expectation was
 * used. TearDown checks every box shown would fit a 1024 x 768 screen. Further fixtures add
 * billing data, typed dates and the rows editors write into.
 */
#include "core/adminlock.h"
#include "app/adminpage.h"
#include "photos/documentarchivepage.h"
#include "app/branchchooserpanel.h"
#include "app/configurationpage.h"
#include "app/fontzoompanel.h"
#include "app/login.h"
#include "app/mainwindow.h"
#include "app/moduleeditorpanel.h"
#include "app/quicksearchpanel.h"
#include "core/filehelpers.h"
#include "core/moduleconfig.h"
#include "core/screencolours.h"
#include "app/passwordpanel.h"
#include "app/quicksearchpanel.h"
#include "app/startup.h"
#include "app/systemdatapanel.h"
#include "billing/bookingsview.h"
#include "calcimport/sd3importpanel.h"
#include "documents/textblockspage.h"
#include "documents/templatemap.h"
#include "documents/textprofiles.h"
#include "core/session.h"
#include "core/inputbox.h"
#include "core/sqlhelpers.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/elidedlabel.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/tabpages.h"
#include "support/boxfit.h"
#include "support/sampleoffice.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHelpEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QTranslator>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QAbstractItemView>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

#include <unistd.h>

using namespace zav::app;
using namespace zav::core;
using zav::db::Database;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// The login prompts, spelled as in the login tests.
const QString kLogin = QStringLiteral("Anmeldung ");
const QString kNamePrompt = QStringLiteral("Bitte Benutzernamen eingeben :");
const QString kPasswordPrompt = QStringLiteral("Bitte Passwort eingeben :");

// Owns the base, the scripted dialogs, the exit codes and the window; subclasses add data and
// helpers for their groups of tests.
class MainWindowTest : public ::testing::Test {
protected:
    // The reset in the body runs before any member is destroyed, so while the window tears down,
    // its dialogs and the exitCodes its hook writes into still exist.
    ~MainWindowTest() override
    {
        // The window goes before the dialogs it talks through.
        window.reset();
    }

    // Every box the window showed could be read whole on a screen of 1024 x 768.
    void TearDown() override
    {
        // BoxesThatDoNotFit names each shown box too large for the screen; an empty list passes,
        // and the names are printed one per line otherwise.
        const QStringList tooLarge = zav::test::BoxesThatDoNotFit(dialogs.shown());
        EXPECT_TRUE(tooLarge.isEmpty()) << tooLarge.join(u'\n').toStdString();
    }

    // Users are written straight into the branch database before the start.
    void addUser(const QString& name, int id, int level, const QString& password)
    {
        // No table is reopened here: every caller adds its users before open() or startAs(), so
        // the window's session reads them when it connects.
        zav::test::AddUser(base.mainDb(), name, id, level, password);
    }

    void open()
    {
        // The window uses the temporary base as its program folder and talks through the scripted
        // dialogs.
        MainWindow::Options options;
        options.appDir = base.root();
        options.dialogs = &dialogs;
        window = std::make_unique<MainWindow>(options);
        // Set only once the constructor has returned; an exit during construction reaches the test
        // as a thrown SessionExit instead.
        window->session().exitHook = [this](int code) { exitCodes << code; };
    }

    // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice, so
    // the helper emits it to act as the user picking the item. A missing text fails the assertion
    // and returns from the helper only.
    static void choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    void expectLogin(const QString& name, const QString& password)
    {
        dialogs.expectInput(kLogin, kNamePrompt, name);
        dialogs.expectInput(kLogin, kPasswordPrompt, password);
    }

    // Opens the window and logs `name` in on the branch "Test".
    void startAs(const QString& name, const QString& password)
    {
        open();
        expectLogin(name, password);
        choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
        dialogs.verify();
        ASSERT_TRUE(window->PageControl1->isVisibleTo(window.get()));
        // Every fill a page registered found its control.
        EXPECT_EQ(window->missingStartTargets(), QStringList());
    }

    // Opens the window on a base whose damage the start meets: `offer` asks
    // for the repair, the user agrees, the repair says what it did; then Anna
    // logs in on the branch "Test" and the window is usable.
    void startRepairing(const QString& offer)
    {
        open();
        dialogs.expectMessage(offer, QStringLiteral("Fehler bei der Datenbankverbindung"), Buttons::YesNo, Answer::Yes)
            .expectMessage(QStringLiteral("Die Datenbank wurde repariert: "), QStringLiteral("Datenbank reparieren"),
                           Buttons::Ok, Answer::Ok, zav::ui::Icon::None, true);
        expectLogin(QStringLiteral("Anna"), QStringLiteral("pw"));
        choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
        dialogs.verify();
        ASSERT_TRUE(window->PageControl1->isVisibleTo(window.get()));
        EXPECT_TRUE(exitCodes.isEmpty());
    }

    // Sends a key press, without a release, to the widget with the focus or, when none has it, to
    // the window.
    void pressKey(int key)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    // Opens its own connection each call, so it reads what has been committed to the file,
    // independent of the window's tables; -1 when the query yields no row.
    qlonglong count(const QString& sql)
    {
        QSqlQuery q = Database(base.mainDb()).exec(sql);
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // Declared in this order, so the base outlives the dialogs and the window.
    TempBase base;
    ScriptedDialogs dialogs;
    QVector<int> exitCodes;
    std::unique_ptr<MainWindow> window;
};

// Checks the two page controls' pages by object name and caption, and that before a branch is
// chosen only the intro and the chooser show.
TEST_F(MainWindowTest, HasEveryPageOfBothPageControlsWithItsCaption)
{
    open();
    EXPECT_EQ(window->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZAV Zavador"));
    // Lists each page as "objectName|caption", so a wrong name and a wrong caption fail alike.
    const auto pagesOf = [](QTabWidget* control) {
        QStringList pages;
        for (int i = 0; i < control->count(); ++i)
            pages << control->widget(i)->objectName() + u'|' + control->tabText(i);
        return pages;
    };
    EXPECT_EQ(pagesOf(window->PageControl1),
              (QStringList{"TBS_Kundenliste|Kundenliste", "TBS_Gutachten|Gutachten", "TBS_Mahnungen|Mahnungen",
                           "TBS_Texte|Texte", "TBS_Rechnungspruefung|Rechnungsprüfung",
                           "TBS_Konfiguration|Konfiguration", "TBS_Rechnungen|Rechnungen", "TBS_Test|Test",
                           "TBS_Werkstatt|Werkstatt", "HelpPage|Verlauf", "TBS_Verwaltung|Verwaltung",
                           "TBS_Admin|Admin", "TBS_Tools|Tools"}));
    EXPECT_EQ(pagesOf(window->PageControl2),
              (QStringList{"TBS_Kunde|Kunde", "TBS_Auftraggeber|Auftraggeber",
                           "TBS_Versicherungsnehmer|Versicherungsnehmer", "TBS_Versicherung|Versicherung",
                           "TBS_Unfalldaten|Unfalldaten", "TBS_Kalkulation|Kalkulation",
                           "TBS_Fahrzeugdaten|Fahrzeugdaten", "TBS_Regulierungsverlauf|Status",
                           "TBS_Rechtsanwalt|Rechtsanwalt", "TBS_Fahrzeugbilder|Fahrzeugbilder",
                           "TBS_Rechnung|Rechnung", "TBS_Vermittler|Vermittler", "Email|Email",
                           "TBS_Restwertanfrage|Restwert", "TBS_RepBestaetigung|Rep.-Best.",
                           "TBS_Archiv|GA Dokumente"}));
    // The report tab's pages live inside the page "TBS_Gutachten" of the first control.
    EXPECT_TRUE(window->page(QStringLiteral("TBS_Gutachten"))->isAncestorOf(window->PageControl2));
    // Index 11 of the first control is "TBS_Admin" in the list above; it stays hidden until the
    // administrator lock is opened.
    EXPECT_FALSE(window->PageControl1->isTabVisible(11));

    // Before the start only the title, the intro and the chooser with its branches show.
    EXPECT_FALSE(window->PageControl1->isVisibleTo(window.get()));
    EXPECT_TRUE(window->BB_Intro->isVisibleTo(window.get()));
    EXPECT_EQ(window->BB_Intro->text(), QStringLiteral("ZAV - Das Zavador für KFZ Sachverständige"));
    EXPECT_EQ(window->BranchYearBox->objectName(), QStringLiteral("Filiale_Jahr"));
    EXPECT_EQ(window->BranchYearBox->title(), QStringLiteral("Bitte wählen Sie die Filiale "));
    // One branch, "Test", and no index chosen, so nothing connects until the user picks it.
    EXPECT_EQ(window->BranchYearBox->CB_Selected_Filiale->count(), 1);
    EXPECT_EQ(window->BranchYearBox->CB_Selected_Filiale->currentIndex(), -1);
    EXPECT_FALSE(window->BranchYearBox->CB_Selected_Filiale->isEditable());
    EXPECT_FALSE(window->BranchYearBox->CB_Selected_Year->isVisibleTo(window.get()));
    EXPECT_FALSE(window->session().isConnected());
}

// A first start on a base without users: the first-user dialog, the login, and the window as it
// stands afterwards, including the paths, the labels and the admin lock behind F11.
TEST_F(MainWindowTest, TheFirstStartCreatesTheAdministratorAndShowsTheWorkingWindow)
{
    // A picture row in the main database; the start must remove it, as the count further down
    // shows.
    Database(base.mainDb()).exec(QStringLiteral(
        "INSERT INTO tblBilderBLOB2k (Ganummer, Bildbeschriftung) VALUES ('GA000001', 'Restwert')"));
    // Supplies the company data whose name the company label shows.
    zav::test::AddSampleOffice(base.mainDb());
    QDir(base.root()).mkpath(QStringLiteral("template"));
    QImage logo(30, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The scaled logo file the configuration page's preview loads.
    ASSERT_TRUE(logo.save(QDir(base.root()).filePath(QStringLiteral("template/Scaled_logo.png"))));
    // The stored logo name counts only as a file name.
    Database(base.mainDb()).exec(
        QStringLiteral("UPDATE System SET WertMemo = '../elsewhere/logo.png' WHERE Feld = 'UserDocLogo'"));

    // Nothing is asked while the window is built; the first-user dialog comes with the branch
    // choice, so the expectations may be queued after open().
    open();

    dialogs.expectMessage(QStringLiteral("Es ist kein Benutzer angelegt. Wollen Sie einen Benutzer anlegen ?"),
                          QStringLiteral("Benutzer anlegen.. "), Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(QStringLiteral("Neuer Benutzer"), QStringLiteral("Wählen Sie einen Benutzernamen :"),
                        QStringLiteral("Max1"));
    dialogs.expectMessage(QStringLiteral("Wollen Sie den Benutzer Max1 wirklich anlegen ?"),
                          QStringLiteral("Anlegen ?"), Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(QStringLiteral("Neuer Benutzer"),
                        QStringLiteral("Wählen Sie ein Passwort. Es gilt auch für die Administration (F11) :"),
                        QStringLiteral("s3cret"));
    dialogs.expectInput(QStringLiteral("Neuer Benutzer"), QStringLiteral("Passwort wiederholen :"),
                        QStringLiteral("s3cret"));
    dialogs.expectMessage(QStringLiteral("Benutzer Max1 wurde erfolgreich angelegt !!"),
                          QStringLiteral("Neuer Benutzer angelegt..."));
    expectLogin(QStringLiteral("Max1"), QStringLiteral("s3cret"));
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    dialogs.verify();
    EXPECT_TRUE(exitCodes.isEmpty());

    const Session& s = window->session();
    // The session's folders and files all point into the temporary base and its database folder.
    EXPECT_EQ(QDir(s.DbDir), QDir(base.dbDir()));
    EXPECT_EQ(QFileInfo(s.MainDbFile), QFileInfo(base.mainDb()));
    EXPECT_EQ(QFileInfo(s.PrintDbFile), QFileInfo(base.file(QStringLiteral("gaP.mdb"))));
    // A new base starts with 18 update flags, all zero, and 18 document categories.
    EXPECT_EQ(s.documents.WordUpdateFlags, QStringLiteral("000000000000000000"));
    EXPECT_EQ(s.documents.DocumentCategories.size(), 18);

    const QWidget* w = window.get();
    EXPECT_TRUE(window->PageControl1->isVisibleTo(w));
    EXPECT_FALSE(window->BB_Intro->isVisibleTo(w));
    EXPECT_FALSE(window->BranchYearBox->isVisibleTo(w));
    EXPECT_FALSE(window->btnWait->isVisibleTo(w));
    EXPECT_FALSE(window->LB_Year->isVisibleTo(w));
    EXPECT_EQ(window->LB_Filiale->text(), QStringLiteral("Filiale : Test"));
    EXPECT_EQ(window->LB_Company->text(), QStringLiteral("Kfz-Sachverständigenbüro Südvorstadt"));
    // The user label reads "name ID id"; the first user got ID 2.
    EXPECT_EQ(window->Label_UserName->text(), QStringLiteral("Max1 ID 2"));
    EXPECT_TRUE(window->LB_Build->text().startsWith(QStringLiteral("Build from ")));
    EXPECT_FALSE(window->PageControl1->isTabVisible(11));  // the admin page waits for its password
    // The logo page shows the scaled copy.
    auto* logoPreview = window->page(QStringLiteral("TBS_Konfiguration"))->findChild<QLabel*>(QStringLiteral("Image_Logo"));
    ASSERT_NE(logoPreview, nullptr);
    EXPECT_FALSE(logoPreview->pixmap().isNull());

    // The picture row inserted above is gone from the main database after the start.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tblBilderBLOB2k")), 0);
    // The start writes a non-empty SD3 export path into System.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM System WHERE Feld = 'SD3_Export_Pfad' AND WertText <> ''")),
              1);

    // F11 opens the administrator lock, whose password is the first user's.
    pressKey(Qt::Key_F11);
    ASSERT_TRUE(window->PANEL_Passwort->isVisibleTo(w));
    window->PANEL_Passwort->ED_Passwort->setText(QStringLiteral("s3cret"));
    window->PANEL_Passwort->BBT_PasswortSenden->click();
    // The right password shows the admin page at index 11; a second F11 hides it again.
    EXPECT_TRUE(window->PageControl1->isTabVisible(11));
    pressKey(Qt::Key_F11);
    EXPECT_FALSE(window->PageControl1->isTabVisible(11));
}

// A branch whose folder holds year folders shows a year list after the branch choice and connects
// only once a year is chosen.
TEST_F(MainWindowTest, ABranchWithYearFoldersWaitsForTheYear)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    // DB/Test/ga.mdb ... becomes DB/Test/2024/ga.mdb, beside an empty 2023.
    QDir db(QDir(base.root()).filePath(QStringLiteral("DB")));
    // The branch folder is renamed away first, because a folder cannot be moved into its own
    // subfolder; the empty 2023 is made, then the renamed folder moves in as Test/2024.
    ASSERT_TRUE(db.rename(QStringLiteral("Test"), QStringLiteral("2024")));
    ASSERT_TRUE(db.mkpath(QStringLiteral("Test/2023")));
    ASSERT_TRUE(db.rename(QStringLiteral("2024"), QStringLiteral("Test/2024")));

    open();
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    QComboBox* years = window->BranchYearBox->CB_Selected_Year;
    EXPECT_TRUE(years->isVisibleTo(window.get()));
    // Two years listed, with 2023, the first, current; nothing is connected until a year is
    // picked.
    EXPECT_EQ(years->count(), 2);
    EXPECT_EQ(years->currentText(), QStringLiteral("2023"));
    EXPECT_FALSE(window->session().isConnected());

    expectLogin(QStringLiteral("Anna"), QStringLiteral("pw"));
    choose(years, QStringLiteral("2024"));
    dialogs.verify();
    // The chosen year's folder becomes the database folder, and the year label shows it.
    EXPECT_EQ(QDir(window->session().DbDir), QDir(db.filePath(QStringLiteral("Test/2024"))));
    EXPECT_TRUE(window->LB_Year->isVisibleTo(window.get()));
    EXPECT_EQ(window->LB_Year->text(), QStringLiteral("Jahr    : 2024"));
}

// A branch folder that cannot be started, and the message that names the file,
// the cause and what to do next. A question offers a remedy; it is declined here.
struct DamagedCase {
    // Used as the test's name suffix.
    const char* name;
    // Spoils the branch; `hold` keeps what must stay open during the start.
    std::function<void(TempBase& base, std::unique_ptr<Database>& hold)> damage;
    // <ga>: the path of ga.mdb, <pic>: of gaPic0.mdb, <dir>: the database folder
    const char* message;
    // The box's caption; it differs between a database fault and an unknown branch.
    const char* caption;
    // Marks cases made by removing write permission; a process running as root can still write, so
    // these are skipped there.
    bool writeProtection;  // root can write anyway: such a case is skipped for root
    // With YesNo the message ends in a question, which the test answers No.
    Buttons buttons = Buttons::Ok;  // YesNo: a remedy is offered, and declined
};

// Truncates or extends the file to `size` bytes; a failing assertion ends only this helper, not
// the test.
void resize(const QString& file, qint64 size)
{
    QFile f(file);
    ASSERT_TRUE(f.resize(size)) << file.toStdString();
}

// Opened read-write without truncation, so only the first bytes change and the file keeps its
// length.
void overwriteStart(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << file.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// An unreadable or missing file gives an empty array, so such a file compares equal to an empty
// one.
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The advice that ends most messages about ga.mdb, and which the cases insert for "<restore>".
const QString kRestoreMain =
    QStringLiteral("Spielen Sie ga.mdb aus Ihrer Datensicherung zurück oder wählen Sie eine andere Filiale.");
// The repair offer for ga.mdb; two tests replace its sentence after "Mit „Nein“" with the variant
// the start or the running program shows.
const QString kRepairOffer = QStringLiteral(
    "Die Datenbank ga.mdb wird neu aufgebaut: sie wird als gaBak.mdb gesichert, und jede lesbare Zeile wird in die "
    "neue Datenbank übernommen. Alle anderen Arbeitsplätze müssen das Programm vorher beenden. Mit „Nein“ bleibt die "
    "Datei unverändert: Spielen Sie ga.mdb aus Ihrer Datensicherung zurück oder wählen Sie eine andere Filiale.\n\n"
    "Datenbank jetzt reparieren ?");
// The offer for a missing picture database; its "<pic>" is replaced by the file's path.
const QString kPictureOffer = QStringLiteral(
    "Die Bilddatenbank <pic> fehlt.\n\nSie kann jetzt leer aus gaPicDefault.mdb angelegt werden; die Gutachten "
    "bleiben erhalten, die Fotos, die in ihr lagen, fehlen dann aber. Mit „Nein“ bleibt alles unverändert: Spielen "
    "Sie gaPic0.mdb aus Ihrer Datensicherung zurück oder wählen Sie eine andere Filiale.\n\nLeere Bilddatenbank "
    "jetzt anlegen ?");

// Runs one damaged branch per case beside a sound copy named "Gut".
class DamagedBaseTest : public MainWindowTest, public ::testing::WithParamInterface<DamagedCase> {
protected:
    // This body runs before the base class's members are destroyed, so write permission is
    // restored while the TempBase still exists and can then remove its folder.
    ~DamagedBaseTest() override
    {
        // The temporary folder must be removable again.
        for (const QString& path : {base.dbDir(), base.mainDb()})
            QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    }
};

// The damaged branch is chosen: the one message must name the file, the cause and the remedy; the
// remedy is declined, nothing new may appear in the folder, and the chooser stays usable for the
// sound branch.
TEST_P(DamagedBaseTest, SaysWhatIsWrongAndWhatToDoAndLetsTheUserChooseAnotherBranch)
{
    const DamagedCase& c = GetParam();
    if (c.writeProtection && geteuid() == 0) {
        GTEST_SKIP() << "root writes to write-protected files";
    }
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    // A sound branch beside the damaged one.
    const QDir db(QDir(base.root()).filePath(QStringLiteral("DB")));
    // The sound branch is copied before the damage, so "Gut" holds intact files.
    ASSERT_TRUE(db.mkpath(QStringLiteral("Gut")));
    for (const QString& name : QDir(base.dbDir()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(base.file(name), db.filePath(QStringLiteral("Gut/") + name)));
    std::unique_ptr<Database> hold;
    // The lock case keeps its connection in `hold` until after the refused start.
    c.damage(base, hold);
    // Every program that opens the base keeps its lock file beside it; that is
    // no file the refused start made.
    const auto databaseFiles = [this] {
        QStringList files = QDir(base.dbDir()).entryList(QDir::Files);
        files.removeAll(QStringLiteral("ga.mdb.lock"));
        return files;
    };
    QStringList filesBefore = databaseFiles();

    open();
    // Replaces the whole-text placeholders first: kPictureOffer itself contains "<pic>", which is
    // therefore replaced only after it has been inserted.
    const QString message = QString::fromUtf8(c.message)
                                .replace(QStringLiteral("<repair>"), kRepairOffer)
                                .replace(QStringLiteral("<picture>"), kPictureOffer)
                                .replace(QStringLiteral("<restore>"), kRestoreMain)
                                .replace(QStringLiteral("<ga>"), base.mainDb())
                                .replace(QStringLiteral("<pic>"), base.file(QStringLiteral("gaPic0.mdb")))
                                .replace(QStringLiteral("<dir>"), base.dbDir());
    // A question is answered No, declining the remedy; a plain message is acknowledged with Ok.
    dialogs.expectMessage(message, QString::fromUtf8(c.caption), c.buttons,
                          c.buttons == Buttons::YesNo ? Answer::No : Answer::Ok);
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    dialogs.verify();
    // Released before the folder is compared, so the exclusive lock ends once the start has been
    // refused.
    hold.reset();
    // Declined: nothing was made or rebuilt.
    EXPECT_EQ(databaseFiles(), filesBefore);

    const QWidget* w = window.get();
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(window->btnWait->isVisibleTo(w));
    EXPECT_FALSE(window->session().isConnected());
    EXPECT_FALSE(window->PageControl1->isVisibleTo(w));
    EXPECT_TRUE(window->BranchYearBox->isVisibleTo(w));
    QComboBox* branches = window->BranchYearBox->CB_Selected_Filiale;
    // Both branches listed and none chosen, so the user can pick again.
    EXPECT_EQ(branches->count(), 2);
    EXPECT_EQ(branches->currentIndex(), -1);

    // The sound branch then starts normally with a login.
    expectLogin(QStringLiteral("Anna"), QStringLiteral("pw"));
    choose(branches, QStringLiteral("Gut"));
    dialogs.verify();
    EXPECT_TRUE(window->PageControl1->isVisibleTo(w));
    EXPECT_EQ(window->LB_Filiale->text(), QStringLiteral("Filiale : Gut"));
    EXPECT_EQ(QDir(window->session().DbDir), QDir(db.filePath(QStringLiteral("Gut"))));
    EXPECT_TRUE(exitCodes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, DamagedBaseTest,
    ::testing::Values(
        // Cut in half, the file's own table list is gone.
        DamagedCase{"Truncated",
                    [](TempBase& base, auto&) { resize(base.mainDb(), QFileInfo(base.mainDb()).size() / 2); },
                    "Die Datei <ga> ist beschädigt.\n\n<repair>", "Fehler bei der Datenbankverbindung", false,
                    Buttons::YesNo},
        DamagedCase{"ZeroBytes", [](TempBase& base, auto&) { resize(base.mainDb(), 0); },
                    "Die Datei <ga> ist leer.\n\nSie enthält nichts, was sich reparieren ließe. <restore>",
                    "Fehler bei der Datenbankverbindung", false},
        DamagedCase{"Text",
                    [](TempBase& base, auto&) {
                        // A text file in place of ga.mdb is no database of this program.
                        QFile f(base.mainDb());
                        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                        f.write("Kunden;Gutachten\nBerger;GA000001\n");
                    },
                    "Die Datei <ga> ist keine Datenbank dieses Programms.\n\nPrüfen Sie, ob im Ordner <dir> die "
                    "richtige Datei liegt. <restore>",
                    "Fehler bei der Datenbankverbindung", false},
        DamagedCase{"OtherProgramsDatabase",
                    [](TempBase& base, auto&) {
                        // The file is emptied, then a database with only an unrelated table is
                        // made in it: a valid file but the wrong one.
                        resize(base.mainDb(), 0);
                        Database(base.mainDb()).exec(QStringLiteral("CREATE TABLE Adressen (Name TEXT)"));
                    },
                    "Die Datei <ga> ist keine Datenbank dieses Programms.\n\nPrüfen Sie, ob im Ordner <dir> die "
                    "richtige Datei liegt. <restore>",
                    "Fehler bei der Datenbankverbindung", false},
        DamagedCase{"ReadOnlyFile",
                    [](TempBase& base, auto&) {
                        // The file becomes read-only for its owner.
                        ASSERT_TRUE(QFile::setPermissions(base.mainDb(), QFile::ReadOwner | QFile::ReadUser));
                    },
                    "Die Datei <ga> ist schreibgeschützt.\n\nDas Programm muss die Datei und ihren Ordner <dir> "
                    "beschreiben dürfen. Lassen Sie Ihrem Benutzer dieses Recht einrichten und wählen Sie die "
                    "Filiale dann erneut.",
                    "Fehler bei der Datenbankverbindung", true},
        DamagedCase{"ReadOnlyFolder",
                    [](TempBase& base, auto&) {
                        // The folder keeps read and execute but loses write, so no journal can be
                        // made beside the file.
                        ASSERT_TRUE(QFile::setPermissions(base.dbDir(), QFile::ReadOwner | QFile::ExeOwner
                                                                            | QFile::ReadUser | QFile::ExeUser));
                    },
                    "Die Datei <ga> kann nicht geändert werden: ihr Ordner <dir> ist schreibgeschützt. Beim "
                    "Schreiben legt das Programm neben der Datei ein Journal an, darum muss der Ordner beschreibbar "
                    "sein.\n\nDas Programm muss den Ordner <dir> beschreiben dürfen. Lassen Sie Ihrem Benutzer "
                    "dieses Recht einrichten und wählen Sie die Filiale dann erneut.",
                    "Fehler bei der Datenbankverbindung", true},
        DamagedCase{"LockedByAnotherProgram",
                    [](TempBase& base, std::unique_ptr<Database>& hold) {
                        // An exclusive transaction on a second connection, kept open by `hold`,
                        // locks the file against the window.
                        hold = std::make_unique<Database>(base.mainDb());
                        hold->exec(QStringLiteral("BEGIN EXCLUSIVE"));
                    },
                    "Die Datei <ga> ist von einem anderen Programm gesperrt.\n\nWarten Sie, bis das andere Programm "
                    "seine Arbeit beendet hat, oder beenden Sie es, und wählen Sie die Filiale dann erneut.",
                    "Fehler bei der Datenbankverbindung", false},
        DamagedCase{"MissingPictureDatabase",
                    [](TempBase& base, auto&) { ASSERT_TRUE(QFile::remove(base.file(QStringLiteral("gaPic0.mdb")))); },
                    "<picture>", "Fehler bei der Datenbankverbindung", false, Buttons::YesNo},
        DamagedCase{"TruncatedPictureDatabase",
                    [](TempBase& base, auto&) {
                        // The picture database is cut to 4096 bytes.
                        const QString pic = base.file(QStringLiteral("gaPic0.mdb"));
                        resize(pic, 4096);
                    },
                    "Die Datei <pic> ist beschädigt.\n\nDie Gutachten in ga.mdb sind davon nicht betroffen. Spielen "
                    "Sie gaPic0.mdb aus Ihrer Datensicherung zurück oder wählen Sie eine andere Filiale.",
                    "Fehler bei der Datenbankverbindung", false},
        DamagedCase{"OverwrittenPictureDatabase",
                    [](TempBase& base, auto&) {
                        // Overwrites the first 100 bytes, the size of the database header of the
                        // file format, so the file is no longer recognised.
                        overwriteStart(base.file(QStringLiteral("gaPic0.mdb")), QByteArray(100, 'x'));
                    },
                    "Die Datei <pic> ist keine Datenbank dieses Programms.\n\nPrüfen Sie, ob im Ordner <dir> die "
                    "richtige Datei liegt. Spielen Sie gaPic0.mdb aus Ihrer Datensicherung zurück oder wählen Sie "
                    "eine andere Filiale.",
                    "Fehler bei der Datenbankverbindung", false},
        DamagedCase{"NoMainDatabase", [](TempBase& base, auto&) { ASSERT_TRUE(QFile::remove(base.mainDb())); },
                    "Unbekannte Filiale !\n\nIm Ordner <dir> liegt keine Datenbank ga.mdb. <restore>",
                    "Fehler bei der Anmeldung", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Damage below the main database's table list: the rows of Kunden written
// last lie in the pages at the end of the file, which is cut short or
// overwritten.
struct PageDamage {
    // Used as the test's name suffix.
    const char* name;
    std::function<void(const QString& file, qint64 bytes)> damage;
};

// Runs the repair through the chooser for each kind of damage at the end of the file.
class RepairFromTheChooserTest : public MainWindowTest, public ::testing::WithParamInterface<PageDamage> {};

// Fills Kunden with 300 long rows so they span many pages, damages the last 3 × 4096 bytes, and
// lets the start offer the repair, which is accepted. Some but not all customers must survive, and
// the rebuilt file must pass the integrity check.
TEST_P(RepairFromTheChooserTest, RebuildsTheDamagedMainDatabaseAndOpensIt)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    {
        Database db(base.mainDb());
        // All 300 inserts in one transaction, committed before the damage.
        zav::db::Transaction transaction(db);
        for (int i = 1; i <= 300; ++i)
            db.exec(QStringLiteral("INSERT INTO Kunden (Nachname_Anspruchsteller_AST, Vorname_Anspruchsteller_AST, "
                                   "Strasse_AST) VALUES (?, ?, ?)"),
                    {QStringLiteral("Kunde %1").arg(i), QString(200, u'v'), QString(200, u's')});
        transaction.commit();
    }
    GetParam().damage(base.mainDb(), 3 * 4096);

    startRepairing(QStringLiteral("Die Datei %1 ist beschädigt.\n\n").arg(base.mainDb()) + kRepairOffer);
    // A fatal failure inside startRepairing ends only the helper; returning here avoids checks on
    // a window that never started.
    if (HasFatalFailure())
        return;
    // The outcome names the table that lost rows.
    ASSERT_EQ(dialogs.shown().size(), 4);
    // The shown boxes are the offer, the repair's report, and the two login prompts; index 1 is
    // the report.
    EXPECT_TRUE(dialogs.shown()[1].text.contains(QStringLiteral("Die Tabelle \"Kunden\" konnte nicht bis zum Ende "
                                                                "gelesen werden")))
        << dialogs.shown()[1].text.toStdString();
    // The damaged file is kept as gaBak.mdb beside the rebuilt one.
    EXPECT_TRUE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));
    const qlonglong kept = count(QStringLiteral("SELECT count(*) FROM Kunden"));
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 300);
    // The window's customer table counts the same rows as the file, so its tables are on the
    // rebuilt database.
    EXPECT_EQ(window->session().table(zav::db::kCustomers).recordCount(), kept);
    QSqlQuery check = Database(base.mainDb()).exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, RepairFromTheChooserTest,
    ::testing::Values(PageDamage{"CutShort",
                                 [](const QString& file, qint64 bytes) {
                                     // Removes the last `bytes` bytes of the file.
                                     resize(file, QFileInfo(file).size() - bytes);
                                 }},
                      PageDamage{"Overwritten",
                                 [](const QString& file, qint64 bytes) {
                                     // Overwrites the last `bytes` bytes with one fill byte,
                                     // keeping the file's length.
                                     QFile f(file);
                                     ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                                     ASSERT_TRUE(f.seek(f.size() - bytes));
                                     ASSERT_EQ(f.write(QByteArray(bytes, '\xA5')), bytes);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A repair accepted on a file cut in half fails: a second box says so, the file keeps every byte,
// no ".neu" file is left beside it, and the chooser stays with one branch.
TEST_F(MainWindowTest, AFailedRepairFromTheChooserSaysSoAndLeavesTheFileAsItWas)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    // Cut in half, not even the list of tables can be read.
    resize(base.mainDb(), QFileInfo(base.mainDb()).size() / 2);
    // The file's bytes after the damage, compared after the failed repair.
    const QByteArray before = contents(base.mainDb());

    open();
    const QString cause = QStringLiteral("Die Datei %1 ist beschädigt.").arg(base.mainDb());
    // The failure box repeats the cause, says ga.mdb is unchanged and ends with the restore
    // advice; it has no caption.
    dialogs
        .expectMessage(cause + QStringLiteral("\n\n") + kRepairOffer,
                       QStringLiteral("Fehler bei der Datenbankverbindung"), Buttons::YesNo, Answer::Yes)
        .expectMessage(QStringLiteral("Fehler beim Reparieren der Datenbank: ") + cause
                           + QStringLiteral("\n\nDie Datei ga.mdb ist unverändert. ") + kRestoreMain,
                       QString());
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    dialogs.verify();
    EXPECT_EQ(contents(base.mainDb()), before);
    // No file with the ".neu" suffix remains beside ga.mdb.
    EXPECT_FALSE(QFile::exists(base.mainDb() + QStringLiteral(".neu")));
    EXPECT_FALSE(window->session().isConnected());
    EXPECT_TRUE(window->BranchYearBox->isVisibleTo(window.get()));
    EXPECT_EQ(window->BranchYearBox->CB_Selected_Filiale->count(), 1);
    EXPECT_TRUE(exitCodes.isEmpty());
}

// Zeroes the root page of `table` in `file`: the table list stays whole, and
// only a statement that reads the table meets the damage. The file's change
// counter moves on, so that a program that has the file open reads the page
// anew, as after another workstation's write.
void zeroRootPage(const QString& file, const QString& table)
{
    // Reads the table's root page and the page size on a connection closed again before the file
    // is written.
    qint64 root = 0, pageSize = 0;
    {
        Database db(file);
        // sqlite_master lists each table with the number of its root page.
        QSqlQuery q = db.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table});
        ASSERT_TRUE(q.next()) << table.toStdString();
        root = q.value(0).toLongLong();
        QSqlQuery size = db.exec(QStringLiteral("PRAGMA page_size"));
        ASSERT_TRUE(size.next());
        pageSize = size.value(0).toLongLong();
    }
    // Page 1 holds the file header and the table list; a root page above 1 keeps them whole.
    ASSERT_GT(root, 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, so page 5 of 4096 bytes, e.g., starts at byte 16384.
    ASSERT_TRUE(f.seek((root - 1) * pageSize));
    ASSERT_EQ(f.write(QByteArray(pageSize, '\0')), pageSize);
    // The file change counter is the 4-byte big-endian field at byte 24 of the header.
    ASSERT_TRUE(f.seek(24));
    QByteArray counter = f.read(4);
    ASSERT_EQ(counter.size(), 4);
    // Raises the counter's lowest byte by one, which changes the counter a reader compares.
    counter[3] = char(counter[3] + 1);
    ASSERT_TRUE(f.seek(24));
    ASSERT_EQ(f.write(counter), 4);
}

// The error text of a malformed database file behind the program's own prefix.
const QString kMalformed = QStringLiteral("Datenbankfehler: database disk image is malformed");

// Damage the start meets only once it reads a table, after the connect: the
// file is named as damaged and its repair offered; repaired, the branch opens.
TEST_F(MainWindowTest, DamageTheStartMeetsInATableIsOfferedItsRepair)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    {
        Database db(base.mainDb());
        // Rows in both tables, so the start's reads reach them.
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000001', 1)"));
        db.exec(QStringLiteral("INSERT INTO Regulierungsverlauf (GutachtenNr, Notiz) VALUES ('GA000001', 'a')"));
    }
    zeroRootPage(base.mainDb(), QStringLiteral("Regulierungsverlauf"));

    // The offer's sentence after "Mit „Nein“" is replaced by the variant the start shows.
    startRepairing(kMalformed + QStringLiteral("\n\nDie Datei %1 ist beschädigt.\n\n").arg(base.mainDb())
                   + QString(kRepairOffer).replace(
                       QStringLiteral("Mit „Nein“ bleibt die Datei unverändert: "),
                       QStringLiteral("Mit „Nein“ bleibt die Datei unverändert, und das Programm wird beendet. ")));
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));
    QSqlQuery check = Database(base.mainDb()).exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
}

// Damage a statement meets while the program runs (the workshop page reads
// its table when it is shown): after the error box the repair is offered.
TEST_F(MainWindowTest, DamageAStatementMeetsWhileTheProgramRunsIsOfferedItsRepair)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    zeroRootPage(base.mainDb(), QStringLiteral("Tbl_Werkstatt"));

    dialogs.expectError(kMalformed)
        .expectMessage(kMalformed + QStringLiteral("\n\nDie Datei %1 ist beschädigt.\n\n").arg(base.mainDb())
                           + QString(kRepairOffer).replace(
                               QStringLiteral("Mit „Nein“ bleibt die Datei unverändert: Spielen Sie ga.mdb aus Ihrer "
                                              "Datensicherung zurück oder wählen Sie eine andere Filiale."),
                               QStringLiteral("Mit „Nein“ bleibt die Datei unverändert, und das Programm trifft "
                                              "wieder auf den Schaden: beenden Sie es dann und spielen Sie ga.mdb "
                                              "aus Ihrer Datensicherung zurück.")),
                       QStringLiteral("Fehler bei der Datenbankverbindung"), Buttons::YesNo, Answer::Yes)
        .expectMessage(QStringLiteral("Die Datenbank wurde repariert: "), QStringLiteral("Datenbank reparieren"),
                       Buttons::Ok, Answer::Ok, zav::ui::Icon::None, true);
    // Making the workshop page current makes it read its table, which meets the damage.
    window->PageControl1->setCurrentWidget(window->page(QStringLiteral("TBS_Werkstatt")));
    dialogs.verify();
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_TRUE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));
    QSqlQuery check = Database(base.mainDb()).exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    // Repaired, the page reads its table again without a word.
    window->PageControl1->setCurrentWidget(window->page(QStringLiteral("TBS_Kundenliste")));
    window->PageControl1->setCurrentWidget(window->page(QStringLiteral("TBS_Werkstatt")));
    dialogs.verify();
}

TEST_F(MainWindowTest, AMissingPictureDatabaseIsMadeFromTheEmptyTemplateAfterYes)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    const QString picture = base.file(QStringLiteral("gaPic0.mdb"));
    ASSERT_TRUE(QFile::remove(picture));
    // The template's bytes, which the new picture database must equal.
    const QByteArray emptyTemplate = contents(base.file(QStringLiteral("gaPicDefault.mdb")));

    open();
    dialogs.expectMessage(QString(kPictureOffer).replace(QStringLiteral("<pic>"), picture),
                          QStringLiteral("Fehler bei der Datenbankverbindung"), Buttons::YesNo, Answer::Yes);
    expectLogin(QStringLiteral("Anna"), QStringLiteral("pw"));
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    dialogs.verify();
    EXPECT_TRUE(window->PageControl1->isVisibleTo(window.get()));
    EXPECT_EQ(window->session().pictureDatabase(), QStringLiteral("gaPic0"));
    EXPECT_EQ(contents(picture), emptyTemplate);
    EXPECT_EQ(QDir(base.dbDir()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

// With the template gone too, Yes leads to a second box naming the missing template; nothing is
// made and the chooser stays.
TEST_F(MainWindowTest, WithoutItsTemplateAMissingPictureDatabaseIsNotMadeAndTheUserIsToldWhatToDo)
{
    ASSERT_TRUE(QFile::remove(base.file(QStringLiteral("gaPic0.mdb"))));
    ASSERT_TRUE(QFile::remove(base.file(QStringLiteral("gaPicDefault.mdb"))));

    open();
    dialogs
        .expectMessage(QString(kPictureOffer).replace(QStringLiteral("<pic>"), base.file(QStringLiteral("gaPic0.mdb"))),
                       QStringLiteral("Fehler bei der Datenbankverbindung"), Buttons::YesNo, Answer::Yes)
        .expectMessage(QStringLiteral("Bilder - Default-Datenbank nicht gefunden !\n\nDie leere Vorlage %1 fehlt "
                                      "ebenfalls. Spielen Sie gaPic0.mdb oder gaPicDefault.mdb aus Ihrer "
                                      "Datensicherung zurück oder wählen Sie eine andere Filiale.")
                           .arg(base.file(QStringLiteral("gaPicDefault.mdb"))),
                       QStringLiteral("Bilder können nicht gespeichert werden"));
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    dialogs.verify();
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaPic0.mdb"))));
    EXPECT_FALSE(window->session().isConnected());
    EXPECT_TRUE(window->BranchYearBox->isVisibleTo(window.get()));
    EXPECT_TRUE(exitCodes.isEmpty());
}

// %1 is the base folder, %2 the init file in it.
const QString kNoDbFolder = QStringLiteral(
    "Dir2ComboBox: Pfad nicht gefunden !\n\nIm Basisordner %1 fehlt der Ordner \"DB\" mit den Filialen. Wählen Sie "
    "den Basisordner, in dem er liegt; damit er auch beim nächsten Start gilt, nennen Sie in %2 unter ZAV_NetPath "
    "eine Datei dieses Ordners. Mit „Nein“ wird das Programm beendet.\n\nAnderen Basisordner wählen ?");

// The own DB folder is removed after its branch was moved into a second base as "Zweig". The
// missing folder is offered twice: Cancel in the folder choice asks again, and the second choice
// picks the other base, whose two branches are listed and whose "Zweig" then opens.
TEST_F(MainWindowTest, AMissingDatabaseFolderOffersAnotherBaseFolderThatThenOpens)
{
    TempBase other;
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    const QString ownDb = QDir(base.root()).filePath(QStringLiteral("DB"));
    // Moves the branch folder "Test" into the other base as DB/Zweig, so that base then holds
    // "Test" and "Zweig".
    ASSERT_TRUE(QDir(ownDb).rename(QStringLiteral("Test"), QDir(other.root()).filePath(QStringLiteral("DB/Zweig"))));
    ASSERT_TRUE(QDir(ownDb).removeRecursively());
    // The question text, built from the base folder and its init file.
    const QString noDb = kNoDbFolder.arg(base.root(), QDir(base.root()).filePath(QStringLiteral("zav_init.txt")));
    // Cancel in the folder choice asks again.
    dialogs.expectMessage(noDb, ownDb, Buttons::YesNo, Answer::Yes)
        .expectFile(QStringLiteral("Basisordner wählen"), QString())
        .expectMessage(noDb, ownDb, Buttons::YesNo, Answer::Yes)
        .expectFile(QStringLiteral("Basisordner wählen"), other.root());
    // Queued before open(): the check for the DB folder runs while the window is built.
    open();
    dialogs.verify();
    QComboBox* branches = window->BranchYearBox->CB_Selected_Filiale;
    EXPECT_EQ(branches->count(), 2);  // "Test" and "Zweig"
    // The chosen base folder becomes the session's, in clean path form.
    EXPECT_EQ(window->session().BaseDir, QDir::cleanPath(other.root()));

    expectLogin(QStringLiteral("Anna"), QStringLiteral("pw"));
    choose(branches, QStringLiteral("Zweig"));
    dialogs.verify();
    EXPECT_TRUE(window->PageControl1->isVisibleTo(window.get()));
    EXPECT_TRUE(exitCodes.isEmpty());
}

// No to another base folder ends the program while the window is being built: the exit reaches the
// test as SessionExit with code 0, and `window` stays null because make_unique never returned.
TEST_F(MainWindowTest, AMissingDatabaseFolderEndsTheProgramWhenNoOtherBaseFolderIsWanted)
{
    const QString ownDb = QDir(base.root()).filePath(QStringLiteral("DB"));
    ASSERT_TRUE(QDir(ownDb).removeRecursively());
    dialogs.expectMessage(kNoDbFolder.arg(base.root(), QDir(base.root()).filePath(QStringLiteral("zav_init.txt"))),
                          ownDb, Buttons::YesNo, Answer::No);
    // The program ends before its window is shown; main() returns the code.
    std::optional<int> code;
    try {
        open();
    } catch (const zav::ui::SessionExit& exit) {
        code = exit.code();
    }
    dialogs.verify();
    EXPECT_EQ(code, std::optional<int>(0));
    EXPECT_EQ(window, nullptr);
}

// A branch "Jahre" with only an empty year folder: the year list shows, nothing connects, and
// closing succeeds without a question and without touching ga.mdb.
TEST_F(MainWindowTest, ClosingBeforeAYearIsChosenSavesNothingAndAsksNothing)
{
    QDir db(QDir(base.root()).filePath(QStringLiteral("DB")));
    ASSERT_TRUE(db.mkpath(QStringLiteral("Jahre/2024")));
    // The main file's bytes before the window opens, read by a lambda run at once.
    const QByteArray before = [&] {
        QFile f(base.mainDb());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    open();
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Jahre"));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->session().isConnected());
    QFile after(base.mainDb());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// Closing posts what the user typed, into the current row or into a new one;
// a new row nobody typed into is not created.
TEST_F(MainWindowTest, ClosingPostsThePendingEditsAndCreatesNoUntouchedRow)
{
    Database(base.mainDb()).exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Bearbeitung) VALUES "
                                                "('GA000001', 'alt')"));
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    zav::db::Table& reports = window->session().table(zav::db::kReports);
    // Edit mode and a new value, not yet posted to the file.
    reports.edit();
    reports.setValue(QStringLiteral("Bearbeitung"), QStringLiteral("neu"));
    zav::db::Table& customers = window->session().table(zav::db::kCustomers);
    // A new customer row with one value typed into it.
    customers.append();
    customers.setValue(QStringLiteral("Ort_AST"), QStringLiteral("Halle"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE Bearbeitung = 'neu'")), 1);
    // Still one report row: the edit updated it rather than adding a row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM gafelder1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Kunden WHERE Ort_AST = 'Halle'")), 1);
}

// New rows without any typed value are cancelled on closing, so neither table gains a row.
TEST_F(MainWindowTest, ClosingCancelsANewRowNobodyTypedInto)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    window->session().table(zav::db::kReports).append();
    window->session().table(zav::db::kCustomers).append();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM gafelder1")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Kunden")), 0);
}

// An UPDATE on Kunden is refused by a trigger, so posting the pending edit fails on closing. No
// keeps the window open with the edit in place; Yes closes without the edit, and the file keeps
// the old value.
TEST_F(MainWindowTest, AFailedSaveOnClosingOffersToStayOpen)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    Database(base.mainDb()).exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Ort_AST) VALUES (1, 'Leipzig')"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    zav::db::Table& customers = window->session().table(zav::db::kCustomers);
    customers.edit();
    customers.setValue(QStringLiteral("Ort_AST"), QStringLiteral("Halle"));
    // A value the column refuses makes the post fail.
    window->session().database().exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON Kunden BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));

    const QString prefix = QStringLiteral("Die letzten Änderungen konnten nicht gespeichert werden:\n");
    dialogs.expectMessage(prefix, QStringLiteral("Error"), Buttons::YesNo, Answer::No, zav::ui::Icon::Error, true);
    // No to the question keeps the window open: close() returns false, and the row stays in Edit
    // with the typed value.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(customers.state(), zav::db::Table::State::Edit);
    EXPECT_EQ(customers.value(QStringLiteral("Ort_AST")).toString(), QStringLiteral("Halle"));

    dialogs.expectMessage(prefix, QStringLiteral("Error"), Buttons::YesNo, Answer::Yes, zav::ui::Icon::Error, true);
    // Yes closes without saving; the stored value stays as it was.
    EXPECT_TRUE(window->close());
    dialogs.verify();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Kunden WHERE Ort_AST = 'Leipzig'")), 1);
}

// F12 to a user of each level: below 500 the restricted layout hides the
// controls it names; from 500 on they show again.
TEST_F(MainWindowTest, F12AppliesTheLayoutOfTheNewUsersLevel)
{
    addUser(QStringLiteral("Chef"), 2, 1000, QStringLiteral("c"));
    addUser(QStringLiteral("Azubi"), 3, 499, QStringLiteral("a"));
    addUser(QStringLiteral("Gesell"), 4, 500, QStringLiteral("g"));
    open();
    // A button added under the object name the restricted layout lists, so its visibility shows
    // which layout applies.
    auto* word = new QPushButton(QStringLiteral("Word"));
    word->setObjectName(QStringLiteral("CallMsWord"));
    window->page(QStringLiteral("TBS_Kundenliste"))->layout()->addWidget(word);
    expectLogin(QStringLiteral("Chef"), QStringLiteral("c"));
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    ASSERT_TRUE(word->isVisibleTo(window.get()));
    // The administration page is open when the user changes; the change closes it.
    ASSERT_TRUE(SetAdminPassword(window->session(), QStringLiteral("adm")));
    pressKey(Qt::Key_F11);
    window->PANEL_Passwort->ED_Passwort->setText(QStringLiteral("adm"));
    window->PANEL_Passwort->BBT_PasswortSenden->click();
    ASSERT_TRUE(window->PageControl1->isTabVisible(11));

    const struct {
        const char* name;
        const char* password;
        const char* label;
        bool wordShown;
    } steps[] = {
        {"Azubi", "a", "Azubi ID 3", false},
        {"Gesell", "g", "Gesell ID 4", true},
        {"Azubi", "a", "Azubi ID 3", false},
        {"Chef", "c", "Chef ID 2", true},
    };
    for (const auto& step : steps) {
        // From the second step on the password panel is open when the user changes.
        if (!window->PageControl1->isTabVisible(11))
            pressKey(Qt::Key_F11);
        expectLogin(QString::fromUtf8(step.name), QString::fromUtf8(step.password));
        pressKey(Qt::Key_F12);
        dialogs.verify();
        EXPECT_EQ(window->Label_UserName->text(), QString::fromUtf8(step.label));
        EXPECT_EQ(word->isVisibleTo(window.get()), step.wordShown) << step.name;
        EXPECT_FALSE(window->PageControl1->isTabVisible(11));
        EXPECT_FALSE(window->PANEL_Passwort->isVisibleTo(window.get()));
    }

    // A wrong password keeps the user and the layout.
    expectLogin(QStringLiteral("Azubi"), QStringLiteral("falsch"));
    dialogs.expectMessage(QStringLiteral("Unbekannter Benutzer oder falsches Passwort !"),
                          QStringLiteral("Fehler bei der Anmeldung"));
    pressKey(Qt::Key_F12);
    dialogs.verify();
    EXPECT_EQ(window->Label_UserName->text(), QStringLiteral("Chef ID 2"));
    EXPECT_TRUE(word->isVisibleTo(window.get()));
}

// An administrator adds a user in the System page: a taken name and a name with a blank are
// refused, a third is created with the next free ID, gets a password, and logs in with F12 at the
// restricted level.
TEST_F(MainWindowTest, AnAdministratorAddsAUserWhoThenLogsIn)
{
    addUser(QStringLiteral("Chef"), 2, 1000, QStringLiteral("c"));
    addUser(QStringLiteral("Gesell"), 4, 800, QStringLiteral("g"));
    startAs(QStringLiteral("Chef"), QStringLiteral("c"));
    SystemDataPanel* system = window->adminPage->System;
    const QString caption = QStringLiteral("Benutzer anlegen");

    // A name that is taken, or not letters and digits, is refused.
    for (const auto& [refused, why] :
         {std::pair{"gesell", "Den Benutzer gesell gibt es bereits."},
          std::pair{"Max Muster", "Der Benutzername darf nur aus Buchstaben und Ziffern bestehen."}}) {
        dialogs.expectInput(caption, QStringLiteral("Name des neuen Benutzers (Buchstaben und Ziffern) :"),
                            QString::fromUtf8(refused));
        dialogs.expectChoose(caption, 0);
        dialogs.expectMessage(QString::fromUtf8(why), caption);
        system->BBT_BenutzerNeu->click();
        dialogs.verify();
    }
    // The refused names added no row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM System WHERE Feld = 'UserName'")), 2);

    dialogs.expectInput(caption, QStringLiteral("Name des neuen Benutzers (Buchstaben und Ziffern) :"),
                        QStringLiteral("Lena"));
    dialogs.expectChoose(caption, 1);
    dialogs.expectMessage(QStringLiteral("Benutzer Lena wurde angelegt. Bitte geben Sie ihm jetzt ein Passwort."),
                          caption);
    system->BBT_BenutzerNeu->click();
    dialogs.verify();
    EXPECT_EQ(count(QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'UserName' AND WertText = 'Lena'")),
              5);  // the highest user ID + 1

    // Both password edits hold the same text, so the password is set.
    system->ED_BenutzerPasswort->setText(QStringLiteral("l3na"));
    system->ED_BenutzerPasswort2->setText(QStringLiteral("l3na"));
    dialogs.expectMessage(QStringLiteral("Das Passwort des Benutzers Lena wurde gesetzt."),
                          QStringLiteral("Benutzer-Passwort"));
    system->BBT_BenutzerPasswort->click();
    dialogs.verify();

    expectLogin(QStringLiteral("Lena"), QStringLiteral("l3na"));
    pressKey(Qt::Key_F12);
    dialogs.verify();
    EXPECT_EQ(window->Label_UserName->text(), QStringLiteral("Lena ID 5"));
    // The user created here logs in at kRestrictedUserLevel.
    EXPECT_EQ(window->session().CurrentUserLevel, kRestrictedUserLevel);
}

// A user below level 500 is restricted from the start, with every page offered by X5: the named
// button and the billing and administration pages stay hidden, and the test tab's memo lists the
// window's pages.
TEST_F(MainWindowTest, ARestrictedUserIsRestrictedFromTheStart)
{
    // Every page offered, so that only the restriction hides pages.
    Database(base.mainDb())
        .exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'X5'"),
              {ToWindows1252(EncodeTabFlags(QString(13, u'1')))});
    // Level 499, one below the level from which the layout is unrestricted.
    addUser(QStringLiteral("Azubi"), 3, 499, QStringLiteral("a"));
    open();
    auto* word = new QPushButton(QStringLiteral("Word"));
    word->setObjectName(QStringLiteral("CallMsWord"));
    window->page(QStringLiteral("TBS_Kundenliste"))->layout()->addWidget(word);
    expectLogin(QStringLiteral("Azubi"), QStringLiteral("a"));
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    dialogs.verify();
    EXPECT_FALSE(word->isVisibleTo(window.get()));
    EXPECT_FALSE(window->PageControl1->isTabVisible(11));
    // The restricted layout lists the window's pages in the test tab's memo.
    auto* memo9 = window->page(QStringLiteral("TBS_Test"))->findChild<QPlainTextEdit*>(QStringLiteral("Memo9"));
    ASSERT_NE(memo9, nullptr);
    // The memo starts with the page names joined without separator, in the first control's order.
    EXPECT_TRUE(memo9->toPlainText().startsWith(QStringLiteral("TBS_KundenlisteTBS_Gutachten")))
        << memo9->toPlainText().toStdString();
    // The module flags show every page; the restriction still hides the
    // billing and administration pages it names.
    for (const char* page : {"TBS_Rechnungspruefung", "TBS_Rechnungen", "TBS_Verwaltung"})
        EXPECT_FALSE(window->PageControl1->isTabVisible(window->PageControl1->indexOf(window->page(QString::fromLatin1(page)))))
            << page;
}

// Two zoom steps on the start screen, before the working pages exist, must reach the grids the
// start builds later.
TEST_F(MainWindowTest, TheFontZoomReachesThePagesTheStartBuildsLater)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    open();
    window->show();
    FontZoomPanel* zoom = window->fontZoom;
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->UpDown6->objectName(), QStringLiteral("UpDown6"));
    // On the start screen, before any working page exists.
    zoom->UpDown6Click(FontZoomPanel::Arrow::Up);
    zoom->UpDown6Click(FontZoomPanel::Arrow::Up);
    // Each Up adds one point: two clicks from 6 give 8, and the grid below is two points above the
    // application font.
    EXPECT_EQ(zoom->LB_FontSize->text(), QStringLiteral("8"));
    expectLogin(QStringLiteral("Anna"), QStringLiteral("pw"));
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    dialogs.verify();

    window->PageControl1->setCurrentWidget(window->page(QStringLiteral("TBS_Konfiguration")));
    window->configurationPage->PC_Konfiguration->setCurrentWidget(window->configurationPage->Firmendaten);
    QApplication::processEvents();
    QTableView* grid = window->configurationPage->DBGrid45;
    const int plain = QApplication::font(grid).pointSize();
    EXPECT_EQ(grid->font().pointSize(), plain + 2);
    EXPECT_EQ(grid->horizontalHeader()->font().pointSize(), plain + 2);
    // Showing the tab put the configuration on the company rows.
    EXPECT_EQ(grid->model()->rowCount(), 15);
}

// A long status text, as "Datei gespeichert unter" and a document's path, is
// shortened in the status row with the whole text as tool tip; the window
// keeps the size the user gave it.
TEST_F(MainWindowTest, ALongStatusTextLeavesTheWindowItsSize)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    window->show();
    window->resize(1280, 800);
    QApplication::processEvents();
    const QSize size = window->size();
    auto* status = window->findChild<zav::ui::ElidedLabel*>(QStringLiteral("Message2User"));
    ASSERT_NE(status, nullptr);
    // Sends a tool-tip help event, as hovering would, and returns the tool tip the label then
    // carries.
    const auto tip = [status] {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), status->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(status, &help);
        return status->toolTip();
    };

    // The path holds 120 "x" in one folder name, so it is far wider than the status row.
    const QString path = QStringLiteral("Datei gespeichert unter ") + base.root()
                         + QStringLiteral("/GA/20261201_GA000001_Mustermann_Hauptstrasse_5/GA000001/")
                         + QString(120, u'x') + QStringLiteral("/Zahlungsbestaetigung-GA000001.pdf");
    window->session().progress().setStatus(path);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), size);
    // text() keeps the whole string; only shownText() is shortened.
    EXPECT_EQ(status->text(), path);
    const QString shown = status->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Datei gespeichert unter "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".pdf"))) << shown.toStdString();
    // The shortened text keeps its beginning and its end and has U+2026, the ellipsis, between
    // them.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(tip(), path);

    // A short text shows whole, without a tool tip.
    window->session().progress().setStatus(QStringLiteral("Versendete  Email-Nachrichten : 1"));
    QApplication::processEvents();
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(status->shownText(), QStringLiteral("Versendete  Email-Nachrichten : 1"));
    // A text that fits gets no tool tip.
    EXPECT_EQ(tip(), QString());
}

// Positions count from zero: 7 in X5's 13 flags is the test tab, 11 in X6's 16 flags is the broker
// page.
TEST_F(MainWindowTest, ARestrictedUserNeverSeesAPageTheModuleFlagsHide)
{
    // X5 hides the test tab (position 7) and the broker page of X6 (position 11) from everyone.
    {
        Database db(base.mainDb());
        db.exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'X5'"),
                {ToWindows1252(EncodeTabFlags(QStringLiteral("1111111011111")))});
        db.exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'X6'"),
                {ToWindows1252(EncodeTabFlags(QStringLiteral("1111111111101111")))});
    }
    addUser(QStringLiteral("Azubi"), 3, 499, QStringLiteral("a"));
    startAs(QStringLiteral("Azubi"), QStringLiteral("a"));
    // True when the page's tab is visible in its tab control.
    auto shown = [this](const char* name) { return zav::ui::tabShown(window->page(QString::fromLatin1(name))); };
    EXPECT_FALSE(shown("TBS_Test"));
    EXPECT_FALSE(shown("TBS_Vermittler"));
    EXPECT_TRUE(shown("TBS_Kundenliste"));

    // The administrator lock shows the admin page and changes nothing else.
    ASSERT_TRUE(SetAdminPassword(window->session(), QStringLiteral("geheim")));
    pressKey(Qt::Key_F11);
    window->PANEL_Passwort->ED_Passwort->setText(QStringLiteral("geheim"));
    window->PANEL_Passwort->BBT_PasswortSenden->click();
    EXPECT_TRUE(shown("TBS_Admin"));
    EXPECT_FALSE(shown("TBS_Test"));
    // The invoice page stays hidden for the restricted user even with the admin page open.
    EXPECT_FALSE(shown("TBS_Rechnungen"));
}

// The window's program folder becomes the session's AppDir, and the report folders lie under its
// "GA".
TEST_F(MainWindowTest, TheWindowsProgramFolderIsTheSessions)
{
    open();
    EXPECT_EQ(window->session().AppDir, base.root());
    EXPECT_EQ(window->session().layout().reportFoldersRoot(), QDir(base.root()).filePath(QStringLiteral("GA")));
}

// After the start, the status list, the template list and the text-block fields are filled, and
// the two targets a late page builder registered without building them are reported as missing, in
// the order registered.
TEST_F(MainWindowTest, StartUpFillsWhatThePagesRegisteredAndReportsAMissingTarget)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    // A template row whose label "0 Anschreiben" must come first in the template list.
    Database(base.mainDb()).exec(QStringLiteral(
        "INSERT INTO System (Feld, Typ, Label, WertText) VALUES ('Word-Vorlage', 'Word-Template', '0 Anschreiben', "
        "'an.docx')"));
    open();
    // Registers a fill and a hide for controls no page builds, so the start cannot find them.
    window->addPageBuilder([](zav::ui::PageHost&, zav::ui::PageHooks& hooks) {
        hooks.fillOnStart(QStringLiteral("CB_NichtGebaut"), zav::ui::StartList::Addressees);
        hooks.hideOnStart(QStringLiteral("LB_NichtGebaut"));
    });
    expectLogin(QStringLiteral("Anna"), QStringLiteral("pw"));
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    dialogs.verify();
    // The status combo sits on the report tab, the template choice on the customer list.
    auto* status = window->page(QStringLiteral("TBS_Gutachten"))->findChild<QComboBox*>(QStringLiteral("CB_Status"));
    ASSERT_NE(status, nullptr);
    // Twenty-two statuses, 0 to 21, each shown as "number=name", with none chosen.
    ASSERT_EQ(status->count(), 22);
    EXPECT_EQ(status->itemText(0), QStringLiteral("0=unbearbeitet"));
    EXPECT_EQ(status->itemText(11), QStringLiteral("11=Gutachten bezahlt"));
    EXPECT_EQ(status->currentIndex(), -1);
    auto* templates = window->page(QStringLiteral("TBS_Kundenliste"))->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    ASSERT_NE(templates, nullptr);
    QStringList items;
    for (int i = 0; i < templates->count(); ++i)
        items << templates->itemText(i);
    // Name-value items in the labels' order, the configured one first here.
    ASSERT_GE(items.size(), 2);
    // The configured template's label, prefixed with its index.
    EXPECT_EQ(items.value(0), QStringLiteral("0=0 Anschreiben"));
    // Each item starts with its own index, e.g. the third with "2=".
    for (int i = 0; i < items.size(); ++i)
        EXPECT_TRUE(items[i].startsWith(QString::number(i) + u'=')) << items[i].toStdString();
    EXPECT_EQ(templates->currentIndex(), 0);
    // The documents' builder: the template choice beside it, the footer page in the Word configuration.
    EXPECT_NE(window->page(QStringLiteral("TBS_Kundenliste"))->findChild<QCheckBox*>(QStringLiteral("CB_Auto_Vorlage")),
              nullptr);
    auto* wordPages = window->page(QStringLiteral("TBS_Word"))->findChild<QTabWidget*>(QStringLiteral("PC_WinConf"));
    ASSERT_NE(wordPages, nullptr);
    EXPECT_EQ(wordPages->tabText(wordPages->count() - 1), QStringLiteral("Fusszeilen"));
    auto* companyValues = window->findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    ASSERT_NE(companyValues, nullptr);
    EXPECT_GT(companyValues->count(), 0);
    EXPECT_EQ(window->missingStartTargets(), (QStringList{"CB_NichtGebaut", "LB_NichtGebaut"}));
    // The text-block page stands in the text pages, its field list filled.
    QWidget* textBlocks = window->page(QStringLiteral("TBS_TextBlock"));
    ASSERT_NE(textBlocks, nullptr);
    EXPECT_TRUE(window->page(QStringLiteral("TBS_Texte"))->isAncestorOf(textBlocks));
    auto* fields = textBlocks->findChild<QComboBox*>(QStringLiteral("CB_gaFelderTB"));
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->itemText(0), QStringLiteral("Nr"));
    EXPECT_EQ(fields->itemText(1), QStringLiteral("GutachtenNr"));
}

// The stored X20 of a new base ticks the admin option, which shows the payments grid; each click
// toggles it.
TEST_F(MainWindowTest, TheAdminOptionShowsOrHidesThePaymentsGrid)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    QWidget* list = window->page(QStringLiteral("TBS_Kundenliste"));
    auto* payments = list->findChild<QTableView*>(QStringLiteral("DBGrid17"));
    ASSERT_NE(payments, nullptr);
    auto* option = window->findChild<QCheckBox*>(QStringLiteral("EN_CB_CTR1"));
    ASSERT_NE(option, nullptr);
    // The stored X20 of a new base ticks the option: expanded at start-up.
    EXPECT_TRUE(option->isChecked());
    EXPECT_TRUE(payments->isVisibleTo(list));
    option->click();
    EXPECT_FALSE(payments->isVisibleTo(list));
    option->click();
    EXPECT_TRUE(payments->isVisibleTo(list));
}

// The tools page's repair: Yes to the question, the report, a backup file, and the window's report
// table reading the one report from the rebuilt file.
TEST_F(MainWindowTest, TheToolsPageRepairsTheDatabase)
{
    Database(base.mainDb()).exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001')"));
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    QWidget* tools = window->page(QStringLiteral("TBS_Tools"));
    auto* repair = tools->findChild<QPushButton*>(QStringLiteral("BBT_DB_Repair"));
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(repair->text(), QStringLiteral("Datenbank reparieren"));
    const QString caption = QStringLiteral("Datenbank reparieren");
    // Both boxes are matched by their opening words, as the rest names the file and what was done.
    dialogs.expectMessage(QStringLiteral("Die Datenbank ga.mdb wird neu aufgebaut: "), caption, Buttons::YesNo,
                          Answer::Yes, zav::ui::Icon::None, true)
        .expectMessage(QStringLiteral("Die Datenbank wurde repariert: "), caption, Buttons::Ok, Answer::Ok,
                       zav::ui::Icon::None, true);
    repair->click();
    dialogs.verify();
    EXPECT_TRUE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));
    // The window's tables are on the new file.
    zav::db::Table& reports = window->session().table(zav::db::kReports);
    EXPECT_EQ(reports.recordCount(), 1);
    EXPECT_EQ(reports.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000001"));
}

// The party pages and the insurance list stand on their pages of the report tab.
TEST_F(MainWindowTest, ThePartyPagesStandOnTheReportTab)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    auto* reportTab = window->findChild<QTabWidget*>(QStringLiteral("PageControl2"));
    ASSERT_NE(reportTab, nullptr);
    const std::pair<const char*, const char*> placed[] = {
        {"TBS_Auftraggeber", "CheckBox1"},   {"TBS_Rechtsanwalt", "Button9"},
        {"TBS_Vermittler", "BT_SAVE_Vermittler"}, {"TBS_Vermittler", "DBGrid15"},
        {"TBS_Versicherung", "SearchAssurance"},
    };
    for (const auto& [pageName, widget] : placed) {
        QWidget* page = zav::ui::findTabPage(reportTab, QString::fromLatin1(pageName));
        ASSERT_NE(page, nullptr) << pageName;
        EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(widget)), nullptr) << widget;
    }
}

// The numbering's buttons stand on their pages and reach their handlers
// through the guard: a failure shows as the standard error box.
TEST_F(MainWindowTest, TheNumberingButtonsStandOnTheirPages)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    auto* customers = window->page(QStringLiteral("TBS_Kundenliste"))->findChild<QPushButton*>(QStringLiteral("BitBtn32"));
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->text(), QStringLiteral("GA anlegen"));
    EXPECT_EQ(customers->toolTip(), QStringLiteral("Gutachten/Verzeichnisse anlegen "));

    auto* tests = window->page(QStringLiteral("TBS_Test"))->findChild<QTabWidget*>(QStringLiteral("PageControl8"));
    ASSERT_NE(tests, nullptr);
    QWidget* sheet = zav::ui::findTabPage(tests, QStringLiteral("TabSheet6"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(tests->tabText(tests->indexOf(sheet)), QStringLiteral("TabSheet6"));
    auto* callDat = sheet->findChild<QPushButton*>(QStringLiteral("CallDat"));
    auto* callDat1 = sheet->findChild<QPushButton*>(QStringLiteral("CallDAT1"));
    ASSERT_NE(callDat, nullptr);
    ASSERT_NE(callDat1, nullptr);
    EXPECT_EQ(callDat->text(), QStringLiteral("DAT / GA anlegen    "));
    // The button stays hidden; click() still runs its handler, so the guard's error box is tested.
    EXPECT_TRUE(callDat->isHidden());
    EXPECT_EQ(callDat1->text(), QStringLiteral("DAT"));

    const QString ask = QStringLiteral("Wollen Sie neue Verzeichnisse für das Gutachten anlegen ??");
    const QString caption = QStringLiteral("Neues Gutachten mit DAT erstellen");
    // Without the LAST_GA_NR row no report number can be drawn.
    Database(base.mainDb()).exec(QStringLiteral("DELETE FROM System WHERE Feld = 'LAST_GA_NR'"));
    const QString noCounter =
        QStringLiteral("Der Zähler für die Gutachten-Nummern (System-Eintrag LAST_GA_NR) fehlt.");
    dialogs.expectMessage(ask, caption, Buttons::YesNo, Answer::No)
        .expectMessage(ask, caption, Buttons::YesNo, Answer::Yes)
        .expectError(noCounter)
        .expectMessage(ask, caption, Buttons::YesNo, Answer::Yes)
        .expectError(noCounter)
        .expectMessage(QStringLiteral("Der DAT-Pfad ist ungültig. Bitte wenden Sie sich an den Administrator"), QString());
    // The DAT path is removed as well.
    Database(base.mainDb()).exec(QStringLiteral("DELETE FROM System WHERE Feld = 'DAT-Pfad'"));
    customers->click();
    callDat->click();
    callDat1->click();
    dialogs.verify();
}

// DruckTest1 on the test tab writes a PDF named after the current report and its invoice number
// into the Druck folder.
TEST_F(MainWindowTest, DruckTest1WritesThePdfTestPageOfTheCurrentReport)
{
    Database(base.mainDb()).exec(
        QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES ('GA000007', 12)"));
    QDir(base.root()).mkpath(QStringLiteral("template"));
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(QDir(base.root()).filePath(QStringLiteral("template/logo.jpg"))));
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    ASSERT_NE(window->DruckTest1, nullptr);
    EXPECT_EQ(window->DruckTest1->text(), QStringLiteral("DruckTest1"));
    EXPECT_EQ(window->DruckTest1->parentWidget()->parentWidget(), window->TabSheet6);
    window->DruckTest1->click();
    dialogs.verify();
    const QFileInfo pdf(QDir(base.root()).filePath(QStringLiteral("Druck/GA000007-Rng-12.pdf")));
    ASSERT_TRUE(pdf.isFile());
    EXPECT_GT(pdf.size(), 1000);
}

// The current report's folder, remembered in GlobalPaths; the reports folder
// when it has none.
TEST_F(MainWindowTest, GetCurrentCaseFolderFindsTheCurrentReportsFolder)
{
    Database(base.mainDb()).exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000007'), ('GA000008')"));
    // The folder's name starts with a prefix before the report number, with the report's own
    // folder inside it.
    ASSERT_TRUE(QDir(base.root()).mkpath(QStringLiteral("GA/20240131-GA000007/GA000007")));
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    Session& s = window->session();
    zav::db::Table& reports = s.table(zav::db::kReports);
    ASSERT_TRUE(reports.locate(QStringLiteral("GutachtenNr"), QStringLiteral("GA000007")));
    const QString folder = QDir(base.root()).filePath(QStringLiteral("GA/20240131-GA000007/GA000007"));
    EXPECT_EQ(GetCurrentCaseFolder(s), folder);
    EXPECT_EQ(s.GlobalPaths.CurrentCaseFolder, folder);
    ASSERT_TRUE(reports.locate(QStringLiteral("GutachtenNr"), QStringLiteral("GA000008")));
    EXPECT_EQ(GetCurrentCaseFolder(s), s.GlobalPaths.ReportsDir);
    EXPECT_EQ(s.GlobalPaths.CurrentCaseFolder, QString());
}

// The window opens at its designed size, but the user may resize and maximise
// it; the pages and the grids on them grow with it.
TEST_F(MainWindowTest, TheWindowCanBeResizedAndItsPagesAndGridsStretch)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    EXPECT_EQ(window->size(), QSize(1328, 697));
    window->show();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_LT(window->minimumSize().width(), 1328);
    EXPECT_LT(window->minimumSize().height(), 697);

    // Set directly, so the admin page can be made current without the F11 lock.
    window->session().access.AdminUnlocked = true;
    window->PageControl1->setCurrentWidget(window->page(kAdminPage));
    auto* modules = window->page(kAdminPage)->findChild<QTabWidget*>(QStringLiteral("PC_ModuleControl"));
    ASSERT_NE(modules, nullptr);
    modules->setCurrentWidget(modules->findChild<QWidget*>(QStringLiteral("System")));
    auto* grid = window->findChild<QWidget*>(QStringLiteral("DBGrid27"));
    ASSERT_NE(grid, nullptr);
    qApp->processEvents();
    const QSize pages = window->PageControl1->size();
    const QSize gridSize = grid->size();

    window->resize(1800, 1000);
    qApp->processEvents();
    // 1800 − 1328 = 472 more pixels of width, all of which the page control takes.
    EXPECT_EQ(window->PageControl1->width() - pages.width(), 1800 - 1328);
    EXPECT_EQ(window->PageControl1->height() - pages.height(), 1000 - 697);
    EXPECT_EQ(grid->width() - gridSize.width(), 1800 - 1328);
    EXPECT_GT(grid->height(), gridSize.height());

    window->showMaximized();
    qApp->processEvents();
    EXPECT_TRUE(window->isMaximized());
}

// F12 after a click into the window: Cancel and a failed login each end the
// re-login; the key does not bring the dialog a second time.
TEST_F(MainWindowTest, F12ShowsItsDialogOnceWhenTheFocusIsInTheWindow)
{
    addUser(QStringLiteral("Chef"), 2, 1000, QStringLiteral("c"));
    // Dialogs that take the focus from the window while they are open, as real
    // modal dialogs do.
    zav::test::ForwardingDialogs focusTaking(dialogs, [](const QString&) {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    });
    MainWindow::Options options;
    options.appDir = base.root();
    options.dialogs = &focusTaking;
    window = std::make_unique<MainWindow>(options);
    window->session().exitHook = [this](int code) { exitCodes << code; };
    expectLogin(QStringLiteral("Chef"), QStringLiteral("c"));
    choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
    dialogs.verify();

    auto* edit = new QLineEdit;
    window->page(QStringLiteral("TBS_Kundenliste"))->layout()->addWidget(edit);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Cancel at the name, then a wrong password; each F12 must use exactly the prompts queued for
    // it.
    for (const bool cancel : {true, false}) {
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        if (cancel) {
            dialogs.expectInput(kLogin, kNamePrompt, std::nullopt);
        } else {
            expectLogin(QStringLiteral("Chef"), QStringLiteral("falsch"));
            dialogs.expectMessage(QStringLiteral("Unbekannter Benutzer oder falsches Passwort !"),
                                  QStringLiteral("Fehler bei der Anmeldung"));
        }
        pressKey(Qt::Key_F12);
        dialogs.verify();
    }
    EXPECT_EQ(window->Label_UserName->text(), QStringLiteral("Chef ID 2"));
    // The window holds a pointer to `focusTaking`, a local destroyed at the end of this test, so
    // the window must go first.
    window.reset();
}

// Before a login F11 and F12 do nothing; the password panel stays hidden.
TEST_F(MainWindowTest, KeysBeforeTheLoginChangeNothing)
{
    open();
    pressKey(Qt::Key_F11);
    pressKey(Qt::Key_F12);
    EXPECT_FALSE(window->PANEL_Passwort->isVisibleTo(window.get()));
}

// The history pages stand on "Status" and "Verlauf", their lists filled and
// the statement controls hidden by the start-up.
TEST_F(MainWindowTest, TheArchiveCategoriesAreTheNamesTheDocumentsAreStoredUnder)
{
    // The archive page's two lists show the 17 picture categories as "index=name".
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    auto* archive = window->findChild<zav::photos::DocumentArchivePage*>();
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive, zav::ui::findTabPage(window->PageControl2, QStringLiteral("TBS_Archiv"))
                           ->findChild<zav::photos::DocumentArchivePage*>());
    const QStringList names = FixedChoiceLists().pictureCategories;
    ASSERT_EQ(names.size(), 17);
    for (QComboBox* box : {archive->CB_GA_DocType, archive->CB_SelectPicCategory}) {
        ASSERT_EQ(box->count(), names.size()) << box->objectName().toStdString();
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(box->itemText(i), QString::number(i) + u'=' + names[i]);
    }
    EXPECT_EQ(archive->CB_GA_DocType->itemText(8), QStringLiteral("8=Sonstige Kosten"));
}

// The status page's lists are filled, its statement controls hidden, and the "Verlauf" page shows
// its first sheet with its grid and button.
TEST_F(MainWindowTest, TheHistoryPagesStandOnStatusAndVerlauf)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    QWidget* status = zav::ui::findTabPage(window->PageControl2, QStringLiteral("TBS_Regulierungsverlauf"));
    ASSERT_NE(status, nullptr);
    auto* types = status->findChild<QComboBox*>(QStringLiteral("CB_RegulierungDocType"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), QStringLiteral("0=Emailversand"));
    EXPECT_EQ(types->count(), 4);
    auto* addressees = status->findChild<QComboBox*>(QStringLiteral("CB_toAdressEvent"));
    ASSERT_NE(addressees, nullptr);
    EXPECT_EQ(addressees->itemText(3), QStringLiteral("3=Sonstige Adresse"));
    for (const char* hidden : {"CB_toAdressEvent", "LB_AdressTo", "BBT_Stellungnahme", "Panel_AdressTo"})
        EXPECT_TRUE(status->findChild<QWidget*>(QString::fromLatin1(hidden))->isHidden()) << hidden;
    QWidget* verlauf = window->page(QStringLiteral("HelpPage"));
    ASSERT_NE(verlauf, nullptr);
    auto* sheets = verlauf->findChild<QTabWidget*>(QStringLiteral("PageControl10"));
    ASSERT_NE(sheets, nullptr);
    EXPECT_EQ(sheets->currentWidget()->objectName(), QStringLiteral("TabSheet9"));
    EXPECT_NE(verlauf->findChild<QTableView*>(QStringLiteral("DBGrid21")), nullptr);
    EXPECT_NE(verlauf->findChild<QPushButton*>(QStringLiteral("BitBtn30")), nullptr);
}

}  // namespace

namespace {

// The SD3 button opens its panel, which lists the subfolders of the stored export path; Cancel
// hides the panel.
TEST_F(MainWindowTest, ImportSd3OnTheCustomerListOpensItsPanel)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    auto* button =
        window->page(QStringLiteral("TBS_Kundenliste"))->findChild<QPushButton*>(QStringLiteral("BBT_AutoImport_SD3"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Import  SD3"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("DAT3 Kalkulation importieren"));
    auto* panel = qobject_cast<zav::calcimport::Sd3ImportPanel*>(window->findChild<QWidget*>(QStringLiteral("PANEL_ImportSelectSD3")));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel, window->findChild<QWidget*>(QStringLiteral("PANEL_ImportSelectSD3")));

    const QString root = QDir(base.root()).filePath(QStringLiteral("Downloads"));
    // One subfolder, the one entry the panel must list.
    QDir().mkpath(root + QStringLiteral("/Export1"));
    window->session().database().exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'SD3_Export_Pfad'"),
                                      {root});
    // The path is written through the session's connection; the reopen makes the System table read
    // it.
    window->session().system().reopen();
    button->click();
    EXPECT_FALSE(panel->isHidden());
    ASSERT_EQ(panel->CB_ImpDatSelectSD3->count(), 1);
    EXPECT_EQ(panel->CB_ImpDatSelectSD3->itemText(0), QStringLiteral("Export1"));
    panel->DatImportCancelSD3->click();
    EXPECT_TRUE(panel->isHidden());
}

}  // namespace

namespace {

// The report generator's buttons stand where the appraiser makes the documents:
// "Rep.-Bestätigung" beside the repair photos' buttons.
TEST_F(MainWindowTest, TheRepairConfirmationButtonStandsOnTheRepairPhotos)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    QWidget* repair = window->page(QStringLiteral("TBS_RepBestaetigung"));
    ASSERT_NE(repair, nullptr);
    auto* photos = repair->findChild<QWidget*>(QStringLiteral("Reparaturbilder"));
    ASSERT_NE(photos, nullptr);
    auto* button = photos->findChild<QPushButton*>(QStringLiteral("CallWord4RepBest"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Rep.-Bestätigung"));
    EXPECT_NE(photos->findChild<QPushButton*>(QStringLiteral("AddPicRB")), nullptr);
}

// "Check_BildID_PicDB" on the test tab's page TabSheet8 empties the working
// table when the main database's last photo number lies behind the picture
// database's, and leaves it otherwise.
TEST_F(MainWindowTest, CheckBildIdPicDbOnTheTestTabEmptiesAWorkingTableBehindThePictureDatabase)
{
    Database(base.file(QStringLiteral("gaPic0.mdb")))
        .exec(QStringLiteral("INSERT INTO tblBilderBLOB2k (BildID, Ganummer) VALUES (7, 'GA000001')"));
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    QWidget* sheet = window->page(QStringLiteral("TabSheet8"));
    ASSERT_NE(sheet, nullptr);
    auto* check = sheet->findChild<QPushButton*>(QStringLiteral("Check_BildID_PicDB"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("Check_BildID_PicDB"));
    EXPECT_TRUE(check->isVisibleTo(sheet));

    Database& db = window->session().database();
    // Counts the working table's rows in the session's temporary schema.
    auto working = [&db] {
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM temp.tblBilderBLOB2ktmp"));
        return q.next() ? q.value(0).toInt() : -1;
    };
    const struct {
        int mainId;
        int left;
    } cases[] = {{7, 1}, {3, 0}};
    const qsizetype shownBefore = dialogs.shown().size();
    for (const auto& c : cases) {
        // Each case resets the main table and the working table to one row, then reopens the photo
        // table so the check reads the new state.
        db.exec(QStringLiteral("DELETE FROM tblBilderBLOB2k"));
        db.exec(QStringLiteral("INSERT INTO tblBilderBLOB2k (BildID, Ganummer) VALUES (?, 'GA000001')"), {c.mainId});
        db.exec(QStringLiteral("DELETE FROM temp.tblBilderBLOB2ktmp"));
        db.exec(QStringLiteral("INSERT INTO temp.tblBilderBLOB2ktmp (BildID, Ganummer) VALUES (1, 'GA000001')"));
        window->session().table(zav::db::kPhotos).reopen();
        check->click();
        EXPECT_EQ(working(), c.left) << c.mainId;
    }
    // The click adds no dialog in either case.
    EXPECT_EQ(dialogs.shown().size(), shownBefore);  // the check says nothing
}

// The chooser's filled lists keep their blue on lime, the chosen entry of the
// open list too; the window's grids select in white on a blue it reads on.
TEST_F(MainWindowTest, TheChoosersChosenEntryIsBlueOnLimeAndGridsSelectInReadableColours)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    open();
    window->show();
    QComboBox* branches = window->BranchYearBox->CB_Selected_Filiale;
    ASSERT_GT(branches->count(), 0);
    // Sets the index without emitting activated, so nothing starts.
    branches->setCurrentIndex(0);  // chosen, not yet taken
    branches->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = branches->view();
    // The entry's area, clipped to the visible viewport so the grab holds only painted pixels.
    const QRect chosen = list->visualRect(list->model()->index(0, 0)) & list->viewport()->rect();
    ASSERT_FALSE(chosen.isEmpty());
    const QImage shot = list->viewport()->grab(chosen).toImage();
    int lime = 0;
    int blue = 0;
    int white = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            lime += c == zav::core::kChooserFilled;
            // Counts dark blue-ish pixels, which the entry's text must produce.
            blue += c.blue() > 150 && c.green() < 150 && c.red() < 100;
            white += c == QColor(Qt::white);
        }
    }
    branches->hidePopup();
    // Lime must cover more than half the entry.
    EXPECT_GT(lime, shot.width() * shot.height() / 2);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(white, 0);

    expectLogin(QStringLiteral("Anna"), QStringLiteral("pw"));
    choose(branches, QStringLiteral("Test"));
    dialogs.verify();
    auto* reports = window->findChild<QTableView*>(QStringLiteral("DBGrid2"));
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->palette().color(QPalette::Highlight), zav::core::kSelectionBackground);
    EXPECT_EQ(reports->palette().color(QPalette::HighlightedText), zav::core::kSelectionText);
}

}  // namespace

// A grid title a user reads is a German caption, not the column's name in the
// database: no underscore, no digit at the end, no word joined in camel case,
// no lower-case identifier. The developers' test tab may keep technical names.
TEST_F(MainWindowTest, NoGridAUserSeesIsTitledWithARawColumnName)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    // Matches an underscore, a digit at the end, a lower-case letter followed by a capital, two
    // capitals followed by a lower-case letter, or an all lower-case word: "GutachtenNr" matches
    // at "nN", "datum" as all lower-case, while "Datum" passes.
    const QRegularExpression raw(QStringLiteral("_|\\d$|[a-z][A-Z]|[A-Z]{2,}[a-z]|^[a-z]+$"));
    // Titles given as they stand, though they look like identifiers.
    const QStringList given{"M1",   "M2",    "M3",    "K1",     "K2",  "K3",          "KS1",
                            "KS2",  "BNr",   "GaNr",  "Mahnd2", "Mahn3", "KZ_VN",     "KZ_AST",
                            "ViD",  "EmailAdresse"};
    QWidget* developerTab = window->page(QStringLiteral("TBS_Test"));
    QStringList found;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        auto* table = qobject_cast<QTableView*>(view);
        // Skips views that are no table, have no model, or lie on the test tab.
        if (!table || !table->model() || (developerTab && developerTab->isAncestorOf(table)))
            continue;
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            if (table->isColumnHidden(column))
                continue;
            const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
            if (raw.match(title).hasMatch() && !given.contains(title))
                found << table->objectName() + QStringLiteral(": ") + title;
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral("\n")).toStdString();
}

namespace {

// Makes `page` the current page of its tab control and of every tab control above it.
void showTabPage(QWidget* page)
{
    // Walks from the page outward, making each tab control's page current, so a page nested in
    // several tab controls becomes visible; processEvents lets the layouts settle.
    int index = -1;
    for (QWidget* w = page; w; w = w->parentWidget()) {
        if (QTabWidget* tabs = zav::ui::tabControlOf(w, &index))
            tabs->setCurrentIndex(index);
    }
    QApplication::processEvents();
}

// Every title and value of the grid's first rows fits its column.
void expectShownWhole(const QTableView* grid, const char* when)
{
    // Titles are measured in the header's font without margins, values in the grid's font plus
    // twice the focus frame margin; only the first five rows are checked.
    const QFontMetrics letters(grid->font());
    const QFontMetrics titleLetters(grid->horizontalHeader()->font());
    const int margins = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    const QAbstractItemModel* model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(titleLetters.horizontalAdvance(title), grid->columnWidth(c))
            << grid->objectName().toStdString() << " " << title.toStdString() << " " << when;
        for (int row = 0; row < std::min(model->rowCount(), 5); ++row) {
            const QString text = model->index(row, c).data().toString();
            EXPECT_LE(letters.horizontalAdvance(text) + margins, grid->columnWidth(c))
                << grid->objectName().toStdString() << " " << text.toStdString() << " " << when;
        }
    }
}

}  // namespace

// The customer list shown at the start gives every column what its title and
// values need ("VG000117", "14.11.2026" whole), sharing out only the free width.
TEST_F(MainWindowTest, TheCustomerListAtTheStartShowsReportNumbersAndDatesWhole)
{
    Database db(base.mainDb());
    db.exec(QStringLiteral("INSERT INTO Kunden (Firma_AST, Nachname_Anspruchsteller_AST, Email_AST) "
                           "VALUES ('Autohaus Sonnenschein GmbH & Co. KG', 'Müller-Lüdenscheidt', "
                           "'info@autohaus-sonnenschein.de')"));
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Aktenzeichen, Druckdatum, "
                           "Ereignis_vom_Unfalltag, Schadennummer, Versicherung, Gebuehr_Brutto) VALUES "
                           "('VG000117', 1, 'AZ 2026/0815', '2026-11-14', '14.11.2026', 'SN-2026-4711-0815', "
                           "'Allianz Versicherungs-AG', 1478.3)"));
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    window->resize(1280, 800);
    window->show();
    showTabPage(window->page(QStringLiteral("TBS_Kundenliste")));
    for (const char* name : {"DBGrid1", "DBGrid2"}) {
        auto* grid = window->findChild<QTableView*>(QString::fromLatin1(name));
        ASSERT_NE(grid, nullptr) << name;
        ASSERT_GE(grid->model()->rowCount(), 1) << name;
        expectShownWhole(grid, "at the start");
        // Column titles are aligned left and centred vertically.
        EXPECT_EQ(grid->horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// At 1280 x 800 the grids of a page take its free height instead of showing
// two or three rows over an empty area.
TEST_F(MainWindowTest, GridsTakeTheFreeHeightOfTheirPage)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    window->resize(1280, 800);
    window->show();
    struct Case {
        const char* page;
        QStringList grids;
        double share;  // of the page's height, at least
    };
    const Case cases[] = {
        {"TBS_Kundenliste", {"DBGrid1", "DBGrid2", "DBGrid17"}, 0.6},
        {"HelpPage", {"DBGrid20", "DBGrid21"}, 0.6},
        {"TBS_Versicherung", {"DBGrid_Versicherungen"}, 0.3},
    };
    for (const Case& c : cases) {
        QWidget* page = window->page(QString::fromLatin1(c.page));
        ASSERT_NE(page, nullptr) << c.page;
        showTabPage(page);
        int height = 0;
        for (const QString& name : c.grids) {
            auto* grid = page->findChild<QTableView*>(name);
            ASSERT_NE(grid, nullptr) << name.toStdString();
            EXPECT_TRUE(grid->isVisible()) << name.toStdString();
            height += grid->height();
        }
        EXPECT_GE(height, c.share * page->height()) << c.page << ": " << height << " of " << page->height();
    }
}

// The zoom to 9 points and back, from the window's own size and from 1280 x
// 800: rows and titles keep their room around the letters, values stay whole
// in their columns, and the window is as large as before.
TEST_F(MainWindowTest, AZoomTo9PointsAndBackFitsTheGridsAndKeepsTheWindowSize)
{
    Database(base.mainDb())
        .exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Aktenzeichen, Ereignis_vom_Unfalltag) "
                             "VALUES ('VG000117', 'AZ 2026/0815-12', '14.11.2026')"));
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    window->show();
    showTabPage(window->page(QStringLiteral("TBS_Kundenliste")));
    FontZoomPanel* zoom = window->fontZoom;
    auto* grid = window->findChild<QTableView*>(QStringLiteral("DBGrid2"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->model()->rowCount(), 1);
    QHeaderView* titles = grid->horizontalHeader();
    // The room a row keeps around its letters; it must not change with the font size.
    const auto rowRoom = [grid] { return grid->rowHeight(0) - QFontMetrics(grid->font()).height(); };
    const auto titleRoom = [titles] { return titles->height() - QFontMetrics(titles->font()).height(); };

    // The window's own size first, then 1280 x 800.
    for (const QSize start : {window->size(), QSize(1280, 800)}) {
        window->resize(start);
        QApplication::processEvents();
        const QSize before = window->size();
        const int rowRoomBefore = rowRoom();
        const int titleRoomBefore = titleRoom();
        const int currentBefore = grid->currentIndex().row();
        ASSERT_GE(currentBefore, 0);

        for (int i = 0; i < 3; ++i)
            zoom->UpDown6Click(FontZoomPanel::Arrow::Up);
        QApplication::processEvents();
        ASSERT_EQ(zoom->LB_FontSize->text(), QStringLiteral("9"));
        EXPECT_EQ(rowRoom(), rowRoomBefore) << "rows grow with the letters";
        EXPECT_GE(titleRoom(), titleRoomBefore) << "titles grow with the letters";
        expectShownWhole(grid, "at 9 points");
        EXPECT_EQ(grid->currentIndex().row(), currentBefore) << "the current row stays";

        for (int i = 0; i < 3; ++i)
            zoom->UpDown6Click(FontZoomPanel::Arrow::Down);
        QApplication::processEvents();
        EXPECT_EQ(zoom->LB_FontSize->text(), QStringLiteral("6"));
        EXPECT_EQ(window->size(), before) << "the window keeps its size after the round trip";
        EXPECT_EQ(rowRoom(), rowRoomBefore);
    }
}

// At 1280 x 800 the edits of the report tab show a vehicle identification
// number, addresses and e-mail addresses whole, the client's and the
// claimant's columns under their names.
TEST_F(MainWindowTest, ReportEditsShowLongValuesWhole)
{
    struct Case {
        const char* page;
        const char* edit;
        const char* column;
        const char* value;
    };
    const Case cases[] = {
        {"TBS_Fahrzeugdaten", "gafelder1_Fz_Ident_Nr", "Fz_Ident_Nr", "WVWZZZ1KZ6W123456"},
        {"TBS_Fahrzeugdaten", "gafelder1_Strasse_Halter", "Strasse_Halter", "Friedrich-Ebert-Straße 117a"},
        {"TBS_Kunde", "gafelder1_Email_AST", "Email_AST", "info@autohaus-sonnenschein.de"},
        {"TBS_Kunde", "gafelder1_Strasse_AST", "Strasse_AST", "Friedrich-Ebert-Straße 117a"},
        {"TBS_Versicherungsnehmer", "gafelder1_EmailAdresse_VN", "EmailAdresse_VN",
         "h.mueller-luedenscheidt@example.org"},
        {"TBS_Auftraggeber", "DBEdit_EmailAdresse_AG", "EmailAdresse_AG", "buchhaltung@autohaus-sonnenschein.de"},
        {"TBS_Auftraggeber", "DBEdit_Firma_AG", "Firma_AG", "Autohaus Sonnenschein GmbH & Co. KG"},
        {"TBS_Rechtsanwalt", "DBEdit_EmailAdresse_RA", "EmailAdresse_RA", "kanzlei@rechtsanwaelte-schmidt.de"},
        {"TBS_Rechtsanwalt", "DBEdit_Strasse_Nr_RA", "Strasse_Nr_RA", "Konrad-Adenauer-Ufer 21-23"},
    };
    QStringList columns{QStringLiteral("GutachtenNr")};
    QStringList marks{QStringLiteral("'VG000117'")};
    QVariantList values;
    // Builds one INSERT with a column and a placeholder for each distinct column, skipping a
    // column already listed.
    for (const Case& c : cases) {
        if (columns.contains(QString::fromLatin1(c.column)))
            continue;
        columns << QString::fromLatin1(c.column);
        marks << QStringLiteral("?");
        values << QString::fromUtf8(c.value);
    }
    Database(base.mainDb())
        .exec(QStringLiteral("INSERT INTO gafelder1 (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u',')),
              values);
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    window->resize(1280, 800);
    window->show();
    for (const Case& c : cases) {
        showTabPage(window->page(QString::fromLatin1(c.page)));
        auto* edit = window->page(QString::fromLatin1(c.page))->findChild<QLineEdit*>(QString::fromLatin1(c.edit));
        ASSERT_NE(edit, nullptr) << c.edit;
        ASSERT_EQ(edit->text(), QString::fromUtf8(c.value)) << c.edit;
        // With the cursor at 0 the edit shows its text from the start.
        edit->setCursorPosition(0);
        // From the start, the text's end lies within the edit.
        const int inner = edit->width() - edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 3;
        EXPECT_EQ(edit->cursorPositionAt(QPoint(inner, edit->height() / 2)), edit->text().size())
            << c.edit << ": " << edit->width() << " px";
    }
    for (const char* party : {"Auftraggeber", "Anspruchsteller"}) {
        const QString title = QString::fromLatin1(party);
        const QList<QGroupBox*> boxes = window->page(QStringLiteral("TBS_Auftraggeber"))->findChildren<QGroupBox*>();
        EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const QGroupBox* b) { return b->title() == title; }))
            << party;
    }
}

// The first window (16, 10, 1328 x 697) starts maximized where it would
// reach beyond the screen's free area, and at its own size elsewhere.
TEST(MainWindowStart, MaximizedOnlyOnAScreenTooSmallForTheFirstSize)
{
    const QRect first(16, 10, 1328, 697);
    const struct {
        QRect available;
        bool maximized;
    } cases[] = {
        {QRect(0, 27, 1280, 773), true},   // 1280 x 800 with a top panel
        {QRect(0, 0, 1280, 1024), true},   // too narrow only
        {QRect(0, 0, 1366, 720), true},    // 1366 x 768 with a panel: too low
        {QRect(0, 0, 1366, 740), false},
        {QRect(0, 32, 1920, 1048), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartsMaximized(first, c.available), c.maximized)
            << c.available.width() << " x " << c.available.height();
}

// The working window fits a 1280 x 800 screen, in our test font and in the
// larger one of a desktop (11 points): no page, shown with a report selected
// (the invoice page fills its boxes then), asks for more room, and the window
// keeps its size on every page.
TEST_F(MainWindowTest, TheWindowFitsA1280By800Screen)
{
    Database(base.mainDb())
        .exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Aktenzeichen, Rechnungsnummer, Druckdatum) "
                             "VALUES ('VG000117', 'AZ 2026/0815', 261114301, '2026-11-14')"));
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    const QFont testFont = QApplication::font();
    for (const qreal points : {testFont.pointSizeF(), 11.0}) {
        QFont font = testFont;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
        // Unlocked so the admin page's content is measured too.
        window->session().access.AdminUnlocked = true;
        // The footer page shows the footer drawing.
        const QDir templates(window->session().layout().templateFolder());
        ASSERT_TRUE(QDir().mkpath(templates.path()));
        QImage footer(400, 40, QImage::Format_RGB32);
        footer.fill(Qt::white);
        ASSERT_TRUE(footer.save(templates.filePath(QStringLiteral("Fusszeile.jpg"))));
        window->resize(1280, 800);
        window->show();
        QApplication::processEvents();
        QStringList tooLarge;
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            // Skips tab controls in other top-level windows.
            if (tabs->window() != window.get())
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                QWidget* page = tabs->widget(i);
                tabs->setTabVisible(i, true);  // the pages a user level or the modules hide too
                showTabPage(page);
                // The smallest size the layout asks for with this page shown.
                const QSize needed = window->minimumSizeHint();
                if (window->size() != QSize(1280, 800) || needed.width() > 1280 || needed.height() > 800)
                    tooLarge << QStringLiteral("%1: window %2 x %3, needs %4 x %5")
                                    .arg(page->objectName())
                                    .arg(window->width())
                                    .arg(window->height())
                                    .arg(needed.width())
                                    .arg(needed.height());
                // Resets the size after each page, so one page's growth does not hide the next
                // page's.
                window->resize(1280, 800);
            }
        }
        EXPECT_TRUE(tooLarge.isEmpty()) << points << " points:\n" << tooLarge.join(QStringLiteral("\n")).toStdString();
        // The next round starts a new window with the next font.
        window.reset();
    }
    // Restores the application font for the tests that follow.
    QApplication::setFont(testFont);
}

namespace {

// The row of `grid` whose `field` shows `value`; -1 when none does.
int rowOf(const QTableView* grid, const QString& field, const QString& value)
{
    // Field names are compared ignoring case; the grid's model is taken to be a TableModel.
    const auto* model = static_cast<const zav::ui::TableModel*>(grid->model());
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->fieldName(column).compare(field, Qt::CaseInsensitive) != 0)
            continue;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, column).data().toString() == value)
                return row;
    }
    return -1;
}

// Clicks (or double-clicks) with the mouse the cell of `field` in `row`.
void clickCell(QTableView* grid, int row, const QString& field, bool twice = false)
{
    // A field not found or a negative row fails the assertion and returns from this helper only.
    const auto* model = static_cast<const zav::ui::TableModel*>(grid->model());
    int column = 0;
    while (column < model->columnCount() && model->fieldName(column).compare(field, Qt::CaseInsensitive) != 0)
        ++column;
    ASSERT_LT(column, model->columnCount()) << field.toStdString();
    ASSERT_GE(row, 0) << field.toStdString();
    const QModelIndex index = model->index(row, column);
    // Scrolled into view first, so the visual rectangle lies inside the viewport.
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    // The second press of a double click comes as the double-click event alone.
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// One customer's three reports, the first paid by an assigned booking, the
// second with an unassigned booking that names its invoice number; Anna
// logged in and the window at 1280 x 800.
class BilledWindowTest : public MainWindowTest {
protected:
    // One customer, three reports with invoice numbers, one paid by an assigned booking and one
    // with an unassigned booking naming its invoice; Anna logs in and the window is shown at 1280
    // x 800.
    void startBilled()
    {
        Database db(base.mainDb());
        db.exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (1, 'Meier')"));
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Rechnungsnummer, Zahlunsstatus, "
                               "Forderung) VALUES ('GA000001', 1, 260301101, 1, 0), "
                               "('GA000002', 1, 260301102, 0, 500), ('GA000003', 1, 260301103, 0, 700)"));
        db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Verwendungszweck, "
                               "Buchungstext, Buchungsbetrag, Sollkonto, Habenkonto, ZTyp, Status, GAZuordnung) VALUES "
                               "('2026-03-05', '05.03.2026', 'RG 260301101', 'RG 260301101', '300,00', '1200', "
                               "'8400', 'ZE', 2, 'GA000001'), "
                               "('2026-03-06', '06.03.2026', 'RG 260301102', 'RG 260301102', '500,00', '1200', "
                               "'8400', 'ZE', 1, '')"));
        addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
        startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
        window->resize(1280, 800);
        window->show();
    }
    // The session's table of the given name.
    zav::db::Table& table(const zav::db::TableName& name) { return window->session().table(name); }
};

}  // namespace

// Whatever other pages do to the bookings, the bank page leaves the report
// lists whole: clicks through the customer's reports and the outgoing
// invoices, every page built, keep all three reports listed.
TEST_F(BilledWindowTest, TheReportListsStayWholeWhileOtherPagesMoveTheBookings)
{
    startBilled();
    zav::db::Table& reports = table(zav::db::kReports);
    zav::db::Table& bookings = table(zav::db::kBookings);

    showTabPage(window->page(QStringLiteral("TBS_Kundenliste")));
    auto* customers = window->findChild<QTableView*>(QStringLiteral("DBGrid1"));
    auto* customerReports = window->findChild<QTableView*>(QStringLiteral("DBGrid2"));
    clickCell(customers, 0, QStringLiteral("Nachname_Anspruchsteller_AST"));
    ASSERT_EQ(customerReports->model()->rowCount(), 3);
    for (const char* number : {"GA000001", "GA000002", "GA000003", "GA000001"}) {
        clickCell(customerReports, rowOf(customerReports, QStringLiteral("GutachtenNr"), QString::fromLatin1(number)),
                  QStringLiteral("GutachtenNr"));
        EXPECT_EQ(window->session().CurrentGutachtenNr, QString::fromLatin1(number));
        EXPECT_EQ(customerReports->model()->rowCount(), 3) << number;
    }
    // After the last click on the first report, the booking shown is its assigned one.
    EXPECT_EQ(bookings.value(QStringLiteral("GAZuordnung")).toString(), QStringLiteral("GA000001"));

    auto* invoices = window->findChild<QTableView*>(QStringLiteral("DBGrid16"));
    showTabPage(window->findChild<QWidget*>(QStringLiteral("TabSheet24")));
    ASSERT_EQ(invoices->model()->rowCount(), 3);
    for (const char* number : {"260301102", "260301101", "260301103", "260301102"}) {
        clickCell(invoices, rowOf(invoices, QStringLiteral("Rechnungsnummer"), QString::fromLatin1(number)),
                  QStringLiteral("Rechnungsnummer"));
        EXPECT_EQ(invoices->model()->rowCount(), 3) << number;
        EXPECT_EQ(reports.recordCount(), 3) << number;
    }
    // The unassigned booking that names the last invoice clicked is listed.
    EXPECT_EQ(bookings.recordCount(), 1);
    EXPECT_EQ(bookings.value(QStringLiteral("Buchungstext")).toString(), QStringLiteral("RG 260301102"));

    showTabPage(window->findChild<QWidget*>(QStringLiteral("Lexware_Buchungen")));
    showTabPage(window->page(QStringLiteral("TBS_Kundenliste")));
    EXPECT_EQ(customerReports->model()->rowCount(), 3);
}

// The booking list of the broker page is served by the handlers of the bank
// page's booking list: its keys show the booking's report, a click on an
// account opens the chooser, a double click removes a duplicate.
TEST_F(BilledWindowTest, TheBrokerPagesBookingsAnswerAsTheBankBookingsDo)
{
    Database(base.mainDb())
        .exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, "
                             "Buchungsbetrag, ZTyp, Status, GAZuordnung) VALUES "
                             "('2026-03-07', '07.03.2026', 'Miete', 'Miete', '-800,00', 'ZA', 1, ''), "
                             "('2026-03-07', '07.03.2026', 'Miete', 'Miete', '-800,00', 'ZA', 1, '')"));
    startBilled();
    zav::db::Table& reports = table(zav::db::kReports);
    zav::db::Table& bookings = table(zav::db::kBookings);
    zav::core::ClearFilterAndCount(bookings);
    showTabPage(window->page(QStringLiteral("TBS_Vermittler")));
    auto* grid = window->page(QStringLiteral("TBS_Vermittler"))->findChild<QTableView*>(QStringLiteral("DBGrid15"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), 4);

    // Row 1 holds the unassigned booking: no report is shown; Up to row 0 shows the report its
    // booking is assigned to.
    clickCell(grid, 1, QStringLiteral("Buchungstext"));
    EXPECT_EQ(reports.recordCount(), 0);  // the unassigned booking has no report
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Up);
    ASSERT_EQ(reports.recordCount(), 1);
    EXPECT_EQ(reports.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000001"));

    auto* chooser = window->findChild<QTableView*>(QStringLiteral("DBGrid_KR"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isHidden());
    // A click on the account column opens the account chooser.
    clickCell(grid, 0, QStringLiteral("Sollkonto"));
    EXPECT_FALSE(chooser->isHidden());

    // The duplicate question names the count, here 2; Yes removes one copy.
    dialogs.expectMessage(zav::billing::kDuplicateQuestion.arg(2), zav::billing::kDuplicateCaption, Buttons::YesNo,
                          Answer::Yes);
    clickCell(grid, rowOf(grid, QStringLiteral("Buchungstext"), QStringLiteral("Miete")), QStringLiteral("Buchungstext"),
              true);
    dialogs.verify();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Buchungen_Lexware WHERE Buchungstext = 'Miete'")), 1);
    EXPECT_EQ(grid->model()->rowCount(), 1);  // the list shows the remaining copy
}

// Clicks with the mouse the title of the column `field` of `grid`.
void clickTitle(QTableView* grid, const QString& field)
{
    const auto* model = static_cast<const zav::ui::TableModel*>(grid->model());
    int column = 0;
    while (column < model->columnCount() && model->fieldName(column) != field)
        ++column;
    ASSERT_LT(column, model->columnCount()) << field.toStdString();
    const QHeaderView* header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
}

// The report list of "Bankbuchungen" has its own quick search on the page from
// the start: a title click names the column, typing lists the reports that
// contain the text anywhere and makes the first the current one.
TEST_F(BilledWindowTest, TheBankBookingsReportListSearchesThroughItsOwnEdit)
{
    startBilled();
    // No delay before the search starts.
    window->searchPanel->setScanDelay(0);
    QWidget* page = window->findChild<QWidget*>(QStringLiteral("Lexware_Buchungen"));
    ASSERT_NE(page, nullptr);
    showTabPage(page);
    auto* reports = page->findChild<QTableView*>(QStringLiteral("DBGrid23"));
    auto* edit = page->findChild<QLineEdit*>(QStringLiteral("SuchEditFeld3"));
    auto* label = page->findChild<QLabel*>(QStringLiteral("Label187"));
    ASSERT_NE(reports, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Suche nach"));
    // In the row of the manual check, above the report list.
    auto* check = page->findChild<QWidget*>(QStringLiteral("DBEdit183"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(edit->mapTo(page, QPoint(0, edit->height() / 2)).y() / 8,
              check->mapTo(page, QPoint(0, check->height() / 2)).y() / 8);
    EXPECT_LT(edit->mapTo(page, QPoint(0, 0)).y(), reports->mapTo(page, QPoint(0, 0)).y());

    // Unfiltered, so all three reports are listed before the search.
    table(zav::db::kReports).setFiltered(false);
    ASSERT_EQ(reports->model()->rowCount(), 3);
    clickTitle(reports, QStringLiteral("GutachtenNr"));
    EXPECT_EQ(label->text(), QStringLiteral("GA Nr."));
    EXPECT_EQ(window->session().search.QuickSearchColumn, QStringLiteral("GutachtenNr"));
    QTest::keyClicks(edit, QStringLiteral("0003"));
    QElapsedTimer timer;
    timer.start();
    // Waits at most five seconds, handling events, until the search is done.
    while (window->searchPanel->isSearching() && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(window->searchPanel->isSearching());
    ASSERT_EQ(reports->model()->rowCount(), 1);
    EXPECT_EQ(table(zav::db::kReports).value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000003"));
    EXPECT_EQ(window->session().CurrentGutachtenNr, QStringLiteral("GA000003"));
}

namespace {

// The rows of `grid` as the values of `field`, top to bottom.
QStringList columnOf(const QTableView* grid, const QString& field)
{
    // Collects the column's values of every row, from top to bottom.
    const auto* model = static_cast<const zav::ui::TableModel*>(grid->model());
    QStringList values;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->fieldName(column) != field)
            continue;
        for (int row = 0; row < model->rowCount(); ++row)
            values << model->index(row, column).data().toString();
    }
    return values;
}

// Each column as "field/title", so two grids compare by field and caption alike.
QStringList fieldsOf(const QTableView* grid)
{
    const auto* model = static_cast<const zav::ui::TableModel*>(grid->model());
    QStringList fields;
    for (int column = 0; column < model->columnCount(); ++column)
        fields << model->fieldName(column) + u'/' + model->headerData(column, Qt::Horizontal).toString();
    return fields;
}

}  // namespace

// "Ausgangsrechnungen" shows the history of the report clicked in the invoice
// list, in the columns of the status page's event grid; "Neu" adds an event of
// the type chosen on the status page, and a click on an event lists its documents.
TEST_F(BilledWindowTest, TheInvoicePageShowsTheReportsHistoryAndAddsEventsOfTheChosenType)
{
    {
        Database db(base.mainDb());
        db.exec(QStringLiteral("INSERT INTO Regulierungsverlauf (id, GutachtenNr, Ereignis, Typ, Erledigt) VALUES "
                               "(41, 'GA000002', 'Anruf Versicherung', 'Sonstiges', 0), "
                               "(42, 'GA000003', 'Mahnung 1', 'Mahnung', 0)"));
        db.exec(QStringLiteral("INSERT INTO Dokumente (id, Dokumentpfad) VALUES (41, '/akte/anruf.pdf'), "
                               "(42, '/akte/mahnung.pdf')"));
    }
    startBilled();
    // A fixed clock, so the new event's date is known.
    window->session().clock = [] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); };
    window->session().database().exec(QStringLiteral(
        "UPDATE gafelder1 SET Vorname_Anspruchsteller_AST = 'Eva', Nachname_Anspruchsteller_AST = 'Meier'"));
    table(zav::db::kReports).reopen();
    QWidget* page = window->findChild<QWidget*>(QStringLiteral("TabSheet24"));
    ASSERT_NE(page, nullptr);
    showTabPage(page);
    auto* invoices = page->findChild<QTableView*>(QStringLiteral("DBGrid16"));
    auto* events = page->findChild<QTableView*>(QStringLiteral("DBGrid51"));
    auto* add = page->findChild<QPushButton*>(QStringLiteral("BitBtn34"));
    auto* statusEvents = window->findChild<QTableView*>(QStringLiteral("DBGrid4"));
    ASSERT_NE(events, nullptr);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(statusEvents, nullptr);
    EXPECT_TRUE(events->isVisible());
    EXPECT_EQ(add->text(), QStringLiteral("Neu"));
    // The same fields and titles as the status page's event grid.
    EXPECT_EQ(fieldsOf(events), fieldsOf(statusEvents));

    // Invoice 260301102 belongs to GA000002, whose one event is listed.
    clickCell(invoices, rowOf(invoices, QStringLiteral("Rechnungsnummer"), QStringLiteral("260301102")),
              QStringLiteral("Rechnungsnummer"));
    EXPECT_EQ(columnOf(events, QStringLiteral("Ereignis")), QStringList{QStringLiteral("Anruf Versicherung")});
    // Editable where it stands on an event of the report shown.
    EXPECT_NE(events->editTriggers(), QAbstractItemView::NoEditTriggers);

    auto* types = window->findChild<QComboBox*>(QStringLiteral("CB_RegulierungDocType"));
    ASSERT_NE(types, nullptr);
    const int reminder = types->findText(QStringLiteral("1=Mahnung"));
    ASSERT_GE(reminder, 0);
    types->setCurrentIndex(reminder);
    add->click();
    ASSERT_EQ(events->model()->rowCount(), 2);
    // The one event with an ID above the two inserted is the new one.
    QSqlQuery added = Database(base.mainDb())
                          .exec(QStringLiteral("SELECT GutachtenNr, Typ, Ansprechpartner, Datum, Erledigt, id "
                                               "FROM Regulierungsverlauf WHERE id > 42"));
    ASSERT_TRUE(added.next());
    EXPECT_EQ(added.value(0).toString(), QStringLiteral("GA000002"));
    EXPECT_EQ(added.value(1).toString(), QStringLiteral("Mahnung"));
    EXPECT_EQ(added.value(2).toString(), QStringLiteral("Eva Meier"));
    EXPECT_EQ(added.value(3).toString().left(10), QStringLiteral("2026-03-20"));
    EXPECT_EQ(added.value(4).toInt(), 0);
    const QString newEvent = added.value(5).toString();
    EXPECT_FALSE(added.next());

    // The new event has no document; event 41 has the one document stored under ID 41.
    zav::db::Table& documents = table(zav::db::kHistoryDocuments);
    clickCell(events, rowOf(events, QStringLiteral("id"), newEvent), QStringLiteral("Ereignis"));
    EXPECT_EQ(documents.recordCount(), 0);
    clickCell(events, rowOf(events, QStringLiteral("id"), QStringLiteral("41")), QStringLiteral("Ereignis"));
    ASSERT_EQ(documents.recordCount(), 1);
    EXPECT_EQ(documents.value(QStringLiteral("Dokumentpfad")).toString(), QStringLiteral("/akte/anruf.pdf"));
}

// Right after the start, before any report is clicked, the invoice page's
// item grid lists the current report's items only, those "Nebenkosten" sums.
TEST_F(BilledWindowTest, TheInvoicePageListsOnlyTheCurrentReportsItemsFromTheStart)
{
    Database(base.mainDb())
        .exec(QStringLiteral("INSERT INTO Rechnungsdetails (Rechnungsnummer, Artikelbeschreibung, Summe_pos) VALUES "
                             "(260301102, 'Fotos GA000002', 20), (260301101, 'Porto GA000001', 5), "
                             "(260301103, 'Fotos GA000003', 10), (260301101, 'Fotos GA000001', 30)"));
    startBilled();
    showTabPage(window->page(QStringLiteral("TBS_Rechnung")));
    auto* items = window->findChild<QTableView*>(QStringLiteral("DBGrid56"));
    auto* sum = window->findChild<QLabel*>(QStringLiteral("LB_NBK_Betrag"));
    ASSERT_NE(items, nullptr);
    ASSERT_NE(sum, nullptr);
    const QString report = table(zav::db::kReports).value(QStringLiteral("GutachtenNr")).toString();
    ASSERT_EQ(report, QStringLiteral("GA000001"));
    EXPECT_EQ(columnOf(items, QStringLiteral("Artikelbeschreibung")),
              (QStringList{QStringLiteral("Porto GA000001"), QStringLiteral("Fotos GA000001")}));
    EXPECT_EQ(sum->text(), QStringLiteral("35"));

    // So after a logic run that reopens the report table.
    zav::core::ClearFilterAndCount(table(zav::db::kInvoiceItems));
    table(zav::db::kReports).reopen();
    EXPECT_EQ(columnOf(items, QStringLiteral("Artikelbeschreibung")),
              (QStringList{QStringLiteral("Porto GA000001"), QStringLiteral("Fotos GA000001")}));
}

// A key let go of in the invoice page's history refuses an event without a
// report number (a row begun in the grid) and says to use the button.
TEST_F(BilledWindowTest, AKeyOnAnEventWithoutReportInTheInvoicePagesHistorySendsTheUserToTheButton)
{
    Database(base.mainDb())
        .exec(QStringLiteral("INSERT INTO Regulierungsverlauf (GutachtenNr, Ereignis, Typ, Erledigt) VALUES "
                             "('GA000002', 'Anruf', 'Sonstiges', 0), ('', 'begonnen', '', 0)"));
    startBilled();
    QWidget* page = window->findChild<QWidget*>(QStringLiteral("TabSheet24"));
    ASSERT_NE(page, nullptr);
    showTabPage(page);
    auto* events = page->findChild<QTableView*>(QStringLiteral("DBGrid51"));
    ASSERT_NE(events, nullptr);
    // Unfiltered, so both events are listed.
    zav::core::ClearFilterAndCount(table(zav::db::kSettlementHistory));

    clickCell(events, rowOf(events, QStringLiteral("Ereignis"), QStringLiteral("Anruf")), QStringLiteral("Ereignis"));
    events->setFocus();
    QTest::keyClick(events, Qt::Key_Right);  // an event of a report: nothing to say
    dialogs.verify();

    clickCell(events, rowOf(events, QStringLiteral("Ereignis"), QStringLiteral("begonnen")),
              QStringLiteral("Ereignis"));
    dialogs.expectMessage(QStringLiteral("Bitte benutzen Sie die Schaltfläche >>Ereignis hinzufügen<< "),
                          QStringLiteral("Kein Zugriff "));
    QTest::keyClick(events, Qt::Key_Right);
    dialogs.verify();
}

// The invoice number beside the report's pages: a double click draws one for a report without.
TEST_F(MainWindowTest, TheReportTabsInvoiceNumberIsDrawnByADoubleClick)
{
    Database(base.mainDb()).exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES "
                                                "('GA000009', 0)"));
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    window->session().clock = [] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); };
    auto* edit = window->page(QStringLiteral("TBS_Gutachten"))->findChild<QLineEdit*>(QStringLiteral("DBEdit54"));
    ASSERT_NE(edit, nullptr);
    // The edit's parent is the report tab's corner widget.
    EXPECT_EQ(window->PageControl2->cornerWidget(), edit->parentWidget());
    EXPECT_EQ(edit->maxLength(), 12);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    dialogs.expectMessage(QStringLiteral("Ungültige Rechnungsnummer oder es wurde dieses Gutachten bisher keine "
                                         "Rechnungsnummer vergeben. Soll eine neue Rechnungsnummer zugeordnet werden ?"),
                          QStringLiteral("0"), Buttons::YesNo, Answer::Yes);
    QTest::mouseDClick(edit, Qt::LeftButton);
    dialogs.verify();
    EXPECT_EQ(count(QStringLiteral("SELECT Rechnungsnummer FROM gafelder1 WHERE GutachtenNr = 'GA000009'")),
              260320301);
    EXPECT_EQ(edit->text(), QStringLiteral("260320301"));
}

// The test tab's report list is painted and clicked as the outgoing-invoice list.
TEST_F(BilledWindowTest, TheTestTabsReportListAnswersAsTheInvoiceList)
{
    startBilled();
    auto* grid = window->findChild<QTableView*>(QStringLiteral("DBGrid62"));
    auto* invoices = window->findChild<QTableView*>(QStringLiteral("DBGrid16"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(invoices, nullptr);
    EXPECT_EQ(typeid(*grid->itemDelegate()), typeid(*invoices->itemDelegate()));
    showTabPage(grid);
    ASSERT_TRUE(grid->isVisible());
    clickCell(grid, rowOf(grid, QStringLiteral("Rechnungsnummer"), QStringLiteral("260301102")),
              QStringLiteral("Rechnungsnummer"));
    EXPECT_EQ(window->session().CurrentGutachtenNr, QStringLiteral("GA000002"));
    zav::db::Table& bookings = table(zav::db::kBookings);
    EXPECT_EQ(bookings.recordCount(), 1);
    EXPECT_EQ(bookings.value(QStringLiteral("Buchungstext")).toString(), QStringLiteral("RG 260301102"));
}

// The invoice list's title click shows its own quick-search edit; a new date range hides it again.
TEST_F(BilledWindowTest, TheInvoiceListsQuickSearchComesWithATitleClickAndGoesWithTheDates)
{
    startBilled();
    auto* invoices = window->findChild<QTableView*>(QStringLiteral("DBGrid16"));
    showTabPage(invoices);
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("SuchEditFeld2"));
    auto* label = window->findChild<QLabel*>(QStringLiteral("Label185"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(edit->isVisible());
    const auto* model = static_cast<const zav::ui::TableModel*>(invoices->model());
    int column = 0;
    while (model->fieldName(column) != QStringLiteral("Rechnungsnummer"))
        ++column;
    const QHeaderView* header = invoices->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Rechnungs-Nr"));
    window->findChild<QDateEdit*>(QStringLiteral("DateTimePicker3"))->setDate(QDate(2026, 1, 2));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(label->isVisible());
}

namespace {

// The captions of the tabs the user sees, joined by "|".
std::string shownTabs(const QTabWidget* control)
{
    // Only tabs visible to the user, joined by "|".
    QStringList captions;
    for (int i = 0; i < control->count(); ++i) {
        if (control->isTabVisible(i))
            captions << control->tabText(i);
    }
    return captions.join(u'|').toStdString();
}

}  // namespace

// The program puts nothing on "Mahnungen", "Rechnungen" and "Verwaltung": a new
// base does not offer them, and the administrator shows them under "Haupt-Module".
TEST_F(MainWindowTest, ANewBaseHidesTheEmptyPagesUntilTheAdministratorShowsThem)
{
    addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    startAs(QStringLiteral("Anna"), QStringLiteral("pw"));
    EXPECT_EQ(shownTabs(window->PageControl1),
              "Kundenliste|Gutachten|Texte|Rechnungsprüfung|Konfiguration|Test|Werkstatt|Verlauf|Tools");

    ASSERT_TRUE(SetAdminPassword(window->session(), QStringLiteral("geheim")));
    pressKey(Qt::Key_F11);
    window->PANEL_Passwort->ED_Passwort->setText(QStringLiteral("geheim"));
    window->PANEL_Passwort->BBT_PasswortSenden->click();
    ModuleEditorPanel* modules = window->adminPage->TBS_Module;
    modules->BBT_ShowModules->click();
    for (const char* page : {"TBS_Mahnungen", "TBS_Rechnungen", "TBS_Verwaltung"}) {
        auto* box = modules->findChild<QCheckBox*>(QStringLiteral("MOD_") + QString::fromLatin1(page));
        ASSERT_NE(box, nullptr) << page;
        // Each of the three starts unticked in the editor.
        EXPECT_FALSE(box->isChecked()) << page;
        box->setChecked(true);
    }
    modules->BBT_SaveConfig->click();
    EXPECT_EQ(shownTabs(window->PageControl1), "Kundenliste|Gutachten|Mahnungen|Texte|Rechnungsprüfung|Konfiguration|"
                                               "Rechnungen|Test|Werkstatt|Verlauf|Verwaltung|Admin|Tools");
    EXPECT_EQ(ReadTabFlags(window->session().system(), QStringLiteral("X5")), QString(13, u'1'));
}

namespace {

// Reports printed and bookings dated on 05.03.2026 and 20.11.2026, open and
// not doubtful; the clock on 20.03.2026; Anna logged in, the window shown and active.
class TypedDateTest : public MainWindowTest {
protected:
    // Two reports and two bookings, a fixed clock set after open() but before the branch choice,
    // and the window shown and active so that clicks give focus.
    void start()
    {
        Database db(base.mainDb());
        db.exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (1, 'Meier')"));
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Rechnungsnummer, Druckdatum, "
                               "Zahlunsstatus, Forderung_zweifelhaft, Forderung) VALUES "
                               "('GA000001', 1, 260305101, '2026-03-05', 0, 0, 100), "
                               "('GA000002', 1, 261120101, '2026-11-20', 0, 0, 200)"));
        db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Buchungstext, "
                               "Buchungsbetrag, ZTyp, Status, GAZuordnung) VALUES "
                               "('2026-03-05', '05.03.2026', 'RG 260305101', '100,00', 'ZE', 1, ''), "
                               "('2026-11-20', '20.11.2026', 'RG 261120101', '200,00', 'ZE', 1, '')"));
        addUser(QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
        open();
        window->session().clock = [] { return QDateTime(QDate(2026, 3, 20), QTime(9, 0)); };
        expectLogin(QStringLiteral("Anna"), QStringLiteral("pw"));
        choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Test"));
        dialogs.verify();
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Finds a date picker of the window by object name.
    QDateEdit* picker(const char* name) const { return window->findChild<QDateEdit*>(QString::fromLatin1(name)); }
    zav::db::Table& table(const zav::db::TableName& name) { return window->session().table(name); }

    // Clicks the character `at` of the picker's text, as a user aiming at the
    // day (0), the month (3) or the year (6), and types `keys` into the picker.
    static void typeInto(QDateEdit* picker, int at, const QString& keys)
    {
        auto* text = picker->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        int x = 0;
        while (x < text->width() && text->cursorPositionAt(QPoint(x, text->height() / 2)) < at)
            ++x;
        ASSERT_LT(x, text->width()) << picker->objectName().toStdString();
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x + 1, text->height() / 2));
        ASSERT_TRUE(picker->hasFocus()) << picker->objectName().toStdString();
        QTest::keyClicks(picker, keys);
    }

    // The picker's date as the German form shows it.
    static QString shown(const QDateEdit* picker) { return picker->date().toString(QStringLiteral("dd.MM.yyyy")); }
};

// How the typing is ended: Return, leaving the field, or Escape.
enum class End { Enter, Leave, Escape };

// Chooses the item `text` (without its "&" and shortcut) of the next context
// menu as it is shown, and closes the menu; `chosen` gets the item's full text.
class MenuChooser final : public QObject {
public:
    // Watches the whole application from construction; the filter removes itself at the first menu
    // shown.
    MenuChooser(QString text, QString& chosen) : m_text(std::move(text)), m_chosen(chosen)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a menu's Show event is acted on; every event is passed on unchanged.
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || event->type() != QEvent::Show)
            return false;
        qApp->removeEventFilter(this);
        for (QAction* action : menu->actions()) {
            // Compares the text before the tab, which holds the shortcut, with its "&" markers
            // removed.
            if (action->text().section(u'\t', 0, 0).remove(u'&') == m_text) {
                m_chosen = action->text();
                action->trigger();
                break;
            }
        }
        // Queued, so the close runs once the menu's own event loop has started.
        QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
        return false;
    }

private:
    QString m_text;
    QString& m_chosen;
};

}  // namespace

// Dates typed the German way into the date filters of "Ausgangsrechnungen"
// (DateTimePicker3 and 4) and "Bankbuchungen" (DateTimePicker1 and 2): the
// list is filtered once, when Enter or leaving the field ends the typing, by
// the date typed; a two-digit year is read near the session's day (at most 20
// years ahead), "D.M." in the year shown; half a date or one the calendar
// lacks brings the last date back and filters nothing.
TEST_F(TypedDateTest, TheDateFiltersTakeDatesTypedTheGermanWay)
{
    start();
    // Open claims that are not doubtful, so that both reports can be listed.
    auto* open = window->findChild<QCheckBox*>(QStringLiteral("CheckBoxOffen"));
    auto* doubtful = window->findChild<QCheckBox*>(QStringLiteral("CheckBoxZweifelhaft"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(doubtful, nullptr);
    showTabPage(open);
    open->click();
    doubtful->click();
    ASSERT_TRUE(open->isChecked());
    ASSERT_FALSE(doubtful->isChecked());

    struct Pair {
        QDateEdit* from;
        QDateEdit* to;
        const zav::db::Table& listed;
    };
    // Each pair: the from-picker, the to-picker, and the table their dates filter.
    const Pair pairs[] = {
        {picker("DateTimePicker3"), picker("DateTimePicker4"), table(zav::db::kReports)},
        {picker("DateTimePicker1"), picker("DateTimePicker2"), table(zav::db::kBookings)},
    };
    struct Case {
        const char* name;
        bool from;  // into the from-date, else into the to-date
        int at;     // 0 day, 3 month, 6 year
        const char* keys;
        const char* typing;  // what the field shows before the end
        End end;
        const char* date;  // the picker's date then
        // With the clock's year, a short year up to 20 years ahead stays in the century, one more
        // falls into the century before: the "46" and "47" cases show the boundary.
        bool filtered;
        int listed;  // of the two dated 05.03.2026 and 20.11.2026
    } cases[] = {
        {"the day clicked, a whole date", true, 0, "20.11.2026", "20.11.2026", End::Enter, "20.11.2026", true, 1},
        {"without dots", true, 0, "20112026", "20.11.2026", End::Enter, "20.11.2026", true, 1},
        {"short day and month, short year", true, 0, "5.3.26", "5.3.26", End::Enter, "05.03.2026", true, 2},
        {"short year", false, 0, "05.03.26", "05.03.26", End::Enter, "05.03.2026", true, 1},
        {"short day and month", false, 0, "5.3.2026", "5.3.2026", End::Enter, "05.03.2026", true, 1},
        {"without dots, short year", false, 0, "050326", "05.03.26", End::Enter, "05.03.2026", true, 1},
        {"the month clicked", true, 3, "11", "01.11", End::Enter, "01.11.2026", true, 1},
        {"the year clicked, two digits", false, 6, "25", "31.12.25", End::Enter, "31.12.2025", true, 0},
        {"the year clicked, the century before", false, 6, "99", "31.12.99", End::Enter, "31.12.1999", true, 0},
        {"a short year of the century before", true, 0, "1.1.85", "1.1.85", End::Enter, "01.01.1985", true, 2},
        {"a short year 20 years ahead", false, 0, "1.1.46", "1.1.46", End::Enter, "01.01.2046", true, 2},
        {"a short year 21 years ahead", false, 0, "1.1.47", "1.1.47", End::Enter, "01.01.1947", true, 0},
        {"day and month, the year shown", true, 0, "20.11.", "20.11.", End::Enter, "20.11.2026", true, 1},
        {"day and month, leaving the field", false, 0, "5.3.", "5.3.", End::Leave, "05.03.2026", true, 1},
        {"the month clicked, month and year", true, 3, "3.26", "01.3.26", End::Enter, "01.03.2026", true, 2},
        {"leaving the field", false, 0, "20.11.2026", "20.11.2026", End::Leave, "20.11.2026", true, 2},
        {"a digit taken back", true, 0, "20.11.20277\b\b6", "20.11.2026", End::Enter, "20.11.2026", true, 1},
        {"a day February lacks", true, 0, "31.02.2026", "31.02.2026", End::Enter, "01.01.2026", false, 2},
        {"a thirteenth month", false, 3, "13", "31.13", End::Enter, "31.12.2026", false, 2},
        {"a year of three digits", true, 0, "20.11.202", "20.11.202", End::Enter, "01.01.2026", false, 2},
        {"a year of five digits", true, 0, "20.11.20266", "20.11.20266", End::Enter, "01.01.2026", false, 2},
        {"a day and a dot", false, 0, "20.", "20.", End::Enter, "20.12.2026", true, 2},
        {"two dots and nothing between them", true, 0, "20..2026", "20..2026", End::Enter, "01.01.2026", false, 2},
        {"more parts than a date has", false, 3, "11.2026.5", "31.11.2026.5", End::Enter, "31.12.2026", false, 2},
        {"Escape", true, 0, "20.11.2026", "20.11.2026", End::Escape, "01.01.2026", false, 2},
    };
    for (const Pair& pair : pairs) {
        ASSERT_NE(pair.from, nullptr);
        ASSERT_NE(pair.to, nullptr);
        showTabPage(pair.from);
        for (const Case& c : cases) {
            SCOPED_TRACE(pair.from->objectName().toStdString() + ": " + c.name);
            pair.from->setDate(QDate(2026, 1, 1));
            pair.to->setDate(QDate(2026, 12, 31));
            // Both dates reset and both rows listed before each case.
            ASSERT_EQ(pair.listed.recordCount(), 2);
            QDateEdit* picker = c.from ? pair.from : pair.to;
            const QString before = shown(picker);
            int filtered = 0;
            // Counts date changes; each change filters once.
            const auto counting = QObject::connect(picker, &QDateEdit::dateChanged, [&filtered] { ++filtered; });
            typeInto(picker, c.at, QString::fromLatin1(c.keys));
            // The field shows what was typed, and nothing else happens while typing.
            EXPECT_EQ(picker->findChild<QLineEdit*>()->text(), QString::fromLatin1(c.typing));
            EXPECT_EQ(filtered, 0);
            EXPECT_EQ(shown(picker), before);
            EXPECT_EQ(pair.listed.recordCount(), 2);
            switch (c.end) {
            case End::Enter:
                QTest::keyClick(picker, Qt::Key_Return);
                break;
            case End::Escape:
                QTest::keyClick(picker, Qt::Key_Escape);
                break;
            case End::Leave:
                (c.from ? pair.to : pair.from)->setFocus(Qt::MouseFocusReason);
                ASSERT_FALSE(picker->hasFocus());
                break;
            }
            QObject::disconnect(counting);
            EXPECT_EQ(shown(picker), QString::fromLatin1(c.date));
            EXPECT_EQ(picker->findChild<QLineEdit*>()->text(), QString::fromLatin1(c.date));
            EXPECT_EQ(filtered, c.filtered ? 1 : 0);
            EXPECT_EQ(pair.listed.recordCount(), c.listed);
        }
    }
}

// Text pasted into the same date filters, by Ctrl+V, the context menu's
// "Einfügen" or a drop, is read as if typed from the day on and ended at once:
// a date the calendar has filters once, anything else brings the last date
// back and filters nothing.
TEST_F(TypedDateTest, PastedTextIsReadAsTypedText)
{
    start();
    auto* open = window->findChild<QCheckBox*>(QStringLiteral("CheckBoxOffen"));
    auto* doubtful = window->findChild<QCheckBox*>(QStringLiteral("CheckBoxZweifelhaft"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(doubtful, nullptr);
    showTabPage(open);
    open->click();
    doubtful->click();
    // The context menu in German, as the program shows it.
    QTranslator german;
    // The Qt base translations for German, so the menu item reads "Einfügen"; the assertion
    // requires them to be installed.
    ASSERT_TRUE(german.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&german);
    // Removes the translator at the end of the scope, also after a failed assertion.
    const auto english = qScopeGuard([&german] { QCoreApplication::removeTranslator(&german); });

    struct Pair {
        QDateEdit* from;
        QDateEdit* to;
        const zav::db::Table& listed;
    };
    const Pair pairs[] = {
        {picker("DateTimePicker3"), picker("DateTimePicker4"), table(zav::db::kReports)},
        {picker("DateTimePicker1"), picker("DateTimePicker2"), table(zav::db::kBookings)},
    };
    // How the text reaches the picker.
    enum class By { Keys, Menu, Drop };
    struct Case {
        const char* name;
        By by;
        bool from;          // into the from-date (01.01.2026), else into the to-date (31.12.2026)
        const char* typed;  // typed at the day before the paste
        bool whole;         // the whole text selected (Ctrl+A) before the paste
        const char* pasted;
        const char* date;  // the picker's date then
        bool filtered;
        int listed;  // of the two dated 05.03.2026 and 20.11.2026
    } cases[] = {
        {"Ctrl+V, a whole date", By::Keys, true, "", false, "20.11.2026", "20.11.2026", true, 1},
        {"Ctrl+V, a short year of the century before", By::Keys, true, "", false, "1.1.85", "01.01.1985", true, 2},
        {"Ctrl+V, blanks around", By::Keys, false, "", false, " 5.3.26 ", "05.03.2026", true, 1},
        {"Ctrl+V while typing", By::Keys, false, "20.1", false, "5.3.26", "05.03.2026", true, 1},
        {"Ctrl+V over the whole text, a day February lacks", By::Keys, true, "", true, "29.02.2023", "01.01.2026",
         false, 2},
        {"Ctrl+V, a date with a time", By::Keys, true, "", false, "20.11.2026 10:00", "01.01.2026", false, 2},
        {"Einfügen, a whole date", By::Menu, true, "", false, "20.11.2026", "20.11.2026", true, 1},
        {"Einfügen, a day February lacks", By::Menu, false, "", false, "29.02.2023", "31.12.2026", false, 2},
        {"Einfügen, day and month", By::Menu, false, "", false, "5.3.", "05.03.2026", true, 1},
        {"Einfügen over the whole text, a short year", By::Menu, false, "", true, "31.12.99", "31.12.1999", true, 0},
        {"Einfügen, the date shown", By::Menu, true, "", false, "01.01.2026", "01.01.2026", false, 2},
        {"a drop, without dots", By::Drop, false, "", false, "050326", "05.03.2026", true, 1},
        {"a drop, no date", By::Drop, true, "", false, "RG 261120101", "01.01.2026", false, 2},
        {"a drop, a short year of the century before", By::Drop, false, "", false, "31.12.99", "31.12.1999", true, 0},
        {"a drop, half a date", By::Drop, true, "", false, "20.11.202", "01.01.2026", false, 2},
    };
    for (const Pair& pair : pairs) {
        ASSERT_NE(pair.from, nullptr);
        ASSERT_NE(pair.to, nullptr);
        showTabPage(pair.from);
        for (const Case& c : cases) {
            SCOPED_TRACE(pair.from->objectName().toStdString() + ": " + c.name);
            pair.from->setDate(QDate(2026, 1, 1));
            pair.to->setDate(QDate(2026, 12, 31));
            ASSERT_EQ(pair.listed.recordCount(), 2);
            QDateEdit* picker = c.from ? pair.from : pair.to;
            auto* text = picker->findChild<QLineEdit*>();
            // Clicks at the day and types the case's text, which is empty in most cases.
            typeInto(picker, 0, QString::fromLatin1(c.typed));
            if (c.whole)
                QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
            const QString pasted = QString::fromLatin1(c.pasted);
            // The clipboard holds the text Ctrl+V and the menu paste.
            QGuiApplication::clipboard()->setText(pasted);
            int filtered = 0;
            const auto counting = QObject::connect(picker, &QDateEdit::dateChanged, [&filtered] { ++filtered; });
            switch (c.by) {
            case By::Keys:
                QTest::keyClick(picker, Qt::Key_V, Qt::ControlModifier);
                break;
            case By::Menu: {
                QString chosen;
                MenuChooser chooser(QStringLiteral("Einfügen"), chosen);
                const QPoint at(4, text->height() / 2);
                QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, text->mapToGlobal(at));
                QApplication::sendEvent(text, &menuEvent);
                EXPECT_FALSE(chosen.isEmpty());
                // The menu took the window's activation; clicks in the next case need it back.
                window->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
                break;
            }
            case By::Drop: {
                QMimeData data;
                data.setText(pasted);
                const QPoint at(4, text->height() / 2);
                // The enter event must be accepted, or the drop would not be delivered.
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(text, &enter);
                EXPECT_TRUE(enter.isAccepted());
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(text, &drop);
                EXPECT_TRUE(drop.isAccepted());
                break;
            }
            }
            EXPECT_EQ(shown(picker), QString::fromLatin1(c.date));
            EXPECT_EQ(text->text(), QString::fromLatin1(c.date));
            EXPECT_EQ(filtered, c.filtered ? 1 : 0);
            EXPECT_EQ(pair.listed.recordCount(), c.listed);
            QObject::disconnect(counting);
        }
    }
}

// The report search by "Druckdatum" searches with the date of DTP_Search once a
// typed date is whole, never at each digit, and not at all for a wrong date.
TEST_F(TypedDateTest, TheReportSearchByDateTakesATypedDateWhenItIsWhole)
{
    start();
    showTabPage(window->page(QStringLiteral("TBS_Kundenliste")));
    auto* reports = window->findChild<QTableView*>(QStringLiteral("DBGrid2"));
    QDateEdit* search = picker("DTP_Search");
    ASSERT_NE(reports, nullptr);
    ASSERT_NE(search, nullptr);
    QuickSearchPanel* panel = window->searchPanel;
    // No delay before the search starts.
    panel->setScanDelay(0);
    // Waits at most five seconds, handling events, until the search is done.
    const auto settle = [panel] {
        QElapsedTimer timer;
        timer.start();
        while (panel->isSearching() && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(panel->isSearching());
    };
    // Finds the print date's column, whose title is clicked.
    const auto* model = static_cast<const zav::ui::TableModel*>(reports->model());
    int column = 0;
    while (column < model->columnCount() && model->fieldName(column) != QStringLiteral("Druckdatum"))
        ++column;
    ASSERT_LT(column, model->columnCount());
    const QHeaderView* header = reports->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
    ASSERT_TRUE(search->isVisible());
    EXPECT_EQ(shown(search), QStringLiteral("20.03.2026"));

    zav::db::Table& listed = table(zav::db::kReports);
    struct Case {
        const char* keys;
        const char* date;
        bool searched;
        const char* found;  // the one report listed then
    } cases[] = {
        {"20.11.2026", "20.11.2026", true, "GA000002"},
        {"5.3.26", "05.03.2026", true, "GA000001"},
        {"31.02.2026", "05.03.2026", false, "GA000001"},
        {"20112026", "20.11.2026", true, "GA000002"},
        {"20.11.202", "20.11.2026", false, "GA000002"},
        {"5.3.", "05.03.2026", true, "GA000001"},
    };
    // The cases follow each other without a reset: "31.02.2026" is refused, so the date and the
    // report from the case before remain.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        int searched = 0;
        const auto counting = QObject::connect(search, &QDateEdit::dateChanged, [&searched] { ++searched; });
        typeInto(search, 0, QString::fromLatin1(c.keys));
        EXPECT_EQ(searched, 0);
        EXPECT_FALSE(panel->isSearching());
        QTest::keyClick(search, Qt::Key_Return);
        settle();
        QObject::disconnect(counting);
        EXPECT_EQ(shown(search), QString::fromLatin1(c.date));
        EXPECT_EQ(searched, c.searched ? 1 : 0);
        ASSERT_EQ(listed.recordCount(), 1);
        EXPECT_EQ(listed.value(QStringLiteral("GutachtenNr")).toString(), QString::fromLatin1(c.found));
    }
}

namespace {

// What moves the table between opening the input box on row A and "Speichern".
enum class Move {
    ClickOther,   // a click on row B of the page's grid
    Relogin,      // F12 with a known user, which re-reads `System`
    UnknownUser,  // F12 with an unknown name
    OtherProfile, // a click on another text profile, which filters A's block away
    Deleted,      // another workstation deletes A
};

// One case: which box, what moves the table, and whether the save goes through.
struct MovedRowCase {
    const char* name;
    bool heading;  // the text-block heading's box, else the mail entry's
    Move move;
    bool saved;    // A changed; else the save is refused and nothing changes
};

// gtest prints a parameter through a PrintTo found beside its type; this prints the case's name.
void PrintTo(const MovedRowCase& c, std::ostream* os)
{
    *os << c.name;
}

// Opened on row A, the input box saves into A whatever row is current when
// "Speichern" is pressed, or refuses when A is gone or filtered away: B and
// every other row stay, no row is added. For the mail entry B is a password
// row, which the box must never write.
class MovedRowTest : public MainWindowTest, public ::testing::WithParamInterface<MovedRowCase> {
protected:
    // Every row of `table` as "ID: column=value, ..." in ID order; the row
    // `id` with `change` applied.
    QStringList rowsOf(const QString& table, qlonglong id = 0, const QVariantMap& change = {})
    {
        // Reads the table through its own connection, in ID order, with NULL spelled out.
        Database db(base.mainDb());
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY ID").arg(table));
        QStringList rows;
        while (q.next()) {
            const QSqlRecord record = q.record();
            const qlonglong rowId = record.value(QStringLiteral("ID")).toLongLong();
            QStringList values;
            for (int c = 0; c < record.count(); ++c) {
                const QString column = record.fieldName(c);
                // The row whose ID is `id` takes its columns from `change`, giving the state
                // expected after the save.
                const QVariant value = rowId == id && change.contains(column) ? change[column] : record.value(c);
                values << column + u'=' + (value.isNull() ? QStringLiteral("NULL") : value.toString());
            }
            rows << QString::number(rowId) + QStringLiteral(": ") + values.join(QStringLiteral(", "));
        }
        return rows;
    }

    // Clicks the row of `grid` showing `firstCell`, where the open input box
    // does not cover it, as the user would.
    void click(QTableView* grid, const QString& firstCell)
    {
        // The input box's area in window coordinates, empty when no box is shown.
        QAbstractItemModel* model = grid->model();
        const auto* box = window->findChild<QGroupBox*>(QStringLiteral("UserInputBox"));
        const QRect covered = box && box->isVisible()
                                  ? QRect(box->mapTo(window.get(), QPoint(0, 0)), box->size())
                                  : QRect();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 1);
            // A row matches by its first or second column.
            if (model->index(r, 0).data().toString() != firstCell && index.data().toString() != firstCell)
                continue;
            grid->scrollTo(index);
            const QRect row = grid->visualRect(model->index(r, 0))
                                 .united(grid->visualRect(model->index(r, model->columnCount() - 1)));
            // Tries points from the right edge leftward every 5 pixels, taking the first one the
            // box does not cover.
            for (int x = row.right() - 2; x > row.left(); x -= 5) {
                const QPoint at(std::min(x, grid->viewport()->width() - 2), row.center().y());
                if (covered.contains(grid->viewport()->mapTo(window.get(), at)))
                    continue;
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                return;
            }
            ADD_FAILURE() << "the input box covers the row " << firstCell.toStdString();
            return;
        }
        ADD_FAILURE() << "no row " << firstCell.toStdString() << " in " << grid->objectName().toStdString();
    }

    // A tab page's parent is the tab control's stacked widget, so a widget whose grandparent is a
    // QTabWidget is a page; each such ancestor is made current.
    void showPage(QWidget* page)
    {
        for (QWidget* w = page; w; w = w->parentWidget()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(w);
        }
        QApplication::processEvents();
    }
};

// The sample office gives the mail rows; the text tables are replaced by two profiles and three
// blocks, profile 8 being the standard one.
TEST_P(MovedRowTest, TheBoxSavesIntoTheRowItWasOpenedOn)
{
    const MovedRowCase& c = GetParam();
    addUser(QStringLiteral("Chef"), 2, 1000, QStringLiteral("c"));
    {
        Database db(base.mainDb());
        zav::test::AddSampleOffice(db);
        db.exec(QStringLiteral("DELETE FROM Texte_GA"));
        db.exec(QStringLiteral("DELETE FROM GA_Text_Profile"));
        db.exec(QStringLiteral("INSERT INTO GA_Text_Profile (ID, Profil_Name, Bemerkung, Standard_Profile) VALUES "
                               "(7, 'Kasko', 'Kasko', 0), (8, 'Haftpflicht', 'Haftpflicht', 1)"));
        db.exec(QStringLiteral("INSERT INTO Texte_GA (id_Profile, name, TTyp, Aktiv, Beschreibung, text) VALUES "
                               "(7, 'Textbaustein3', 'Textbaustein', 1, 'Kasko', 'Kaskotext'), "
                               "(8, 'Textbaustein1', 'Textbaustein', 1, 'Auftrag', 'abc'), "
                               "(8, 'Textbaustein2', 'Textbaustein', 0, 'Besichtigung', 'Besichtigt.')"));
    }
    startAs(QStringLiteral("Chef"), QStringLiteral("c"));
    window->resize(1280, 800);
    window->show();

    // The two boxes: where they open, on which row A, and which row B a click makes current.
    struct Opened {
        QWidget* page;
        QTableView* grid;
        QPushButton* change;
        QString table, nameColumn, nameA, cellA, cellB, nameB, caption, prefill;
        QStringList columns, texts;
        std::function<QString()> currentName;
    };
    auto* textPage = window->findChild<zav::documents::TextBlocksPage*>();
    ConfigurationPage* configPage = window->configurationPage;
    ASSERT_TRUE(textPage && configPage);
    // Heading: row A is "Textbaustein1", row B "Textbaustein2". Mail: row A is the server of
    // account 1, row B the password row of account 2. The prefill and the typed values follow.
    const Opened o =
        c.heading
            ? Opened{textPage, textPage->DBG_TextBlock, textPage->BBT_ChangeTextBlockDesc, "Texte_GA", "name",
                     "Textbaustein1", "Textbaustein1", "Textbaustein2", "Textbaustein2",
                     "Überschrift Textbaustein ändern", "Auftrag", {"Beschreibung"}, {"Auftrag und Ortstermin"},
                     [textPage] { return textPage->profiles().CurrentBlockName(); }}
            : Opened{configPage->EmailAccount, configPage->DBGrid19, configPage->BBT_ChangeEmailEntry, "System", "Feld",
                     "EmailHOST1", "SMTP-Server Konto 1", "Passwort Konto 2", "EmailPW2", "Ändern Word-Datei-Vorlage",
                     "smtp.sv-berger.example", {"WertText", "Label"}, {"smtp.neu.example", "Neuer Server"},
                     [configPage] { return configPage->rows(ConfigPage::EmailAccount).value(QStringLiteral("Feld")).toString(); }};
    showPage(o.page);
    // Row A's ID, looked up by its name.
    qlonglong a = 0;
    {
        Database db(base.mainDb());
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID FROM \"%1\" WHERE \"%2\" = ?").arg(o.table, o.nameColumn),
                              {o.nameA});
        ASSERT_TRUE(q.next());
        a = q.value(0).toLongLong();
    }
    click(o.grid, o.cellA);
    o.change->click();
    auto* box = window->findChild<QGroupBox*>(QStringLiteral("UserInputBox"));
    ASSERT_NE(box, nullptr);
    const QList<QLineEdit*> edits = box->findChildren<QLineEdit*>();
    // One edit for each column the box writes.
    ASSERT_EQ(edits.size(), o.texts.size());
    EXPECT_EQ(edits[0]->text(), o.prefill);
    QVariantMap typed;
    // The typed values by column, applied to row A in the expected state.
    for (int i = 0; i < edits.size(); ++i) {
        edits[i]->setText(o.texts[i]);
        typed[o.columns[i]] = o.texts[i];
    }

    switch (c.move) {
    case Move::ClickOther:
        click(o.grid, o.cellB);
        // The click reached the grid: B is current now.
        EXPECT_EQ(o.currentName(), o.nameB);
        break;
    case Move::Relogin:
        expectLogin(QStringLiteral("Chef"), QStringLiteral("c"));
        pressKey(Qt::Key_F12);
        break;
    case Move::UnknownUser:
        expectLogin(QStringLiteral("Niemand"), QStringLiteral("x"));
        dialogs.expectMessage(QStringLiteral("Unbekannter Benutzer oder falsches Passwort !"),
                              QStringLiteral("Fehler bei der Anmeldung"));
        pressKey(Qt::Key_F12);
        break;
    case Move::OtherProfile:
        click(textPage->DBG_Profile, QStringLiteral("7"));
        break;
    case Move::Deleted:
        Database(base.mainDb()).exec(QStringLiteral("DELETE FROM \"%1\" WHERE ID = ?").arg(o.table), {a});
        break;
    }
    dialogs.verify();
    ASSERT_TRUE(box->isVisible()) << "the box is not modal and stays open";
    // The expected state is taken before the save, from the table as moved.
    const QStringList expected = c.saved ? rowsOf(o.table, a, typed) : rowsOf(o.table);
    if (!c.saved)
        dialogs.expectMessage(QString::fromUtf16(kInputBoxRowGone), o.caption, Buttons::Ok, Answer::Ok,
                              zav::ui::Icon::Warning);
    box->findChild<QPushButton*>(QStringLiteral("Button_OK"))->click();
    dialogs.verify();
    EXPECT_EQ(rowsOf(o.table).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // The change button is enabled again after the save.
    EXPECT_TRUE(o.change->isEnabled());
}

// Three moves for the mail entry, all saved; three for the heading, of which a profile change and
// a deletion elsewhere refuse the save.
INSTANTIATE_TEST_SUITE_P(
    Moves, MovedRowTest,
    ::testing::Values(MovedRowCase{"MailEntryThenPasswordRowClicked", false, Move::ClickOther, true},
                      MovedRowCase{"MailEntryThenRelogin", false, Move::Relogin, true},
                      // The mail page keeps its own rows: an unknown user at F12 hides none of them.
                      MovedRowCase{"MailEntryThenUnknownUser", false, Move::UnknownUser, true},
                      MovedRowCase{"HeadingThenOtherBlockClicked", true, Move::ClickOther, true},
                      MovedRowCase{"HeadingThenOtherProfile", true, Move::OtherProfile, false},
                      MovedRowCase{"HeadingDeletedElsewhere", true, Move::Deleted, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each configuration editor writes into the row its page shows, whatever
// moved the shared `System` component meanwhile: F12 with a known user, an
// unknown user or a wrong password, a document made, a row chosen in the
// System page's grid, the input box's save. Every other row stays as it was
// (compared as SQL literals, so a user level's bytes written back as text
// would show).
enum class ConfigEditor { DatValue, DatDescription, LogoMemo, InputBox };
// The moves the test applies to the shared System table.
enum class SharedMove { Relogin, UnknownUser, WrongPassword, DocumentMade, SystemGridRow, InputBoxSaved };

// Per editor, applies each shared move and then checks that only the editor's target row and
// column changed.
class ShownRowTest : public MainWindowTest, public ::testing::WithParamInterface<ConfigEditor> {
protected:
    // quote() gives each value as an SQL literal, so text, numbers, NULL and blobs differ in form;
    // column 0 is the ID.
    QStringList systemRows()
    {
        Database db(base.mainDb());
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID, quote(Feld), quote(WertText), quote(WertMemo), "
                                             "quote(WertInteger), quote(Typ), quote(Beschreibung), quote(Label) "
                                             "FROM System ORDER BY ID"));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < 8; ++c)
                values << q.value(c).toString();
            rows << values.join(QStringLiteral(" | "));
        }
        return rows;
    }

    // The IDs of the rows of `typ` in table order, as the page's grid lists them.
    QVector<qlonglong> idsOf(const QString& typ)
    {
        // Table order by ID, as the page's grid lists these rows.
        Database db(base.mainDb());
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID FROM System WHERE Typ = ? ORDER BY ID"), {typ});
        QVector<qlonglong> ids;
        while (q.next())
            ids << q.value(0).toLongLong();
        return ids;
    }

    // The input box open now (a closed one goes only when the event loop deletes it).
    QGroupBox* openBox() const
    {
        // A closed box is only hidden until the event loop deletes it, so the open one is the one
        // not hidden.
        for (QGroupBox* box : window->findChildren<QGroupBox*>(QStringLiteral("UserInputBox"))) {
            if (!box->isHidden())
                return box;
        }
        return nullptr;
    }

    // 0 when no row has this Feld.
    qlonglong idOf(const QString& feld)
    {
        Database db(base.mainDb());
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID FROM System WHERE Feld = ?"), {feld});
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    // The three login moves share the F12 at the end: Relogin succeeds, the other two expect the
    // refusal message. The other moves return early.
    void move(SharedMove m)
    {
        ConfigurationPage* config = window->configurationPage;
        switch (m) {
        case SharedMove::Relogin:
            expectLogin(QStringLiteral("Gesell"), QStringLiteral("g"));
            break;
        case SharedMove::UnknownUser:
            expectLogin(QStringLiteral("Niemand"), QStringLiteral("x"));
            break;
        case SharedMove::WrongPassword:
            expectLogin(QStringLiteral("Chef"), QStringLiteral("falsch"));
            break;
        case SharedMove::DocumentMade:
            // What every document does to `System` for its template list.
            zav::documents::GetWordTemplateMap(window->session());
            return;
        case SharedMove::SystemGridRow: {
            QTableView* grid = window->adminPage->System->DBGrid27;
            // Makes the last row current in the System page's grid.
            if (grid->model()->rowCount() > 0)
                grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 0));
            return;
        }
        case SharedMove::InputBoxSaved: {
            // "Ändern" and "Speichern" on the mail page's first row, unchanged.
            QTableView* grid = config->DBGrid19;
            // Saves the first mail row without changes.
            grid->setCurrentIndex(grid->model()->index(0, 0));
            config->BBT_ChangeEmailEntry->click();
            QGroupBox* box = openBox();
            ASSERT_TRUE(box);
            box->findChild<QPushButton*>(QStringLiteral("Button_OK"))->click();
            return;
        }
        }
        if (m != SharedMove::Relogin)
            dialogs.expectMessage(QStringLiteral("Unbekannter Benutzer oder falsches Passwort !"),
                                  QStringLiteral("Fehler bei der Anmeldung"));
        pressKey(Qt::Key_F12);
    }

    // Focus to `w` with a click, all of its text selected.
    static void clickInto(QWidget* w)
    {
        // A click for the focus, then Ctrl+A to select the whole text.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    }
};

// Both users have level 1000, so a re-login changes no layout. Six rounds, each typing "neu1" to
// "neu6" into the editor after one move, and comparing every System row.
TEST_P(ShownRowTest, AnEditorWritesTheRowItsPageShows)
{
    const ConfigEditor editor = GetParam();
    addUser(QStringLiteral("Chef"), 2, 1000, QStringLiteral("c"));
    addUser(QStringLiteral("Gesell"), 3, 1000, QStringLiteral("g"));
    startAs(QStringLiteral("Chef"), QStringLiteral("c"));
    window->resize(1280, 800);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ConfigurationPage* config = window->configurationPage;
    window->PageControl1->setCurrentWidget(window->page(QStringLiteral("TBS_Konfiguration")));
    QApplication::processEvents();

    const QString datTyp = QStringLiteral("Benutzer-Konfiguration-DAT");
    const QString mailTyp = QStringLiteral("Benutzer-Konfiguration-Email");
    const SharedMove moves[] = {SharedMove::Relogin,      SharedMove::UnknownUser,   SharedMove::WrongPassword,
                                SharedMove::DocumentMade, SharedMove::SystemGridRow, SharedMove::InputBoxSaved};
    int n = 0;
    for (const SharedMove m : moves) {
        SCOPED_TRACE("move " + std::to_string(int(m)));
        const QString typed = QStringLiteral("neu%1").arg(++n);
        // The page shown, and on it the row the user chose.
        QTableView* grid = nullptr;
        int chosen = 0;
        switch (editor) {
        case ConfigEditor::DatValue:
        case ConfigEditor::DatDescription:
            config->PC_Konfiguration->setCurrentWidget(config->TBS_DAT_PATH);
            grid = config->DBG_DAT_PATH;
            // The third DAT row.
            chosen = 2;
            break;
        case ConfigEditor::LogoMemo:
            config->PC_Konfiguration->setCurrentWidget(config->TBS_Word);
            config->PC_WinConf->setCurrentWidget(config->TabSheet33);
            break;
        case ConfigEditor::InputBox:
            config->PC_Konfiguration->setCurrentWidget(config->EmailAccount);
            grid = config->DBGrid19;
            // The position of EmailUID2 among the mail rows in ID order, as the grid lists them.
            chosen = int(idsOf(mailTyp).indexOf(idOf(QStringLiteral("EmailUID2"))));
            break;
        }
        QApplication::processEvents();
        if (grid) {
            clickCell(grid, chosen, static_cast<zav::ui::TableModel*>(grid->model())->fieldName(0));
            ASSERT_EQ(grid->currentIndex().row(), chosen);
        }
        const int shownRows = grid ? grid->model()->rowCount() : 0;
        const QStringList before = systemRows();
        // A sanity bound, so an empty snapshot cannot pass the comparison.
        ASSERT_GT(before.size(), 50);

        move(m);
        dialogs.verify();
        QApplication::processEvents();

        // The page shows what it showed; after its own save the mail grid stands on its last row.
        if (grid) {
            EXPECT_TRUE(grid->isVisible());
            EXPECT_EQ(grid->model()->rowCount(), shownRows);
            if (!(editor == ConfigEditor::InputBox && m == SharedMove::InputBoxSaved)) {
                EXPECT_EQ(grid->currentIndex().row(), chosen);
            }
        }
        qlonglong target = 0;
        bool refused = false;
        int column = 0;  // of the snapshot: 2 WertText, 3 WertMemo, 6 Beschreibung
        switch (editor) {
        case ConfigEditor::DatValue:
            target = idsOf(datTyp).value(grid->currentIndex().row());
            column = 2;
            clickInto(config->DBEdit214);
            QTest::keyClicks(config->DBEdit214, typed);
            QTest::keyClick(config->DBEdit214, Qt::Key_Return);
            break;
        case ConfigEditor::DatDescription:
            target = idsOf(datTyp).value(grid->currentIndex().row());
            column = 6;
            clickInto(config->DBMemo18);
            QTest::keyClicks(config->DBMemo18, typed);
            // Leaving the memo stores its text.
            config->DBEdit214->setFocus();  // leaving the memo stores it
            break;
        case ConfigEditor::LogoMemo:
            target = idOf(QStringLiteral("UserDocLogo"));
            column = 3;
            clickInto(config->DBMemo32);
            QTest::keyClicks(config->DBMemo32, typed);
            // Moving the focus away stores the memo.
            config->SetLogoFile->setFocus();
            break;
        case ConfigEditor::InputBox: {
            target = idsOf(mailTyp).value(grid->currentIndex().row());
            column = 2;
            // Column 2 of the mail grid holds the row's Feld.
            const QString feld = grid->model()->index(grid->currentIndex().row(), 2).data().toString();
            if (feld.startsWith(QStringLiteral("EmailPW"))) {
                // A password row is refused: nothing changes.
                dialogs.expectMessage(QStringLiteral("Ein E-Mail-Passwort geben Sie in seiner Zeile auf der Seite "
                                                     "\"Email-Account\" ein; es wird im Schlüsselbund des Desktops "
                                                     "gespeichert, nicht in der Datenbank."),
                                      QStringLiteral("Ändern Word-Datei-Vorlage"));
                // The button's click shows the refusal instead of the box.
                QTest::mouseClick(config->BBT_ChangeEmailEntry, Qt::LeftButton);
                refused = true;
                break;
            }
            QTest::mouseClick(config->BBT_ChangeEmailEntry, Qt::LeftButton);
            QGroupBox* box = openBox();
            ASSERT_TRUE(box);
            QLineEdit* value = box->findChildren<QLineEdit*>().value(0);
            ASSERT_TRUE(value);
            clickInto(value);
            QTest::keyClicks(value, typed);
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("Button_OK")), Qt::LeftButton);
            break;
        }
        }
        dialogs.verify();
        // The snapshot from before the move, with only the target row's column set to the typed
        // text as a quoted literal; a refused save changes nothing.
        QStringList expected = before;
        for (QString& row : expected) {
            QStringList values = row.split(QStringLiteral(" | "));
            if (!refused && values[0].toLongLong() == target) {
                values[column] = u'\'' + typed + u'\'';
                row = values.join(QStringLiteral(" | "));
            }
        }
        // Every editor must have named a row.
        EXPECT_NE(target, 0LL);
        EXPECT_EQ(systemRows().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
}

// Indexed by the enum's value, so the names follow the enum's order.
std::string editorName(const ::testing::TestParamInfo<ConfigEditor>& info)
{
    const char* names[] = {"DBEdit214", "DBMemo18", "DBMemo32", "InputBox"};
    return names[int(info.param)];
}

// One instantiation per editor, named after its control.
INSTANTIATE_TEST_SUITE_P(Editors, ShownRowTest,
                         ::testing::Values(ConfigEditor::DatValue, ConfigEditor::DatDescription,
                                           ConfigEditor::LogoMemo, ConfigEditor::InputBox),
                         editorName);

}  // namespace
