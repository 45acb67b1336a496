/*
 * Tests the program's start: reading one key from the init file, choosing the base folder from it,
 * listing branch folders, the build stamp, and StartSession as a whole. StartSession runs against
 * a ScriptedDialogs that answers the login and any expected notice, a RecordingProgress, and a
 * RecordingView whose overrides record each view call in order. Most session tests fill a
 * TempBase's databases with SQL before the start and read ga.mdb through session.database()
 * afterwards. Tests about camera originals must call waitForTheRemoval before checking, because
 * that removal runs on a background writer. StartAfterAKilledRepair also runs the repair helper as
 * a child process and freezes it when inotify sees a chosen file made.
 */
#include "app/login.h"
#include "core/backgroundwork.h"
#include "core/session.h"
#include "app/startup.h"
#include "platform/db/backgroundwriter.h"
#include "platform/db/database.h"
#include "platform/db/schemaupgrade.h"
#include "platform/db/table.h"
#include "support/sampleoffice.h"
#include "support/scratchfolder.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/leftoverowner.h"
#include "support/tempbase.h"
#include "platform/base/ownfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <tuple>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using zav::app::BaseFolder;
using zav::app::ReadInitValue;
using zav::app::SubfolderNames;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

// One ReadInitValue case: the init file's raw content and the value expected for the key
// ZAV_NetPath. The name becomes the generated test name, so it must be a unique identifier made of
// letters, digits and underscores.
struct InitValueCase {
    const char* name;
    // Kept as bytes so the file is written exactly as given, CR LF line ends included.
    QByteArray content;
    // An empty QString means no line of the file gave a value.
    QString expected;
};

class ReadInitValueTest : public ::testing::TestWithParam<InitValueCase> {};

// Each case writes its content to a fresh temporary folder, which is removed at the end of the
// test, and reads ZAV_NetPath from that file.
TEST_P(ReadInitValueTest, ReadsTheFirstMatchingLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zav_init.txt"));
    zav::test::WriteFile(path, GetParam().content);
    EXPECT_EQ(ReadInitValue(path, QStringLiteral("ZAV_NetPath")), GetParam().expected);
}

