// Selecting a report, the most frequent action of the day: on 100,000 reports
// with ten rows per report in the history, documents, sent mails and invoice
// items (1,000,000 rows each) and 100,000 bookings (one per report) or, with
// `--bookings=1000000`, 1,000,000 (ten per report), every tenth assigned by a
// typed text such as "Teilzahlung GA…", a click on another report makes it
// current and filters every dependent table to it; one selection is that and
// the first row of every filtered table read, as the grids show it. Photos
// are not part of it: their page refreshes after.
//
// The bookings are those whose assignment holds the report number anywhere.
// The number index of the assignments (Buchungen_GANummern, kept by
// triggers) serves it; beside it, in the same run, a copy of the same base
// without the index and its triggers, as the program was before it ("without
// index": the search reads the index holding every assignment). Side by side:
// the whole click with and without the index, and beside "plain": the six key
// queries and first rows through the plain SQLite API on the same file, the
// bookings through the number table (the floor of what any selection costs);
// the bookings filter alone in four forms: "prefix" (the number at the start,
// an index range), "contains" (as the click asks it), "contains, without
// index" and "contains, rows" (the same LIKE over the rows).
//
// And the writes of bookings with and without the index, interleaved round by
// round on the two bases: the import of a statement of 100 lines (reading run,
// take-over, bookings, accounts), a manual assignment ("Zahlungseingänge
// manuell zuordnen"), an edit of an assignment in the bookings grid and a
// delete ("löschen"), each the program's whole action; and the bare statement
// beneath each (one INSERT, UPDATE, DELETE of a booking in its own commit).
//
// Figures to beat: median selection under 20 ms at 100,000 bookings and under
// 5 ms at 1,000,000; every write at most 1.2 times its time without the index.
//
//   build/bench/zav_bench_selection [--bookings=1000000]   (Release or RelWithDebInfo build)
#include "reportfixture.h"

#include "billing/bankimport.h"
#include "billing/bookingsview.h"
#include "billing/paymentassignment.h"
#include "casefile/reportselection.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"
#include "platform/db/unicodelike.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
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
constexpr int kWriteRounds = 21;
constexpr int kStatementLines = 100;
constexpr int kBareWrites = 30;

int g_bookings = kRows;  // --bookings=N, a multiple of the reports

const zav::db::TableName* const kDependentTables[] = {&zav::db::kCustomers,         &zav::db::kSettlementHistory,
                                                     &zav::db::kHistoryDocuments, &zav::db::kBookings,
                                                     &zav::db::kMailLog,          &zav::db::kInvoiceItems};

// The same base as the program had it before the number index: its table
// and triggers dropped (the version stays, so no upgrade puts them back).
void dropNumberIndex(const QString& mainFile)
{
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    exec(h, "BEGIN");
    exec(h, "DROP TRIGGER TR_Buchungen_Lexware_GANummern_Insert");
    exec(h, "DROP TRIGGER TR_Buchungen_Lexware_GANummern_Update");
    exec(h, "DROP TRIGGER TR_Buchungen_Lexware_GANummern_Delete");
    exec(h, "DROP TABLE Buchungen_GANummern");
    exec(h, "COMMIT");
    sqlite3_close(h);
}

