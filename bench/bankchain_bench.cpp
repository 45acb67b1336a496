// The bank chain on 10,000 statement lines against 500 sample bookings: read,
// take-over, bookings and accounts (all cores); beside it the same rows written
// by plain SQLite statements in one transaction with the same distance, so the
// ratio shows what the chain itself costs. Target: the chain under 2 s.
//
// And the account assignment's distances alone, 1,000 bookings x 500 samples
// (texts up to 255 characters), bit-parallel against the textbook two-row
// table on one core: at least 20 times faster, same nearest samples.
//
// And the reading of a UTF-8 statement with cut sequences (DecodeBankFile:
// byte by byte, the UTF-8 of letters as UTF-8, every other byte as
// Windows-1252, the lines named)
// beside Qt's UTF-8 decoder over the same bytes (which does not look for cut
// sequences), at 1,000 and 100,000 lines: linear in the size (the same ns per
// byte at both sizes; counter "ns_per_byte"), and its ratio to Qt's.
//
//   build/bench/zav_bench_bankchain   (Release or RelWithDebInfo build for figures)
#include "billing/bankimport.h"
#include "billing/bankstatement.h"
#include "billing/editdistance.h"
#include "core/session.h"
#include "core/setup.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "reportfixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

using namespace zav;

const QStringList kWords{"Schaden", "Gutachten", "Rechnung", "Zahlung", "Versicherung", "Müller", "Kfz",
                         "Teilzahlung", "Miete", "Büro", "Telekom", "Kunde", "Vermittlung", "Provision",
                         "Dezember", "Kontoführung", "Überweisung", "Gutschrift", "Allianz", "HUK-Coburg"};

QString text(QRandomGenerator& random, int minLength, int maxLength)
{
    const int length = minLength + int(random.bounded(maxLength - minLength + 1));
    QString t;
    while (t.size() < length) {
        t += kWords.at(int(random.bounded(kWords.size())));
        t += u' ';
        t += QString::number(random.bounded(100000));
        t += u' ';
    }
    return t.left(length).trimmed().isEmpty() ? QStringLiteral("x") : t.left(length);
}

QStringList samples(int count, int minLength, int maxLength, quint32 seed)
{
    QRandomGenerator random(seed);
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text(random, minLength, maxLength);
    return list;
}

// Demo layout: Buchungstag;Valuta;Buchungstext;Auftraggeber;Verwendungszweck;IBAN;Soll;Haben;Währung
// `lines` payments from `first` on, over `days` days.
QByteArray statementFile(int lines, quint32 seed = 108, QDate first = QDate(2026, 1, 1), int days = 365)
{
    QRandomGenerator random(seed);
    QString file = QStringLiteral("Buchungstag;Valuta;Buchungstext;Auftraggeber/Empfänger;Verwendungszweck;IBAN;"
                                  "Soll;Haben;Währung\r\n");
    for (int i = 0; i < lines; ++i) {
        const int day0 = days == 365 ? i % 365 : int(qint64(i) * days / lines);
        const QString day = first.addDays(day0).toString(QStringLiteral("dd.MM.yyyy"));
        const bool out = random.bounded(3) == 0;
        const QString amount = QStringLiteral("%1,%2").arg(random.bounded(5000)).arg(random.bounded(100), 2, 10, QLatin1Char('0'));
        QString purpose = text(random, 20, 140);
        purpose.replace(u'"', u'\'');
        file += QStringLiteral("%1;%1;%2;Kunde %3;\"%4\";DE%5;%6;%7;EUR\r\n")
                    .arg(day, out ? QStringLiteral("LASTSCHRIFT") : QStringLiteral("GUTSCHRIFT"))
                    .arg(i)
                    .arg(purpose)
                    .arg(i, 20, 10, QLatin1Char('0'))
                    .arg(out ? u'-' + amount : QString(), out ? QString() : u'"' + amount + u'"');
    }
    return file.toLatin1();
}

template <typename Work>
void allCores(int count, Work work)
{
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < QThread::idealThreadCount(); ++t)
        pool.emplace_back([&] {
            for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
                work(i);
        });
    for (std::thread& t : pool)
        t.join();
}

void insertSamples(db::Database& db, const QStringList& list)
{
    db::Transaction transaction(db);
    db.exec(QStringLiteral("DELETE FROM Musterbuchungen_Lexware"));
    for (int i = 0; i < list.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO Musterbuchungen_Lexware (Verwendungszweck, Sollkonto, Habenkonto) "
                               "VALUES (?, ?, '1200')"),
                {list[i], QString::number(4000 + i)});
    transaction.commit();
}

