// The round mail to 5,000 customers: after the question, the greetings for
// all of them prepared (who may be greeted, markers, rows) in one transaction.
// Target: under 1 s. Beside it the same 5,000 rows written by plain prepared
// inserts in one transaction, so the ratio shows what the preparation costs.
//
//   build/bench/zav_bench_roundmail   (Release or RelWithDebInfo build for figures)
#include "core/session.h"
#include "core/setup.h"
#include "mail/roundmail.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "reportfixture.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace zav;

constexpr int kCustomers = 5000;

// Customers 1..5000: every 10th address held twice, every 25th unusable; 200 greeted last year.
void fillCustomers(db::Database& db)
{
    db::Transaction transaction(db);
    QSqlQuery insert(db.sql());
    insert.prepare(QStringLiteral("INSERT INTO Kunden (KundenNr, Email_AST, Anrede_Anspruchsteller_AST, "
                                  "Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 1; i <= kCustomers; ++i) {
        const int n = i % 10 == 0 ? i - 1 : i;
        insert.bindValue(0, i);
        insert.bindValue(1, i % 25 == 0 ? QStringLiteral("keine Adresse") : QStringLiteral("kunde%1@example.org").arg(n));
        insert.bindValue(2, i % 2 ? QStringLiteral("Herr") : QStringLiteral("Frau"));
        insert.bindValue(3, QStringLiteral("Vorname%1").arg(i));
        insert.bindValue(4, QStringLiteral("Müller-Lüdenscheidt %1").arg(i));
        insert.exec();
    }
    QSqlQuery log(db.sql());
    log.prepare(QStringLiteral("INSERT INTO EmailSent (An, subject) VALUES (?, 'Gesunden Start ins neue Jahr')"));
    for (int i = 1; i <= 200; ++i) {
        log.bindValue(0, QStringLiteral("kunde%1@example.org").arg(i * 7));
        log.exec();
    }
    transaction.commit();
}

struct Base {
    QTemporaryDir dir;
    bench::SilentDialogs dialogs;
    ui::NoProgress progress;
    core::Session session{dialogs, progress};
    Base()
    {
        const QString dbDir = core::CreateDatabaseFolder(dir.path(), QStringLiteral("Bench"));
        session.BaseDir = dir.path();
        session.AppDir = dir.path();
        session.SetDatabaseFolder(dbDir);
        session.ConnectDatabase();
        fillCustomers(session.database());
        session.table(zav::db::kCustomers).reopen();
    }
};

void BM_PrepareGreetings(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Base base;
        base.session.table(zav::db::kCustomers).first();
        state.ResumeTiming();
        const QVector<mail::Greeting> ids = mail::PrepareGreetings(base.session);
        // 5000 less 200 unusable less the second holders less those greeted last year
        if (ids.size() < 4000 || ids.size() > 4600)
            state.SkipWithError("unexpected number of greetings");
        state.counters["greetings"] = double(ids.size());
    }
}
BENCHMARK(BM_PrepareGreetings)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainInserts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Base base;
        state.ResumeTiming();
        db::Transaction transaction(base.session.database());
        QSqlQuery insert(base.session.database().sql());
        insert.prepare(QStringLiteral("INSERT INTO EmailSentTemp (Von, An, subject, body, Attachment, MailKind) "
                                      "VALUES (?, ?, ?, ?, ?, 1)"));
        for (int i = 1; i <= kCustomers; ++i) {
            insert.bindValue(0, QStringLiteral("gutachten@sv-berger.example"));
            insert.bindValue(1, QStringLiteral("kunde%1@example.org").arg(i));
            insert.bindValue(2, QStringLiteral("Gesunden Start ins neue Jahr"));
            insert.bindValue(3, QStringLiteral("Liebe(r) Herr Müller-Lüdenscheidt %1").arg(i));
            insert.bindValue(4, QString());
            insert.exec();
        }
        transaction.commit();
    }
}
BENCHMARK(BM_PlainInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
