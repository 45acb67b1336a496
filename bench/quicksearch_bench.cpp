// Typing into the report grid's quick search: on 100,000 reports, every prefix
// of a value typed letter by letter (in lower case, so umlauts must fold) into
// a search on the columns the report list is searched by most, with the grid
// sorted by that column as its title click leaves it. One keystroke is: the
// filter set on the shared table, its row count, and the first screen of the
// grid (40 rows of the report grid's 17 columns) read.
//
// Side by side with today's full-scan LIKE: the same keystroke as the table did
// it before the fold indexes, `column LIKE 'text%'` with the Unicode LIKE and
// the column's own order, through the plain SQLite API (a lower bound of what
// the table cost, so the ratio is not flattered).
// Figure to beat: median keystroke of the indexed search under 16 ms.
#include "reportfixture.h"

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
#include <numeric>
#include <memory>
#include <string>
#include <vector>

namespace {

using zav::bench::check;
using zav::bench::median;
using zav::bench::msSince;
using zav::db::Database;
using zav::db::Filter;
using zav::db::Table;

const char* const kSearched[] = {"Nachname_Anspruchsteller_AST", "Vorname_Anspruchsteller_AST",
                                 "Amtliches_Kennzeichen_AST",    "Amtliches_Kennzeichen_VN",
                                 "GutachtenNr",                  "Schadennummer"};
const char* const kGridColumns[] = {"Nr", "KundenNr", "GutachtenNr", "Aktenzeichen", "Vorname_Anspruchsteller_AST",
                                    "Nachname_Anspruchsteller_AST", "Amtliches_Kennzeichen_AST", "Schadennummer",
                                    "Ereignis_vom_Unfalltag", "Versicherung", "Amtliches_Kennzeichen_VN", "Druckdatum",
                                    "Rechnungsnummer", "Gebuehr_Brutto", "Forderung", "Nachname_RA", "Zahlunsstatus"};
constexpr int kScreenRows = 40;
constexpr int kTypedRow = 47113;  // the report whose values are typed

struct Fixture {
    QTemporaryDir dir;
    QString mainFile;
    std::unique_ptr<Database> db;
    sqlite3* plain = nullptr;  // today's search: Unicode LIKE, no fold index used
    std::map<std::string, QString> typed;  // per column, the value typed (lower case)

