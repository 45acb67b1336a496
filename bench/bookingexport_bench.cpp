// Exporting 100,000 listed bookings to the accounting program's file
// (`Export2Lexware`) end to end: the list sorted by `Belegdatum`, every row read
// through the shared table component, the lines built, encoded in
// Windows-1252 and written whole (QSaveFile, synced). Target: within 2x of the
// plain program beside it, three rounds interleaved: the same rows read with
// SQLite's C API in the same order (`ORDER BY Belegdatum, rowid`), each line
// formatted by hand from the UTF-8 values (date as dd.MM.yyyy, ";" and line
// breaks made safe), encoded to Windows-1252 into one buffer, written with
// write() and synced with fsync(). The plain program's bytes are checked to
// be the program's.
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

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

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

void accountingExport(benchmark::State& state)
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

// The Windows-1252 byte of a code point; '?' when it has none.
char cp1252(char32_t c)
{
    static const char32_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (c > 0xFF && high[i] == c)
            return char(0x80 + i);
    return '?';
}

// A UTF-8 value appended in Windows-1252, ";" and line breaks made safe (CR LF one blank).
void appendText(std::string& out, const unsigned char* s, int n)
{
    for (int i = 0; i < n;) {
        char32_t c = s[i];
        int len = 1;
        if (c >= 0xF0 && i + 3 < n) {
            c = ((c & 7) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < n) {
            c = ((c & 15) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < n) {
            c = ((c & 31) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        }
        if (c == '\r' && i + 1 < n && s[i + 1] == '\n') {
            out += ' ';
            i += 2;
            continue;
        }
        out += c == ';' ? ',' : (c == '\r' || c == '\n') ? ' ' : cp1252(c);
        i += len;
    }
}

// The plain program: the same bytes from the same rows.
QByteArray plainExport(const QString& mainDb, const QString& path)
{
    sqlite3* h = nullptr;
    bench::check(sqlite3_open_v2(mainDb.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), h);
    sqlite3_stmt* st = nullptr;
    bench::check(sqlite3_prepare_v2(h,
                                    "SELECT Belegdatum, Buchungsdatum, Belegnummernkreis, Belegnummer, Buchungstext, "
                                    "Buchungsbetrag, Sollkonto, Habenkonto, Steuerschluessel, Kostenstelle1, "
                                    "Kostenstelle2, \"Währung\" FROM Buchungen_Lexware ORDER BY Belegdatum, rowid",
                                    -1, &st, nullptr),
                 h);
    std::string out = "Belegdatum;Buchungsdatum;Belegnummernkreis;Belegnummer;Buchungstext;Buchungsbetrag;Sollkonto;"
                      "Habenkonto;Steuerschluessel;Kostenstelle1;Kostenstelle2;W\xE4hrung\r\n";
    out.reserve(size_t(kBookings) * 160);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* date = sqlite3_column_text(st, 0);
        const int dateLength = sqlite3_column_bytes(st, 0);
        if (dateLength >= 10) {  // yyyy-MM-dd[ HH:mm:ss] as dd.MM.yyyy[ HH:mm:ss]
            out.append(reinterpret_cast<const char*>(date) + 8, 2);
            out += '.';
            out.append(reinterpret_cast<const char*>(date) + 5, 2);
            out += '.';
            out.append(reinterpret_cast<const char*>(date), 4);
            if (dateLength >= 19 && std::string_view(reinterpret_cast<const char*>(date) + 11, 8) != "00:00:00")
                out.append(reinterpret_cast<const char*>(date) + 10, 9);
        }
        for (int c = 1; c < 12; ++c) {
            out += ';';
            appendText(out, sqlite3_column_text(st, c), sqlite3_column_bytes(st, c));
        }
        out += "\r\n";
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, out.data(), out.size()) != ssize_t(out.size()) || ::fsync(fd) != 0)
        throw std::runtime_error("plain write failed");
    ::close(fd);
    return QByteArray(out.data(), qsizetype(out.size()));
}

void plainProgram(benchmark::State& state)
{
    QTemporaryDir out;
    const QString mainDb = QDir(data().dbDir).filePath(QStringLiteral("ga.mdb"));
    QByteArray bytes;
    for (auto _ : state)
        bytes = plainExport(mainDb, out.filePath(QStringLiteral("plain.csv")));
    if (!g_exported.isEmpty() && bytes != g_exported)
        state.SkipWithError("the plain program's bytes differ from the export's");
    state.counters["bytes"] = double(bytes.size());
}

}  // namespace

// Three rounds, the export and the plain program in turn.
int main(int argc, char** argv)
{
    for (int round = 1; round <= 3; ++round) {
        benchmark::RegisterBenchmark(("AccountingExport/round" + std::to_string(round)).c_str(), accountingExport)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("PlainProgram/round" + std::to_string(round)).c_str(), plainProgram)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
