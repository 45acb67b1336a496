/*
 * Assigns accounts to new bank bookings, finds the booking nearest to the current report's keys,
 * and edits the recognition words of sample bookings, all through the session's database and
 * tables. AutoAssignBookingAccounts reads new bookings and samples by SQL inside one immediate
 * transaction. It finds each booking's nearest sample purpose on several threads through
 * parallelFor and writes the sample's accounts with one prepared statement. Table filters are
 * reset and any notice is shown only after that transaction's scope has ended.
 * FindClosestLexwareBooking works on the bookings table instead of SQL and leaves it filtered to
 * its one result.
 */
#include "billing/accountassignment.h"

#include "billing/editdistance.h"
#include "core/bookingcodes.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zav::billing {

using db::Filter;
using db::Table;

const QString kNoSampleBookings = QStringLiteral(
    "Es gibt keine Musterbuchungen (Buchungserkennung). %1 neue Buchung(en) bleiben ohne Konten, bis Musterbuchungen "
    "angelegt sind; der nächste Import ordnet sie dann zu.");

namespace {

// The accounts of one sample, stored at the same index as its pattern in `patterns`, so the index
// NearestPattern returns picks both.
struct Sample {
    QString soll, haben, steuer;
};

// Runs `work(i)` for i in [0, count) on all cores.
template <typename Work>
void parallelFor(int count, Work work)
{
    // Gives one thread per 16 items plus one, capped by the core count and at least 1. For
    // example, 100 items on 8 cores give min(8, 7) = 7 threads, while 10 items give 1, so they run
    // on the calling thread alone.
    const int threads = std::max(1, std::min(QThread::idealThreadCount(), count / 16 + 1));
    std::atomic<int> next{0};
    auto run = [&] {
        // Each fetch_add hands out a distinct index, so every i in [0, count) runs exactly once on
        // whichever thread takes it. `work` must therefore tolerate concurrent calls for different
        // i. With count 0 the first fetch returns 0 and nothing runs.
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(run);
    // The calling thread works too, which is why the pool holds threads - 1. All threads are
    // joined before `next` and `work`, captured by reference, go out of scope.
    run();
    for (std::thread& t : pool)
        t.join();
}

}  // namespace

int AutoAssignBookingAccounts(core::Session& session)
{
    db::Database& db = session.database();
    Table& bookingsTable = session.table(db::kBookings);
    ui::ProgressShown progress(session.progress(), false);

    struct Booking {
        qint64 id;
        QString purpose;
        QString amount;
        int sample = -1;
    };
    int assigned = 0;
    std::optional<ui::Notice> refusal;
    // Calling the lambda at once lets each early return leave the transaction's scope without a
    // commit and with `assigned` still 0. The filter reset and the notice below then run after the
    // transaction object is gone.
    [&] {
        db::Transaction transaction(db, {}, db::Transaction::Lock::Immediate);
        std::vector<Booking> bookings;
        {
            // The condition of the index on new bookings; it keeps every booking
            // IsNewBooking may take, which then decides as before.
            QSqlQuery q = db.exec(QStringLiteral(
                "SELECT ID, Verwendungszweck, Buchungsbetrag, Status FROM Buchungen_Lexware "
                "WHERE \"Status\" IS NULL OR \"Status\" NOT IN (1, 2) ORDER BY ID"));
            const db::RowReader r(q);
            const int id = r.column(u"ID"), purpose = r.column(u"Verwendungszweck"),
                      amount = r.column(u"Buchungsbetrag"), status = r.column(u"Status");
            while (q.next()) {
                // The SQL condition only narrows the rows; IsNewBooking on each status makes the
                // final choice.
                if (core::IsNewBooking(q.value(status)))
                    bookings.push_back(
                        {q.value(id).toLongLong(), q.value(purpose).toString(), q.value(amount).toString()});
            }
        }
        if (bookings.empty())
            return;
        std::vector<EditDistancePattern> patterns;
        std::vector<Sample> samples;
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT Verwendungszweck, Sollkonto, Habenkonto, Steuerschluessel "
                                                 "FROM Musterbuchungen_Lexware ORDER BY ID"));
            const db::RowReader r(q);
            const int purpose = r.column(u"Verwendungszweck"), debit = r.column(u"Sollkonto"),
                      credit = r.column(u"Habenkonto"), tax = r.column(u"Steuerschluessel");
            while (q.next()) {
                patterns.emplace_back(q.value(purpose).toString());
                samples.push_back({q.value(debit).toString(), q.value(credit).toString(), q.value(tax).toString()});
            }
        }
        // Without samples the refusal is only stored here, and no booking is changed.
        if (samples.empty()) {
            refusal = ui::Notice{kNoSampleBookings.arg(bookings.size()), QStringLiteral("Buchungserkennung"),
                                 ui::Icon::Warning};
            return;
        }
        // Each call writes only its own booking's `sample`, so the threads share nothing but the
        // read-only patterns.
        parallelFor(int(bookings.size()), [&](int i) {
            bookings[size_t(i)].sample = NearestPattern(patterns, CodePoints(bookings[size_t(i)].purpose));
        });
        db::Statement update(
            db,
            QStringLiteral("UPDATE Buchungen_Lexware SET Sollkonto = ?, Habenkonto = ?, Steuerschluessel = ?, "
                           "Status = 1, ZTyp = ?, Buchungsbetrag = ? WHERE ID = ?"));
        const size_t count = bookings.size();
        for (size_t i = 0; i < count; ++i) {
            const Booking& b = bookings[i];
            const Sample& s = samples[size_t(b.sample)];
            QString amount = b.amount;
            // For example, the amount "-12,50" gives kPaymentOutgoing and is written as "12,50",
            // while "8,00" gives kPaymentIncoming and is written unchanged.
            const QString type = amount.contains(u'-') ? core::kPaymentOutgoing : core::kPaymentIncoming;
            amount.remove(u'-');
            update.bindAll({s.soll, s.haben, s.steuer, type, amount, b.id});
            update.step();
            // Resetting after each step lets the same prepared statement be bound and run again
            // for the next booking.
            update.reset();
            // Dividing by count + 1 in 64 bits keeps the bar short of 100 inside the loop: 3
            // bookings give 25, 50 and 75.
            session.progress().setPosition(int(qint64(i + 1) * 100 / qint64(count + 1)));
        }
        transaction.commit();
        assigned = int(count);
    }();
    // The filter goes after the assignment, which reads by SQL: with bookings
    // assigned the rows are then read once, not once more before.
    if (assigned == 0) {
        core::ClearFilterAndCount(bookingsTable);
        if (refusal)
            refusal->show(session.dialogs());
        return 0;
    }
    // Reopening with the table's own sort reloads the rows just written. The sample list is then
    // unfiltered and set to its first row.
    core::ReopenUnfiltered(bookingsTable, bookingsTable.sort());
    Table& samplesTable = session.table(db::kBookingPatterns);
    core::ClearFilterAndCount(samplesTable);
    samplesTable.first();
    return assigned;
}

