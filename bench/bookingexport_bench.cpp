// Exporting 100,000 listed bookings to the accounting program's file
// (`Export2Lexware`) end to end: the list sorted by `Belegdatum`, every row read
// through the shared table component, the lines built, encoded in
// Windows-1252 and written whole. Target: under 1 s. Beside it the same bytes
// written line by line with a plain loop, so the ratio shows what reading and
// formatting cost over the bare write.
//
//   build/bench/zav_bench_bookingexport   (Release or RelWithDebInfo build for figures)
#include "billing/bookingexport.h"
#include "core/session.h"
#include "core/setup.h"
#include "platform/db/database.h"
#include "reportfixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace zav;

constexpr int kBookings = 100000;

const QStringList kWords{"Schaden", "Gutachten", "Rechnung", "Zahlung", "Versicherung", "Müller", "Kfz",
                         "Überweisung", "Gutschrift", "Allianz", "HUK-Coburg", "SEPA", "Lastschrift", "Kontoführung"};

QString filler(QRandomGenerator& random, int length)
{
    QString t;
    while (t.size() < length)
        t += kWords.at(int(random.bounded(kWords.size()))) + u' ' + QString::number(random.bounded(100000)) + u' ';
    return t.left(length);
}

// One database folder with the bookings, made once.
struct Data {
    QTemporaryDir dir;
    QString dbDir;

    Data()
    {
        dbDir = core::CreateDatabaseFolder(dir.path(), QStringLiteral("Bench"));
        db::Database db(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
        QRandomGenerator random(119);
        db::Transaction transaction(db);
        QSqlQuery insert(db.sql());
        insert.prepare(QStringLiteral(
            "INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Belegnummernkreis, Belegnummer, "
            "Verwendungszweck, Buchungstext, Buchungsbetrag, Sollkonto, Habenkonto, Steuerschluessel, Kostenstelle1, "
            "Kostenstelle2, Währung, ZTyp, Status) VALUES (?, ?, 'BA', ?, ?, ?, ?, ?, ?, ?, '', '0', 'EUR', ?, 1)"));
        const QDate start(2016, 1, 1);
        for (int b = 0; b < kBookings; ++b) {
            const QDate date = start.addDays(int(random.bounded(3650)));
            const bool in = random.bounded(3) != 0;
            insert.bindValue(0, date.toString(Qt::ISODate));
            insert.bindValue(1, date.toString(QStringLiteral("dd.MM.yyyy")));
            insert.bindValue(2, QString::number(b % 1000000));
            insert.bindValue(3, filler(random, 20 + int(random.bounded(60))));
            insert.bindValue(4, filler(random, 40 + int(random.bounded(120))));
            insert.bindValue(5, QStringLiteral("%1.%2,%3")
                                    .arg(1 + random.bounded(99))
                                    .arg(random.bounded(1000), 3, 10, QLatin1Char('0'))
                                    .arg(random.bounded(100), 2, 10, QLatin1Char('0')));
            insert.bindValue(6, in ? QStringLiteral("1200") : QStringLiteral("4970"));
            insert.bindValue(7, in ? QStringLiteral("8400") : QStringLiteral("1200"));
            insert.bindValue(8, in ? QStringLiteral("3") : QString());
            insert.bindValue(9, in ? QStringLiteral("ZE") : QStringLiteral("ZA"));
            if (!insert.exec())
                throw std::runtime_error("insert failed");
        }
        transaction.commit();
    }
};

Data& data()
{
    static Data d;
    return d;
}

QByteArray g_exported;

void BM_AccountingExport(benchmark::State& state)
{
    QTemporaryDir out;
    bench::ConnectedSession connected(data().dir.path(), data().dbDir);
    connected.dialogs.saveAnswer = out.filePath(QStringLiteral("export.csv"));
    for (auto _ : state) {
        if (!billing::SaveBookingFile(connected.session, billing::BookingFile::Accounting))
            state.SkipWithError("not written");
    }
    QFile file(connected.dialogs.saveAnswer);
    file.open(QIODevice::ReadOnly);
    g_exported = file.readAll();
    state.counters["bytes"] = double(g_exported.size());
    state.counters["lines"] = double(g_exported.count('\n'));
}
BENCHMARK(BM_AccountingExport)->Unit(benchmark::kMillisecond)->Iterations(5);

// The exported bytes, line by line, with fwrite (after BM_AccountingExport).
void BM_PlainLoopWrite(benchmark::State& state)
{
    if (g_exported.isEmpty()) {
        state.SkipWithError("run BM_AccountingExport first");
        return;
    }
    QTemporaryDir out;
    const QByteArray path = out.filePath(QStringLiteral("plain.csv")).toLocal8Bit();
    const QList<QByteArray> lines = g_exported.split('\n');
    for (auto _ : state) {
        FILE* f = std::fopen(path.constData(), "wb");
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            std::fwrite(lines[i].constData(), 1, size_t(lines[i].size()), f);
            std::fputc('\n', f);
        }
        std::fclose(f);
    }
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    if (file.readAll() != g_exported)
        state.SkipWithError("bytes differ");
}
BENCHMARK(BM_PlainLoopWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
