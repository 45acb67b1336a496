// The shared table component on a report table of 100,000 rows, every one of
// its 171 columns filled, side by side with the same work done through the
// plain SQLite C API on a connection of its own.
// Figures to beat: each Table benchmark within 2x of its plain twin; opening
// the table (row keys only) and walking it add well under 50 MB to the process
// (rss_growth_MB, and heap_growth_MB, which freed memory reused cannot hide).
#include "reportfixture.h"

#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using zav::db::Database;
using zav::db::Filter;
using zav::db::Table;
using zav::bench::check;
using zav::bench::kRows;

struct Fixture {
    QTemporaryDir dir;
    QString mainFile;
    std::unique_ptr<Database> db;
    sqlite3* plain = nullptr;  // a connection of its own, with SQLite's own LIKE

    Fixture()
    {
        mainFile = zav::bench::CreateReportDatabase(dir.path());
        db = std::make_unique<Database>(mainFile);
        check(sqlite3_open_v2(mainFile.toUtf8().constData(), &plain, SQLITE_OPEN_READWRITE, nullptr), plain);
    }
    ~Fixture() { sqlite3_close(plain); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Heap bytes in use (SQLite's page cache included, it allocates through malloc).
double heapMB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Steps a statement to its end; returns the rows seen.
int stepAll(sqlite3_stmt* st)
{
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        ++rows;
    }
    sqlite3_reset(st);
    return rows;
}

sqlite3_stmt* prepare(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), h);
    return st;
}

// (a) opening: the row keys of the whole table
void BM_Open_Table(benchmark::State& state)
{
    Fixture& f = fixture();
    double rss = 0;
    double heap = 0;
    for (auto _ : state) {
        const double rssBefore = residentMB();
        const double heapBefore = heapMB();
        Table t(*f.db, QStringLiteral("gafelder1"));
        t.open();
        benchmark::DoNotOptimize(t.recordCount());
        benchmark::DoNotOptimize(t.value(QStringLiteral("GutachtenNr")));
        rss = std::max(rss, residentMB() - rssBefore);
        heap = std::max(heap, heapMB() - heapBefore);
    }
    state.counters["rss_growth_MB"] = rss;
    state.counters["heap_growth_MB"] = heap;
}
BENCHMARK(BM_Open_Table)->Unit(benchmark::kMillisecond);

void BM_Open_Sqlite(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        sqlite3_stmt* st = prepare(f.plain, "SELECT rowid FROM gafelder1 ORDER BY rowid");
        std::vector<sqlite3_int64> keys;
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(keys.size());
    }
}
BENCHMARK(BM_Open_Sqlite)->Unit(benchmark::kMillisecond);

// Why the table reads through the C API: the same key list through Qt SQL.
void BM_Open_QtSql(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QSqlQuery q = f.db->exec(QStringLiteral("SELECT rowid FROM gafelder1 ORDER BY rowid"));
        std::vector<qint64> keys;
        while (q.next())
            keys.push_back(q.value(0).toLongLong());
        benchmark::DoNotOptimize(keys.size());
    }
}
BENCHMARK(BM_Open_QtSql)->Unit(benchmark::kMillisecond);

// (b) filtering to one report number. The unique index on GutachtenNr is partial
// (WHERE GutachtenNr <> ''), which `GutachtenNr = ?` cannot use: both sides scan.
void BM_FilterReportNumber_Table(benchmark::State& state)
{
    Fixture& f = fixture();
    Table t(*f.db, QStringLiteral("gafelder1"));
    t.open();
    t.setFiltered(true);
    int n = 0;
    for (auto _ : state) {
        t.setFilter(Filter::eq(QStringLiteral("GutachtenNr"), QStringLiteral("GA%1").arg(1 + (n++ * 7919) % kRows, 6, 10, QChar(u'0'))));
        if (t.recordCount() != 1)
            state.SkipWithError("expected one row");
        benchmark::DoNotOptimize(t.value(QStringLiteral("KundenNr")));
    }
}
BENCHMARK(BM_FilterReportNumber_Table)->Unit(benchmark::kMillisecond);

