// The automatic payment matching on 10,000 unpaid reports and 100,000
// bookings (texts up to 255 characters), beside the original shape of the
// run: per report and key one `Buchungstext LIKE '%key%'` scan of all
// bookings, the top hit examined, each write its own autocommit. The old
// shape runs on a sample of reports (all of them would take many minutes);
// compare the time per report. Targets: the run under 1 s, at least 100 times
// faster per report; on this data both assign the same booking to every
// sampled report (each key stands in one booking, so the top hit is the
// first qualifying one; where they differ is the scenario table of the tests).
//
//   build/bench/zav_bench_paymentmatching   (Release or RelWithDebInfo build for figures)
#include "billing/paymentmatching.h"
#include "core/session.h"
#include "core/setup.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "reportfixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace zav;

constexpr int kReports = 10000;
constexpr int kBookings = 100000;
constexpr int kSample = 60;

const QStringList kWords{"Schaden", "Gutachten", "Rechnung", "Zahlung", "Versicherung", "Müller", "Kfz",
                         "Teilzahlung", "Miete", "Büro", "Telekom", "Kunde", "Vermittlung", "Provision",
                         "Dezember", "Kontoführung", "Überweisung", "Gutschrift", "Allianz", "HUK-Coburg",
                         "SEPA", "Lastschrift", "Referenz", "Mandat", "IBAN", "DE89370400440532013000"};

QString filler(QRandomGenerator& random, int length)
{
    QString t;
    while (t.size() < length) {
        t += kWords.at(int(random.bounded(kWords.size())));
        t += u' ';
        t += QString::number(random.bounded(100000));
        t += u' ';
    }
    return t.left(length);
}

QString invoiceNumber(int i) { return QString::number(26000000 + i); }
QString claimNumber(int i) { return QStringLiteral("SN-%1/26").arg(4000000 + i); }
QString reportNumber(int i) { return QStringLiteral("GA%1").arg(i + 1, 6, 10, QLatin1Char('0')); }

// One database folder with the data, made once; each run works on a copy.
struct Data {
    QTemporaryDir dir;
    QString dbDir;
    QString file;

    Data()
    {
        dbDir = core::CreateDatabaseFolder(dir.path(), QStringLiteral("Bench"));
        file = QDir(dbDir).filePath(QStringLiteral("ga.mdb"));
        db::Database db(file);
        QRandomGenerator random(117);
        db::Transaction transaction(db);
        db::Statement report(db,
                             QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Schadennummer, "
                                            "Druckdatum, Forderung, Gebuehr_Brutto, Zahlungseingang, Zahlunsstatus, "
                                            "Status) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 3)"));
        const QDate start(2016, 1, 1);
        for (int i = 0; i < kReports; ++i) {
            const double fee = 300.0 + double(i % 1500);
            report.bindAll({reportNumber(i), 26000000 + i, claimNumber(i), start.addDays(i % 3650), fee, fee});
            report.step();
            report.reset();
        }
        db::Statement booking(db,
                              QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Verwendungszweck, "
                                             "Buchungstext, Buchungsbetrag, ZTyp, Status) VALUES (?, ?, ?, ?, ?, 1)"));
        for (int b = 0; b < kBookings; ++b) {
            // Every tenth booking pays a report, by one of its three keys, after
            // (or for every 13th report on) its invoice date; a third of those
            // pay half the claim.
            const bool pays = b % 10 == 0;
            const int i = b / 10;
            const int length = 40 + int(random.bounded(215));
            QString text = filler(random, length);
            QString purpose = filler(random, 20 + int(random.bounded(100)));
            QDate date = start.addDays(int(random.bounded(3700)));
            QString amount = QStringLiteral("%1,%2").arg(random.bounded(5000)).arg(random.bounded(100), 2, 10,
                                                                                    QLatin1Char('0'));
            QString type = random.bounded(3) == 0 ? QStringLiteral("ZA") : QStringLiteral("ZE");
            if (pays) {
                const QString key = i % 3 == 0 ? invoiceNumber(i) : i % 3 == 1 ? claimNumber(i) : reportNumber(i);
                text = (QStringLiteral("Gutschrift ") + key + u' ' + text).left(255);
                date = start.addDays(i % 3650 + (i % 13 == 0 ? 0 : 1 + i % 20));
                const int fee = 300 + i % 1500;
                amount = i % 3 == 2 ? QStringLiteral("%1,00").arg(fee / 2) : QStringLiteral("%1,00").arg(fee);
                type = QStringLiteral("ZE");
            }
            booking.bindAll({date, purpose, text, amount, type});
            booking.step();
            booking.reset();
        }
        transaction.commit();
    }
};

