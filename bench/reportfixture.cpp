#include "reportfixture.h"

#include <algorithm>

#include "core/setup.h"
#include "platform/db/unicodelike.h"

#include <QDir>

#include <stdexcept>
#include <string>
#include <vector>

namespace zav::bench {

namespace {

const char* const kNames[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker",
                              "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf",
                              "Schröder", "Neumann", "Schwarz", "Zimmermann", "Braun", "Krüger", "Hofmann",
                              "Hartmann", "Lange", "Schmitt", "Werner", "Schmitz", "Krause", "Meier", "Lehmann",
                              "Schmid", "Schulze", "Maier", "Köhler", "Herrmann", "König", "Walter", "Mayer",
                              "Huber", "Kaiser", "Fuchs", "Peters", "Lang", "Scholz", "Möller", "Weiß", "Jung",
                              "Hahn", "Schubert"};

}  // namespace

// gafelder1 with kRows rows, built once per run with one prepared insert in one transaction.
void FillReports(const QString& file)
{
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    // The search indexes are built on the program's fold function.
    if (!zav::db::installUnicodeLike(h))
        throw std::runtime_error("fold function refused");
    struct Column {
        std::string name;
        std::string type;
    };
    std::vector<Column> columns;
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(h, "SELECT name, upper(type) FROM pragma_table_info('gafelder1')", -1, &st, nullptr),
              h);
        while (sqlite3_step(st) == SQLITE_ROW)
            columns.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                               reinterpret_cast<const char*>(sqlite3_column_text(st, 1))});
        sqlite3_finalize(st);
    }
    std::string sql = "INSERT INTO gafelder1 (";
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", \"" : "\"") + columns[i].name + "\"";
        marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(h, sql.c_str(), -1, &insert, nullptr), h);
    const std::string memo(80, 'x');
    for (int row = 1; row <= kRows; ++row) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const int p = int(c) + 1;
            const std::string& name = columns[c].name;
            const std::string& type = columns[c].type;
            if (name == "Nr") {
                sqlite3_bind_int(insert, p, row);
            } else if (name == "GutachtenNr") {
                char nr[16];
                snprintf(nr, sizeof nr, "GA%06d", row);
                sqlite3_bind_text(insert, p, nr, -1, SQLITE_TRANSIENT);
            } else if (name.rfind("Nachname", 0) == 0) {
                const std::string n = std::string(kNames[(row * 7 + int(c)) % 50]) + " " + std::to_string(row % 97);
                sqlite3_bind_text(insert, p, n.c_str(), -1, SQLITE_TRANSIENT);
            } else if (type.rfind("TEXT", 0) == 0) {
                const std::string v = name.substr(0, 10) + " " + std::to_string(row);
                sqlite3_bind_text(insert, p, v.c_str(), -1, SQLITE_TRANSIENT);
            } else if (type == "LONGTEXT") {
                sqlite3_bind_text(insert, p, memo.c_str(), int(memo.size()), SQLITE_STATIC);
            } else if (type == "DATETIME") {
                char d[16];
                snprintf(d, sizeof d, "2023-%02d-%02d", 1 + row % 12, 1 + row % 28);
                sqlite3_bind_text(insert, p, d, -1, SQLITE_TRANSIENT);
            } else if (type == "DOUBLE" || type == "CURRENCY") {
                sqlite3_bind_double(insert, p, row * 1.25);
            } else if (type == "BOOLEAN") {
                sqlite3_bind_int(insert, p, row % 2);
            } else {
                sqlite3_bind_int(insert, p, row % 1000);
            }
        }
        check(sqlite3_step(insert), h, SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    sqlite3_close(h);
}

void check(int rc, sqlite3* h, int want)
{
    if (rc != want)
        throw std::runtime_error(sqlite3_errmsg(h));
}

void InsertCustomers(sqlite3* h, int count, const char* insertSql)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(h, insertSql, -1, &st, nullptr), h);
    for (int k = 1; k <= count; ++k) {
        const std::string name = "Kunde " + std::to_string(k);
        sqlite3_bind_int(st, 1, k);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(st), h, SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Rows of the tables that follow the current report, as described in the header.
void FillDependents(const QString& mainFile, int customers, int perReport, int bookingsPerReport)
{
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    if (!zav::db::installUnicodeLike(h))
        throw std::runtime_error("fold function refused");
    exec(h, "BEGIN");
    const std::string reports = "UPDATE gafelder1 SET KundenNr = 1 + Nr % " + std::to_string(customers)
                                + ", Rechnungsnummer = 230000000 + Nr, Status = Nr % 22";
    exec(h, reports.c_str());
    InsertCustomers(h, customers,
                    "INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST, Ort_AST) VALUES (?1, ?2, 'Köln')");
    const struct {
        const char* sql;
        int perReport;
    } inserts[] = {
        {"INSERT INTO Regulierungsverlauf (id, GutachtenNr, Ereignis, Datum) VALUES (?1 * 10 + ?2, ?3, 'Ereignis', "
         "'2024-01-01')",
         perReport},
        {"INSERT INTO Dokumente (id, Dokumentpfad) VALUES (?1 * 10, 'Dokument ' || ?2 || '.pdf')", perReport},
        {"INSERT INTO Buchungen_Lexware (Belegdatum, Verwendungszweck, GAZuordnung, Buchungstext, Buchungsbetrag, "
         "ZTyp, Status) VALUES (date('2024-01-01', '+' || ((?1 * 7 + ?2 * 31) % 300) || ' days'), 'Rechnung 23' || ?1 "
         "|| ' Schaden ' || ?3 || ' Kennzeichen K-AB ' || ?1, CASE WHEN (?1 + ?2) % 10 = 0 THEN 'Teilzahlung ' || ?3 "
         "ELSE ?3 END, 'Zahlung ' || ?3, '119,00', 'ZE', 1)",
         bookingsPerReport},
        {"INSERT INTO EmailSent (GANr, subject, Datum) VALUES (?3, 'Gutachten ' || ?3, '2024-01-01')", perReport},
        {"INSERT INTO Rechnungsdetails (Rechnungsnummer, Artikelbeschreibung, Menge) VALUES (230000000 + ?1, "
         "'Position ' || ?2, 1)",
         perReport},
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

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void exec(sqlite3* h, const char* sql)
{
    check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h);
}

QString CreateReportDatabase(const QString& dir)
{
    const QString dbDir = zav::core::CreateDatabaseFolder(dir, QStringLiteral("Bench"));
    const QString mainFile = QDir(dbDir).filePath(QStringLiteral("ga.mdb"));
    FillReports(mainFile);
    return mainFile;
}

}  // namespace zav::bench
