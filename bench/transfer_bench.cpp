// Importing one line-format export into a new report, end to end, on a base
// with 100,000 reports and 1,000 customers: the demo export is read, parsed
// and converted, the mapping applied, then in one transaction the scratch
// table and the mapping values refilled, the customer made, the report
// written and the follow-ups run (the fee and the assessment defaults
// written to the report); the customer filter after the commit.
//
// Side by side in the same run, "plain": the same parse and the same rows
// written through the plain SQLite API with prepared statements in one
// transaction (the floor of what any import costs).
// Each runs once as the program runs (synced commits) and once with sync off
// on both sides, where the commit's sync no longer hides the engine's work.
// Figures to beat: median import under 200 ms, and under 2x plain with sync off.
//   build/bench/zav_bench_transfer   (use a Release build for figures)
#include "reportfixture.h"

#include "calcimport/datszf.h"
#include "calcimport/transfer.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"
#include "platform/db/unicodelike.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using zav::bench::check;
using zav::bench::median;
using zav::bench::msSince;
using zav::bench::exec;

constexpr int kCustomers = 1000;
constexpr int kImports = 40;

const QString kDemoSzf = QStringLiteral(ZAV_DEMO_EXPORT_DIR "/Muster_Heckschaden.SZF");
const QString kDemoPrint = QStringLiteral(ZAV_DEMO_EXPORT_DIR "/Muster_Heckschaden/Muster_Heckschaden.txt");

void fillCustomers(const QString& mainFile)
{
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    exec(h, "BEGIN");
    exec(h, "UPDATE gafelder1 SET KundenNr = 1 + Nr % 1000, Rechnungsnummer = 230000000 + Nr");
    zav::bench::InsertCustomers(h, kCustomers,
                                "INSERT INTO Kunden (KundenNr, Vorname_Anspruchsteller_AST, "
                                "Nachname_Anspruchsteller_AST, Strasse_AST) VALUES (?1, 'Eva', ?2, 'Ring 1')");
    exec(h, "COMMIT");
    exec(h, "ANALYZE");
    sqlite3_close(h);
}

struct Fixture {
    QTemporaryDir dir;
    QString mainFile;
    zav::bench::SilentDialogs dialogs{true};
    zav::ui::NoProgress progress;
    std::unique_ptr<zav::core::Session> session;
    int next = 200000;  // report numbers GA200000 on, far from the filled ones

    Fixture()
    {
        mainFile = zav::bench::CreateReportDatabase(dir.path());
        fillCustomers(mainFile);
        session = std::make_unique<zav::core::Session>(dialogs, progress);
        session->BaseDir = session->AppDir = dir.path();
        session->SetDatabaseFolder(QFileInfo(mainFile).absolutePath());
        session->ConnectDatabase(zav::core::Session::Refused::Throw);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::vector<double>& timings(const char* name)
{
    static std::map<std::string, std::vector<double>> all;
    return all[name];
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo export missing: " + path.toStdString());
    return f.readAll();
}

// The sync setting of both sides for the benchmark that follows.
bool syncOff = false;

void applySync(sqlite3* h)
{
    exec(h, syncOff ? "PRAGMA synchronous = OFF" : "PRAGMA synchronous = FULL");
}

void importReports(benchmark::State& state, const zav::calcimport::TransferHooks& hooks, const char* name)
{
    Fixture& f = fixture();
    zav::core::Session& s = *f.session;
    applySync(zav::db::handleOf(s.database()));
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < kImports; ++i) {
            s.GlobalPaths.SzfFile = kDemoSzf;
            s.GlobalPaths.ImportGaNr = QStringLiteral("GA%1").arg(f.next++);
            const auto start = std::chrono::steady_clock::now();
            auto source = zav::calcimport::LineFormatSource::fromFiles(kDemoSzf, 0, kDemoPrint);
            if (zav::calcimport::ImportDatIntoNewCase(s, source, hooks) != zav::calcimport::TransferOutcome::Created)
                throw std::runtime_error("import failed");
            times.push_back(msSince(start));
        }
        auto& all = timings(name);
        all.insert(all.end(), times.begin(), times.end());
        state.SetIterationTime(median(times) / 1000.0);
    }
    state.counters["median_ms"] = median(timings(name));
}