Data& data()
{
    static Data d;
    return d;
}

// A fresh copy of the data to run on.
QString copyOfData(QTemporaryDir& into)
{
    const QString dbDir = QDir(into.path()).filePath(QStringLiteral("DB/Bench"));
    QDir().mkpath(dbDir);
    for (const QString& name : QDir(data().dbDir).entryList(QDir::Files))
        QFile::copy(QDir(data().dbDir).filePath(name), QDir(dbDir).filePath(name));
    return dbDir;
}

// Booking ID per report number after our run, for the sample.
std::map<QString, qint64> assignmentsOf(db::Database& db)
{
    std::map<QString, qint64> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT GutachtenNr, Bank_ID FROM gafelder1 WHERE rowid <= ? AND Bank_ID > 0"),
                          {kSample});
    while (q.next())
        result[q.value(0).toString()] = q.value(1).toLongLong();
    return result;
}

std::map<QString, qint64> g_ours;

void BM_Matching(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString dbDir = copyOfData(dir);
        bench::ConnectedSession connected(dir.path(), dbDir);
        core::Session& session = connected.session;
        state.ResumeTiming();

        const billing::MatchingResult result = billing::RunPaymentMatching(session);
        benchmark::DoNotOptimize(result.assigned);

        state.PauseTiming();
        state.counters["assigned"] = result.assigned;
        g_ours = assignmentsOf(session.database());
        state.ResumeTiming();
    }
    state.counters["per_report"] =
        benchmark::Counter(double(kReports), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_Matching)->Unit(benchmark::kMillisecond)->Iterations(3);

// The original run on the first kSample reports: three passes, per report and
// key the LIKE filter in booking order, only its top row examined.
void BM_OriginalShapeSample(benchmark::State& state)
{
    std::map<QString, qint64> old;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString dbDir = copyOfData(dir);
        db::Database db(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
        old.clear();
        state.ResumeTiming();

        for (const QString& column : {QStringLiteral("Rechnungsnummer"), QStringLiteral("Schadennummer"),
                                      QStringLiteral("GutachtenNr")}) {
            QSqlQuery reports = db.exec(QStringLiteral("SELECT rowid, GutachtenNr, %1, Druckdatum, Forderung "
                                                       "FROM gafelder1 WHERE rowid <= ? AND NOT Zahlunsstatus "
                                                       "ORDER BY rowid")
                                            .arg(column),
                                        {kSample});
            while (reports.next()) {
                QString key = reports.value(2).toString();
                if (column == QLatin1String("GutachtenNr"))
                    key = QStringLiteral("GA") + key.remove(QStringLiteral("GA"));
                if (key.isEmpty() || key == QLatin1String("0"))
                    continue;
                QSqlQuery top = db.exec(QStringLiteral("SELECT ID, Verwendungszweck, Buchungstext, GAZuordnung, "
                                                       "ZTyp, Belegdatum, Buchungsbetrag FROM Buchungen_Lexware "
                                                       "WHERE Buchungstext LIKE ? ORDER BY Belegdatum, ID LIMIT 1"),
                                        {u'%' + key + u'%'});
                if (!top.next())
                    continue;
                if (!(top.value(1).toString().contains(key) || top.value(2).toString().contains(key))
                    || !top.value(3).toString().isEmpty() || top.value(4).toString() != QLatin1String("ZE")
                    || !(top.value(5).toString() > reports.value(3).toString()))
                    continue;
                const double amount = top.value(6).toString().remove(u'.').replace(u',', u'.').toDouble();
                const double claim = reports.value(4).toDouble() - amount;
                db.exec(QStringLiteral("UPDATE gafelder1 SET Bank_ID = ?, Zahlungseingang = ?, Forderung = ?, "
                                       "Zahlunsstatus = ?, Status = ? WHERE rowid = ?"),
                        {top.value(0), amount, claim, claim <= 0.0, claim <= 0.0 ? 11 : 10, reports.value(0)});
                db.exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = ? WHERE ID = ?"),
                        {reports.value(1), top.value(0)});
                old[reports.value(1).toString()] = top.value(0).toLongLong();
            }
        }
    }
    state.counters["per_report"] =
        benchmark::Counter(double(kSample), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    if (!g_ours.empty() && old != g_ours)
        state.SkipWithError("the original shape assigned differently on the sample");
    state.counters["sample_assigned"] = double(old.size());
}
BENCHMARK(BM_OriginalShapeSample)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