qint64 FindClosestLexwareBooking(core::Session& session)
{
    Table& bookings = session.table(db::kBookings);
    Table& report = session.table(db::kReports);
    std::vector<EditDistancePattern> keys;
    // Without a current report `keys` stays empty and the loop ends at once, so the final filter
    // on ID 0 leaves the list empty.
    if (report.hasCurrentRow()) {
        for (const char* column : {"Schadennummer", "Nachname_Anspruchsteller_AST", "Rechnungsnummer"}) {
            const QString key = report.value(QString::fromLatin1(column)).toString().trimmed();
            if (!key.isEmpty() && key != QStringLiteral("0"))
                keys.emplace_back(key);
        }
    }
    const int count = core::ClearFilterAndCount(bookings);
    ui::ProgressShown progress(session.progress(), false);
    qint64 best = 0;
    int bestDistance = 0;
    const int idField = bookings.fieldIndex(QStringLiteral("ID"));
    const int textField = bookings.fieldIndex(QStringLiteral("Buchungstext"));
    for (int row = 0; row < count && !keys.empty(); ++row) {
        const std::vector<char32_t> text = CodePoints(bookings.valueAt(row, textField).toString());
        for (const EditDistancePattern& key : keys) {
            // An edit distance is never below the difference in lengths, so a key whose length
            // differs from the text by at least the best distance cannot win and is skipped. Once
            // a distance of 0 is found, every later pair is skipped.
            if (best != 0 && std::abs(key.length() - int(text.size())) >= bestDistance)
                continue;
            const int d = key.distance(text);
            // A `best` of 0 means no match yet. The strict < keeps the first of equal distances in
            // table order.
            if (best == 0 || d < bestDistance) {
                best = bookings.valueAt(row, idField).toLongLong();
                bestDistance = d;
            }
        }
        // `count` is at least 1 inside the loop, so the division is defined, and the last row
        // gives 100.
        session.progress().setPosition(int(qint64(row + 1) * 100 / count));
    }
    core::SetFilterAndCount(bookings, Filter::eq(QStringLiteral("ID"), best));
    return best;
}

bool AddRecognitionWord(core::Session& session)
{
    Table& samples = session.table(db::kBookingPatterns);
    const QString word =
        session.dialogs().inputBox(QStringLiteral("Buchungserkennungskriterium eingeben:"),
                                   QStringLiteral("Bitte geben Sie ein neues Buchungserkennungskriterium ein ! "), {});
    // An empty answer or a missing current sample adds nothing. The sample's ID is read only after
    // the input box has closed.
    if (word.isEmpty() || !samples.hasCurrentRow())
        return false;
    session.table(db::kBookingPatternWords)
        .appendRecord({{QStringLiteral("ID_Buchung"), samples.value(QStringLiteral("ID"))},
                       {QStringLiteral("Kriterium"), word}});
    return true;
}

void RemoveRecognitionWord(core::Session& session)
{
    Table& words = session.table(db::kBookingPatternWords);
    // The word row stays in the table; setting `ID_Buchung` to -1 only detaches it. Nothing
    // happens without a current row.
    if (words.hasCurrentRow())
        words.editRecord({{QStringLiteral("ID_Buchung"), -1}});
}

void ShowEditDistanceSample(core::Session& session)
{
    session.dialogs().message(QString::number(LevenshteinDistance(u"Hallo1", u"Hallo")),
                              QStringLiteral("Übereinstimmung in %: "));
}

}  // namespace zav::billing
