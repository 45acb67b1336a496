// No dialog while the session holds a database transaction: the check every
// dialog passes (platform/ui/dialogs.h), on for every test program.
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <QtGlobal>

#include <functional>

namespace zav::core {
namespace {

using test::SessionFixture;

// Every kind of dialog, each opened once.
struct DialogKind {
    const char* name;
    std::function<void(ui::Dialogs&)> open;
};

const DialogKind kKinds[] = {
    {"message", [](ui::Dialogs& d) { d.message(QStringLiteral("Frage ?"), QStringLiteral("Titel")); }},
    {"input box", [](ui::Dialogs& d) { d.inputBox(QStringLiteral("Titel"), QStringLiteral("Name:"), QString()); }},
    {"input", [](ui::Dialogs& d) { d.input(QStringLiteral("Titel"), QStringLiteral("Name:")); }},
    {"choice", [](ui::Dialogs& d) { d.choose(QStringLiteral("Titel"), QStringLiteral("Welche?"), {"a", "b"}); }},
    {"file dialog", [](ui::Dialogs& d) { d.openFile(QStringLiteral("Datei"), QString(), QString()); }},
    {"file dialog", [](ui::Dialogs& d) { d.openFiles(QStringLiteral("Dateien"), QString(), QString()); }},
    {"file dialog", [](ui::Dialogs& d) { d.saveFile(QStringLiteral("Speichern"), QString(), QString()); }},
    {"folder dialog", [](ui::Dialogs& d) { d.chooseFolder(QStringLiteral("Ordner"), QString()); }},
    {"error box", [](ui::Dialogs& d) { d.error(QStringLiteral("Kaputt")); }},
};

// Expects each kind of dialog to be what the script allows, with `script` answering.
void expectEveryKind(test::ScriptedDialogs& script)
{
    script.expectMessage(QStringLiteral("Frage ?"), QStringLiteral("Titel"))
        .expectInput(QStringLiteral("Titel"), QStringLiteral("Name:"), QString())
        .expectInput(QStringLiteral("Titel"), QStringLiteral("Name:"), QString())
        .expectChoose(QStringLiteral("Titel"), 0)
        .expectFile(QStringLiteral("Datei"), QString())
        .expectFiles(QStringLiteral("Dateien"), {})
        .expectFile(QStringLiteral("Speichern"), QString())
        .expectFile(QStringLiteral("Ordner"), QString())
        .expectError(QStringLiteral("Kaputt"));
}

class DialogLock : public SessionFixture {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        session.ConnectDatabase();
    }
};

TEST_F(DialogLock, EveryKindOfDialogEndsTheProgramInsideATransaction)
{
    for (const DialogKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_DEATH(
            {
                db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
                kind.open(session.dialogs());
            },
            std::string("Dialog while this workstation holds a database transaction \\(other workstations wait "
                        "for it\\): ")
                + kind.name);
    }
}

TEST_F(DialogLock, APlainBeginCountsAndTheTextNamesTheDialog)
{
    // A deferred transaction holds its lock from its first read on; a plain BEGIN is seen as well.
    EXPECT_DEATH(
        {
            session.database().exec(QStringLiteral("BEGIN"));
            session.database().exec(QStringLiteral("SELECT count(*) FROM gafelder1"));
            session.dialogs().message(QStringLiteral("Wirklich löschen ?"), QStringLiteral("Frage"),
                                      ui::Buttons::YesNo);
        },
        "\"Wirklich löschen \\?\" \\(caption \"Frage\"\\)");
}

TEST_F(DialogLock, OutsideATransactionAndWithProgressEverythingOpens)
{
    {
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        ui::ProgressShown shown(session.progress());
        session.progress().setStatus(QStringLiteral("Import läuft"));
        session.progress().setPosition(50);
        transaction.commit();
    }
    expectEveryKind(dialogs);
    for (const DialogKind& kind : kKinds)
        kind.open(session.dialogs());
    dialogs.verify();
    EXPECT_EQ(progress.statuses, QStringList{QStringLiteral("Import läuft")});
}

// With the rollback journal a SELECT stepped to a row and not ended keeps its
// read lock: another workstation's commit waits for it as for a transaction.
TEST_F(DialogLock, AReadNotEndedCountsAndTheTextNamesItsStatement)
{
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002')"));
    EXPECT_DEATH(
        {
            QSqlQuery rows = session.database().exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1"));
            rows.next();
            session.dialogs().message(QStringLiteral("Weiter ?"), QStringLiteral("Frage"), ui::Buttons::YesNo);
        },
        "Dialog while this workstation holds a read not yet ended \\(\"SELECT GutachtenNr FROM gafelder1\"\\) "
        "\\(other workstations wait for it\\): message \"Weiter \\?\"");
    // A kept statement stepped and not reset is open as well.
    EXPECT_DEATH(
        {
            db::Statement kept(session.database(), QStringLiteral("SELECT GutachtenNr FROM gafelder1"), true);
            kept.step();
            session.dialogs().message(QStringLiteral("Weiter ?"), QStringLiteral("Frage"));
        },
        "a read not yet ended");
}

// A read run to its end, finished, reset or gone holds nothing.
TEST_F(DialogLock, AReadEndedFinishedOrResetDoesNotCount)
{
    db::Database& db = session.database();
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002')"));
    const QString sql = QStringLiteral("SELECT GutachtenNr FROM gafelder1");
    QSqlQuery toTheEnd = db.exec(sql);
    while (toTheEnd.next()) {
    }
    QSqlQuery finished = db.exec(sql);
    finished.next();
    finished.finish();
    db::Statement kept(db, sql, true);
    kept.step();
    kept.reset();
    {
        db::PreparedQuery prepared = db.execPrepared(sql);
        prepared->next();
    }
    QSqlQuery written = db.exec(QStringLiteral("UPDATE gafelder1 SET Status = 1"));
    EXPECT_FALSE(db.openRead().has_value()) << db.openRead().value_or(QString()).toStdString();
    dialogs.expectMessage(QStringLiteral("Hier"), QString());
    session.dialogs().message(QStringLiteral("Hier"), QString());
    dialogs.verify();
}

// Other sessions' transactions are theirs: a dialogs object watches only the sessions on it.
TEST_F(DialogLock, AnotherSessionsTransactionDoesNotCount)
{
    test::ScriptedDialogs otherDialogs;
    test::RecordingProgress otherProgress;
    {
        Session other(otherDialogs, otherProgress);
        other.SetDatabaseFolder(base.dbDir());
        other.ConnectDatabase();
        db::Transaction transaction(other.database());
        other.database().exec(QStringLiteral("SELECT count(*) FROM gafelder1"));
        dialogs.expectMessage(QStringLiteral("Hier"), QString());
        session.dialogs().message(QStringLiteral("Hier"), QString());
        dialogs.verify();
    }
    // A session that has ended is no longer watched.
    otherDialogs.expectMessage(QStringLiteral("Danach"), QString());
    otherDialogs.message(QStringLiteral("Danach"), QString());
    otherDialogs.verify();
}

// Where the check is not strict (a release build), the dialog is logged and shown.
TEST_F(DialogLock, ARelaxedCheckLogsAndShows)
{
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    ui::Dialogs::setStrictLockCheck(false);
    dialogs.expectMessage(QStringLiteral("Trotzdem"), QStringLiteral("Hinweis"));
    {
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        session.dialogs().message(QStringLiteral("Trotzdem"), QStringLiteral("Hinweis"));
    }
    ui::Dialogs::setStrictLockCheck(true);
    qInstallMessageHandler(before);
    dialogs.verify();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Dialog while this workstation holds a database transaction "
                                                    "(other workstations wait for it): message \"Trotzdem\" "
                                                    "(caption \"Hinweis\").")))
        << logged[0].toStdString();
}

}  // namespace
}  // namespace zav::core
