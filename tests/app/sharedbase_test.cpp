// A base folder shared by an office's group, without the setgid bit: the
// files one account's program makes there (the lock file, a repaired ga.mdb
// and its backup, a new picture database) get that account's primary group
// from the folder, which the other accounts may not share. They must take
// ga.mdb's group, so that every account of the office works on the base
// whoever made them, and a repair or roll-over takes nothing away.
#include "photos/picturedb.h"
#include "platform/db/baselock.h"
#include "platform/db/database.h"
#include "support/otheraccount.h"
#include "support/tempbase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QProcess>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using zav::test::Account;
using zav::test::ReachablePrograms;
using zav::test::TempBase;

namespace {

constexpr gid_t kOffice = 61000;
// Three accounts, each with a primary group of its own, all in the office's group.
const std::array<Account, 3> kAccounts{{{61001, 61001, {61001, kOffice}},
                                        {61002, 61002, {61002, kOffice}},
                                        {61003, 61003, {61003, kOffice}}}};

struct Access {
    gid_t group = 0;
    mode_t mode = 0;
    bool operator==(const Access&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Access& a)
{
    return out << "group " << a.group << ", mode " << std::oct << a.mode << std::dec;
}

Access accessOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_gid, mode_t(st.st_mode & 07777)};
}

const Access kShared{kOffice, 0660};

class SharedBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can run programs as other user accounts";
        // Every folder root:office 0770 and every file root:office 0660: no setgid bit.
        share(base.root(), 0770);
        for (QDirIterator it(base.root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QFileInfo entry = it.nextFileInfo();
            share(entry.filePath(), entry.isDir() ? 0770 : 0660);
        }
    }

    static void share(const QString& path, mode_t mode)
    {
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(::chown(name.constData(), 0, kOffice), 0);
        ASSERT_EQ(::chmod(name.constData(), mode), 0);
    }

    // Starts the helper as `account` and waits for its "ready".
    std::unique_ptr<QProcess> start(const Account& account, const QString& program, const QStringList& args)
    {
        auto process = std::make_unique<QProcess>();
        zav::test::StartAs(*process, account, programs(program), QStringList{base.mainDb()} + args);
        EXPECT_TRUE(process->waitForStarted(10000)) << "account " << account.uid;
        const bool ready = process->waitForReadyRead(30000) && process->readLine().trimmed() == "ready";
        EXPECT_TRUE(ready) << "account " << account.uid << ": "
                           << process->readAllStandardError().toStdString();
        return ready ? std::move(process) : nullptr;
    }

    // Lets a started helper do its work; what it printed, or its error.
    static QString finish(QProcess& process)
    {
        process.write("go\n");
        if (!process.waitForFinished(60000))
            return QStringLiteral("<still running>");
        return QString::fromUtf8(process.exitCode() == 0 ? process.readAllStandardOutput()
                                                         : process.readAllStandardError())
            .trimmed();
    }

    // `account` works on the base: connects and writes every picture database.
    void works(const Account& account)
    {
        if (const auto p = start(account, QStringLiteral(ZAV_ACCOUNTBASE_EXE), {QStringLiteral("open")})) {
            EXPECT_EQ(finish(*p), QStringLiteral("opened")) << "account " << account.uid;
        }
    }

    // Runs the helper as `account` through its work: what it printed last, or its error.
    QString run(const Account& account, const QString& work) { return run(account, QStringList{work}); }
    QString run(const Account& account, const QStringList& work)
    {
        QProcess process;
        zav::test::StartAs(process, account, programs(QStringLiteral(ZAV_ACCOUNTBASE_EXE)),
                           QStringList{base.mainDb()} + work);
        if (!process.waitForStarted(10000))
            return QStringLiteral("<not started>");
        process.write("go\n");
        if (!process.waitForFinished(60000))
            return QStringLiteral("<still running>");
        if (process.exitCode() != 0)
            return QString::fromUtf8(process.readAllStandardError()).trimmed();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u'\n').last();
    }

    TempBase base;
    ReachablePrograms programs;
};

class SharedBaseFirstStart : public SharedBase, public ::testing::WithParamInterface<int> {};