void BM_ImportNewReport(benchmark::State& state)
{
    syncOff = false;
    importReports(state, zav::calcimport::ReportFollowUps(), "engine");
}
BENCHMARK(BM_ImportNewReport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same without the follow-ups (fee, customer filter, bidders, defaults):
// what the transfer itself costs beside what the follow-ups read.
void BM_ImportNewReport_WithoutFollowUps(benchmark::State& state)
{
    syncOff = false;
    importReports(state, {}, "bare");
}
BENCHMARK(BM_ImportNewReport_WithoutFollowUps)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void bindText(sqlite3_stmt* st, int i, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void plainImports(benchmark::State& state, const char* name)
{
    Fixture& f = fixture();
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(f.mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    applySync(h);
    zav::db::installUnicodeLike(h);  // the folded-name indexes of the reports call it
    auto prepare = [h](const char* sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), h);
        return st;
    };
    sqlite3_stmt* scratch = prepare("INSERT INTO ImpDatFelder (Feldname, Feldwert) VALUES (?, ?)");
    sqlite3_stmt* mapping = prepare("UPDATE FieldMapping SET DAT_Wert = ? WHERE DAT_Zuordnung_Feld = ?");
    sqlite3_stmt* customer = prepare("INSERT INTO Kunden (Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, "
                                     "Strasse_AST) VALUES ('Sabine', 'Köhler', ?)");
    sqlite3_stmt* report = prepare(
        "INSERT INTO gafelder1 (GutachtenNr, KundenNr, Nachname_Anspruchsteller_AST, Reparaturkosten_Netto, DAT_SZF, "
        "Kalkulation, Rechnungsnummer) VALUES (?, last_insert_rowid(), 'Köhler', 3184.2, ?, ?, 1)");
    // The follow-ups' writes: the fee, then the assessment defaults.
    sqlite3_stmt* fee = prepare("UPDATE gafelder1 SET Gebuehr_Netto = 450, Gebuehr_Steuer = 85.5, Forderung = 535.5, "
                                "Gebuehr_Brutto = 535.5, Feld3 = '450,00' WHERE rowid = last_insert_rowid()");
    sqlite3_stmt* assessment = prepare("UPDATE gafelder1 SET Reparaturfreigabe = 'Ja', Fahrfaehig = 'Ja', "
                                       "Totalschaden = 0 WHERE GutachtenNr = ?");
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < kImports; ++i) {
            const QString number = QStringLiteral("GA%1").arg(f.next++);
            const auto start = std::chrono::steady_clock::now();
            const QByteArray szf = readFile(kDemoSzf);
            const QByteArray print = readFile(kDemoPrint);
            const auto parsed = zav::calcimport::ParseDatSzfFile(szf);
            exec(h, "BEGIN IMMEDIATE");
            exec(h, "DELETE FROM ImpDatFelder");
            exec(h, "UPDATE FieldMapping SET DAT_Wert = ''");
            for (const auto& e : parsed.entries) {
                bindText(scratch, 1, e.key);
                bindText(scratch, 2, e.value);
                check(sqlite3_step(scratch), h, SQLITE_DONE);
                sqlite3_reset(scratch);
                bindText(mapping, 1, e.value);
                bindText(mapping, 2, e.key);
                check(sqlite3_step(mapping), h, SQLITE_DONE);
                sqlite3_reset(mapping);
            }
            bindText(customer, 1, QStringLiteral("Karl-Liebknecht-Straße 12 / %1").arg(i));
            check(sqlite3_step(customer), h, SQLITE_DONE);
            sqlite3_reset(customer);
            bindText(report, 1, number);
            bindText(report, 2, QString::fromLatin1(szf));
            bindText(report, 3, QString::fromLatin1(print));
            check(sqlite3_step(report), h, SQLITE_DONE);
            sqlite3_reset(report);
            check(sqlite3_step(fee), h, SQLITE_DONE);
            sqlite3_reset(fee);
            bindText(assessment, 1, number);
            check(sqlite3_step(assessment), h, SQLITE_DONE);
            sqlite3_reset(assessment);
            exec(h, "COMMIT");
            times.push_back(msSince(start));
        }
        auto& all = timings(name);
        all.insert(all.end(), times.begin(), times.end());
        state.SetIterationTime(median(times) / 1000.0);
    }
    for (sqlite3_stmt* st : {scratch, mapping, customer, report, fee, assessment})
        sqlite3_finalize(st);
    sqlite3_close(h);
    state.counters["median_ms"] = median(timings(name));
}

void BM_ImportNewReport_PlainSqlite(benchmark::State& state)
{
    syncOff = false;
    plainImports(state, "plain");
}
BENCHMARK(BM_ImportNewReport_PlainSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportNewReport_SyncOff(benchmark::State& state)
{
    syncOff = true;
    importReports(state, zav::calcimport::ReportFollowUps(), "engine, sync off");
}
BENCHMARK(BM_ImportNewReport_SyncOff)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportNewReport_PlainSqlite_SyncOff(benchmark::State& state)
{
    syncOff = true;
    plainImports(state, "plain, sync off");
}
BENCHMARK(BM_ImportNewReport_PlainSqlite_SyncOff)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto start = std::chrono::steady_clock::now();
    fixture();
    std::printf("fixture built in %.1f s\n", msSince(start) / 1000.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double engine = median(timings("engine"));
    const double bare = median(timings("bare"));
    const double plain = median(timings("plain"));
    std::printf("\nmedian import of one export into a new report (%d imports, 100,000 reports): engine %.2f ms, "
                "plain SQLite %.2f ms (engine / plain %.1fx); goal under 200 ms and under 2x plain\n",
                kImports, engine, plain, plain > 0 ? engine / plain : 0.0);
    std::printf("without the follow-ups %.2f ms (%.1fx plain)\n", bare, plain > 0 ? bare / plain : 0.0);
    const double engineOff = median(timings("engine, sync off"));
    const double plainOff = median(timings("plain, sync off"));
    std::printf("sync off on both sides: engine %.2f ms, plain SQLite %.2f ms (engine / plain %.1fx); goal under 2x\n",
                engineOff, plainOff, plainOff > 0 ? engineOff / plainOff : 0.0);
    return 0;
}
