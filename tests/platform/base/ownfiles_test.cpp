#include "platform/base/ownfiles.h"
#include "support/leftoverowner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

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

// The name's part up to its random part: "<prefix><host>~<process>~".
QString ownerPart(const QString& path)
{
    const QStringList parts = QFileInfo(path).fileName().split(u'~');
    return parts.mid(0, 3).join(u'~') + u'~';
}

TEST(OwnFiles, NamesAreThePrograms)
{
    const QString path = OwnTempPath("/tmp/akte", "GA000123 / Brief~1.docx");
    EXPECT_EQ(QFileInfo(path).absolutePath(), "/tmp/akte");
    const QString name = QFileInfo(path).fileName();
    EXPECT_TRUE(name.startsWith(".zav-temp~")) << qPrintable(name);
    EXPECT_TRUE(name.endsWith("~GA000123___Brief_1.docx.tmp")) << qPrintable(name);
    EXPECT_TRUE(name.contains(QString("~%1-").arg(::getpid()))) << qPrintable(name);
    EXPECT_NE(OwnTempPath("/tmp", "a"), OwnTempPath("/tmp", "a"));
    for (const char* user : {"GA000123.docx.a1B2c3", ".GA000123.docx.1f2e.tmp", "zav-temp~x", "~$GA000123.docx"})
        EXPECT_FALSE(IsOwnTempName(QString::fromUtf8(user))) << user;
    EXPECT_TRUE(IsOwnTempName(name));
    // This process is alive; a process of its number started at another time is gone.
    EXPECT_FALSE(OwnTempOwnerGone(name));
    QStringList parts = name.split(u'~');
    ASSERT_EQ(parts.size(), 5);
    parts[2] = QString("%1-1").arg(::getpid());
    EXPECT_TRUE(OwnTempOwnerGone(parts.join(u'~')));
}

// A leftover of a killed program goes, a running program's stays, here and
// for another workstation's until it is a day old; users' files stay.
TEST(OwnFiles, LeftoversGoOnlyWhenTheirOwnerIsGoneOrADayHasPassed)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    test::LeftoverOwner killed(folder), running(folder);
    ASSERT_FALSE(killed.path.isEmpty());
    ASSERT_FALSE(running.path.isEmpty());
    killed.kill();
    // A work folder of the killed program, with its contents.
    const QString killedFolder = QDir(folder).filePath(ownerPart(killed.path) + "f00~Umwandlung-.tmpAbC123");
    ASSERT_TRUE(QDir().mkpath(killedFolder + "/Seiten"));
    touch(killedFolder + "/Seiten/Kalk-001.jpg");
    const QDateTime now = QDateTime::currentDateTime();
    touch(QDir(folder).filePath(".zav-temp~andererplatz~4711-99~ab~GA000124.docx.tmp"), now.addSecs(-3600));
    touch(QDir(folder).filePath(".zav-temp~andererplatz~4712-99~cd~GA000125.docx.tmp"), now.addDays(-2));
    touch(QDir(folder).filePath("GA000123.docx.a1B2c3"), now.addDays(-30));
    touch(QDir(folder).filePath(".GA000123.docx.1f2e.tmp"), now.addDays(-30));

    EXPECT_EQ(RemoveOwnLeftovers(folder), 3);
    QStringList kept{".GA000123.docx.1f2e.tmp", QFileInfo(running.path).fileName(),
                     ".zav-temp~andererplatz~4711-99~ab~GA000124.docx.tmp", "GA000123.docx.a1B2c3"};
    kept.sort();
    EXPECT_EQ(entries(folder).join(u'\n').toStdString(), kept.join(u'\n').toStdString());
}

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
    const QString temp = OwnTempPath(dir.path(), "a.docx");
    const QString target = dir.filePath("a.docx");
    ASSERT_TRUE(WriteFileWhole(target, "der andere"));
    ASSERT_TRUE(CopyFileTo(target, temp));
    EXPECT_EQ(RenameIntoPlace(temp, target, false), EEXIST);
    EXPECT_EQ(entries(dir.path()), QStringList({"a.docx"}));
    ASSERT_TRUE(CopyFileTo(target, temp));
    EXPECT_EQ(RenameIntoPlace(temp, dir.filePath("b.docx"), false), 0);
    EXPECT_EQ(entries(dir.path()), QStringList({"a.docx", "b.docx"}));
}

}  // namespace