    Fixture()
    {
        mainFile = zav::bench::CreateReportDatabase(dir.path());
        db = std::make_unique<Database>(mainFile);
        check(sqlite3_open_v2(mainFile.toUtf8().constData(), &plain, SQLITE_OPEN_READWRITE, nullptr), plain);
        if (!zav::db::installUnicodeLike(plain))
            throw std::runtime_error("like refused");
        Table t(*db, QStringLiteral("gafelder1"));
        t.open();
        t.moveTo(kTypedRow - 1);
        for (const char* c : kSearched)
            typed[c] = t.value(QString::fromLatin1(c)).toString().toLower();
    }
    ~Fixture() { sqlite3_close(plain); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Every keystroke of every run, per benchmark, for the medians.
std::map<std::string, std::vector<double>>& keystrokes()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

void report(benchmark::State& state, const std::string& name, const std::vector<double>& times, int rows)
{
    auto& all = keystrokes()[name];
    all.insert(all.end(), times.begin(), times.end());
    state.counters["median_ms"] = median(all);
    state.counters["max_ms"] = *std::max_element(all.begin(), all.end());
    state.counters["rows_last"] = rows;
}

void BM_TypePrefix_FoldIndex(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string column = kSearched[state.range(0)];
    const QString field = QString::fromLatin1(column.c_str());
    const QString value = f.typed[column];
    state.SetLabel(column);
    Table t(*f.db, QStringLiteral("gafelder1"));
    t.open();
    t.setSort(field);
    t.setFiltered(true);
    std::vector<int> grid;
    for (const char* c : kGridColumns)
        grid.push_back(t.fieldIndex(QString::fromLatin1(c)));
    int rows = 0;
    for (auto _ : state) {
        std::vector<double> times;
        for (qsizetype n = 1; n <= value.size(); ++n) {
            const auto start = std::chrono::steady_clock::now();
            t.setFilter(Filter::like(field, value.left(n), Filter::Match::StartsWith));
            rows = t.recordCount();
            for (int r = 0; r < std::min(rows, kScreenRows); ++r)
                for (int c : grid)
                    benchmark::DoNotOptimize(t.valueAt(r, c));
            times.push_back(msSince(start));
        }
        report(state, "fold/" + column, times, rows);
        state.SetIterationTime(std::accumulate(times.begin(), times.end(), 0.0) / 1000.0 / double(times.size()));
    }
    if (rows < 1)
        state.SkipWithError("the typed value was not found");
}
BENCHMARK(BM_TypePrefix_FoldIndex)->DenseRange(0, 5)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TypePrefix_FullScanLike(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string column = kSearched[state.range(0)];
    const QString value = f.typed[column];
    state.SetLabel(column);
    const std::string keySql = "SELECT rowid FROM gafelder1 WHERE \"" + column + "\" LIKE ? ESCAPE '\\' ORDER BY \""
                               + column + "\", rowid";
    sqlite3_stmt* keys = nullptr;
    check(sqlite3_prepare_v2(f.plain, keySql.c_str(), -1, &keys, nullptr), f.plain);
    std::string rowSql = "SELECT rowid";
    for (const char* c : kGridColumns)
        rowSql += std::string(", \"") + c + "\"";
    rowSql += " FROM gafelder1 WHERE rowid IN (?";
    for (int i = 1; i < 64; ++i)
        rowSql += ", ?";
    rowSql += ")";
    sqlite3_stmt* block = nullptr;
    check(sqlite3_prepare_v2(f.plain, rowSql.c_str(), -1, &block, nullptr), f.plain);
    int rows = 0;
    for (auto _ : state) {
        std::vector<double> times;
        for (qsizetype n = 1; n <= value.size(); ++n) {
            const auto start = std::chrono::steady_clock::now();
            QString pattern = value.left(n);
            pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
            const QByteArray p = (pattern + u'%').toUtf8();
            sqlite3_bind_text(keys, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
            std::vector<sqlite3_int64> found;
            while (sqlite3_step(keys) == SQLITE_ROW)
                found.push_back(sqlite3_column_int64(keys, 0));
            sqlite3_reset(keys);
            rows = int(found.size());
            for (int i = 0; i < 64; ++i)
                sqlite3_bind_int64(block, i + 1, found.empty() ? 0 : found[std::min<size_t>(i, found.size() - 1)]);
            while (sqlite3_step(block) == SQLITE_ROW)
                for (int c = 1; c <= int(std::size(kGridColumns)); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(block, c));
            sqlite3_reset(block);
            times.push_back(msSince(start));
        }
        report(state, "scan/" + column, times, rows);
        state.SetIterationTime(std::accumulate(times.begin(), times.end(), 0.0) / 1000.0 / double(times.size()));
    }
    sqlite3_finalize(keys);
    sqlite3_finalize(block);
}
BENCHMARK(BM_TypePrefix_FullScanLike)->DenseRange(0, 5)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();  // built before the first timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Medians per keystroke over every column, and the ratio.
    std::vector<double> fold, scan;
    std::printf("\n%-30s %12s %12s %8s\n", "column", "fold ms", "scan ms", "ratio");
    for (const char* c : kSearched) {
        const auto& a = keystrokes()[std::string("fold/") + c];
        const auto& b = keystrokes()[std::string("scan/") + c];
        fold.insert(fold.end(), a.begin(), a.end());
        scan.insert(scan.end(), b.begin(), b.end());
        const double ma = median(a), mb = median(b);
        std::printf("%-30s %12.3f %12.3f %8.1f\n", c, ma, mb, ma > 0 ? mb / ma : 0.0);
    }
    const double ma = median(fold), mb = median(scan);
    std::printf("%-30s %12.3f %12.3f %8.1f\n", "all keystrokes (median)", ma, mb, ma > 0 ? mb / ma : 0.0);
    return 0;
}