// Whichever account starts first makes the lock file; the other two open and
// lock it all the same while its program runs.
TEST_P(SharedBaseFirstStart, EveryAccountOpensTheBase)
{
    const QString lockFile = zav::db::BaseLockFile(base.mainDb());
    ASSERT_FALSE(QFileInfo::exists(lockFile));
    std::vector<std::unique_ptr<QProcess>> running;
    for (int k = 0; k < 3; ++k) {
        const Account& account = kAccounts[(GetParam() + k) % 3];
        running.push_back(start(account, QStringLiteral(ZAV_ACCOUNTBASE_EXE), {QStringLiteral("open")}));
        if (!running.back())
            break;
        if (k == 0) {
            EXPECT_EQ(accessOf(lockFile), kShared);
        }
    }
    for (const auto& p : running) {
        if (p) {
            EXPECT_EQ(finish(*p), QStringLiteral("opened"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Accounts, SharedBaseFirstStart, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Account" + std::to_string(info.param + 1) + "First"; });

// A repair by a member: the new ga.mdb and its backup serve the office, and
// every other account works on the base afterwards.
TEST_F(SharedBase, ARepairByAMemberKeepsTheBaseForEveryAccount)
{
    if (const auto p = start(kAccounts[0], QStringLiteral(ZAV_REPAIRBASE_EXE), {})) {
        ASSERT_EQ(finish(*p), QStringLiteral("repaired"));
    }
    EXPECT_EQ(accessOf(base.mainDb()), kShared);
    EXPECT_EQ(accessOf(base.file(QStringLiteral("gaBak.mdb"))), kShared);
    works(kAccounts[1]);
    works(kAccounts[2]);
}

// A roll-over by a member, and the empty picture database the start offers
// for a missing one: the new file serves the office.
TEST_F(SharedBase, ANewPictureDatabaseByAMemberServesEveryAccount)
{
    // The newest picture database past the size of a roll-over (its pages stay readable).
    {
        QFile newest(base.file(QStringLiteral("gaPic0.mdb")));
        ASSERT_TRUE(newest.open(QIODevice::ReadWrite));
        ASSERT_TRUE(newest.resize(zav::photos::kPicDbRollOverSize + 1));
    }
    if (const auto p = start(kAccounts[0], QStringLiteral(ZAV_ACCOUNTBASE_EXE), {QStringLiteral("rollover")})) {
        ASSERT_EQ(finish(*p), QStringLiteral("rolled over"));
    }
    EXPECT_EQ(accessOf(base.file(QStringLiteral("gaPic1.mdb"))), kShared);
    works(kAccounts[1]);

    const QString missing = base.file(QStringLiteral("gaPic1.mdb"));
    ASSERT_TRUE(QFile::remove(missing));
    if (const auto p = start(kAccounts[2], QStringLiteral(ZAV_ACCOUNTBASE_EXE), {QStringLiteral("offer"), missing})) {
        ASSERT_EQ(finish(*p), QStringLiteral("made"));
    }
    EXPECT_EQ(accessOf(missing), kShared);
    works(kAccounts[0]);
}

// A report document one account makes and another updates: each write is a
// new file of the writing account (written beside and renamed over the old),
// which takes the folder's group and group write, whatever the account's
// umask (022 here), as does the report folder made for it. So the first
// account opens the other's update for writing, as its word processor does.
TEST_F(SharedBase, AReportDocumentOfOneAccountIsWritableForTheOther)
{
    const QString templ = base.file(QStringLiteral("Vorlage.docx"));
    ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(ZAV_TEMPLATE_DIR)).filePath(QStringLiteral("Vorlage-QEP-Standard-Reparaturfall.docx")),
                            templ));
    share(templ, 0660);
    const QString folder = base.file(QStringLiteral("GA/GA000001"));
    const QString document = folder + QStringLiteral("/VG000001.docx");
    auto run = [&](const Account& account, const QStringList& work) {
        QProcess process;
        zav::test::StartAs(process, account, programs(QStringLiteral(ZAV_ACCOUNTBASE_EXE)),
                           QStringList{base.mainDb()} + work);
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(30000))
            return QStringLiteral("<not started>");
        process.readLine();
        process.write("go\n");
        if (!process.waitForFinished(60000))
            return QStringLiteral("<still running>");
        return QString::fromUtf8(process.exitCode() == 0 ? process.readAllStandardOutput()
                                                         : process.readAllStandardError())
            .trimmed();
    };
    const auto groupShared = [](const QString& path, mode_t bits) {
        const Access a = accessOf(path);
        return a.group == kOffice && (a.mode & bits) == bits;
    };

    ASSERT_EQ(run(kAccounts[0], {QStringLiteral("document"), templ, document}), QStringLiteral("saved"));
    for (const QString& made : {base.file(QStringLiteral("GA")), folder})
        EXPECT_TRUE(groupShared(made, 0070)) << made.toStdString() << ": " << accessOf(made);
    EXPECT_TRUE(groupShared(document, 0060)) << accessOf(document);
    EXPECT_EQ(run(kAccounts[1], {QStringLiteral("write"), document}), QStringLiteral("writable"));

    ASSERT_EQ(run(kAccounts[1], {QStringLiteral("document"), templ, document}), QStringLiteral("saved"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(document).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kAccounts[1].uid);  // a new file of the updating account
    EXPECT_TRUE(groupShared(document, 0060)) << accessOf(document);
    EXPECT_EQ(run(kAccounts[0], {QStringLiteral("write"), document}), QStringLiteral("writable"));
}

// The calculation import moves an export (its folder and its SZF file) into
// the report folder. A move keeps what the calculation program gave the
// files, here under an account with umask 077: its own group and no rights
// for it. Moved into a folder of the office's group they take that group and
// the owner's rights for the group, as what the program makes there does, so
// the other account writes them, and its own import of the report's next
// export replaces the files in the moved folder.
TEST_F(SharedBase, AnExportMovedIntoAReportFolderServesTheOtherAccount)
{
    const QString report = base.file(QStringLiteral("GA/GA000001"));
    ASSERT_TRUE(QDir().mkpath(report));
    share(base.file(QStringLiteral("GA")), 0770);
    share(report, 0770);
    // The export of `account` in a folder of its own, as its calculation program leaves it.
    const auto exportOf = [&](const Account& account) {
        const QString folder = base.file(QStringLiteral("DAT-Export-%1").arg(account.uid));
        const QString files[] = {folder + QStringLiteral("/Export1/Export1.txt"), folder + QStringLiteral("/Export1.SZF")};
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/Export1")));
        for (const QString& file : files) {
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("KAKT_AKTENZ\t\"GA000001\"\r\n");
        }
        for (const QString& entry : {folder, folder + QStringLiteral("/Export1"), files[0], files[1]}) {
            const QByteArray name = QFile::encodeName(entry);
            EXPECT_EQ(::chown(name.constData(), account.uid, account.gid), 0);
            EXPECT_EQ(::chmod(name.constData(), QFileInfo(entry).isDir() ? 0700 : 0600), 0);
        }
        return folder;
    };
    const auto moveIn = [&](const Account& account, const QString& folder) {
        EXPECT_EQ(run(account, {QStringLiteral("move"), folder + QStringLiteral("/Export1"), report}),
                  QStringLiteral("moved"));
        EXPECT_EQ(run(account, {QStringLiteral("move"), folder + QStringLiteral("/Export1.SZF"),
                                report + QStringLiteral("/Export1.SZF")}),
                  QStringLiteral("moved"));
    };
    const QString text = report + QStringLiteral("/Export1/Export1.txt"), szf = report + QStringLiteral("/Export1.SZF");

    moveIn(kAccounts[0], exportOf(kAccounts[0]));
    EXPECT_EQ(accessOf(report + QStringLiteral("/Export1")), (Access{kOffice, 0770}));
    EXPECT_EQ(accessOf(text), kShared);
    EXPECT_EQ(accessOf(szf), kShared);
    EXPECT_EQ(run(kAccounts[1], {QStringLiteral("write"), text}), QStringLiteral("writable"));
    EXPECT_EQ(run(kAccounts[1], {QStringLiteral("write"), szf}), QStringLiteral("writable"));

    moveIn(kAccounts[1], exportOf(kAccounts[1]));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(text).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kAccounts[1].uid);
    EXPECT_EQ(accessOf(text), kShared);
    EXPECT_EQ(run(kAccounts[0], {QStringLiteral("write"), text}), QStringLiteral("writable"));
    EXPECT_EQ(run(kAccounts[0], {QStringLiteral("write"), szf}), QStringLiteral("writable"));
}

// Without the setgid bit, a program killed while writing leaves SQLite's
// journal in its account's primary group, and another account may not write
// it: SQLite then refuses the database with no more than "unable to open
// database file". The other account's start, or its opening of a picture
// database, says which journal it is, whose, and what mends it; mended so,
// it works.
class SharedBaseJournal : public SharedBase, public ::testing::WithParamInterface<const char*> {};

TEST_P(SharedBaseJournal, AJournalOfAnotherAccountIsNamedWithItsRemedy)
{
    const QString database = base.file(QString::fromUtf8(GetParam()));
    const QString journal = database + QStringLiteral("-journal");
    {
        QFile leftover(journal);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write(QByteArray(512, char(0xd9)));
    }
    const QByteArray name = QFile::encodeName(journal);
    ASSERT_EQ(::chown(name.constData(), kAccounts[0].uid, kAccounts[0].gid), 0);
    ASSERT_EQ(::chmod(name.constData(), 0644), 0);

    EXPECT_EQ(run(kAccounts[1], QStringLiteral("open")),
              QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden: ihr Journal \"%2\" (Besitzer 61001, "
                             "Gruppe 61001) darf dieses Benutzerkonto nicht lesen und schreiben. Ein Programm wurde "
                             "beim Schreiben beendet und hat es so hinterlassen.\n\n"
                             "Der Besitzer des Journals oder ein Administrator gibt ihm die Gruppe der Datenbank und "
                             "Schreibrecht für die Gruppe:\n"
                             "chgrp 61000 \"%2\"; chmod g+rw \"%2\"\n"
                             "Das ändert nichts an seinem Inhalt und ist auch sicher, während Programme laufen. Damit "
                             "es nicht wieder vorkommt, erhält der Datenbankordner das setgid-Bit (chmod g+s).")
                  .arg(database, journal));

    ASSERT_EQ(::chown(name.constData(), uid_t(-1), kOffice), 0);
    ASSERT_EQ(::chmod(name.constData(), 0664), 0);
    EXPECT_EQ(run(kAccounts[1], QStringLiteral("open")), QStringLiteral("opened"));
}

