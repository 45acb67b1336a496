// Selecting a report, the most frequent action of the day: on 100,000 reports
// with ten rows per report in each dependent table (history, documents,
// bookings, sent mails, invoice items: 1,000,000 rows each), a click on
// another report makes it current and filters every dependent table to it;
// one selection is that and the first row of every filtered table read, as
// the grids show it. Photos are not part of it: their page refreshes after.
//
// Side by side in the same run:
// - "contains": the same selection with the bookings filtered as the original
//   program asked it, `GAZuordnung LIKE '%GA…%'`, which no index serves;
// - "plain": the six key queries and first rows through the plain SQLite API
//   on the same file (the floor of what any selection costs).
// Figure to beat: median selection under 20 ms.
#include "reportfixture.h"

#include "casefile/reportselection.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"
#include "platform/db/unicodelike.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using zav::bench::check;
using zav::bench::median;
using zav::bench::msSince;
using zav::bench::exec;
using zav::bench::kRows;
using zav::db::Filter;
using zav::db::Table;

constexpr int kPerReport = 10;
constexpr int kCustomers = 1000;
constexpr int kSelections = 200;

const zav::db::TableName* const kDependentTables[] = {&zav::db::kCustomers,         &zav::db::kSettlementHistory,
                                                     &zav::db::kHistoryDocuments, &zav::db::kBookings,
                                                     &zav::db::kMailLog,          &zav::db::kInvoiceItems};

// Ten rows per report in every dependent table, one transaction, prepared inserts.
void fillDependents(const QString& mainFile)
{
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    if (!zav::db::installUnicodeLike(h))
        throw std::runtime_error("fold function refused");
    exec(h, "BEGIN");
    exec(h, "UPDATE gafelder1 SET KundenNr = 1 + Nr % 1000, Rechnungsnummer = 230000000 + Nr, Status = Nr % 22");
    zav::bench::InsertCustomers(h, kCustomers,
                                "INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST, Ort_AST) "
                                "VALUES (?1, ?2, 'Köln')");
    const char* inserts[] = {
        "INSERT INTO Regulierungsverlauf (id, GutachtenNr, Ereignis, Datum) VALUES (?1 * 10 + ?2, ?3, 'Ereignis', "
        "'2024-01-01')",
        "INSERT INTO Dokumente (id, Dokumentpfad) VALUES (?1 * 10, 'Dokument ' || ?2 || '.pdf')",
        "INSERT INTO Buchungen_Lexware (Belegdatum, GAZuordnung, Buchungstext, Buchungsbetrag, ZTyp) VALUES "
        "(date('2024-01-01', '+' || (?1 % 300) || ' days'), CASE WHEN ?2 < 8 THEN ?3 WHEN ?2 = 8 THEN '' ELSE "
        "'Vermittlerprovision' END, 'Zahlung ' || ?3, '119,00', 'ZE')",
        "INSERT INTO EmailSent (GANr, subject, Datum) VALUES (?3, 'Gutachten ' || ?3, '2024-01-01')",
        "INSERT INTO Rechnungsdetails (Rechnungsnummer, Artikelbeschreibung, Menge) VALUES (230000000 + ?1, "
        "'Position ' || ?2, 1)",
    };
    for (const char* sql : inserts) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), h);
        for (int r = 1; r <= kRows; ++r) {
            char nr[16];
            std::snprintf(nr, sizeof nr, "GA%06d", r);
            for (int i = 0; i < kPerReport; ++i) {
                sqlite3_bind_int(st, 1, r);
                sqlite3_bind_int(st, 2, i);
                sqlite3_bind_text(st, 3, nr, -1, SQLITE_TRANSIENT);
                check(sqlite3_step(st), h, SQLITE_DONE);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
    }
    exec(h, "COMMIT");
    exec(h, "ANALYZE");
    sqlite3_close(h);
}

struct Fixture {
    QTemporaryDir dir;
    QString mainFile;
    zav::bench::SilentDialogs dialogs;
    zav::ui::NoProgress progress;
    std::unique_ptr<zav::core::Session> session;
    sqlite3* plain = nullptr;
    std::vector<int> picks;  // the report rows clicked, in order

