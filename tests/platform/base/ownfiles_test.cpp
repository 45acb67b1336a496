#include "platform/base/ownfiles.h"
#include "support/leftoverowner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zav;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void touch(const QString& path, const QDateTime& when = QDateTime::currentDateTime())
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

TEST(OwnFiles, NamesAreThePrograms)
{
    QTemporaryDir dir;
    QString path;
    {
        const OwnTempFile temp(dir.path(), "GA000123 / Brief~1.docx");
        ASSERT_TRUE(temp.isValid()) << temp.errorString().toStdString();
        path = temp.path();
        EXPECT_EQ(QFileInfo(path).absolutePath(), dir.path());
        EXPECT_TRUE(nameOf(path).startsWith(".zav-temp~")) << qPrintable(path);
        EXPECT_TRUE(nameOf(path).endsWith("~GA000123___Brief_1.docx.tmp")) << qPrintable(path);
        EXPECT_TRUE(IsOwnTempName(nameOf(path)));
        // Made empty, and no other gets its name.
        EXPECT_EQ(QFileInfo(path).size(), 0);
        const OwnTempFile other(dir.path(), "GA000123 / Brief~1.docx");
        EXPECT_NE(other.path(), path);
    }
    EXPECT_EQ(entries(dir.path()), QStringList());
    for (const char* user : {"GA000123.docx.a1B2c3", ".GA000123.docx.1f2e.tmp", "zav-temp~x", "~$GA000123.docx"})
        EXPECT_FALSE(IsOwnTempName(QString::fromUtf8(user))) << user;
}

// A leftover goes once its owner has gone, whatever its name and age say;
// the entries of running programs stay, this one's own too (also after it
// closed its file), and so do the users' files and every "*.bak".
TEST(OwnFiles, ALeftoverGoesOnlyOnceItsOwnerHasGone)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    test::LeftoverOwner killedFile(folder), runningFile(folder);
    test::LeftoverOwner killedFolder(folder, "folder"), runningFolder(folder, "folder");
    test::LeftoverOwner killedDatabase(folder, "journal"), runningDatabase(folder, "journal");
    for (const test::LeftoverOwner* owner :
         {&killedFile, &runningFile, &killedFolder, &runningFolder, &killedDatabase, &runningDatabase})
        ASSERT_FALSE(owner->path.isEmpty());
    const OwnTempFile ownFile(folder, "GA000126.docx");
    ASSERT_TRUE(ownFile.isValid());
    {
        QFile reopened(ownFile.path());
        ASSERT_TRUE(reopened.open(QIODevice::WriteOnly));
    }
    const OwnTempFolder ownFolder("Umwandlung-", folder);
    ASSERT_TRUE(ownFolder.isValid());
    killedFile.kill();
    killedFolder.kill();
    killedDatabase.kill();
    ASSERT_TRUE(QFileInfo::exists(killedDatabase.path + "-journal"));
    // A journal whose database a removal took, and an older version's name of a program long gone.
    touch(QDir(folder).filePath(".zav-temp~9e1~ga.mdb.neu.tmp-journal"));
    touch(QDir(folder).filePath(".zav-temp~andererplatz~4711-99~ab~GA000124.docx.tmp"));
    const QDateTime now = QDateTime::currentDateTime();
    touch(QDir(folder).filePath("GA000123.docx.a1B2c3"), now.addDays(-30));
    touch(QDir(folder).filePath(".GA000123.docx.1f2e.tmp"), now.addDays(-30));
    touch(QDir(folder).filePath("ga.mdb.v3.bak"), now.addDays(-30));

    EXPECT_EQ(RemoveOwnLeftovers(folder), 5);
    QStringList kept{".GA000123.docx.1f2e.tmp",
                     "GA000123.docx.a1B2c3",
                     "ga.mdb.v3.bak",
                     nameOf(runningFile.path),
                     nameOf(runningFolder.path),
                     nameOf(runningDatabase.path),
                     nameOf(runningDatabase.path) + "-journal",
                     nameOf(ownFile.path()),
                     nameOf(ownFolder.path())};
    kept.sort();
    EXPECT_EQ(entries(folder).join(u'\n').toStdString(), kept.join(u'\n').toStdString());
    EXPECT_TRUE(QFileInfo::exists(runningFolder.path + "/Seiten/Kalk-001.jpg"));
}

// Another program's file stays for as long as that program runs, whatever
// its name says of host and process and however old the server's clock makes it.
struct LiveCase {
    const char* name;
    const char* kind;
};

class OwnFilesOfALiveProgram : public ::testing::TestWithParam<LiveCase> {};