// The expectations fix these rules. Text around the bracketed key and the braces is allowed. A
// line opening with // is skipped. A value that contains // gives nothing. The first matching line
// wins. The key is case sensitive. A ']' inside the value gives nothing: '[ZAV_NetPath]{/a]b}'
// yields an empty text.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadInitValueTest,
    ::testing::Values(
        InitValueCase{"Plain", "[ZAV_NetPath]{/srv/zav/ga.mdb}\n", QStringLiteral("/srv/zav/ga.mdb")},
        InitValueCase{"TextAroundBrackets", "x [ZAV_NetPath] = {/a/b} y\r\n", QStringLiteral("/a/b")},
        InitValueCase{"CommentLineSkipped", "// [ZAV_NetPath]{/old}\n[ZAV_NetPath]{/new}\n", QStringLiteral("/new")},
        InitValueCase{"SlashesInsideTheValueSkipTheLine", "[ZAV_NetPath]{//server/share/ga.mdb}\n", QString()},
        InitValueCase{"FirstOfTwoCounts", "[ZAV_NetPath]{/first}\n[ZAV_NetPath]{/second}\n", QStringLiteral("/first")},
        InitValueCase{"KeyCaseCounts", "[zav_netpath]{/lower}\n", QString()},
        InitValueCase{"BracketInValueWidensTheKey", "[ZAV_NetPath]{/a]b}\n", QString()},
        InitValueCase{"OtherKeyOnly", "[Other]{/x}\n", QString()},
        InitValueCase{"EmptyFile", "", QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is no error here: it gives the same empty text as a file without the key, so a
// caller cannot tell the two apart by the result alone.
TEST(ReadInitValue, AMissingFileGivesAnEmptyText)
{
    QTemporaryDir dir;
    EXPECT_EQ(ReadInitValue(dir.filePath(QStringLiteral("zav_init.txt")), QStringLiteral("ZAV_NetPath")), QString());
}

// The base folder for each kind of init file; "%NET%" stands for a folder
// holding a real file ga.mdb, "%APP%" for the application folder, "%INIT%" for
// the init file. An init file that names nothing is no mistake; one that names
// what is not there, or cannot be read, is said before the program's folder is used.
struct BaseFolderCase {
    // Used as the generated test name.
    const char* name;
    const char* init;  // nullptr: no init file
    // The folder BaseFolder must return, written with the placeholders that expand() replaces.
    const char* expected;
    const char* message;  // nullptr: none
    // File writes `init`, when given, as a regular file. Unreadable writes it and then leaves only
    // the owner's write permission. Folder puts a folder where the init file would be, and `init`
    // is then unused.
    enum { File, Unreadable, Folder } kind = File;
};

class BaseFolderTest : public ::testing::TestWithParam<BaseFolderCase> {};

// BaseFolder must return the named file's folder. Otherwise it returns the application folder,
// with the expected message whenever the init file names something unusable.
TEST_P(BaseFolderTest, UsesTheNamedFilesFolderOrElseSaysWhyTheApplicationFolderIsUsed)
{
    const BaseFolderCase& c = GetParam();
    // Root reads files whatever their permissions, so the Unreadable case could never fail to
    // read. The case is skipped rather than allowed to report a wrong result.
    if (c.kind == BaseFolderCase::Unreadable && geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    // Two separate temporary folders, so %APP% and %NET% always differ and a fallback to the
    // application folder can be told apart from the named folder.
    QTemporaryDir app;
    QTemporaryDir net;
    // The named file must exist as a regular file; its content "x" only makes it exist.
    zav::test::WriteFile(net.filePath(QStringLiteral("ga.mdb")), "x");
    const QString initFile = app.filePath(QStringLiteral("zav_init.txt"));
    // Puts this run's paths into a case's text, so one case fits every run. The init content, the
    // expected folder and the message all pass through it; for example "%NET%/gone.mdb" becomes
    // "<net folder>/gone.mdb".
    auto expand = [&](QString text) {
        return text.replace(QStringLiteral("%NET%"), net.path())
            .replace(QStringLiteral("%APP%"), app.path())
            .replace(QStringLiteral("%INIT%"), initFile);
    };
    // For the Folder kind the init text is ignored: a directory named zav_init.txt takes the
    // file's place.
    if (c.kind == BaseFolderCase::Folder)
        ASSERT_TRUE(QDir(app.path()).mkdir(QStringLiteral("zav_init.txt")));
    else if (c.init)
        zav::test::WriteFile(initFile, expand(QString::fromUtf8(c.init)).toUtf8());
    // Only WriteOwner stays, so owner, group and others all lose read permission on the init file.
    if (c.kind == BaseFolderCase::Unreadable) {
        ASSERT_TRUE(QFile::setPermissions(initFile, QFileDevice::WriteOwner));
    }
    ScriptedDialogs dialogs;
    // Without a message the case scripts no dialog. With one, the caption is always "Fehler bei
    // der Initialisierung".
    if (c.message)
        dialogs.expectMessage(expand(QString::fromUtf8(c.message)), QStringLiteral("Fehler bei der Initialisierung"));
    // For NamesAnExistingFile, "<net>/ga.mdb" in the init file makes BaseFolder return "<net>".
    // Each case with a message expects "<app>" instead.
    EXPECT_EQ(BaseFolder(app.path(), dialogs), expand(QString::fromUtf8(c.expected)));
    dialogs.verify();
}

// NoInitFile, OnlyCommentLines and EmptyValue fall back to the application folder without a word.
// A missing file, a folder instead of a file, an unreadable init file and a folder standing in for
// the init file all fall back with a message. Each such message names the init file and the
// application folder, and its last sentence says what to change.
INSTANTIATE_TEST_SUITE_P(
    InitFiles, BaseFolderTest,
    ::testing::Values(
        BaseFolderCase{"NoInitFile", nullptr, "%APP%", nullptr},
        BaseFolderCase{"NamesAnExistingFile", "[ZAV_NetPath]{%NET%/ga.mdb}\n", "%NET%", nullptr},
        BaseFolderCase{"OnlyCommentLines", "// [ZAV_NetPath]{%NET%/ga.mdb}\n", "%APP%", nullptr},
        BaseFolderCase{"EmptyValue", "[ZAV_NetPath]{}\n", "%APP%", nullptr},
        BaseFolderCase{"NamesAMissingFile", "[ZAV_NetPath]{%NET%/gone.mdb}\n", "%APP%",
                       "Die Datei %INIT% nennt die Datei %NET%/gone.mdb, die es nicht gibt.\n"
                       "Es wird der Programmordner %APP% verwendet.\n"
                       "Nennen Sie dort unter ZAV_NetPath eine vorhandene Datei im Basisordner und starten Sie das "
                       "Programm neu."},
        BaseFolderCase{"NamesAFolder", "[ZAV_NetPath]{%NET%}\n", "%APP%",
                       "Die Datei %INIT% nennt mit %NET% einen Ordner statt einer Datei.\n"
                       "Es wird der Programmordner %APP% verwendet.\n"
                       "Nennen Sie dort unter ZAV_NetPath eine vorhandene Datei im Basisordner und starten Sie das "
                       "Programm neu."},
        BaseFolderCase{"Unreadable", "[ZAV_NetPath]{%NET%/ga.mdb}\n", "%APP%",
                       "Die Datei %INIT% kann nicht gelesen werden.\nEs wird der Programmordner %APP% verwendet.\n"
                       "Geben Sie Ihrem Benutzer das Recht, die Datei zu lesen, und starten Sie das Programm neu.",
                       BaseFolderCase::Unreadable},
        BaseFolderCase{"IsAFolder", nullptr, "%APP%",
                       "Die Datei %INIT% kann nicht gelesen werden.\nEs wird der Programmordner %APP% verwendet.\n"
                       "An ihrer Stelle liegt ein Ordner: ersetzen Sie ihn durch die Datei und starten Sie das "
                       "Programm neu.",
                       BaseFolderCase::Folder}),
    [](const auto& info) { return std::string(info.param.name); });

// Alpha.txt is a file and is left out. The sort ignores case, so "aachen" comes before "Berlin",
// although a plain code-point comparison would put every capital first. "Köln" falls between
// "Berlin" and "zweig".
TEST(SubfolderNames, ListsOnlyFoldersSortedByNameIgnoringCase)
{
    QTemporaryDir dir;
    // The mkdir results go unchecked; a failed mkdir would show in the list comparison below.
    for (const char* name : {"zweig", "Berlin", "aachen", "Köln"})
        QDir(dir.path()).mkdir(QString::fromUtf8(name));
    zav::test::WriteFile(dir.filePath(QStringLiteral("Alpha.txt")), "not a branch");
    // No expectations are scripted: listing an existing folder must raise no message.
    ScriptedDialogs dialogs;
    EXPECT_EQ(SubfolderNames(dir.path(), dialogs),
              (QStringList{QStringLiteral("aachen"), QStringLiteral("Berlin"), QStringLiteral("Köln"),
                           QStringLiteral("zweig")}));
}

TEST(SubfolderNames, AMissingFolderSaysSoWithThePathAsCaption)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("DB"));
    ScriptedDialogs dialogs;
    // The text is fixed, and the caption carries the missing path in native separators.
    dialogs.expectMessage(QStringLiteral("Dir2ComboBox: Pfad nicht gefunden !"), QDir::toNativeSeparators(missing));
    // After the message the result is an empty list, not an error value.
    EXPECT_TRUE(SubfolderNames(missing, dialogs).isEmpty());
}

// Only the shape is checked, not any particular date, so the test passes for every build. The
// shape is a capitalised three-letter month, two-digit day, four-digit year and hh:mm:ss, closed
// by a period.
TEST(BuildStamp, HasTheFormOfTheBuildDateAndTime)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Build from [A-Z][a-z]{2} \\d{2} \\d{4}, \\d{2}:\\d{2}:\\d{2}\\.$"))
                    .match(zav::app::BuildStamp())
                    .hasMatch())
        << zav::app::BuildStamp().toStdString();
}

