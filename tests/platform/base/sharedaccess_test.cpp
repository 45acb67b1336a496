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

// A file or folder made in a folder its group may write takes the folder's
// group and the owner's rights for the group, whatever the umask left; in a
// private folder, or one with the sticky bit, it stays as it was made. A
// folder keeps its parent's setgid bit.
TEST(SharedAccess, WhatIsMadeInAFolderOfTheGroupIsTheGroups)
{
    const struct {
        const char* what;
        mode_t folder;
        bool folderMade;  // a folder is made, not a file
        mode_t made, expected;
    } cases[] = {
        {"file in a group's folder", 0770, false, 0600, 0660},
        {"file in a group's folder, umask 022", 0775, false, 0644, 0664},
        {"folder in a setgid folder", 02770, true, 0700, 02770},
        {"file in a private folder", 0755, false, 0600, 0600},
        {"file under a sticky bit", 01777, false, 0644, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("GA"));
        ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folder), 0);
        const QString made = folder + QStringLiteral("/GA000001");
        if (c.folderMade) {
            ASSERT_EQ(::mkdir(QFile::encodeName(made).constData(), 0700), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), c.made), 0);
        } else {
            make(made, c.made);
        }
        zav::ShareWithFolderGroup(made);
        EXPECT_EQ(modeOf(made), c.expected);
    }
}

// Nor does it follow a link renamed onto the name meanwhile.
TEST(SharedAccess, ALinkRenamedOntoAMadeFileKeepsItsTargetAsItWas)
{
    QTemporaryDir base;
    QTemporaryDir home;
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0770), 0);
    const QString made = base.filePath(QStringLiteral("VG000001.docx"));
    const QString key = home.filePath(QStringLiteral("id_ed25519"));
    make(made, 0600);
    make(key, 0600);

    zav::test::RaceLinkOnto(base.path(), key);
    zav::ShareWithFolderGroup(made);
    const int races = zav::test::LinkRaces();
    zav::test::RaceLinkOnto(QString(), QString());
    EXPECT_EQ(races, 1);
    EXPECT_EQ(modeOf(key), mode_t(0600));
}

}  // namespace