// Answers every question with Yes, every message with Ok.
class YesDialogs final : public zav::ui::Dialogs {
public:
    zav::ui::Answer showMessage(const QString&, const QString&, zav::ui::Buttons buttons, zav::ui::Icon) override
    {
        return buttons == zav::ui::Buttons::Ok ? zav::ui::Answer::Ok : zav::ui::Answer::Yes;
    }
    QString showInputBox(const QString&, const QString&, const QString& d) override { return d; }
    std::optional<QString> showInput(const QString&, const QString&, const QString&, bool) override { return {}; }
    std::optional<int> showChoice(const QString&, const QString&, const QStringList&, int) override { return {}; }
    QString showOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList showOpenFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString showSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString showChooseFolder(const QString&, const QString&) override { return {}; }
    void showError(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

// One base folder with its session.
struct Base {
    QString dir;
    QString mainFile;
    YesDialogs dialogs;
    zav::ui::NoProgress progress;
    std::unique_ptr<zav::core::Session> session;

    void connect()
    {
        session = std::make_unique<zav::core::Session>(dialogs, progress);
        session->BaseDir = session->AppDir = dir;
        session->SetDatabaseFolder(QFileInfo(mainFile).absolutePath());
        session->ConnectDatabase(zav::core::Session::Refused::Throw);
    }
};

struct Fixture {
    QTemporaryDir dir;
    QTemporaryDir dirWithout;
    Base with;     // the program: the number index and its triggers
    Base without;  // the same base without them, as before
    sqlite3* plain = nullptr;
    std::vector<int> picks;  // the report rows clicked, in order

    Fixture()
    {
        with.dir = dir.path();
        with.mainFile = zav::bench::CreateReportDatabase(dir.path());
        zav::bench::FillDependents(with.mainFile, kCustomers, kPerReport, g_bookings / kRows);
        // The copy: every file of the database folder.
        const QDir from(QFileInfo(with.mainFile).absolutePath());
        const QString toPath = QDir(dirWithout.path()).filePath(QStringLiteral("DB/Bench"));
        QDir().mkpath(toPath);
        for (const QString& name : from.entryList(QDir::Files))
            if (!QFile::copy(from.filePath(name), QDir(toPath).filePath(name)))
                throw std::runtime_error("copy failed");
        without.dir = dirWithout.path();
        without.mainFile = QDir(toPath).filePath(QStringLiteral("ga.mdb"));
        dropNumberIndex(without.mainFile);
        with.connect();
        without.connect();
        check(sqlite3_open_v2(with.mainFile.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr), plain);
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

double med(const std::string& name)
{
    return median(timings()[name]);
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

void selectReports(benchmark::State& state, Base& base, const std::string& name)
{
    Fixture& f = fixture();
    zav::core::Session& s = *base.session;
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
        auto& all = timings()[name];
        all.insert(all.end(), times.begin(), times.end());
        state.SetIterationTime(median(times) / 1000.0);
    }
    state.counters["median_ms"] = med(name);
    state.counters["rows_shown"] = rows;
}

void BM_SelectReport(benchmark::State& state)
{
    selectReports(state, fixture().with, "selection");
}
BENCHMARK(BM_SelectReport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectReport_WithoutNumberIndex(benchmark::State& state)
{
    selectReports(state, fixture().without, "selection, without index");
}
BENCHMARK(BM_SelectReport_WithoutNumberIndex)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bookings filtered to one report and their first row read, in one form;
// `picks` of the clicked reports at most.
void bookingsFilter(benchmark::State& state, Base& base, const std::string& name, Filter (*form)(const QString& nr),
                    size_t picks = kSelections)
{
    Fixture& f = fixture();
    Table& bookings = base.session->table(zav::db::kBookings);
    int shown = 0;
    for (auto _ : state) {
        std::vector<double> times;
        for (size_t i = 0; i < std::min(picks, f.picks.size()); ++i) {
            char nr[16];
            std::snprintf(nr, sizeof nr, "GA%06d", f.picks[i] + 1);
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
    bookings.setFiltered(false);
    state.counters["median_ms"] = med(name);
    state.counters["bookings_shown"] = shown;
}

Filter prefixForm(const QString& nr)
{
    return Filter::like(QStringLiteral("GAZuordnung"), nr, Filter::Match::StartsWith);
}
Filter containsForm(const QString& nr)
{
    return Filter::contains(QStringLiteral("GAZuordnung"), nr);
}
Filter rowsForm(const QString& nr)
{
    return Filter::like(QStringLiteral("GAZuordnung"), nr);
}

void BM_Bookings_Prefix(benchmark::State& state)
{
    bookingsFilter(state, fixture().with, "prefix", prefixForm);
}
BENCHMARK(BM_Bookings_Prefix)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Bookings_Contains(benchmark::State& state)
{
    bookingsFilter(state, fixture().with, "contains", containsForm);
}
BENCHMARK(BM_Bookings_Contains)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Bookings_ContainsWithoutNumberIndex(benchmark::State& state)
{
    bookingsFilter(state, fixture().without, "contains, without index", containsForm);
}
BENCHMARK(BM_Bookings_ContainsWithoutNumberIndex)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reads every row: a few clicks are enough at 1,000,000 bookings.
void BM_Bookings_ContainsOverTheRows(benchmark::State& state)
{
    bookingsFilter(state, fixture().with, "contains, rows", rowsForm, g_bookings > kRows ? 10 : kSelections);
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
        "SELECT * FROM Buchungen_Lexware WHERE rowid IN (SELECT ID FROM Buchungen_GANummern WHERE Nummer >= ?3 AND "
        "Nummer < ?4) AND GAZuordnung LIKE '%' || ?2 || '%' ORDER BY Belegdatum",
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
            char nr[16], low[16], high[16];
            std::snprintf(nr, sizeof nr, "GA%06d", row + 1);
            std::snprintf(low, sizeof low, "ga%06d", row + 1);
            std::snprintf(high, sizeof high, "ga%06d", row + 2);  // the next number: above every longer one
            const auto start = std::chrono::steady_clock::now();
            for (sqlite3_stmt* s : st) {
                sqlite3_bind_int(s, 1, row + 1);
                sqlite3_bind_text(s, 2, nr, -1, SQLITE_TRANSIENT);
                if (sqlite3_bind_parameter_count(s) >= 4) {
                    sqlite3_bind_text(s, 3, low, -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(s, 4, high, -1, SQLITE_TRANSIENT);
                }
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
    state.counters["median_ms"] = med("plain");
}
BENCHMARK(BM_SelectReport_PlainSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- writes --------------------------------------------------------------

// A statement of kStatementLines payments in the demo layout, new in round
// `round` (its own days and texts), every third one outgoing.
QByteArray statementFile(int round)
{
    QString file = QStringLiteral("Buchungstag;Valuta;Buchungstext;Auftraggeber/Empfänger;Verwendungszweck;IBAN;"
                                  "Soll;Haben;Währung\r\n");
    for (int i = 0; i < kStatementLines; ++i) {
        const QString day = QDate(2025, 1, 1).addDays(round * 3 + i % 3).toString(QStringLiteral("dd.MM.yyyy"));
        const bool out = i % 3 == 0;
        const QString amount = QStringLiteral("%1,%2").arg(100 + i * 7).arg(i % 100, 2, 10, QLatin1Char('0'));
        file += QStringLiteral("%1;%1;%2;Kunde %3-%4;\"Rechnung %5 Schaden GA%6 Kennzeichen K-AB %4\";DE%7;%8;%9;EUR\r\n")
                    .arg(day, out ? QStringLiteral("LASTSCHRIFT") : QStringLiteral("GUTSCHRIFT"))
                    .arg(round)
                    .arg(i)
                    .arg(230000000 + round * kStatementLines + i)
                    .arg(round * kStatementLines + i, 6, 10, QLatin1Char('0'))
                    .arg(i, 20, 10, QLatin1Char('0'))
                    .arg(out ? u'-' + amount : QString(), out ? QString() : u'"' + amount + u'"');
    }
    return file.toUtf8();
}

double timed(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return msSince(start);
}

qint64 scalar(zav::db::Database& db, const QString& sql)
{
    QSqlQuery q = db.exec(sql);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// One round of the program's booking writes on `base`; times go to
// "<write>, <label>".
void writeRound(Base& base, int round, const std::string& label)
{
    zav::core::Session& s = *base.session;
    zav::db::Database& db = s.database();
    auto record = [&](const char* write, double ms) { timings()[std::string(write) + ", " + label].push_back(ms); };

    // The one-click import without its file dialog.
    const QString path = QDir(base.dir).filePath(QStringLiteral("auszug%1.csv").arg(round));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(statementFile(round)) < 0)
            throw std::runtime_error("statement file");
    }
    int added = 0;
    record("import", timed([&] {
               zav::billing::ReadBankStatement(s, {path});
               zav::billing::TakeOverStatementLines(s);
               added = zav::billing::ImportStatementBookings(s, 1).added;
           }));
    if (added != kStatementLines)
        throw std::runtime_error("import booked " + std::to_string(added) + " lines");
    const qint64 newest = scalar(db, QStringLiteral("SELECT max(ID) FROM Buchungen_Lexware"));

    // A new payment assigned by hand to an unpaid report (even Nr: unpaid).
    Table& reports = s.table(zav::db::kReports);
    Table& bookings = s.table(zav::db::kBookings);
    reports.setFiltered(false);
    bookings.setFiltered(false);
    if (!reports.locate(QStringLiteral("Nr"), 2 * (round * 97 % (kRows / 2)) + 2) || !bookings.moveToKey(newest))
        throw std::runtime_error("no report or booking to assign");
    bool assigned = false;
    record("assignment", timed([&] { assigned = zav::billing::AssignPaymentByHand(s); }));
    if (!assigned)
        throw std::runtime_error("not assigned");

    // An assignment typed into the bookings grid.
    bookings.setFiltered(false);
    if (!bookings.moveToKey(newest - 1))
        throw std::runtime_error("no booking to edit");
    const QString typed = QStringLiteral("Teilzahlung GA%1").arg(round * 1000 + 17, 6, 10, QLatin1Char('0'));
    record("edit", timed([&] { bookings.editRecord({{QStringLiteral("GAZuordnung"), typed}}); }));

    // "löschen" on that booking (assigned: both questions answered Yes).
    if (!bookings.moveToKey(newest - 1))
        throw std::runtime_error("no booking to delete");
    bool deleted = false;
    record("delete", timed([&] { deleted = zav::billing::DeleteBooking(s); }));
    if (!deleted)
        throw std::runtime_error("not deleted");

    // The bare statements beneath, each in its own commit.
    for (int i = 0; i < kBareWrites; ++i) {
        const QString nr = QStringLiteral("GA%1").arg((round * kBareWrites + i) % kRows + 1, 6, 10, QLatin1Char('0'));
        record("bare insert", timed([&] {
                   db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungstext, Buchungsbetrag, "
                                          "GAZuordnung) VALUES ('2025-06-01', 'Zahlung', '119,00', ?)"),
                           {nr});
               }));
        const qint64 id = scalar(db, QStringLiteral("SELECT max(ID) FROM Buchungen_Lexware"));
        record("bare update", timed([&] {
                   db.exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = ? WHERE ID = ?"),
                           {QStringLiteral("Teilzahlung ") + nr, id});
               }));
        record("bare delete",
               timed([&] { db.exec(QStringLiteral("DELETE FROM Buchungen_Lexware WHERE ID = ?"), {id}); }));
    }
}

void BM_BookingWrites(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        for (int round = 0; round < kWriteRounds; ++round) {
            // Alternating which base goes first, so that neither always meets a cold cache.
            if (round % 2 == 0) {
                writeRound(f.without, round, "without index");
                writeRound(f.with, round, "with index");
            } else {
                writeRound(f.with, round, "with index");
                writeRound(f.without, round, "without index");
            }
        }
        state.SetIterationTime(med("import, with index") / 1000.0);
    }
    for (const char* write : {"import", "assignment", "edit", "delete", "bare insert", "bare update", "bare delete"}) {
        const std::string w(write);
        state.counters[w + " with_ms"] = med(w + ", with index");
        state.counters[w + " without_ms"] = med(w + ", without index");
    }
}
BENCHMARK(BM_BookingWrites)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Our own argument, before Google Benchmark reads the rest.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--bookings=", 11) == 0) {
            g_bookings = std::max(kRows, std::atoi(argv[i] + 11) / kRows * kRows);
            for (int k = i; k < argc - 1; ++k)
                argv[k] = argv[k + 1];
            --argc;
            --i;
        }
    }
    benchmark::Initialize(&argc, argv);
    const auto start = std::chrono::steady_clock::now();
    fixture();
    std::printf("fixture of %d reports and %d bookings built in %.1f s\n", kRows, g_bookings, msSince(start) / 1000.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    const double selection = med("selection");
    const double before = med("selection, without index");
    const double plain = med("plain");
    std::printf("\n%d bookings: median selection of %d reports %.3f ms, without the number index %.3f ms "
                "(%.1fx faster), plain SQLite %.3f ms (selection / plain %.1fx)\n",
                g_bookings, kSelections, selection, before, ratio(before, selection), plain, ratio(selection, plain));
    std::printf("bookings filter alone: prefix %.3f ms, contains %.3f ms (%.2fx prefix), contains without index "
                "%.3f ms, contains over the rows %.3f ms\n",
                med("prefix"), med("contains"), ratio(med("contains"), med("prefix")), med("contains, without index"),
                med("contains, rows"));
    std::printf("writes, median of %d rounds (bare statements: of %d): with index / without\n", kWriteRounds,
                kWriteRounds * kBareWrites);
    for (const char* write : {"import", "assignment", "edit", "delete", "bare insert", "bare update", "bare delete"}) {
        const std::string w(write);
        const double with = med(w + ", with index");
        const double without = med(w + ", without index");
        std::printf("  %-12s %9.3f ms / %9.3f ms = %.2fx\n", write, with, without, ratio(with, without));
    }
    return 0;
}