INSTANTIATE_TEST_SUITE_P(Journals, SharedBaseJournal, ::testing::Values("ga.mdb", "gaPic0.mdb"),
                         [](const auto& info) { return std::string(info.param[2] == '.' ? "Main" : "Picture"); });

// A photo import of one account killed in its commit across files, at its
// commit point: ga.mdb and the picture database are written, and their
// journals, which name the super-journal, take both back. Returns the
// super-journal's path, empty when there is none.
class SharedBaseKilledCommit : public SharedBase {
protected:
    void SetUp() override
    {
        SharedBase::SetUp();
        if (IsSkipped())
            return;
        zav::db::Database(base.mainDb())
            .exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001')"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(photo, "JPEG"));
        share(photo, 0660);
    }

    QString killedImport(const Account& account, mode_t mask)
    {
        QProcess killed;
        zav::test::StartAs(killed, account, programs(QStringLiteral(ZAV_KILLEDCOMMIT_EXE)),
                           {base.mainDb(), QStringLiteral("import"), QStringLiteral("GA000001"), photo,
                            QStringLiteral("super")},
                           mask);
        EXPECT_TRUE(killed.waitForReadyRead(30000) && killed.readLine().trimmed() == "ready")
            << killed.readAllStandardError().toStdString();
        killed.write("go\n");
        EXPECT_TRUE(killed.waitForFinished(60000));
        EXPECT_EQ(killed.exitStatus(), QProcess::CrashExit) << killed.readAllStandardError().toStdString();
        const QStringList supers = QDir(base.dbDir()).entryList({QStringLiteral("ga.mdb-mj*")}, QDir::Files);
        return supers.size() == 1 ? base.file(supers.front()) : QString();
    }

