#include "calcimport/calcprogram.h"

#include "core/session.h"
#include "core/systemstore.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/shell/shell.h"
#include "support/recordingdesktop.h"
#include "support/sessionfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace zav::calcimport;

namespace {

class CalcProgramTest : public zav::test::SessionFixture {
protected:
    void SetUp() override { session.ConnectDatabase(); }
    void setCommand(const QString& command)
    {
        session.database().exec("UPDATE System SET WertText = ? WHERE Feld = 'DAT-Pfad'", {command});
    }
    QVariant exportRoot() const
    {
        QSqlQuery q = session.database().exec("SELECT WertMemo FROM System WHERE Feld = 'DAT_Imp_Path'");
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<keine Zeile>"));
    }
    zav::test::RecordingDesktop desktop;
};

TEST_F(CalcProgramTest, StartsTheConfiguredCommandWithItsArguments)
{
    setCommand(QStringLiteral("sh -c \"exit 0\" \"zweites Argument\""));
    EXPECT_TRUE(StartCalculationProgram(session, desktop));
    EXPECT_EQ(desktop.started,
              QStringList{QStandardPaths::findExecutable(QStringLiteral("sh")) + "|-c|exit 0|zweites Argument"});
}

TEST_F(CalcProgramTest, ADocumentGoesToTheDesktop)
{
    const QString file = QDir(session.AppDir).filePath(QStringLiteral("autostrt.exe"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    setCommand(file);
    EXPECT_TRUE(StartCalculationProgram(session, desktop));
    EXPECT_EQ(desktop.opened, QStringList{file});
    EXPECT_TRUE(desktop.started.isEmpty());
}

TEST_F(CalcProgramTest, WithoutTheProgramTheUserIsTold)
{
    const char* const commands[] = {"", "/opt/dat/SilverDAT/autostrt.exe", "kein-solches-programm-zav -x", nullptr};
    for (const char* command : commands) {
        if (command)
            setCommand(QString::fromLatin1(command));
        else
            session.database().exec("DELETE FROM System WHERE Feld = 'DAT-Pfad'");
        dialogs.expectMessage(QString::fromUtf16(kNoCalcProgramMessage), QString());
        EXPECT_FALSE(StartCalculationProgram(session, desktop)) << (command ? command : "no row");
        dialogs.verify();
    }
    EXPECT_TRUE(desktop.started.isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(CalcProgramTest, TheExportFolderIsStoredOnOkOnly)
{
    session.GlobalPaths.DatExportDir = QStringLiteral("/vorher");
    dialogs.expectFile(QStringLiteral("DAT-Pfad suchen"), QString());
    EXPECT_EQ(SetDatExportPath(session), QStringLiteral("/vorher"));
    EXPECT_EQ(exportRoot().toString(), QStringLiteral("DAT-Export"));
    EXPECT_EQ(dialogs.shown().last().defaultText, session.AppDir);  // the seeded folder does not exist here

    dialogs.expectFile(QStringLiteral("DAT-Pfad suchen"), QStringLiteral("/srv/dat/export"));
    EXPECT_EQ(SetDatExportPath(session), QStringLiteral("/srv/dat/export"));
    EXPECT_EQ(exportRoot().toString(), QStringLiteral("/srv/dat/export"));
    EXPECT_EQ(session.GlobalPaths.DatExportDir, QStringLiteral("/srv/dat/export"));

    // A base without the row gets it.
    session.database().exec("DELETE FROM System WHERE Feld = 'DAT_Imp_Path'");
    session.system().reopen();
    dialogs.expectFile(QStringLiteral("DAT-Pfad suchen"), QStringLiteral("/srv/dat/neu"));
    SetDatExportPath(session);
    EXPECT_EQ(exportRoot().toString(), QStringLiteral("/srv/dat/neu"));
}

}  // namespace
