#include "app/startup.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zav::app::BaseFolder;
using zav::app::ReadInitValue;
using zav::app::SubfolderNames;
using zav::test::ScriptedDialogs;

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

struct InitValueCase {
    const char* name;
    QByteArray content;
    QString expected;
};

class ReadInitValueTest : public ::testing::TestWithParam<InitValueCase> {};

TEST_P(ReadInitValueTest, ReadsTheFirstMatchingLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zav_init.txt"));
    writeFile(path, GetParam().content);
    EXPECT_EQ(ReadInitValue(path, QStringLiteral("ZAV_NetPath")), GetParam().expected);
}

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

TEST(ReadInitValue, AMissingFileGivesAnEmptyText)
{
    QTemporaryDir dir;
    EXPECT_EQ(ReadInitValue(dir.filePath(QStringLiteral("zav_init.txt")), QStringLiteral("ZAV_NetPath")), QString());
}

// The base folder for each kind of init file; "%NET%" stands for a folder
// holding a real file ga.mdb, "%APP%" for the application folder.
struct BaseFolderCase {
    const char* name;
    const char* init;  // nullptr: no init file
    const char* expected;
};

class BaseFolderTest : public ::testing::TestWithParam<BaseFolderCase> {};

TEST_P(BaseFolderTest, UsesTheNamedFilesFolderOrElseTheApplicationFolder)
{
    QTemporaryDir app;
    QTemporaryDir net;
    writeFile(net.filePath(QStringLiteral("ga.mdb")), "x");
    auto expand = [&](QString text) {
        return text.replace(QStringLiteral("%NET%"), net.path()).replace(QStringLiteral("%APP%"), app.path());
    };
    if (GetParam().init)
        writeFile(app.filePath(QStringLiteral("zav_init.txt")), expand(QString::fromUtf8(GetParam().init)).toUtf8());
    EXPECT_EQ(BaseFolder(app.path()), expand(QString::fromUtf8(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    InitFiles, BaseFolderTest,
    ::testing::Values(BaseFolderCase{"NoInitFile", nullptr, "%APP%"},
                      BaseFolderCase{"NamesAnExistingFile", "[ZAV_NetPath]{%NET%/ga.mdb}\n", "%NET%"},
                      BaseFolderCase{"OnlyCommentLines", "// [ZAV_NetPath]{%NET%/ga.mdb}\n", "%APP%"},
                      BaseFolderCase{"NamesAMissingFile", "[ZAV_NetPath]{%NET%/gone.mdb}\n", "%APP%"},
                      BaseFolderCase{"NamesAFolder", "[ZAV_NetPath]{%NET%}\n", "%APP%"},
                      BaseFolderCase{"EmptyValue", "[ZAV_NetPath]{}\n", "%APP%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubfolderNames, ListsOnlyFoldersSortedByNameIgnoringCase)
{
    QTemporaryDir dir;
    for (const char* name : {"zweig", "Berlin", "aachen", "Köln"})
        QDir(dir.path()).mkdir(QString::fromUtf8(name));
    writeFile(dir.filePath(QStringLiteral("Alpha.txt")), "not a branch");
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
    dialogs.expectMessage(QStringLiteral("Dir2ComboBox: Pfad nicht gefunden !"), QDir::toNativeSeparators(missing));
    EXPECT_TRUE(SubfolderNames(missing, dialogs).isEmpty());
}

TEST(BuildStamp, HasTheFormOfTheBuildDateAndTime)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Build from [A-Z][a-z]{2} \\d{2} \\d{4}, \\d{2}:\\d{2}:\\d{2}\\.$"))
                    .match(zav::app::BuildStamp())
                    .hasMatch())
        << zav::app::BuildStamp().toStdString();
}

}  // namespace