    // The photo is gone whole and every database is whole: what the check
    // of the killing program finds (as root).
    QStringList findings()
    {
        QProcess check;
        check.start(QStringLiteral(ZAV_KILLEDCOMMIT_EXE), {base.mainDb(), QStringLiteral("check")});
        check.waitForFinished(60000);
        return QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString photo = QDir(base.root()).filePath(QStringLiteral("neu.jpg"));
};

// Without the setgid bit the journals take the killed program's group: the
// other account's running program, reading, and its start name every one
// it may not use, not only ga.mdb's; mended one by one, the base opens and the
// import is taken back whole.
TEST_F(SharedBaseKilledCommit, EveryJournalThatBlocksIsNamed)
{
    const auto p = start(kAccounts[1], QStringLiteral(ZAV_ACCOUNTBASE_EXE), {QStringLiteral("read")});
    ASSERT_TRUE(p);
    p->write("go\n");
    ASSERT_TRUE(p->waitForReadyRead(30000));
    ASSERT_EQ(p->readLine().trimmed(), "read");

    ASSERT_FALSE(killedImport(kAccounts[0], 022).isEmpty());
    const QString main = base.file(QStringLiteral("ga.mdb-journal")), picture = base.file(QStringLiteral("gaPic0.mdb-journal"));
    const QString remedy = QStringLiteral(
        "Ein Programm wurde beim Schreiben beendet und hat sie so hinterlassen.\n\n"
        "Der Besitzer der Journale oder ein Administrator gibt ihnen die Gruppe der Datenbank und Schreibrecht für "
        "die Gruppe:\n"
        "chgrp 61000 \"%1\" \"%2\"; chmod g+rw \"%1\" \"%2\"\n"
        "Das ändert nichts an ihrem Inhalt und ist auch sicher, während Programme laufen. Damit es nicht wieder "
        "vorkommt, erhält der Datenbankordner das setgid-Bit (chmod g+s).")
                               .arg(main, picture);
    const QString both = QStringLiteral(": diese Journale im Datenbankordner darf dieses Benutzerkonto nicht lesen und "
                                        "schreiben:\n\"%1\" (Besitzer 61001, Gruppe 61001)\n\"%2\" (Besitzer 61001, "
                                        "Gruppe 61001)\n")
                             .arg(main, picture);
    EXPECT_EQ(finish(*p), QStringLiteral("Die Datenbank \"%1\" kann nicht gelesen oder geschrieben werden")
                                  .arg(base.mainDb())
                              + both + remedy);
    EXPECT_EQ(run(kAccounts[1], QStringLiteral("open")),
              QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden").arg(base.mainDb()) + both + remedy);

    share(main, 0660);
    EXPECT_EQ(run(kAccounts[1], QStringLiteral("open")),
              QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden: dieses Journal im Datenbankordner darf "
                             "dieses Benutzerkonto nicht lesen und schreiben:\n"
                             "\"%2\" (Besitzer 61001, Gruppe 61001)\n"
                             "Ein Programm wurde beim Schreiben beendet und hat es so hinterlassen.\n\n"
                             "Der Besitzer des Journals oder ein Administrator gibt ihm die Gruppe der Datenbank und "
                             "Schreibrecht für die Gruppe:\n"
                             "chgrp 61000 \"%2\"; chmod g+rw \"%2\"\n"
                             "Das ändert nichts an seinem Inhalt und ist auch sicher, während Programme laufen. Damit "
                             "es nicht wieder vorkommt, erhält der Datenbankordner das setgid-Bit (chmod g+s).")
                  .arg(base.mainDb(), picture));

    share(picture, 0660);
    EXPECT_EQ(run(kAccounts[1], QStringLiteral("open")), QStringLiteral("opened"));
    const QStringList found = findings();
    EXPECT_TRUE(found.filter(QRegularExpression(QStringLiteral("^(damaged|failed)"))).isEmpty()) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.filter(photo).isEmpty()) << found.join(u'\n').toStdString();
}

