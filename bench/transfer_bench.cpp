// Importing one line-format export into a new report, end to end, on a base
// with 100,000 reports and 1,000 customers: the demo export is read, parsed
// and converted, the mapping applied, then in one transaction the scratch
// table and the mapping values refilled, the customer made, the report
// written and the follow-ups run (the fee and the assessment defaults
// written to the report); the customer filter after the commit.
//
// Side by side in the same run, "plain": a program doing the same database
// work through SQLite's C API, every statement prepared once for all imports.
// Per import it reads and parses the same two files; reads the mapping rows
// (ID, column, export key) and pairs them with the values; looks the number
// up in the reports (before the transaction and again inside it, as the
// program does). In one deferred transaction: touches `System` LAST_GA_NR,
// empties `ImpDatFelder` and inserts every value, blanks `DAT_Wert` and
// writes each mapped value by ID, looks the customer up by name and street,
// counts the customers and inserts the new one, reads the day's taken invoice
// numbers of reports and offers and takes the first free, lists the report
// folders for the case folder, inserts the report row with every mapped column
// plus number, customer, values, calculation text, export text, invoice
// number, folder and corrected totals; for the fee reads the tax rate, the
// fee table and the invoice's items and updates the four amounts; reads the
// preset bidders; reads the seven text blocks of the assessment defaults and
// updates the report once; commits. After the commit it reads the row keys of
// the three tables the program shows (scratch, mapping, customers) and the
// customer filter. What it leaves out: the program's conversions of each
// value to its column's type (it binds the texts) and the table components'
// reads of the new report's row for the follow-ups.
// Each runs once as the program runs (synced commits) and once with sync off
// on both sides, where the commit's sync no longer hides the engine's work.
// Figures to beat: median import under 200 ms, and under 2x plain with sync off.
//   build/bench/zav_bench_transfer   (use a Release build for figures)
#include "reportfixture.h"

#include "calcimport/datszf.h"
#include "calcimport/transfer.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/sqlitehandle.h"
#include "platform/db/table.h"
#include "platform/db/unicodelike.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    // Messages are answered, not printed: the reference prints nothing either,
    // and from the hundredth import of a day on every import tells that the
    // day's invoice numbers are taken. A failed import still stops the run.
    zav::bench::SilentDialogs dialogs;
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