TEST_P(OwnFilesOfALiveProgram, StayUntilItEnds)
{
    QTemporaryDir dir;
    test::LeftoverOwner other(dir.path(), GetParam().kind);
    ASSERT_FALSE(other.path.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(other.path));
    EXPECT_EQ(RemoveOwnLeftovers(dir.path()), 0);
    EXPECT_TRUE(QFileInfo::exists(other.path));
    // The file it writes goes into place.
    {
        QFile file(other.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "half a document");
    }
    other.kill();
    EXPECT_EQ(RemoveOwnLeftovers(dir.path()), 1);
    EXPECT_EQ(entries(dir.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnFilesOfALiveProgram,
                         ::testing::Values(LiveCase{"OnAnotherWorkstationOfTheSameHostName", "samehost"},
                                           LiveCase{"InAProcessNamespaceOfItsOwn", "pidnamespace"},
                                           LiveCase{"OnAFileServerWhoseClockIsADayBehind", "oldclock"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OwnFiles, AWholeFileReplacesTheOldOneOrLeavesItAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Buchungen.txt");
    ASSERT_TRUE(WriteFileWhole(path, "alt"));
    ASSERT_TRUE(WriteFileWhole(path, "neu"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "neu");
    EXPECT_EQ(entries(dir.path()), QStringList({"Buchungen.txt"}));

    ASSERT_TRUE(QDir().mkpath(dir.filePath("Ordner")));
    QString error;
    EXPECT_FALSE(WriteFileWhole(dir.filePath("Ordner"), "x", &error));
    EXPECT_EQ(error, "An dieser Stelle liegt ein Verzeichnis.");
    EXPECT_EQ(entries(dir.path()), QStringList({"Buchungen.txt", "Ordner"}));
}

TEST(OwnFiles, AFinishedFileNeverReplacesOneMadeMeanwhile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("a.docx");
    ASSERT_TRUE(WriteFileWhole(target, "der andere"));
    {
        OwnTempFile temp(dir.path(), "a.docx");
        ASSERT_TRUE(CopyFileTo(target, temp.path()));
        EXPECT_EQ(RenameIntoPlace(temp, target, false), EEXIST);
        EXPECT_FALSE(temp.isValid());
    }
    EXPECT_EQ(entries(dir.path()), QStringList({"a.docx"}));
    OwnTempFile temp(dir.path(), "a.docx");
    ASSERT_TRUE(CopyFileTo(target, temp.path()));
    EXPECT_EQ(RenameIntoPlace(temp, dir.filePath("b.docx"), false), 0);
    EXPECT_EQ(entries(dir.path()), QStringList({"a.docx", "b.docx"}));
    QFile copy(dir.filePath("b.docx"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "der andere");
}

// Where the kernel refuses locks on open file descriptions (old kernels, some
// sandboxes), an owner holds its entry by a whole-file lock instead: a
// remover, whether its own kernel has those locks or not, leaves it while
// its owner runs and removes it once the owner has gone; an owner with those
// locks is seen by a remover without them as well. A file SQLite opens never
// gets a whole-file lock: held by nothing there, it is named so that no
// remover takes it, and stays.
struct RefusedCase {
    const char* name;
    const char* kind;
    bool ownerRefused;    // the owner's kernel refuses the locks
    bool removerRefused;  // the remover's kernel refuses them
    bool removedOnceGone;
};

class OwnFilesWhereLocksAreRefused : public ::testing::TestWithParam<RefusedCase> {};

// Removes the leftovers in `folder` as a program whose kernel refuses the locks
// or as this one; how many, or -1 when that program failed.
int removeLeftovers(const QString& folder, bool refused)
{
    if (!refused)
        return RemoveOwnLeftovers(folder);
    QProcess remover;
    remover.start(QStringLiteral(ZAV_OWNFILES_CHILD_NOOFD), {folder, QStringLiteral("remove")});
    if (!remover.waitForFinished(20000) || remover.exitCode() != 0)
        return -1;
    bool ok = false;
    const int removed = remover.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? removed : -1;
}

TEST_P(OwnFilesWhereLocksAreRefused, StayWhileTheOwnerRunsAndGoOnlyWhereTheyCanBeHeld)
{
    const RefusedCase& c = GetParam();
    QTemporaryDir dir;
    test::LeftoverOwner owner(dir.path(), c.kind,
                              c.ownerRefused ? QStringLiteral(ZAV_OWNFILES_CHILD_NOOFD) : QStringLiteral(ZAV_OWNFILES_CHILD));
    ASSERT_FALSE(owner.path.isEmpty());
    EXPECT_EQ(nameOf(owner.path).contains("~unheld~"), !c.removedOnceGone) << qPrintable(owner.path);
    EXPECT_EQ(removeLeftovers(dir.path(), c.removerRefused), 0);
    EXPECT_TRUE(QFileInfo::exists(owner.path));
    owner.kill();
    EXPECT_EQ(removeLeftovers(dir.path(), c.removerRefused), c.removedOnceGone ? 1 : 0);
    EXPECT_EQ(QFileInfo::exists(owner.path), !c.removedOnceGone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnFilesWhereLocksAreRefused,
    ::testing::Values(RefusedCase{"FileOfAnOwnerWithoutForARemoverWith", "file", true, false, true},
                      RefusedCase{"FileOfAnOwnerWithoutForARemoverWithout", "file", true, true, true},
                      RefusedCase{"FileOfAnOwnerWithForARemoverWithout", "file", false, true, true},
                      RefusedCase{"FolderOfAnOwnerWithoutForARemoverWith", "folder", true, false, true},
                      RefusedCase{"FolderOfAnOwnerWithoutForARemoverWithout", "folder", true, true, true},
                      RefusedCase{"FolderOfAnOwnerWithForARemoverWithout", "folder", false, true, true},
                      RefusedCase{"DatabaseOfAnOwnerWithoutForARemoverWith", "database", true, false, false},
                      RefusedCase{"DatabaseOfAnOwnerWithoutForARemoverWithout", "database", true, true, false},
                      RefusedCase{"DatabaseOfAnOwnerWithForARemoverWithout", "database", false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