// With the setgid bit every file of a killed commit takes the folder's
// group; the journals take ga.mdb's modes from SQLite, and the super-journal,
// which SQLite makes by the umask, takes them too: an account whose umask is
// 077 leaves nothing another account may not roll back.
TEST_F(SharedBaseKilledCommit, TheSuperJournalOfAnAccountWithUmask077ServesTheOffice)
{
    share(base.dbDir(), 02770);
    const QString super = killedImport(kAccounts[0], 077);
    ASSERT_FALSE(super.isEmpty());
    EXPECT_EQ(accessOf(super), kShared);
    works(kAccounts[1]);
    EXPECT_FALSE(QFileInfo::exists(super));
    const QStringList found = findings();
    EXPECT_TRUE(found.filter(QRegularExpression(QStringLiteral("^(damaged|failed)"))).isEmpty()) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.filter(photo).isEmpty()) << found.join(u'\n').toStdString();
}

// A database folder this account may not write, its files writable: the
// start says that the folder must be writable.
TEST_F(SharedBase, AFolderThisAccountMayNotWriteIsNamed)
{
    share(base.dbDir(), 0750);
    EXPECT_EQ(run(kAccounts[1], QStringLiteral("open")),
              QStringLiteral("Die Datei %1 kann nicht geändert werden: ihr Ordner %2 ist schreibgeschützt. Beim "
                             "Schreiben legt das Programm neben der Datei ein Journal an, darum muss der Ordner "
                             "beschreibbar sein.")
                  .arg(base.mainDb(), base.dbDir()));
}

}  // namespace
