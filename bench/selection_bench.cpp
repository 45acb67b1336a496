// Selecting a report, the most frequent action of the day: on 100,000 reports
// with ten rows per report in the history, documents, sent mails and invoice
// items (1,000,000 rows each) and one booking per report (100,000 bookings,
// every tenth assigned by a typed text such as "Teilzahlung GA…"), a click on
// another report makes it current and filters every dependent table to it;
// one selection is that and the first row of every filtered table read, as
// the grids show it. Photos are not part of it: their page refreshes after.
//
// The bookings are those whose assignment holds the report number anywhere,
// which no index serves: the search reads the index holding the assignment.
// Side by side in the same run, the bookings filter alone in three forms:
// "prefix" (the number at the start, an index range: what the click asked
// before), "contains" (as the click asks it now) and "contains, rows" (the
// same LIKE over the rows); and the whole click beside "plain": the six key
// queries and first rows through the plain SQLite API on the same file (the
// floor of what any selection costs).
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
    const struct {
        const char* sql;
        int perReport;
    } inserts[] = {
        {"INSERT INTO Regulierungsverlauf (id, GutachtenNr, Ereignis, Datum) VALUES (?1 * 10 + ?2, ?3, 'Ereignis', "
         "'2024-01-01')",
         kPerReport},
        {"INSERT INTO Dokumente (id, Dokumentpfad) VALUES (?1 * 10, 'Dokument ' || ?2 || '.pdf')", kPerReport},
        {"INSERT INTO Buchungen_Lexware (Belegdatum, Verwendungszweck, GAZuordnung, Buchungstext, Buchungsbetrag, "
         "ZTyp) VALUES (date('2024-01-01', '+' || (?1 % 300) || ' days'), 'Rechnung 23' || ?1 || ' Schaden ' || ?3 "
         "|| ' Kennzeichen K-AB ' || ?1, CASE WHEN ?1 % 10 = 0 THEN 'Teilzahlung ' || ?3 ELSE ?3 END, "
         "'Zahlung ' || ?3, '119,00', 'ZE')",
         1},
        {"INSERT INTO EmailSent (GANr, subject, Datum) VALUES (?3, 'Gutachten ' || ?3, '2024-01-01')", kPerReport},
        {"INSERT INTO Rechnungsdetails (Rechnungsnummer, Artikelbeschreibung, Menge) VALUES (230000000 + ?1, "
         "'Position ' || ?2, 1)",
         kPerReport},
    };
    for (const auto& insert : inserts) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(h, insert.sql, -1, &st, nullptr), h);
        for (int r = 1; r <= kRows; ++r) {
            char nr[16];
            std::snprintf(nr, sizeof nr, "GA%06d", r);
            for (int i = 0; i < insert.perReport; ++i) {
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

void BM_SelectReport(benchmark::State& state)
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
            rows = readFirstRows(s);
            times.push_back(msSince(start));
            // The customer list shows all customers again, as before a click.
            s.table(zav::db::kCustomers).setFiltered(false);
        }
        auto& all = timings()["selection"];
        all.insert(all.end(), times.begin(), times.end());
        state.SetIterationTime(median(times) / 1000.0);
    }
    state.counters["median_ms"] = median(timings()["selection"]);
    state.counters["rows_shown"] = rows;
}
BENCHMARK(BM_SelectReport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bookings filtered to one report and their first row read, in one form.
void bookingsFilter(benchmark::State& state, const std::string& name, Filter (*form)(const QString& nr))
{
    Fixture& f = fixture();
    Table& bookings = f.session->table(zav::db::kBookings);
    int shown = 0;
    for (auto _ : state) {
        std::vector<double> times;
        for (int row : f.picks) {
            char nr[16];
            std::snprintf(nr, sizeof nr, "GA%06d", row + 1);
            const auto start = std::chrono::steady_clock::now();
            shown += zav::core::SetFilterAndCount(bookings, form(QString::fromLatin1(nr)));
            for (int c = 0; c < bookings.fields().size() && !bookings.isEmpty(); ++c)
                benchmark::DoNotOptimize(bookings.valueAt(0, c));
            times.push_back(msSince(start));
        }
        auto& all = timings()[name];
        all.insert(all.end(), times.begin(), times.end());
        state.SetIterationTime(median(times) / 1000.0);
    }
    state.counters["median_ms"] = median(timings()[name]);
    state.counters["bookings_shown"] = shown;
}

void BM_Bookings_Prefix(benchmark::State& state)
{
    bookingsFilter(state, "prefix", [](const QString& nr) {
        return Filter::like(QStringLiteral("GAZuordnung"), nr, Filter::Match::StartsWith);
    });
}
BENCHMARK(BM_Bookings_Prefix)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Bookings_Contains(benchmark::State& state)
{
    bookingsFilter(state, "contains",
                   [](const QString& nr) { return Filter::contains(QStringLiteral("GAZuordnung"), nr); });
}
BENCHMARK(BM_Bookings_Contains)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Bookings_ContainsOverTheRows(benchmark::State& state)
{
    bookingsFilter(state, "contains, rows",
                   [](const QString& nr) { return Filter::like(QStringLiteral("GAZuordnung"), nr); });
}
BENCHMARK(BM_Bookings_ContainsOverTheRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectReport_PlainSqlite(benchmark::State& state)
{
    Fixture& f = fixture();
    const char* queries[] = {
        "SELECT * FROM gafelder1 WHERE Nr = ?1",
        "SELECT * FROM Kunden WHERE KundenNr = (SELECT KundenNr FROM gafelder1 WHERE Nr = ?1)",
        "SELECT * FROM Regulierungsverlauf WHERE GutachtenNr = ?2",
        "SELECT * FROM Dokumente WHERE id = (SELECT id FROM Regulierungsverlauf WHERE GutachtenNr = ?2 LIMIT 1)",
        "SELECT * FROM Buchungen_Lexware WHERE rowid IN (SELECT rowid FROM Buchungen_Lexware WHERE GAZuordnung LIKE "
        "'%' || ?2 || '%') ORDER BY Belegdatum",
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
    const double selection = median(timings()["selection"]);
    const double plain = median(timings()["plain"]);
    const double prefix = median(timings()["prefix"]);
    const double contains = median(timings()["contains"]);
    const double rows = median(timings()["contains, rows"]);
    std::printf("\nmedian selection of %d reports: %.3f ms, plain SQLite %.3f ms (selection / plain %.1fx)\n"
                "bookings filter alone: prefix %.3f ms, contains %.3f ms (%.1fx prefix), contains over the rows "
                "%.3f ms (%.1fx contains)\n",
                kSelections, selection, plain, plain > 0 ? selection / plain : 0.0, prefix, contains,
                prefix > 0 ? contains / prefix : 0.0, rows, contains > 0 ? rows / contains : 0.0);
    return 0;
}
