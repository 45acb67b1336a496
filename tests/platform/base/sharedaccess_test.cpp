#include "platform/base/sharedaccess.h"
#include "support/linkrace.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

void make(const QString& path, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Every account of the office may write the base folder: one that renames a
// link onto the new file's name just before its mode is set must not hand
// ga.mdb's modes to the link's target, a private file of the running user.
TEST(SharedAccess, ALinkRenamedOntoTheNameKeepsItsTargetAsItWas)
{
    QTemporaryDir base;
    QTemporaryDir home;
    const QString model = base.filePath(QStringLiteral("ga.mdb"));
    const QString made = base.filePath(QStringLiteral("gaBak.mdb"));
    const QString key = home.filePath(QStringLiteral("id_ed25519"));
    make(model, 0666);
    make(made, 0600);
    make(key, 0600);

    zav::test::RaceLinkOnto(base.path(), key);
    zav::TakeAccessOf(made, model, 0666);
    const int races = zav::test::LinkRaces();
    zav::test::RaceLinkOnto(QString(), QString());
    EXPECT_EQ(races, 1);
    EXPECT_EQ(modeOf(key), mode_t(0600));
}

// Without a race the file takes the model's modes within the mask.
TEST(SharedAccess, AFileByItsNameTakesTheModesOfTheModel)
{
    QTemporaryDir base;
    const QString model = base.filePath(QStringLiteral("ga.mdb"));
    const QString made = base.filePath(QStringLiteral("gaBak.mdb"));
    make(model, 02664);
    make(made, 0600);
    zav::TakeAccessOf(made, model, 0666);
    EXPECT_EQ(modeOf(made), mode_t(0664));
}

}  // namespace