    Fixture()
    {
        mainFile = zav::bench::CreateReportDatabase(dir.path());
        fillDependents(mainFile);
        session = std::make_unique<zav::core::Session>(dialogs, progress);
        session->BaseDir = session->AppDir = dir.path();
        session->SetDatabaseFolder(QFileInfo(mainFile).absolutePath());
        session->ConnectDatabase(zav::core::Session::Refused::Throw);
        check(sqlite3_open_v2(mainFile.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr), plain);
        zav::db::installUnicodeLike(plain);
        std::mt19937 random(4711);
        std::uniform_int_distribution<int> row(0, kRows - 1);
        for (int i = 0; i < kSelections; ++i)
            picks.push_back(row(random));
    }
    ~Fixture() { sqlite3_close(plain); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::map<std::string, std::vector<double>>& timings()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

// The first row of every table the selection filtered, as its grid shows it.
int readFirstRows(zav::core::Session& s)
{
    int rows = 0;
    for (const zav::db::TableName* name : kDependentTables) {
        Table& t = s.table(*name);
        rows += t.recordCount();
        for (int c = 0; c < t.fields().size() && !t.isEmpty(); ++c)
            benchmark::DoNotOptimize(t.valueAt(0, c));
    }
    return rows;
}

void select(benchmark::State& state, const std::string& name, bool containsForm)
{
    Fixture& f = fixture();
    zav::core::Session& s = *f.session;
    Table& reports = s.table(zav::db::kReports);
    int rows = 0;
    for (auto _ : state) {
        std::vector<double> times;
        for (int row : f.picks) {
            reports.moveTo(row);
            const auto start = std::chrono::steady_clock::now();
            zav::casefile::SelectReport(s);
            if (containsForm)
                zav::core::SetFilterAndCount(
                    s.table(zav::db::kBookings),
                    Filter::like(QStringLiteral("GAZuordnung"), s.CurrentGutachtenNr, Filter::Match::Anywhere));
            rows = readFirstRows(s);
            times.push_back(msSince(start));
            // The customer list shows all customers again, as before a click.
            s.table(zav::db::kCustomers).setFiltered(false);
        }
        auto& all = timings()[name];
        all.insert(all.end(), times.begin(), times.end());
        state.SetIterationTime(median(times) / 1000.0);
    }
    state.counters["median_ms"] = median(timings()[name]);
    state.counters["rows_shown"] = rows;
}

void BM_SelectReport_Indexed(benchmark::State& state)
{
    select(state, "indexed", false);
}
BENCHMARK(BM_SelectReport_Indexed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectReport_ContainsForm(benchmark::State& state)
{
    select(state, "contains", true);
}
BENCHMARK(BM_SelectReport_ContainsForm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectReport_PlainSqlite(benchmark::State& state)
{
    Fixture& f = fixture();
    const char* queries[] = {
        "SELECT * FROM gafelder1 WHERE Nr = ?1",
        "SELECT * FROM Kunden WHERE KundenNr = (SELECT KundenNr FROM gafelder1 WHERE Nr = ?1)",
        "SELECT * FROM Regulierungsverlauf WHERE GutachtenNr = ?2",
        "SELECT * FROM Dokumente WHERE id = (SELECT id FROM Regulierungsverlauf WHERE GutachtenNr = ?2 LIMIT 1)",
        "SELECT * FROM Buchungen_Lexware WHERE zav_fold(GAZuordnung) >= lower(?2) AND zav_fold(GAZuordnung) < "
        "lower(?2) || x'F48FBFBF' ORDER BY Belegdatum",
        "SELECT * FROM EmailSent WHERE GANr = ?2",
        "SELECT * FROM Rechnungsdetails WHERE Rechnungsnummer = 230000000 + ?1",
    };
    std::vector<sqlite3_stmt*> st;
    for (const char* sql : queries) {
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(f.plain, sql, -1, &s, nullptr), f.plain);
        st.push_back(s);
    }
    for (auto _ : state) {
        std::vector<double> times;
        for (int row : f.picks) {
            char nr[16];
            std::snprintf(nr, sizeof nr, "GA%06d", row + 1);
            const auto start = std::chrono::steady_clock::now();
            for (sqlite3_stmt* s : st) {
                sqlite3_bind_int(s, 1, row + 1);
                sqlite3_bind_text(s, 2, nr, -1, SQLITE_TRANSIENT);
                bool first = true;
                while (sqlite3_step(s) == SQLITE_ROW) {
                    if (first)
                        for (int c = 0; c < sqlite3_column_count(s); ++c)
                            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                    first = false;
                }
                sqlite3_reset(s);
            }
            times.push_back(msSince(start));
        }
        auto& all = timings()["plain"];
        all.insert(all.end(), times.begin(), times.end());
        state.SetIterationTime(median(times) / 1000.0);
    }
    for (sqlite3_stmt* s : st)
        sqlite3_finalize(s);
    state.counters["median_ms"] = median(timings()["plain"]);
}
BENCHMARK(BM_SelectReport_PlainSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    const double indexed = median(timings()["indexed"]);
    const double contains = median(timings()["contains"]);
    const double plain = median(timings()["plain"]);
    std::printf("\nmedian selection of %d reports: indexed %.3f ms, contains-form %.3f ms (%.1fx), "
                "plain SQLite %.3f ms (indexed / plain %.1fx)\n",
                kSelections, indexed, contains, indexed > 0 ? contains / indexed : 0.0, plain,
                plain > 0 ? indexed / plain : 0.0);
    return 0;
}