QString columnText(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

// A prepared statement run to its end; the rows go to `row`.
template <typename Row>
void run(sqlite3* h, sqlite3_stmt* st, Row&& row)
{
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        row(st);
    check(rc, h, SQLITE_DONE);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

void run(sqlite3* h, sqlite3_stmt* st)
{
    run(h, st, [](sqlite3_stmt*) {});
}

double amountOf(const QString& text)
{
    return QLocale::c().toDouble(QString(text).remove(u'\t').remove(u'.').replace(u',', u'.'));
}

void plainImports(benchmark::State& state, const char* name)
{
    Fixture& f = fixture();
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(f.mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    applySync(h);
    zav::db::installUnicodeLike(h);  // the folded-name indexes of the reports call it
    std::vector<sqlite3_stmt*> all;
    auto prepare = [h, &all](const QString& sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v3(h, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), h);
        all.push_back(st);
        return st;
    };
    // The report's columns that a mapping row names, in the mapping's order.
    QStringList reportColumns;
    run(h, prepare(QStringLiteral("SELECT name FROM pragma_table_info('gafelder1')")),
        [&](sqlite3_stmt* st) { reportColumns << columnText(st, 0).toCaseFolded(); });
    QStringList mapped;
    run(h, prepare(QStringLiteral("SELECT FeldName FROM FieldMapping ORDER BY ID")), [&](sqlite3_stmt* st) {
        const QString column = columnText(st, 0);
        if (!column.isEmpty() && reportColumns.contains(column.toCaseFolded()) && !mapped.contains(column)
            && column.compare(u"GutachtenNr", Qt::CaseInsensitive) != 0
            && column.compare(u"KundenNr", Qt::CaseInsensitive) != 0)
            mapped << column;
    });
    const QStringList own{QStringLiteral("GutachtenNr"), QStringLiteral("KundenNr"),
                          QStringLiteral("Wiederbeschaffungswert"), QStringLiteral("Wertminderung"),
                          QStringLiteral("Kalkulation"), QStringLiteral("DAT_SZF"), QStringLiteral("Rechnungsnummer"),
                          QStringLiteral("InitialDir"), QStringLiteral("Reparaturkosten_Netto_korrigiert"),
                          QStringLiteral("Ust_korrigiert"), QStringLiteral("Gesamtbetrag_Brutto_korrigiert")};
    for (const QString& c : own)
        mapped.removeIf([&c](const QString& m) { return m.compare(c, Qt::CaseInsensitive) == 0; });
    const QStringList insertColumns = own + mapped;
    QStringList quoted;
    for (const QString& c : insertColumns)
        quoted << u'"' + c + u'"';

    sqlite3_stmt* mapping = prepare(QStringLiteral("SELECT ID, FeldName, DAT_Zuordnung_Feld FROM FieldMapping ORDER BY ID"));
    sqlite3_stmt* exists = prepare(QStringLiteral(
        "SELECT rowid, KundenNr, Rechnungsnummer, Reparaturkosten_Netto, Wertverbesserung_Netto, Ust, "
        "Wertverbesserung_Ust, Gesamtbetrag_Brutto, Wertverbesserung_Brutto FROM gafelder1 WHERE GutachtenNr = ? "
        "ORDER BY rowid LIMIT 1"));
    sqlite3_stmt* touch = prepare(QStringLiteral("UPDATE System SET WertInteger = WertInteger WHERE Feld = 'LAST_GA_NR'"));
    sqlite3_stmt* clearScratch = prepare(QStringLiteral("DELETE FROM ImpDatFelder"));
    sqlite3_stmt* scratch = prepare(QStringLiteral("INSERT INTO ImpDatFelder (Feldname, Feldwert) VALUES (?, ?)"));
    sqlite3_stmt* clearMapping = prepare(QStringLiteral("UPDATE FieldMapping SET DAT_Wert = ''"));
    sqlite3_stmt* mappingValue = prepare(QStringLiteral("UPDATE FieldMapping SET DAT_Wert = ? WHERE ID = ?"));
    sqlite3_stmt* findCustomer = prepare(QStringLiteral(
        "SELECT KundenNr FROM Kunden WHERE (Vorname_Anspruchsteller_AST = ?) AND (Nachname_Anspruchsteller_AST = ?) "
        "AND (Strasse_AST = ?) ORDER BY KundenNr LIMIT 1"));
    sqlite3_stmt* countCustomers = prepare(QStringLiteral("SELECT COUNT(*) FROM Kunden"));
    sqlite3_stmt* customer = prepare(QStringLiteral(
        "INSERT INTO Kunden (Firma_AST, Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Strasse_AST, "
        "Ort_AST, Postleitzahl_AST, Anrede_Anspruchsteller_AST, Telefonnummer_AST, Email_AST, RecNo) "
        "VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    sqlite3_stmt* takenInvoices = prepare(QStringLiteral(
        "SELECT Rechnungsnummer FROM gafelder1 WHERE Rechnungsnummer BETWEEN ?1 AND ?2 "
        "UNION SELECT Rechnungsnummer FROM Angebote WHERE Rechnungsnummer BETWEEN ?1 AND ?2"));
    sqlite3_stmt* report = prepare(QStringLiteral("INSERT INTO gafelder1 (%1) VALUES (%2)")
                                       .arg(quoted.join(u", "), QStringList(quoted.size(), QStringLiteral("?")).join(u", ")));
    sqlite3_stmt* taxRate = prepare(QStringLiteral(
        "SELECT WertInteger FROM System WHERE Feld = 'Steuersatz1' ORDER BY ID LIMIT 1"));
    sqlite3_stmt* feeTable = prepare(QStringLiteral(
        "SELECT Reparaturkosten_Brutto, Gutachtengebuehr_Brutto FROM GA_Gebuehr WHERE Reparaturkosten_Brutto IS NOT "
        "NULL ORDER BY Reparaturkosten_Brutto, ID"));
    sqlite3_stmt* invoiceItems = prepare(QStringLiteral("SELECT Summe_pos FROM Rechnungsdetails WHERE Rechnungsnummer = ?"));
    sqlite3_stmt* fee = prepare(QStringLiteral(
        "UPDATE gafelder1 SET Gebuehr_Netto = ?1, Gebuehr_Steuer = ?2, Gebuehr_Brutto = ?3, Feld3 = ?4, Forderung = ?3 "
        "WHERE rowid = ?5"));
    sqlite3_stmt* bidders = prepare(QStringLiteral(
        "SELECT rowid FROM Vermittler WHERE Kennung = 'RWA' AND coalesce(Preset, 0) = 1 ORDER BY rowid"));
    sqlite3_stmt* textBlock = prepare(QStringLiteral("SELECT text FROM Texte_GA WHERE name = ? ORDER BY rowid LIMIT 1"));
    sqlite3_stmt* assessment = prepare(QStringLiteral(
        "UPDATE gafelder1 SET Reifenprofil_vl = 6, Reifenprofil_vr = 6, Allgemeinzustand = ?1, Karosseriezustand = ?2, "
        "Lackzustand = ?3, Altschaden = ?4, Vorschaden = ?5, Reparaturfreigabe = 'Ja', Fahrfaehig = 'Ja', "
        "Beurteilung = ?6, Verkehrssicherheit = ?7, WB_RP_Dauer = 'Reparaturdauer', Totalschaden = 0 WHERE rowid = ?8"));
    sqlite3_stmt* scratchKeys = prepare(QStringLiteral("SELECT rowid FROM ImpDatFelder"));
    sqlite3_stmt* mappingKeys = prepare(QStringLiteral("SELECT rowid FROM FieldMapping"));
    sqlite3_stmt* customerKeys = prepare(QStringLiteral("SELECT rowid FROM Kunden"));
    sqlite3_stmt* customerFilter = prepare(QStringLiteral("SELECT rowid FROM Kunden WHERE KundenNr = ? ORDER BY rowid"));
    const QStringList blocks{QStringLiteral("Allgemeinzustand 2"), QStringLiteral("Karosseriezustand 2"),
                             QStringLiteral("Lackzustand 2"), QStringLiteral("Altschäden 1"),
                             QStringLiteral("Vorschäden 1"), QStringLiteral("Beurteilung 1"),
                             QStringLiteral("Verkehrssicherheit 1")};
    const QString folders = f.session->layout().reportFoldersRoot();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + u'0';
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < kImports; ++i) {
            const QString number = QStringLiteral("GA%1").arg(f.next++);
            const auto start = std::chrono::steady_clock::now();
            const QByteArray szf = readFile(kDemoSzf);
            const QByteArray print = readFile(kDemoPrint);
            const auto parsed = zav::calcimport::ParseDatSzfFile(szf);
            QHash<QString, QString> byKey;
            for (const auto& e : parsed.entries)
                byKey.insert(e.key.toCaseFolded(), e.value);
            // The mapping: the value of each mapping row, and each column's value.
            std::vector<std::pair<qint64, QString>> rowValues;
            QHash<QString, QString> columns;
            run(h, mapping, [&](sqlite3_stmt* st) {
                const QString key = columnText(st, 2);
                const QString value = key.isEmpty() ? QString() : byKey.value(key.toCaseFolded());
                rowValues.emplace_back(sqlite3_column_int64(st, 0), value);
                columns.insert(columnText(st, 1).toCaseFolded(), QString(value).remove(u'\t'));
            });
            bindText(exists, 1, number);  // asked before the write: is the number free?
            run(h, exists);

            exec(h, "BEGIN");
            run(h, touch);
            bindText(exists, 1, number);  // and again under the write lock
            run(h, exists);
            run(h, clearScratch);
            for (const auto& e : parsed.entries) {
                bindText(scratch, 1, e.key);
                bindText(scratch, 2, e.value);
                run(h, scratch);
            }
            run(h, clearMapping);
            for (const auto& [id, value] : rowValues) {
                if (value.isEmpty())
                    continue;
                bindText(mappingValue, 1, value);
                sqlite3_bind_int64(mappingValue, 2, id);
                run(h, mappingValue);
            }
            const QString first = columns.value(QStringLiteral("vorname_anspruchsteller_ast"));
            const QString last = columns.value(QStringLiteral("nachname_anspruchsteller_ast"));
            const QString street = columns.value(QStringLiteral("strasse_ast"));
            qint64 customerNumber = 0;
            bindText(findCustomer, 1, first);
            bindText(findCustomer, 2, last);
            bindText(findCustomer, 3, street);
            run(h, findCustomer, [&](sqlite3_stmt* st) { customerNumber = sqlite3_column_int64(st, 0); });
            if (customerNumber == 0) {
                int count = 0;
                run(h, countCustomers, [&](sqlite3_stmt* st) { count = sqlite3_column_int(st, 0); });
                int k = 1;
                for (const char* c : {"vorname_anspruchsteller_ast", "nachname_anspruchsteller_ast", "strasse_halter",
                                      "ort_halter", "postleitzahl_ast", "anrede_anspruchsteller_ast",
                                      "telefonnummer_ast", "email_ast"})
                    bindText(customer, k++, columns.value(QString::fromLatin1(c)));
                sqlite3_bind_int(customer, k, count);
                run(h, customer);
                customerNumber = sqlite3_last_insert_rowid(h);
            }
            QSet<int> taken;
            sqlite3_bind_int(takenInvoices, 1, (today + QStringLiteral("01")).toInt());
            sqlite3_bind_int(takenInvoices, 2, (today + QStringLiteral("99")).toInt());
            run(h, takenInvoices, [&](sqlite3_stmt* st) { taken.insert(sqlite3_column_int(st, 0)); });
            int invoice = 0;
            for (int c = 1; c <= 99 && invoice == 0; ++c) {
                const int candidate = (today + QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'))).toInt();
                if (!taken.contains(candidate))
                    invoice = candidate;
            }
            QString caseFolder;  // the report's folder, looked up by name as the program does
            for (const QString& entry : QDir(folders).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                if (entry.contains(number))
                    caseFolder = folders + u'/' + entry + u'/' + number;
            const double repair = amountOf(columns.value(QStringLiteral("reparaturkosten_netto")));
            const double gross = amountOf(columns.value(QStringLiteral("gesamtbetrag_brutto")));
            const double tax = amountOf(columns.value(QStringLiteral("ust")));
            bindText(report, 1, number);
            sqlite3_bind_int64(report, 2, customerNumber);
            sqlite3_bind_double(report, 3, 21500);
            sqlite3_bind_double(report, 4, 0);
            bindText(report, 5, QString::fromLatin1(print));
            bindText(report, 6, QString::fromLatin1(szf));
            sqlite3_bind_int(report, 7, invoice);
            bindText(report, 8, caseFolder);
            sqlite3_bind_double(report, 9, repair - amountOf(columns.value(QStringLiteral("wertverbesserung_netto"))));
            sqlite3_bind_double(report, 10, tax - amountOf(columns.value(QStringLiteral("wertverbesserung_ust"))));
            sqlite3_bind_double(report, 11, gross - amountOf(columns.value(QStringLiteral("wertverbesserung_brutto"))));
            for (int c = 0; c < mapped.size(); ++c) {
                const QString value = columns.value(mapped[c].toCaseFolded());
                if (value.isEmpty())
                    sqlite3_bind_null(report, 12 + c);
                else
                    bindText(report, 12 + c, value);
            }
            run(h, report);
            const qint64 row = sqlite3_last_insert_rowid(h);
            // The fee: tax rate, fee table, the invoice's items, then the four amounts.
            int rate = 0;
            run(h, taxRate, [&](sqlite3_stmt* st) { rate = sqlite3_column_int(st, 0); });
            double feeGross = 0;
            run(h, feeTable, [&](sqlite3_stmt* st) {
                if (feeGross == 0 && sqlite3_column_double(st, 0) > repair)
                    feeGross = sqlite3_column_double(st, 1);
            });
            double items = 0;
            sqlite3_bind_int(invoiceItems, 1, invoice);
            run(h, invoiceItems, [&](sqlite3_stmt* st) { items += sqlite3_column_double(st, 0); });
            const double feeNet = std::round(feeGross * 100 * 100 / (100 + rate)) / 100;
            sqlite3_bind_double(fee, 1, feeNet);
            sqlite3_bind_double(fee, 2, std::round((feeNet + items) * rate) / 100);
            sqlite3_bind_double(fee, 3, std::round((feeNet + items) * (100 + rate)) / 100);
            bindText(fee, 4, QString::number(feeNet + items, 'f', 2).replace(u'.', u','));
            sqlite3_bind_int64(fee, 5, row);
            run(h, fee);
            run(h, bidders);
            // The assessment defaults: the text blocks, then one write.
            for (int b = 0; b < blocks.size(); ++b) {
                bindText(textBlock, 1, blocks[b]);
                QString text;
                run(h, textBlock, [&](sqlite3_stmt* st) { text = columnText(st, 0); });
                bindText(assessment, b + 1, text);
            }
            sqlite3_bind_int64(assessment, 8, row);
            run(h, assessment);
            exec(h, "COMMIT");
            // The shown tables read again, the customers filtered to the report's.
            for (sqlite3_stmt* keys : {scratchKeys, mappingKeys, customerKeys})
                run(h, keys);
            sqlite3_bind_int64(customerFilter, 1, customerNumber);
            run(h, customerFilter);
            times.push_back(msSince(start));
        }
        auto& all = timings(name);
        all.insert(all.end(), times.begin(), times.end());
        state.SetIterationTime(median(times) / 1000.0);
    }
    for (sqlite3_stmt* st : all)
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