void BM_FilterReportNumber_Sqlite(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3_stmt* st = prepare(f.plain, "SELECT rowid, KundenNr FROM gafelder1 WHERE GutachtenNr = ? ORDER BY rowid");
    int n = 0;
    for (auto _ : state) {
        char nr[16];
        snprintf(nr, sizeof nr, "GA%06d", 1 + (n++ * 7919) % kRows);
        sqlite3_bind_text(st, 1, nr, -1, SQLITE_TRANSIENT);
        if (stepAll(st) != 1)
            state.SkipWithError("expected one row");
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_FilterReportNumber_Sqlite)->Unit(benchmark::kMillisecond);

// (b') filtering to one customer's reports, through the index on KundenNr (100 rows each)
void BM_FilterCustomer_Table(benchmark::State& state)
{
    Fixture& f = fixture();
    Table t(*f.db, QStringLiteral("gafelder1"));
    t.open();
    t.setFiltered(true);
    int n = 0;
    for (auto _ : state) {
        t.setFilter(Filter::eq(QStringLiteral("KundenNr"), (n++ * 7919) % 1000));
        if (t.recordCount() != kRows / 1000)
            state.SkipWithError("expected 100 rows");
        benchmark::DoNotOptimize(t.value(QStringLiteral("GutachtenNr")));
    }
}
BENCHMARK(BM_FilterCustomer_Table)->Unit(benchmark::kMicrosecond);

void BM_FilterCustomer_Sqlite(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3_stmt* st = prepare(f.plain, "SELECT rowid, GutachtenNr FROM gafelder1 WHERE KundenNr = ? ORDER BY rowid");
    int n = 0;
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, (n++ * 7919) % 1000);
        if (stepAll(st) != kRows / 1000)
            state.SkipWithError("expected 100 rows");
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_FilterCustomer_Sqlite)->Unit(benchmark::kMicrosecond);

// (c) filtering by a LIKE on a name column (match anywhere, as the booking search does)
void BM_FilterNameLike_Table(benchmark::State& state)
{
    Fixture& f = fixture();
    Table t(*f.db, QStringLiteral("gafelder1"));
    t.open();
    t.setFiltered(true);
    int rows = 0;
    bool flip = false;
    for (auto _ : state) {
        // alternating texts, so that every iteration really filters
        t.setFilter(Filter::like(QStringLiteral("Nachname_Anspruchsteller_AST"), flip ? QStringLiteral("müller 1")
                                                                                       : QStringLiteral("MÜLLER 2")));
        flip = !flip;
        rows = t.recordCount();
        benchmark::DoNotOptimize(t.value(QStringLiteral("KundenNr")));
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterNameLike_Table)->Unit(benchmark::kMillisecond);

void BM_FilterNameLike_Sqlite(benchmark::State& state)
{
    Fixture& f = fixture();
    // SQLite's own LIKE folds ASCII only: the pattern is given in the stored letter case.
    sqlite3_stmt* st = prepare(
        f.plain, "SELECT rowid FROM gafelder1 WHERE Nachname_Anspruchsteller_AST LIKE ? ESCAPE '\\' ORDER BY rowid");
    int rows = 0;
    bool flip = false;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, flip ? "%Müller 1%" : "%Müller 2%", -1, SQLITE_TRANSIENT);
        flip = !flip;
        rows = stepAll(st);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterNameLike_Sqlite)->Unit(benchmark::kMillisecond);

// (d) walking first to last, reading three fields of every row
void BM_Walk_Table(benchmark::State& state)
{
    Fixture& f = fixture();
    const double rssBefore = residentMB();
    const double heapBefore = heapMB();
    Table t(*f.db, QStringLiteral("gafelder1"));
    t.open();
    for (auto _ : state) {
        qint64 sum = 0;
        for (t.first(); !t.eof(); t.next()) {
            sum += t.value(QStringLiteral("GutachtenNr")).toString().size();
            sum += t.value(QStringLiteral("KundenNr")).toLongLong();
            sum += t.value(QStringLiteral("Druckdatum")).toDate().day();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rss_growth_MB"] = residentMB() - rssBefore;
    state.counters["heap_growth_MB"] = heapMB() - heapBefore;
}
BENCHMARK(BM_Walk_Table)->Unit(benchmark::kMillisecond);

void BM_Walk_Sqlite(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3_stmt* st = prepare(f.plain, "SELECT GutachtenNr, KundenNr, Druckdatum FROM gafelder1 ORDER BY rowid");
    for (auto _ : state) {
        qint64 sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_bytes(st, 0);
            sum += sqlite3_column_int64(st, 1);
            sum += reinterpret_cast<const char*>(sqlite3_column_text(st, 2))[9];
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_Walk_Sqlite)->Unit(benchmark::kMillisecond);

// For comparison: the same walk through Qt SQL, one QVariant per value as the table makes them.
void BM_Walk_QtSql(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QSqlQuery q = f.db->exec(QStringLiteral("SELECT GutachtenNr, KundenNr, Druckdatum FROM gafelder1 ORDER BY rowid"));
        qint64 sum = 0;
        while (q.next()) {
            sum += q.value(0).toString().size();
            sum += q.value(1).toLongLong();
            sum += QDate::fromString(q.value(2).toString(), Qt::ISODate).day();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Walk_QtSql)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();  // built before the first timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