// The statement file "auszug.csv" in `dir`.
QString writeStatement(const QString& dir, const QByteArray& file)
{
    const QString path = QDir(dir).filePath(QStringLiteral("auszug.csv"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    return path;
}

// Reading run, take-over and import as the one-click import runs them; the bookings added.
int runChain(core::Session& session, const QString& path)
{
    billing::ReadBankStatement(session, {path});
    billing::TakeOverStatementLines(session);
    return billing::ImportStatementBookings(session, 1).added;
}

constexpr int kLines = 10000;
constexpr int kSamples = 500;

void BM_BankChain(benchmark::State& state)
{
    const QStringList sampleTexts = samples(kSamples, 10, 60, 500);
    const QByteArray file = statementFile(kLines);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString dbDir = core::CreateDatabaseFolder(dir.path(), QStringLiteral("Bench"));
        const QString path = writeStatement(dir.path(), file);
        bench::ConnectedSession connected(dir.path(), dbDir);
        core::Session& session = connected.session;
        insertSamples(session.database(), sampleTexts);
        state.ResumeTiming();

        if (runChain(session, path) != kLines)
            state.SkipWithError("not every line was booked");
    }
}
BENCHMARK(BM_BankChain)->Unit(benchmark::kMillisecond)->Iterations(3);

// A booked statement line and its booking with accounts, as the chain leaves them.
struct BookedLineWriter {
    db::Statement line;
    db::Statement booking;
    explicit BookedLineWriter(db::Database& db)
        : line(db, QStringLiteral("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext, Mark, "
                                  "Zeilentext2) VALUES (?, ?, 1, ?)")),
          booking(db,
                  QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Buchungstext, "
                                 "Verwendungszweck, Buchungsbetrag, Sollkonto, Habenkonto, ZTyp, Status) "
                                 "VALUES (?, ?, ?, ?, ?, ?, '1200', ?, 1)"))
    {
    }
    // `f`: the fields of `text` in the demo layout.
    void write(int number, const QString& text, const QStringList& f, const QString& soll)
    {
        line.bindAll({number, text, text.left(255)});
        line.step();
        line.reset();
        QString amount = f[6] + f[7];
        const bool out = amount.contains(u'-');
        amount.remove(u'-');
        // Buchungstext as the seed's assignment joins it: Buchungstext+Verwendungszweck.
        booking.bindAll({QDate::fromString(f[0], QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate), f[1],
                         f[2] + f[4], f[4], amount, soll, out ? QStringLiteral("ZA") : QStringLiteral("ZE")});
        booking.step();
        booking.reset();
    }
};

