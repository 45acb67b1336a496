#pragma once

// The report table of the benchmarks: `gafelder1` with 100,000 rows, every one
// of its 171 columns filled, in a fresh database folder.

#include "core/session.h"
#include "platform/ui/dialogs.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <vector>

#include <sqlite3.h>

namespace zav::bench {

constexpr int kRows = 100000;

// Throws std::runtime_error with the connection's message unless rc == want.
void check(int rc, sqlite3* h, int want = SQLITE_OK);

// Creates a database folder in `dir`, fills its report table and returns the
// path of its ga.mdb. Last names are 50 German names (umlauts among them) and a
// number, report numbers GA000001 on, every other text column its name's
// first ten letters and the row number.
QString CreateReportDatabase(const QString& dir);
// Fills the report table of the main database `mainFile` as above.
void FillReports(const QString& mainFile);

// Inserts customers 1 to `count` through `insertSql`, whose ?1 takes the
// number and ?2 the name "Kunde <number>".
void InsertCustomers(sqlite3* h, int count, const char* insertSql);

// Customers 1 to `customers` (each report that of 1 + Nr % customers), the
// reports' invoice numbers 230000000 + Nr and states Nr % 22, and for every
// report `perReport` history events, documents, sent mails and invoice items
// and `bookingsPerReport` bookings (every tenth assigned by a typed text such
// as "Teilzahlung GA…"); one transaction, then ANALYZE.
void FillDependents(const QString& mainFile, int customers, int perReport, int bookingsPerReport);

// Milliseconds since `start`.
double msSince(std::chrono::steady_clock::time_point start);

// The median of `v`; 0 for none.
double median(std::vector<double> v);

// Runs `sql` on `h`; throws as check() does.
void exec(sqlite3* h, const char* sql);

// Dialogs that answer Ok and the defaults (a save dialog `saveAnswer`);
// errors, and with `echo` every message, go to stderr so a benchmark that
// stops says why.
class SilentDialogs final : public ui::Dialogs {
public:
    explicit SilentDialogs(bool echo = false) : m_echo(echo) {}
    ui::Answer showMessage(const QString& text, const QString&, ui::Buttons, ui::Icon) override
    {
        if (m_echo)
            std::fprintf(stderr, "%s\n", qPrintable(text));
        return ui::Answer::Ok;
    }
    QString showInputBox(const QString&, const QString&, const QString& d) override { return d; }
    std::optional<QString> showInput(const QString&, const QString&, const QString&, bool) override { return {}; }
    std::optional<int> showChoice(const QString&, const QString&, const QStringList&, int) override { return {}; }
    QString showOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList showOpenFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString showSaveFile(const QString&, const QString&, const QString&) override { return saveAnswer; }
    QString showChooseFolder(const QString&, const QString&) override { return {}; }
    void showError(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }

    QString saveAnswer;

private:
    bool m_echo;
};

// A session on the database folder `dbDir` of the base folder `baseDir`,
// connected, with silent dialogs and no progress.
struct ConnectedSession {
    ConnectedSession(const QString& baseDir, const QString& dbDir)
    {
        session.BaseDir = baseDir;
        session.AppDir = baseDir;
        session.SetDatabaseFolder(dbDir);
        session.ConnectDatabase();
    }
    SilentDialogs dialogs;
    ui::NoProgress progress;
    core::Session session{dialogs, progress};
};

}  // namespace zav::bench