// A window that records which start-up step reached it, in order.
class RecordingView : public zav::app::StartupView {
public:
    // Each override appends its own label, so one list comparison checks both which calls came and
    // in what order.
    QStringList steps;
    // A copy of the last choice lists passed, kept for checks after StartSession returns.
    zav::app::ChoiceLists lists;
    QStringList templates;
    QString user;
    // -1 until showUser is called, so the check of 499 also shows that the call came.
    int level = -1;
    QStringList columns;
    // felder and werte are kept exactly as setCompanyRows received them, for checks side by side.
    QStringList felder;
    QStringList werte;

    // "wait on" and "wait off" bracket the start. In the failure test "wait off" is the last step
    // recorded, so the notice is hidden even when the start ends in an error.
    void setWaitNoticeVisible(bool visible) override { steps << (visible ? "wait on" : "wait off"); }
    void buildPages() override { steps << "buildPages"; }
    void applyModuleConfig() override { steps << "applyModuleConfig"; }
    void DataChangedHook() override { steps << "DataChangedHook"; }
    void hideAdminTab() override { steps << "hideAdminTab"; }
    // Copies the lists, so they stay checkable after the session's own data changes.
    void setChoiceLists(const zav::app::ChoiceLists& l) override
    {
        steps << "setChoiceLists";
        lists = l;
    }
    void readSystemTypList() override { steps << "readSystemTypList"; }
    void centreImportPanels() override { steps << "centreImportPanels"; }
    void setWordTemplates(const QStringList& labels) override
    {
        steps << "setWordTemplates";
        templates = labels;
    }
    void setBuildStamp(const QString&) override { steps << "setBuildStamp"; }
    // Both the label and the level are kept; the tests trace AddUser's id 3 and level 499 to "Anna
    // ID 3" and 499.
    void showUser(const QString& label, int userLevel) override
    {
        steps << "showUser";
        user = label;
        level = userLevel;
    }
    void showPages() override { steps << "showPages"; }
    void setLogo(const QString&) override { steps << "setLogo"; }
    void setReportColumns(const QStringList& c) override
    {
        steps << "setReportColumns";
        columns = c;
    }
    void setCompanyRows(const QStringList& f, const QStringList& w) override
    {
        steps << "setCompanyRows";
        felder = f;
        werte = w;
    }
};

// The login of the user "Anna" (password "pw") that every started session asks.
void expectLogin(ScriptedDialogs& dialogs)
{
    // Two inputs, name first and then password. The caption keeps its trailing space and the
    // prompts their " :", since each text must match exactly.
    dialogs.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Benutzernamen eingeben :"),
                        QStringLiteral("Anna"));
    dialogs.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Passwort eingeben :"),
                        QStringLiteral("pw"));
}