// The same rows by plain SQLite in one transaction, accounts by the same distance on all cores.
void BM_BankChainPlainSqlite(benchmark::State& state)
{
    const QStringList sampleTexts = samples(kSamples, 10, 60, 500);
    const QByteArray file = statementFile(kLines);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString dbDir = core::CreateDatabaseFolder(dir.path(), QStringLiteral("Bench"));
        db::Database db(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
        state.ResumeTiming();

        const QStringList lines = QString::fromLatin1(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
        std::vector<billing::EditDistancePattern> patterns;
        for (const QString& s : sampleTexts)
            patterns.emplace_back(s);
        std::vector<QStringList> fields(size_t(lines.size()));
        std::vector<int> nearest(size_t(lines.size()));
        allCores(int(lines.size()), [&](int i) {
            fields[size_t(i)] = lines[i].split(u';');
            const std::vector<char32_t> purpose = billing::CodePoints(fields[size_t(i)][4]);
            nearest[size_t(i)] = billing::NearestPattern(patterns, purpose);
        });
        db::Transaction transaction(db);
        BookedLineWriter writer(db);
        for (int i = 0; i < lines.size(); ++i)
            writer.write(i + 1, lines[i], fields[size_t(i)], QString::number(4000 + nearest[size_t(i)]));
        transaction.commit();
    }
}
BENCHMARK(BM_BankChainPlainSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// Imports cost what is new, not what is stored: 100 new statement lines into a
// base that holds 100,000 earlier statement lines and bookings (five years of
// an office, all booked and assigned), against the same 100 lines into a base
// that holds only the samples. Each iteration runs both, one after the other,
// each on a fresh copy of its base; the reported time is the one with history.
// Target: with history at most 2 x the empty base (counter "ratio").
constexpr int kHistory = 100000;
constexpr int kNewLines = 100;

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir())
            copyFolder(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

// A base folder with the samples and, when `history`, the earlier lines and bookings.
struct ImportBase {
    QTemporaryDir dir;
    QString dbDir;
    explicit ImportBase(bool history)
    {
        dbDir = core::CreateDatabaseFolder(dir.path(), QStringLiteral("Bench"));
        bench::ConnectedSession connected(dir.path(), dbDir);
        db::Database& db = connected.session.database();
        insertSamples(db, samples(kSamples, 10, 60, 500));
        if (!history)
            return;
        const QString text = QString::fromLatin1(statementFile(kHistory, 2021, QDate(2021, 1, 1), 5 * 365));
        const billing::StatementReading reading = billing::ReadStatementLines({text}, 9);
        db::Transaction transaction(db);
        BookedLineWriter writer(db);
        for (const billing::ReadStatementLine& read : reading.lines)
            writer.write(read.number, read.text, billing::SplitStatementFields(read.text), QStringLiteral("4000"));
        transaction.commit();
    }
};

// Milliseconds of the chain over `file` on a fresh copy of `base`; `dayColumn`,
// when given, is assigned to `Belegdatum` first.
double importOnCopy(const ImportBase& base, const QByteArray& file, benchmark::State& state,
                    const QString& dayColumn = {})
{
    QTemporaryDir dir;
    copyFolder(base.dir.path(), dir.path());
    // A copy still in the page cache would have its first commit write the
    // whole base to disk: an office's base is at rest.
    ::sync();
    const QString dbDir = QDir(dir.path()).filePath(QDir(base.dir.path()).relativeFilePath(base.dbDir));
    const QString path = writeStatement(dir.path(), file);
    bench::ConnectedSession connected(dir.path(), dbDir);
    if (!dayColumn.isEmpty())
        connected.session.database().exec(
            QStringLiteral("UPDATE FieldmappingLexware SET Feldzuordnung = ? WHERE FeldName = 'Belegdatum'"),
            {dayColumn});
    const auto start = std::chrono::steady_clock::now();
    const int added = runChain(connected.session, path);
    const double ms = bench::msSince(start);
    if (added != kNewLines)
        state.SkipWithError("not every new line was booked");
    return ms;
}

void BM_ImportIntoHistory(benchmark::State& state)
{
    static const ImportBase empty(false);
    static const ImportBase history(true);
    const QByteArray file = statementFile(kNewLines, 2026, QDate(2026, 1, 5), 20);
    std::vector<double> emptyMs, historyMs;
    for (auto _ : state) {
        emptyMs.push_back(importOnCopy(empty, file, state));
        historyMs.push_back(importOnCopy(history, file, state));
        state.SetIterationTime(historyMs.back() / 1000.0);
    }
    state.counters["empty_ms"] = bench::median(emptyMs);
    state.counters["history_ms"] = bench::median(historyMs);
    state.counters["ratio"] = bench::median(historyMs) / bench::median(emptyMs);
}
BENCHMARK(BM_ImportIntoHistory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A UTF-8 statement of `lines` lines with umlauts; in every `cutEvery`-th line
// one sequence cut (its last byte gone), as a program that cut a field does.
QByteArray utf8Statement(int lines, int cutEvery)
{
    QRandomGenerator random(88);
    QByteArray file = QStringLiteral("Buchungstag;Valuta;Buchungstext;Auftraggeber/Empfänger;Verwendungszweck;IBAN;"
                                     "Soll;Haben;Währung\r\n")
                          .toUtf8();
    for (int i = 0; i < lines; ++i) {
        QString purpose = text(random, 20, 140);
        purpose.replace(u'"', u'\'');
        QByteArray line = QStringLiteral("01.12.2026;01.12.2026;GUTSCHRIFT;Jürgen Müller %1;\"%2\";DE%3;;\"1.190,00\";EUR")
                              .arg(i)
                              .arg(purpose)
                              .arg(i, 20, 10, QLatin1Char('0'))
                              .toUtf8();
        if (i % cutEvery == 0)
            line.replace("M\xC3\xBC", "M\xC3");
        file += line + "\r\n";
    }
    return file;
}

void BM_DecodeCutUtf8(benchmark::State& state)
{
    const QByteArray file = utf8Statement(int(state.range(0)), int(state.range(1)));
    std::vector<double> programMs, referenceMs;
    qsizetype named = 0;
    // The heap grown to the texts' size first, for both alike.
    benchmark::DoNotOptimize(billing::DecodeBankFile(file).size() + QString::fromUtf8(file).size());
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        QList<int> undecoded;
        const QString text = billing::DecodeBankFile(file, &undecoded);
        programMs.push_back(bench::msSince(start));
        benchmark::DoNotOptimize(text.size());
        named = undecoded.size();
        start = std::chrono::steady_clock::now();
        const QString reference = QString::fromUtf8(file);
        referenceMs.push_back(bench::msSince(start));
        benchmark::DoNotOptimize(reference.size());
        state.SetIterationTime(programMs.back() / 1000.0);
    }
    if (named != (state.range(0) + state.range(1) - 1) / state.range(1))
        state.SkipWithError("not every cut line was named");
    state.counters["MB"] = double(file.size()) / 1e6;
    state.counters["ns_per_byte"] = bench::median(programMs) * 1e6 / double(file.size());
    state.counters["qt_ms"] = bench::median(referenceMs);
    state.counters["ratio"] = bench::median(programMs) / bench::median(referenceMs);
}
BENCHMARK(BM_DecodeCutUtf8)
    ->Args({1000, 1000})
    ->Args({100000, 1000})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// A second payer's payments, equal in every assigned column to booked ones of
// 20 days of the history: each is found handled by the lines of its day. The
// same 100 lines into the base with only the samples (nothing to look up)
// beside it; counter "ratio" as above. With the day in the first column
// (argument 0, the seed's assignment) the lines of a day are read through the
// index on their beginnings: target at most 2 x. With the day from "Valuta"
// (argument 1) every handled line is read once and those writing one of the
// days split: it costs what is stored, once per import that repeats a booking.
void BM_SecondPayersIntoHistory(benchmark::State& state)
{
    static const ImportBase empty(false);
    static const ImportBase history(true);
    const QStringList lines = QString::fromLatin1(statementFile(kHistory, 2021, QDate(2021, 1, 1), 5 * 365))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QString file = lines.first() + QStringLiteral("\r\n");  // the header
    for (int day = 0; day < 20; ++day) {
        for (int i = 0; i < kNewLines / 20; ++i)
            file += QString(lines[1 + 98000 + day * 55 + i]).replace(QStringLiteral(";Kunde "), QStringLiteral(";Zweiter "))
                    + QStringLiteral("\r\n");
    }
    const QByteArray bytes = file.toLatin1();
    std::vector<double> emptyMs, historyMs;
    const QString dayColumn = state.range(0) == 0 ? QString() : QStringLiteral("Valuta");
    for (auto _ : state) {
        emptyMs.push_back(importOnCopy(empty, bytes, state, dayColumn));
        historyMs.push_back(importOnCopy(history, bytes, state, dayColumn));
        state.SetIterationTime(historyMs.back() / 1000.0);
    }
    state.counters["empty_ms"] = bench::median(emptyMs);
    state.counters["history_ms"] = bench::median(historyMs);
    state.counters["ratio"] = bench::median(historyMs) / bench::median(emptyMs);
}
BENCHMARK(BM_SecondPayersIntoHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

struct AssignmentData {
    QStringList bookings = samples(1000, 1, 255, 1000);
    QStringList sampleTexts = samples(kSamples, 1, 255, 500);
};
const AssignmentData& assignmentData()
{
    static const AssignmentData data;
    return data;
}

// As the account assignment chooses: bit-parallel, lengths that cannot be nearer skipped.
std::vector<int> nearestBitParallel(const AssignmentData& data)
{
    std::vector<billing::EditDistancePattern> patterns;
    for (const QString& s : data.sampleTexts)
        patterns.emplace_back(s);
    std::vector<int> nearest;
    for (const QString& b : data.bookings)
        nearest.push_back(billing::NearestPattern(patterns, billing::CodePoints(b)));
    return nearest;
}

std::vector<int> nearestTable(const AssignmentData& data)
{
    std::vector<int> nearest;
    for (const QString& b : data.bookings) {
        int best = 0;
        int bestDistance = 1 << 30;
        for (int s = 0; s < data.sampleTexts.size(); ++s) {
            const int d = billing::LevenshteinDistanceTable(data.sampleTexts[s], b);
            if (d < bestDistance) {
                bestDistance = d;
                best = s;
            }
        }
        nearest.push_back(best);
    }
    return nearest;
}

void BM_AssignmentBitParallel(benchmark::State& state)
{
    const AssignmentData& data = assignmentData();
    for (auto _ : state)
        benchmark::DoNotOptimize(nearestBitParallel(data));
    if (nearestBitParallel(data) != nearestTable(data))
        state.SkipWithError("the two distances chose different samples");
}
BENCHMARK(BM_AssignmentBitParallel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AssignmentTextbookTable(benchmark::State& state)
{
    const AssignmentData& data = assignmentData();
    for (auto _ : state)
        benchmark::DoNotOptimize(nearestTable(data));
}
BENCHMARK(BM_AssignmentTextbookTable)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