TEST(StartSession, RunsItsStepsInOrderAndLeavesSystemFilteredToTheCompanyRows)
{
    TempBase base;
    // Id 3 and level 499 come back in showUser as "Anna ID 3" and 499.
    zav::test::AddUser(base.mainDb(), QStringLiteral("Anna"), 3, 499, QStringLiteral("pw"));
    {
        zav::db::Database db(base.mainDb());
        zav::test::AddSampleOffice(db);
        // Gone before the start, so the start finds no row for the download folder; the check
        // after the start shows it made none.
        db.exec(QStringLiteral("DELETE FROM System WHERE Feld = 'SD3_Export_Pfad'"));
        // A row for GA000001 in tblBilderBLOB2k; after the start the table must be empty.
        db.exec(QStringLiteral("INSERT INTO tblBilderBLOB2k (Ganummer) VALUES ('GA000001')"));
        // An import ended between its commit and its export's move.
        db.exec(QStringLiteral("INSERT INTO System (Feld, Typ, WertText, WertMemo) VALUES ('DAT_Export_Uebernahme', "
                               "'Import', 'GA000001', ?)"),
                {QStringLiteral("{\"folder\":\"%1/DAT-Export/Export1\",\"szf\":\"%1/DAT-Export/Export1.SZF\","
                                "\"szfName\":\"Export1.SZF\",\"move\":true}")
                     .arg(base.root())});
    }
    // The export as the interrupted import left it: its SZF file and its folder still under
    // DAT-Export, where the record's JSON points.
    zav::test::WriteFile(base.root() + QStringLiteral("/DAT-Export/Export1.SZF"), "DATRKAKT-START\r\n");
    zav::test::WriteFile(base.root() + QStringLiteral("/DAT-Export/Export1/Export1.txt"), "$TITEL_TXT\n");
    // The place where the export must end up, made before the start.
    const QString reportFolder = base.root() + QStringLiteral("/GA/20261201-GA000001/GA000001");
    ASSERT_TRUE(QDir().mkpath(reportFolder));
    ScriptedDialogs dialogs;
    RecordingProgress progress;
    zav::core::Session session(dialogs, progress);
    // exitHook records exit codes instead of ending the test process. An empty list afterwards
    // shows the start asked for no exit.
    QVector<int> exitCodes;
    session.exitHook = [&exitCodes](int code) { exitCodes << code; };
    session.BaseDir = base.root();
    session.MainDbFile = QDir(base.root()).filePath(QStringLiteral("DB"));
    expectLogin(dialogs);
    RecordingView view;
    session.AppDir = base.root();
    EXPECT_TRUE(zav::app::StartSession(session, view, QStringLiteral("Test"), QString()));
    dialogs.verify();
    EXPECT_TRUE(exitCodes.isEmpty());

    // Everything from buildPages through showPages runs while the wait notice is on. Report
    // columns and company rows are set only after it is switched off.
    EXPECT_EQ(view.steps,
              (QStringList{"wait on", "buildPages", "applyModuleConfig", "DataChangedHook", "hideAdminTab",
                           "setChoiceLists", "readSystemTypList", "centreImportPanels", "setWordTemplates",
                           "setBuildStamp", "showUser", "showPages", "wait off", "setReportColumns",
                           "setCompanyRows"}));
    // The start-up applies the user's level too.
    EXPECT_EQ(view.user, QStringLiteral("Anna ID 3"));
    EXPECT_EQ(view.level, 499);

    // 18 document categories, the last being the photo-loading entry, and exactly one '0' update
    // flag for each category.
    EXPECT_EQ(session.documents.DocumentCategories.size(), 18);
    EXPECT_EQ(session.documents.DocumentCategories.last(), QStringLiteral("Bilder (neu) laden und einbinden"));
    EXPECT_EQ(session.documents.WordUpdateFlags, QString(18, u'0'));
    // One picture category fewer than document categories: 17 against 18.
    EXPECT_EQ(view.lists.pictureCategories.size(), 17);
    EXPECT_EQ(view.lists.pictureCategories.last(), QStringLiteral("User8"));
    // NameValueItems turns the addressee list into "key=label" items; the first is "0=Anwalt".
    EXPECT_EQ(zav::app::NameValueItems(view.lists.addressees).first(), QStringLiteral("0=Anwalt"));
    EXPECT_EQ(view.lists.reportStates.size(), 22);
    EXPECT_EQ(view.templates, (QStringList{QStringLiteral("Gutachten Reparaturfall"),
                                           QStringLiteral("Gutachten Totalschaden")}));

    // Every column of gafelder1 but the last.
    const QStringList all = zav::db::columnNames(session.database(), QStringLiteral("gafelder1"));
    // mid(0, size - 1) drops the last column: with 120 columns the first 119 are expected.
    EXPECT_EQ(view.columns, all.mid(0, all.size() - 1));

    zav::db::Table& uni = session.system();
    // The system table stays filtered after the start. Its record count equals the number of
    // company rows handed to the view, so the view gets exactly the filtered rows.
    EXPECT_TRUE(uni.isFiltered());
    EXPECT_EQ(uni.recordCount(), view.felder.size());
    EXPECT_EQ(view.felder.first(), QStringLiteral("Firma"));
    EXPECT_EQ(view.werte.first(), QStringLiteral("Kfz-Sachverständigenbüro Südvorstadt"));

    // Gives -1 when the query yields no row. A count(*) always yields one row, so -1 means the
    // query itself failed.
    auto count = [&](const QString& sql) {
        QSqlQuery q = session.database().exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    };
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tblBilderBLOB2k")), 0);
    // Without its row the download folder is written nowhere.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM System WHERE Feld = 'SD3_Export_Pfad'")), 0);
    // The export went where its import left it to go, and the record with it.
    EXPECT_TRUE(QFile::exists(reportFolder + QStringLiteral("/Export1.SZF")));
    EXPECT_TRUE(QFile::exists(reportFolder + QStringLiteral("/Export1/Export1.txt")));
    // The original SZF file is gone, so the export was moved, not copied.
    EXPECT_FALSE(QFile::exists(base.root() + QStringLiteral("/DAT-Export/Export1.SZF")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM System WHERE Feld = 'DAT_Export_Uebernahme'")), 0);
}

TEST(StartSession, AFailureOnceThePagesAreBuiltShowsTheErrorAndEndsTheProgramWithCode1)
{
    TempBase base;
    zav::test::AddUser(base.mainDb(), QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
    // The trigger makes each row deleted from tblBilderBLOB2k abort with "gesperrt", so the
    // start's emptying of that table fails.
    zav::db::Database(base.mainDb())
        .exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON tblBilderBLOB2k BEGIN "
                             "SELECT RAISE(ABORT, 'gesperrt'); END"));
    // SQLite fires a row trigger only for rows actually deleted. Without this row the delete would
    // succeed and no error would come.
    zav::db::Database(base.mainDb()).exec(QStringLiteral("INSERT INTO tblBilderBLOB2k (Ganummer) VALUES ('GA000001')"));
    ScriptedDialogs dialogs;
    RecordingProgress progress;
    zav::core::Session session(dialogs, progress);
    QVector<int> exitCodes;
    session.exitHook = [&exitCodes](int code) { exitCodes << code; };
    session.BaseDir = base.root();
    session.AppDir = base.root();
    expectLogin(dialogs);
    // Only the start of the error text is matched, since more text may follow "gesperrt".
    dialogs.expectError(QStringLiteral("Datenbankfehler: gesperrt"), /*textIsPrefix=*/true);
    RecordingView view;
    // Instead of ending the process, exitHook receives 1 and StartSession throws SessionExit. The
    // test sees both.
    EXPECT_THROW(zav::app::StartSession(session, view, QStringLiteral("Test"), QString()), zav::core::SessionExit);
    dialogs.verify();
    EXPECT_EQ(exitCodes, QVector<int>{1});
    EXPECT_EQ(view.steps.last(), QStringLiteral("wait off"));
}

// The program's own temporary entries in `folder`, by name.
QStringList ownEntries(const QString& folder)
{
    // Matches names starting with ".zav-temp~". Hidden is needed because these names start with a
    // dot, and System takes in entries such as sockets or dangling links. Name order makes two
    // lists comparable.
    return QDir(folder).entryList({QStringLiteral(".zav-temp~*")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// Waits up to `timeoutMs` until the inotify watch `watch` reports an entry
// made whose name ends with `ending`.
bool waitForCreated(int watch, const QString& ending, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        pollfd ready{watch, POLLIN, 0};
        // poll waits at most the time left. A timeout or an interrupted call (result <= 0) goes
        // back to the loop head, where the elapsed check ends the wait.
        if (::poll(&ready, 1, int(timeoutMs - clock.elapsed())) <= 0)
            continue;
        // Aligned for inotify_event, so the casts below read aligned headers. 8192 bytes hold many
        // events at once.
        alignas(inotify_event) char buffer[8192];
        // The descriptor is non-blocking: a read that fails gives -1, and the loop below then does
        // not run.
        const ssize_t size = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // len is 0 for an event without a name. Only an entry made inside the folder, whose
            // name ends in the wanted text such as "~gaBak.mdb.tmp", counts.
            if (event->len > 0 && QFile::decodeName(event->name).endsWith(ending))
                return true;
            // Events vary in length: each is the fixed header plus len bytes of NUL-padded name,
            // so the next event starts right after both.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

// A repair killed on its way leaves its files beside the database, and an
// upgrade killed on its way its work folder on its machine. The next start
// removes them; what a running program holds there stays, and so does every
// "*.bak".
struct KillPoint {
    const char* name;
    const char* made;  // the end of the name whose making stops the repair
};

class StartAfterAKilledRepair : public ::testing::TestWithParam<KillPoint> {};

TEST_P(StartAfterAKilledRepair, RemovesWhatItLeftAndKeepsWhatRunningProgramsHold)
{
    TempBase base;
    zav::test::AddUser(base.mainDb(), QStringLiteral("Anna"), 3, 499, QStringLiteral("pw"));
    // 3000 reports, each with 300 random bytes hex-encoded to 600 characters. The count is checked
    // after the start, to show the killed repair and the clean-up lost no report.
    zav::db::Database(base.mainDb())
        .exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                             "INSERT INTO gafelder1 (GutachtenNr, Bearbeitung) "
                             "SELECT printf('GA%06d', i), hex(randomblob(300)) FROM n"));
    // This machine's folder for temporary files, with a killed upgrade's work folder.
    QTemporaryDir machineTemp;
    // TMPDIR points at machineTemp for this test. RestoreTmp's destructor puts it back on every
    // way out, including a failed ASSERT's early return; an empty saved value, as from an unset
    // variable, unsets it.
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(machineTemp.path()));
    struct RestoreTmp {
        QByteArray value;
        ~RestoreTmp() { value.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", value); }
    } restoreTmp{tmpBefore};
    {
        // Made in machineTemp and then killed, its entry is left with no live owner, as a killed
        // upgrade's work folder would be.
        zav::test::LeftoverOwner upgrade(machineTemp.path(), QStringLiteral("folder"));
        ASSERT_FALSE(upgrade.path.isEmpty());
        upgrade.kill();
    }
    // Exactly one such entry exists before the start, so its absence afterwards shows the start
    // removed it.
    ASSERT_EQ(ownEntries(machineTemp.path()).size(), 1);
    // Stays alive for the whole test: its entry in the database folder is held by a running
    // program and must survive the start.
    zav::test::LeftoverOwner running(base.dbDir());
    ASSERT_FALSE(running.path.isEmpty());
    // A "*.bak" file that the clean-up must leave in place.
    zav::test::WriteFile(base.file(QStringLiteral("ga.mdb.v3.bak")), "old");

    // The helper prints "ready" and then waits for "go"; that pause lets the watch be set up
    // first.
    QProcess repair;
    repair.start(QStringLiteral(ZAV_REPAIRBASE_EXE), {base.mainDb()});
    ASSERT_TRUE(repair.waitForStarted(10000));
    ASSERT_TRUE(repair.waitForReadyRead(30000)) << repair.readAllStandardError().toStdString();
    ASSERT_EQ(repair.readLine().trimmed(), "ready");
    // Set up after "ready" and before "go", so the files the repair makes after "go" are seen.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(base.dbDir()).constData(), IN_CREATE), 0);
    repair.write("go\n");
    // Makes sure "go" has reached the helper's input before the wait for a file starts.
    repair.waitForBytesWritten(5000);
    const bool made = waitForCreated(watch, QString::fromUtf8(GetParam().made), 30000);
    ::kill(pid_t(repair.processId()), SIGSTOP);
    ::close(watch);
    // Checked only after the stop signal and close(), so the watch descriptor is closed whatever
    // the outcome.
    ASSERT_TRUE(made) << repair.readAllStandardError().toStdString();
    // Stopped, it lives: what it made is its own.
    const QStringList left = ownEntries(base.dbDir());
    EXPECT_EQ(zav::RemoveOwnLeftovers(base.dbDir()), 0);
    EXPECT_EQ(ownEntries(base.dbDir()), left);
    // Once killed the repair no longer holds its entries, so the start below may remove them.
    repair.kill();
    ASSERT_TRUE(repair.waitForFinished(10000));
    // The repair left at least two entries of its own behind.
    EXPECT_GE(left.size(), 2) << left.join(u' ').toStdString();

    ScriptedDialogs dialogs;
    RecordingProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    expectLogin(dialogs);
    RecordingView view;
    ASSERT_TRUE(zav::app::StartSession(session, view, QStringLiteral("Test"), QString()));
    dialogs.verify();
    // Of the database folder's temporary entries, only the live owner's remains.
    EXPECT_EQ(ownEntries(base.dbDir()), QStringList{QFileInfo(running.path).fileName()});
    // The killed upgrade's work folder in the machine's temporary folder is gone.
    EXPECT_EQ(ownEntries(machineTemp.path()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(base.file(QStringLiteral("ga.mdb.v3.bak"))));
    QSqlQuery reports = session.database().exec(QStringLiteral("SELECT count(*) FROM gafelder1"));
    ASSERT_TRUE(reports.next());
    // All 3000 reports are still in ga.mdb after the killed repair and the start.
    EXPECT_EQ(reports.value(0).toInt(), 3000);
}

INSTANTIATE_TEST_SUITE_P(Points, StartAfterAKilledRepair,
                         ::testing::Values(KillPoint{"WhileItCopiesTheBackup", "~gaBak.mdb.tmp"},
                                           KillPoint{"WhileItRebuilds", "~ga.mdb.neu.tmp-journal"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The camera originals in ga.mdb as "key|path", sorted.
QStringList originalsIn(zav::db::Database& db)
{
    // "main." names ga.mdb's own table, so no attached database's table of the same name is read.
    QSqlQuery q = db.exec(QStringLiteral("SELECT Ganummer, Bildbeschriftung1 FROM main.tblBilderUC"));
    QStringList left;
    while (q.next())
        left << q.value(0).toString() + u'|' + q.value(1).toString();
    // Sorted, so the comparison does not depend on the order the query returns rows.
    left.sort();
    return left;
}

// The start's removal of camera originals runs on a thread of its own: waits
// for its end, which must come without a failure.
void waitForTheRemoval(const zav::core::Session& session)
{
    // The writer the start left the removal to. nullptr means none was started, which fails the
    // test.
    zav::db::BackgroundWriter* removal = zav::core::BackgroundWork(session);
    ASSERT_NE(removal, nullptr);
    // Waits at most 60 seconds; a removal that has not ended by then fails the test.
    ASSERT_TRUE(removal->waitUntilDone(60000));
    EXPECT_TRUE(removal->failure().isEmpty()) << removal->failure().toStdString();
}

// The bytes this thread has written to files so far.
qint64 writtenByThisThread()
{
    // Linux keeps I/O counters per thread here. "wchar" is the number of bytes passed to write
    // calls, whether or not they have reached the disk yet.
    QFile io(QStringLiteral("/proc/thread-self/io"));
    // -1 when the counters cannot be read; the caller asserts a value of at least 0 first.
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A program that ended between a photo's copies and its original left the
// original and the record of its delete behind: the next start removes that
// original, and only it. An original whose copies are gone without a record
// stays, and so does a record whose photo still has a copy.
TEST(StartSession, RemovesTheOriginalOfARecordedDeleteOnly)
{
    TempBase base;
    zav::test::AddUser(base.mainDb(), QStringLiteral("Anna"), 3, 499, QStringLiteral("pw"));
    // /kept.jpg still has its copy in gaPic0.mdb.
    zav::db::Database(base.file(QStringLiteral("gaPic0.mdb")))
        .exec(QStringLiteral("INSERT INTO tblBilderReparatur (BildID, Ganummer, Bildbeschriftung1) "
                             "VALUES (1, 'GA000001RP', '/kept.jpg')"));
    {
        zav::db::Database db(base.mainDb());
        // Three originals in ga.mdb, all with the same key and each with its own path.
        for (const char* photo : {"/kept.jpg", "/deleted.jpg", "/lost.jpg"})
            db.exec(QStringLiteral("INSERT INTO tblBilderUC (BildID, Ganummer, Bildbeschriftung1, BildBLOB) "
                                   "VALUES (1, 'GA000001RP', ?, x'FFD8FFD9')"),
                    {QString::fromLatin1(photo)});
        // Delete records only for /kept.jpg and /deleted.jpg; /lost.jpg has none.
        for (const char* photo : {"/kept.jpg", "/deleted.jpg"})
            db.exec(QStringLiteral("INSERT INTO tblBilderLoeschung (Ganummer, Bildbeschriftung1, Art) "
                                   "VALUES ('GA000001RP', ?, 1)"),
                    {QString::fromLatin1(photo)});
    }
    ScriptedDialogs dialogs;
    RecordingProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    expectLogin(dialogs);
    RecordingView view;
    EXPECT_TRUE(zav::app::StartSession(session, view, QStringLiteral("Test"), QString()));
    dialogs.verify();
    waitForTheRemoval(session);
    // /deleted.jpg's original is gone. /kept.jpg stays because its copy remains, and /lost.jpg
    // stays because it has no record.
    EXPECT_EQ(originalsIn(session.database()), (QStringList{"GA000001RP|/kept.jpg", "GA000001RP|/lost.jpg"}));
    QSqlQuery records = session.database().exec(QStringLiteral("SELECT Bildbeschriftung1 FROM tblBilderLoeschung"));
    ASSERT_TRUE(records.next());
    // /kept.jpg's record stays, because its photo still has a copy.
    EXPECT_EQ(records.value(0).toString(), QStringLiteral("/kept.jpg"));
    EXPECT_FALSE(records.next());
}

// The start leaves the removal of camera originals to a thread and a
// connection of its own: with secure delete each one's removal writes its
// megabytes zeroed and journaled, which neither the start nor the window may
// wait for. The start's own thread writes a few pages of ga.mdb; every due
// original goes within the session.
TEST(StartSession, LeavesTheRemovalOfCameraOriginalsToAThreadOfItsOwn)
{
    TempBase base;
    zav::test::AddUser(base.mainDb(), QStringLiteral("Anna"), 3, 499, QStringLiteral("pw"));
    // Each original is 1,000,000 bytes; the same number bounds the start thread's writes below.
    constexpr int kOriginal = 1'000'000;
    {
        zav::db::Database db(base.mainDb());
        // Three originals filled with bytes 1, 2 and 3, so no two are alike, each with a delete
        // record and no copy.
        for (int i = 0; i < 3; ++i) {
            // Distinct, as camera originals are.
            QByteArray bytes(kOriginal, char(i + 1));
            const QString path = QStringLiteral("/%1.jpg").arg(i);
            db.exec(QStringLiteral("INSERT INTO tblBilderUC (BildID, Ganummer, Bildbeschriftung1, BildBLOB) "
                                   "VALUES (?, 'GA000001', ?, ?)"),
                    {i + 1, path, bytes});
            db.exec(QStringLiteral("INSERT INTO tblBilderLoeschung (Ganummer, Bildbeschriftung1, Art) "
                                   "VALUES ('GA000001', ?, 0)"),
                    {path});
        }
    }
    ScriptedDialogs dialogs;
    RecordingProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    expectLogin(dialogs);
    RecordingView view;
    // Read just before the start, so the difference below counts only the start's writes on this
    // thread.
    const qint64 before = writtenByThisThread();
    ASSERT_GE(before, 0);
    EXPECT_TRUE(zav::app::StartSession(session, view, QStringLiteral("Test"), QString()));
    // The start's own thread must write less than one original's 1,000,000 bytes, though the three
    // originals hold 3,000,000 together.
    EXPECT_LT(writtenByThisThread() - before, kOriginal);
    dialogs.verify();
    waitForTheRemoval(session);
    // After the writer has finished, every original and every delete record are gone.
    EXPECT_TRUE(originalsIn(session.database()).isEmpty());
    QSqlQuery records = session.database().exec(QStringLiteral("SELECT count(*) FROM tblBilderLoeschung"));
    ASSERT_TRUE(records.next());
    EXPECT_EQ(records.value(0).toInt(), 0);
}

// What takes a photo's copy without a user's delete: the start keeps every
// camera original. Three photos of GA000001 and one of GA000002 whose path is
// NULL were imported into gaPic0.mdb (the newest); each case leaves the series
// as an office event does, in a base made by the set-up and in one of the
// first version (upgraded by the same start; its own photo has a NULL path).
struct LostCopies {
    const char* name;
    // Changes the folder after the import; true when the start offers an empty picture database then.
    std::function<bool(const TempBase&)> event;
};

// %1 is gaPic0.mdb's path in native separators. The offer is scripted, with Yes/No buttons and the
// answer Yes, only when the event returns true.
const QString kPictureOffer = QStringLiteral(
    "Die Bilddatenbank %1 fehlt.\n\nSie kann jetzt leer aus gaPicDefault.mdb angelegt werden; die Gutachten "
    "bleiben erhalten, die Fotos, die in ihr lagen, fehlen dann aber. Mit „Nein“ bleibt alles unverändert: Spielen "
    "Sie gaPic0.mdb aus Ihrer Datensicherung zurück oder wählen Sie eine andere Filiale.\n\nLeere Bilddatenbank "
    "jetzt anlegen ?");

// The files that useVersion0 replaces in the set-up's base.
const QStringList kVersion0Files{QStringLiteral("ga.mdb"), QStringLiteral("gaP.mdb"), QStringLiteral("gaPic0.mdb"),
                                 QStringLiteral("gaPicDefault.mdb")};

// Puts the files of tests/data/base-version0 in place of the set-up's.
void useVersion0(const TempBase& base)
{
    for (const QString& name : kVersion0Files) {
        const QString file = base.file(name);
        // Removed first, because QFile::copy does not overwrite an existing file. A failed removal
        // goes unchecked, and the copy below would then fail its ASSERT.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZAV_TEST_DATA_DIR "/base-version0/") + name, file));
        // Owner read and write, so the start can upgrade and write the copied files.
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

// The start's notice of the upgrade of the files now in the folder of a base of the first version.
void expectUpgradeNotice(ScriptedDialogs& dialogs, const TempBase& base)
{
    // ga.mdb goes from 0 to the program's main schema version, then each gaP*.mdb from 0 to 1, in
    // the order QDir lists them by name. The files are read when this is called, so it must come
    // after any change to the folder; that is why StartWithLostCopies calls it after the event.
    QStringList lines{QStringLiteral("ga.mdb: Version 0 → %1")
                          .arg(zav::db::programSchemaVersion(zav::db::DatabaseKind::Main))};
    const QStringList pictures = QDir(base.dbDir()).entryList({QStringLiteral("gaP*.mdb")}, QDir::Files, QDir::Name);
    for (const QString& name : pictures)
        lines << name + QStringLiteral(": Version 0 → 1");
    // Information icon with an Ok button, answered Ok.
    dialogs.expectMessage(QStringLiteral("Die Datenbanken im Ordner %1 stammen von einer älteren Programmversion "
                                         "und werden jetzt umgestellt:\n%2\n"
                                         "Vorher wird von jeder Datei eine geprüfte Sicherung neben ihr angelegt, "
                                         "benannt mit der alten Version (zum Beispiel ga.mdb.v0.bak).")
                              .arg(QDir::toNativeSeparators(base.dbDir()), lines.join(u'\n')),
                          QStringLiteral("Datenbank umstellen"), zav::ui::Buttons::Ok, zav::ui::Answer::Ok,
                          zav::ui::Icon::Information);
}

class StartWithLostCopies : public ::testing::TestWithParam<std::tuple<LostCopies, bool>> {};

TEST_P(StartWithLostCopies, KeepsEveryOriginal)
{
    const auto& [lost, version0] = GetParam();
    TempBase base;
    // Replaced before AddUser, so the user is added to the version-0 ga.mdb.
    if (version0)
        useVersion0(base);
    zav::test::AddUser(base.mainDb(), QStringLiteral("Anna"), 3, 499, QStringLiteral("pw"));
    {
        zav::db::Database db(base.mainDb());
        // Attached, so one connection writes both the originals and the copies.
        db.exec(QStringLiteral("ATTACH ? AS pic"), {base.file(QStringLiteral("gaPic0.mdb"))});
        for (const char* photo : {"/1.jpg", "/2.jpg", "/3.jpg"}) {
            // Each photo goes in twice: as an original in ga.mdb's tblBilderUC and as a copy in
            // the picture database's tblBilderBLOB2ktmp.
            for (const char* table : {"main.tblBilderUC", "pic.tblBilderBLOB2ktmp"})
                db.exec(QStringLiteral("INSERT INTO %1 (BildID, Ganummer, Bildbeschriftung1, BildBLOB) "
                                       "VALUES (1, 'GA000001', ?, x'FFD8FFD9')")
                            .arg(QString::fromLatin1(table)),
                        {QString::fromLatin1(photo)});
        }
        // A photo of a base of an earlier version, its path NULL.
        for (const char* table : {"main.tblBilderUC", "pic.tblBilderBLOB2ktmp"})
            db.exec(QStringLiteral("INSERT INTO %1 (BildID, Ganummer, Bildbeschriftung1, BildBLOB) "
                                   "VALUES (2, 'GA000002', NULL, x'FFD8FFD9')")
                        .arg(QString::fromLatin1(table)));
        db.exec(QStringLiteral("DETACH pic"));
    }
    // Runs after the photos are in place and before the dialogs are scripted, because the upgrade
    // notice lists the files the event leaves.
    const bool offered = lost.event(base);
    ScriptedDialogs dialogs;
    if (version0)
        expectUpgradeNotice(dialogs, base);
    if (offered)
        dialogs.expectMessage(kPictureOffer.arg(QDir::toNativeSeparators(base.file(QStringLiteral("gaPic0.mdb")))),
                              QStringLiteral("Fehler bei der Datenbankverbindung"), zav::ui::Buttons::YesNo,
                              zav::ui::Answer::Yes);
    RecordingProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    expectLogin(dialogs);
    RecordingView view;
    EXPECT_TRUE(zav::app::StartSession(session, view, QStringLiteral("Test"), QString()));
    dialogs.verify();
    waitForTheRemoval(session);
    // All four originals survive. A version-0 base adds its own photo, "26-0001|", at the front,
    // since '2' sorts before 'G'.
    QStringList expected{"GA000001|/1.jpg", "GA000001|/2.jpg", "GA000001|/3.jpg", "GA000002|"};
    if (version0)
        expected.prepend(QStringLiteral("26-0001|"));
    EXPECT_EQ(originalsIn(session.database()), expected);
}

// Four events times the two kinds of base make eight cases, named like
// "CopiesAboveTheCount_Version0".
INSTANTIATE_TEST_SUITE_P(
    Events, StartWithLostCopies,
    ::testing::Combine(
        ::testing::Values(
            // Put back from a backup taken after the first import.
            LostCopies{"PictureDatabaseFromAnOlderBackup",
                       [](const TempBase& base) {
                           // Keeps only /1.jpg's copy. "<>" with NULL is not true, so the
                           // NULL-path copy needs its own IS NULL to be deleted too.
                           zav::db::Database(base.file(QStringLiteral("gaPic0.mdb")))
                               .exec(QStringLiteral("DELETE FROM tblBilderBLOB2ktmp WHERE Bildbeschriftung1 <> "
                                                    "'/1.jpg' OR Bildbeschriftung1 IS NULL"));
                           return false;
                       }},
            // Missing at the start, and the offer of an empty one answered "Ja".
            LostCopies{"NewestMissingAndReplacedByAnEmptyOne",
                       [](const TempBase& base) {
                           // Renamed away rather than deleted, so gaPic0.mdb is missing at the
                           // start. Returning true scripts the offer.
                           const QString picture = base.file(QStringLiteral("gaPic0.mdb"));
                           EXPECT_TRUE(QFile::rename(picture, picture + QStringLiteral(".kept")));
                           return true;
                       }},
            // The copies lie in a picture database above the count in DBPIC.
            LostCopies{"CopiesAboveTheCount",
                       [](const TempBase& base) {
                           // The copies move to gaPic1.mdb, and gaPic0.mdb becomes an empty copy
                           // of gaPicDefault.mdb.
                           EXPECT_TRUE(QFile::rename(base.file(QStringLiteral("gaPic0.mdb")),
                                                     base.file(QStringLiteral("gaPic1.mdb"))));
                           EXPECT_TRUE(QFile::copy(base.file(QStringLiteral("gaPicDefault.mdb")),
                                                   base.file(QStringLiteral("gaPic0.mdb"))));
                           return false;
                       }},
            // A picture database that opens but lost rows; the NULL-path photos keep their copies.
            LostCopies{"PictureDatabaseLostRows",
                       [](const TempBase& base) {
                           // Only copies with a path go; the NULL-path copy of GA000002 stays.
                           zav::db::Database(base.file(QStringLiteral("gaPic0.mdb")))
                               .exec(QStringLiteral("DELETE FROM tblBilderBLOB2ktmp WHERE Bildbeschriftung1 IS NOT "
                                                    "NULL"));
                           return false;
                       }}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Version0" : "_SetUp");
    });

// A base of the first version as it is: its only camera original has a NULL
// path and its copy lies in gaPic0.tblBilderBLOB2k. The start upgrades it to
// the program's version, which has the record of deletes, and keeps the original.
TEST(StartSession, KeepsTheOriginalsOfABaseOfTheFirstVersion)
{
    TempBase base;
    useVersion0(base);
    zav::test::AddUser(base.mainDb(), QStringLiteral("Anna"), 3, 499, QStringLiteral("pw"));
    ScriptedDialogs dialogs;
    expectUpgradeNotice(dialogs, base);
    expectLogin(dialogs);
    RecordingProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    RecordingView view;
    EXPECT_TRUE(zav::app::StartSession(session, view, QStringLiteral("Test"), QString()));
    dialogs.verify();
    waitForTheRemoval(session);
    // Only the version's own original is left: key "26-0001" with a NULL path.
    EXPECT_EQ(originalsIn(session.database()), QStringList{"26-0001|"});
    // Also proves the upgrade made tblBilderLoeschung: without the table the query fails, and the
    // ASSERT on next() stops the test.
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT (SELECT user_version FROM pragma_user_version), "
                       "(SELECT count(*) FROM main.tblBilderLoeschung)"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), zav::db::programSchemaVersion(zav::db::DatabaseKind::Main));
    // The upgraded base starts with no delete records.
    EXPECT_EQ(q.value(1).toInt(), 0);
}

}  // namespace
