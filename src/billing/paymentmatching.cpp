/*
 * Matches unassigned incoming bank bookings to unpaid reports by finding each report's invoice
 * number, claim number or report number in the booking texts, then writes the assignments back.
 * RunPaymentMatching reads both sets inside one immediate transaction and registers every report's
 * three keys in a KeyFinder. It scans each booking's text once to collect candidate bookings per
 * key, then runs three passes in key order. All matching happens on the in-memory Report and
 * Booking records, which two update loops write out before the commit. The protocol file,
 * ShowStoredPaymentState and the change announcement come only after the commit, and
 * NothingMatchedText turns the run's counters into a message for the user.
 */
#include "billing/paymentmatching.h"

#include "billing/keyfinder.h"
#include "billing/paymentassignment.h"
#include "billing/protocolfile.h"
#include "core/bookingcodes.h"
#include "core/money.h"
#include "core/session.h"
#include "core/storeddate.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDate>

#include <array>
#include <optional>
#include <vector>

namespace zav::billing {

using core::Money;

namespace {

// Pass order: every report is tried by invoice number before any is tried by claim number, and by
// claim number before report number. MatchingKey tests entries 0 and 2 by value.
const std::array<QString, 3> kPassColumns{QStringLiteral("Rechnungsnummer"), QStringLiteral("Schadennummer"),
                                          QStringLiteral("GutachtenNr")};

// Written to Status: kPaid when the claim has reached zero or below, kPartlyPaid when some claim
// is left.
enum ReportStatus { kPartlyPaid = 10, kPaid = 11 };

// A stored number as the report shows it: an integer plainly, whatever the
// column's storage class.
QString numberText(const db::Statement& st, int column)
{
    switch (st.type(column)) {
    case db::Statement::Type::Integer:
        return QString::number(st.int64(column));
    case db::Statement::Type::Float:
        return core::FloatToStdString(st.real(column));
    default:
        return st.text16(column).trimmed();
    }
}

// A NULL amount reads as zero money, so a report with no stored claim or payment can still be
// added to and subtracted from.
Money moneyAt(const db::Statement& st, int column)
{
    return st.isNull(column) ? Money() : Money::fromDouble(st.real(column));
}

// Seconds of a stored date or date-time for comparing; 0 for an empty or
// unreadable one, which every dated booking lies after.
qint64 dateKey(const QString& stored)
{
    const std::optional<core::StoredDate> date = core::ReadStoredDate(stored);
    // Example: a booking at 12:00 on the same day as a report printed at 08:00 gets a key 14400
    // seconds larger, so it counts as after the invoice.
    return date ? date->day.toJulianDay() * 86400 + date->time.msecsSinceStartOfDay() / 1000 : 0;
}

// One unpaid report. claim and received change in memory during the passes. Once paid turns true,
// no later pass tries the report. A negative keyIds entry skips that pass for it.
struct Report {
    qint64 rowid = 0;
    QString number;
    std::array<QString, 3> keys;
    std::array<int, 3> keyIds{-1, -1, -1};
    qint64 invoiceDate = 0;
    Money claim;
    Money received;
    bool paid = false;
    int lastBooking = -1;  // the booking of its last assignment in this run, -1 for none
};

// One open incoming booking. taken keeps it from being given to a second report in any pass. Only
// taken bookings have their assignment and report written back.
struct Booking {
    qint64 id = 0;
    qint64 date = 0;
    QString storedDate;
    QString purpose;  // Verwendungszweck
    QString text;     // Buchungstext
    QString amountText;
    bool taken = false;
    bool tooEarly = false;  // names an unpaid report but is dated on or before its invoice
    QString assignment;  // Zahlungszuordnung written by this run
    QString report;
};

// Reports with a NULL or zero Zahlunsstatus, in rowid order, which is the order the passes visit
// them.
std::vector<Report> loadUnpaidReports(db::Database& db)
{
    // "AS": a bare rowid takes the name of a column that stands for it.
    db::Statement query(db, QStringLiteral("SELECT rowid AS rowid, GutachtenNr, Rechnungsnummer, Schadennummer, "
                                           "Druckdatum, Forderung, Zahlungseingang FROM gafelder1 "
                                           "WHERE NOT ifnull(Zahlunsstatus, 0) ORDER BY rowid"));
    // Column indexes are looked up by name once, before stepping through the rows.
    const int rowid = query.column("rowid");
    const int number = query.column("GutachtenNr");
    const int invoice = query.column("Rechnungsnummer");
    const int claimNumber = query.column("Schadennummer");
    const int printed = query.column("Druckdatum");
    const int claim = query.column("Forderung");
    const int received = query.column("Zahlungseingang");
    std::vector<Report> reports;
    while (query.step()) {
        Report r;
        r.rowid = query.int64(rowid);
        r.number = query.text16(number);
        // Aligned with kPassColumns: invoice number, claim number, report number. The invoice
        // number goes through numberText, so an integer stored as 1234 yields "1234".
        const std::array<QString, 3> values{numberText(query, invoice), query.text16(claimNumber), r.number};
        for (size_t pass = 0; pass < kPassColumns.size(); ++pass)
            r.keys[pass] = MatchingKey(kPassColumns[pass], values[pass]);
        r.invoiceDate = dateKey(query.text16(printed));
        r.claim = moneyAt(query, claim);
        r.received = moneyAt(query, received);
        reports.push_back(std::move(r));
    }
    return reports;
}

// Only unassigned incoming bookings with a date can ever qualify.
std::vector<Booking> loadOpenPayments(db::Database& db)
{
    // Ordering by Belegdatum and then ID puts each candidate list in this order, so each report
    // takes the first qualifying booking in it. COLLATE BINARY makes the type comparison exact,
    // byte for byte.
    db::Statement query(db, QStringLiteral("SELECT ID, Belegdatum, Verwendungszweck, Buchungstext, Buchungsbetrag "
                                           "FROM Buchungen_Lexware WHERE ZTyp = ? COLLATE BINARY "
                                           "AND ifnull(GAZuordnung, '') = '' ORDER BY Belegdatum, ID"));
    const int id = query.column("ID");
    const int date = query.column("Belegdatum");
    const int purpose = query.column("Verwendungszweck");
    const int text = query.column("Buchungstext");
    const int amount = query.column("Buchungsbetrag");
    query.bind(1, core::kPaymentIncoming);
    std::vector<Booking> bookings;
    while (query.step()) {
        Booking b;
        b.id = query.int64(id);
        b.storedDate = query.text16(date);
        b.date = dateKey(b.storedDate);
        // A booking whose date cannot be read is dropped here, so it counts neither as an open
        // payment nor as too early.
        if (b.date == 0)
            continue;
        b.purpose = query.text16(purpose);
        b.text = query.text16(text);
        b.amountText = query.text16(amount);
        bookings.push_back(std::move(b));
    }
    return bookings;
}

// The booking day as dd.MM.yyyy, used in the protocol lines and in Bank_ZE.
QString shownDate(const Booking& b)
{
    return core::StoredDay(b.storedDate).toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

// An invoice number "0" gives an empty key. Report numbers beginning with "GA" get a single "GA"
// in front of the number with every "GA" removed: "GAGA5" gives "GA5", "GA12GA" gives "GA12".
// Every other value is returned unchanged.
QString MatchingKey(const QString& column, const QString& value)
{
    if (column == kPassColumns[0] && value == QLatin1String("0"))
        return {};
    // Report numbers that begin with "GA" are written that way in the bank
    // texts; other series (VG...) are searched as they are.
    if (column == kPassColumns[2] && value.startsWith(QLatin1String("GA")))
        return QStringLiteral("GA") + QString(value).remove(QStringLiteral("GA"));
    return value;
}

MatchingResult RunPaymentMatching(core::Session& session)
{
    ui::ProgressShown shown(session.progress());
    db::Database& db = session.database();
    MatchingResult result;
    std::vector<Report> reports;
    std::vector<Booking> bookings;
    {
        // Read inside the write lock: a second workstation's run waits and
        // then sees these assignments.
        db::Transaction transaction(db, {}, db::Transaction::Lock::Immediate);
        reports = loadUnpaidReports(db);
        bookings = loadOpenPayments(db);
        // Both counts are taken before any matching, so NothingMatchedText sees the state at the
        // start of the run.
        result.unpaidReports = int(reports.size());
        result.openPayments = int(bookings.size());

        // All keys of all reports must be added before build() and before any findIn. The ids are
        // kept per report and pass to index the candidate lists.
        KeyFinder finder;
        for (Report& r : reports)
            for (size_t pass = 0; pass < r.keys.size(); ++pass)
                r.keyIds[pass] = finder.addKey(r.keys[pass]);
        finder.build();
        // Per key the bookings whose text holds it, in booking order.
        std::vector<std::vector<int>> candidates(size_t(finder.keyCount()));
        for (int b = 0; b < int(bookings.size()); ++b)
            finder.findIn(bookings[size_t(b)].text, [&](int key) {
                std::vector<int>& list = candidates[size_t(key)];
                // One booking can report the same key more than once. Because b only grows,
                // comparing with the last entry drops the duplicate.
                if (list.empty() || list.back() != b)
                    list.push_back(b);
            });
        session.progress().setPosition(25);

        // Passes form the outer loop, so a booking taken by an earlier key is no longer available
        // to a later key of another report.
        for (size_t pass = 0; pass < kPassColumns.size(); ++pass) {
            for (Report& r : reports) {
                // Partly paid reports stay in later passes, and only fully paid ones drop out.
                if (r.paid || r.keyIds[pass] < 0)
                    continue;
                const QString& key = r.keys[pass];
                for (const int b : candidates[size_t(r.keyIds[pass])]) {
                    Booking& booking = bookings[size_t(b)];
                    // The finder's hit is checked again with QString::contains, which is
                    // case-sensitive here: the key must appear exactly in Verwendungszweck or
                    // Buchungstext.
                    if (booking.taken || !(booking.purpose.contains(key) || booking.text.contains(key)))
                        continue;
                    // A booking on or before the invoice date is only marked and skipped, and a
                    // later booking in the same list can still qualify. A report with date key 0
                    // accepts every booking with a later key.
                    if (booking.date <= r.invoiceDate) {
                        booking.tooEarly = true;
                        continue;
                    }
                    const std::optional<Money> amount = core::ParseMoneyText(booking.amountText);
                    // A booking whose amount text cannot be read stays open and is tried again by
                    // the next report that names it.
                    if (!amount)
                        continue;
                    booking.taken = true;
                    booking.report = r.number;
                    r.received += *amount;
                    r.claim -= *amount;
                    // Example: a claim of 500.00 and a booking of 200.00 leave a claim of 300.00,
                    // not paid, and give Status 10. A later booking of 300.00 brings the claim to
                    // 0, which counts as paid.
                    r.paid = r.claim <= Money();
                    r.lastBooking = b;
                    // Holds the key, '|' and the claim left after this booking. The report update
                    // later recovers the key from it.
                    booking.assignment = key + u'|' + core::FloatToStdString(r.claim.toDouble());
                    result.protocol << r.number + u';' + booking.amountText + u';' + shownDate(booking);
                    ++result.assigned;
                    // At most one booking per report per pass.
                    break;
                }
            }
            // The passes move the progress to 45, 65 and 85.
            session.progress().setPosition(25 + int(pass + 1) * 20);
        }

        // The totals sum all of this run's bookings, but Bank_ID, Bank_ZE and Datum_ZE come from
        // the report's last booking only.
        db::Statement updateReport(
            db, QStringLiteral("UPDATE gafelder1 SET Bank_ID = ?, Bank_ZE = ?, Zahlungseingang = ?, Forderung = ?, "
                               "Datum_ZE = ?, Zahlunsstatus = ?, Status = ? WHERE rowid = ?"));
        for (const Report& r : reports) {
            if (r.lastBooking < 0)
                continue;
            const Booking& b = bookings[size_t(r.lastBooking)];
            // The key is cut off at the last '|', so a key that itself contains '|' stays whole.
            const QString key = b.assignment.left(b.assignment.lastIndexOf(u'|'));
            updateReport.bindAll({b.id, key + QStringLiteral(" | ") + b.amountText + QStringLiteral(" | ") + shownDate(b),
                                  r.received.toDouble(), r.claim.toDouble(), b.storedDate, r.paid ? 1 : 0,
                                  r.paid ? kPaid : kPartlyPaid, r.rowid});
            updateReport.step();
            // The statement is reset after each step so it can be bound again for the next report.
            updateReport.reset();
            result.reports << r.number;
        }
        db::Statement updateBooking(
            db, QStringLiteral("UPDATE Buchungen_Lexware SET Zahlungszuordnung = ?, GAZuordnung = ? WHERE ID = ?"));
        // Every taken booking gets its report number in GAZuordnung, which keeps it out of the
        // next run's open payments.
        for (const Booking& b : bookings) {
            if (!b.taken)
                continue;
            updateBooking.bindAll({b.assignment, b.report, b.id});
            updateBooking.step();
            updateBooking.reset();
        }
        // None of the run's writes are committed before this point.
        transaction.commit();
    }
    const db::Table& reportTable = session.table(db::kReports);
    const db::Table& bookingTable = session.table(db::kBookings);
    ShowStoredPaymentState(session,
                           reportTable.hasCurrentRow() ? reportTable.value(QStringLiteral("GutachtenNr")).toString()
                                                       : QString(),
                           bookingTable.hasCurrentRow() ? bookingTable.value(QStringLiteral("ID")).toLongLong() : 0);
    // Only bookings left untaken are counted, so one that was too early for one report but
    // assigned to another does not count.
    for (const Booking& b : bookings)
        if (b.tooEarly && !b.taken)
            ++result.tooEarly;
    // The protocol file is written after every run, even when there are no lines.
    WriteBankProtocol(session, kMatchingProtocolFile, result.protocol);
    if (!result.reports.isEmpty())
        session.changes.announceReportsChanged(result.reports);
    return result;
}

QString NothingMatchedText(const MatchingResult& result)
{
    // The checks run in this order: no open payment, then no unpaid report, then payments that
    // were too early. Example: 3 open payments, 5 unpaid reports and tooEarly 2 give the third
    // message with 2.
    const QString none = QStringLiteral("Es wurde kein Zahlungseingang gebucht: ");
    if (result.openPayments == 0)
        return none + QStringLiteral("Es gibt keinen Zahlungseingang, der noch keinem Gutachten zugeordnet ist.");
    if (result.unpaidReports == 0)
        return none + QStringLiteral("Es gibt kein Gutachten, dessen Rechnung noch offen ist.");
    if (result.tooEarly > 0)
        return none
               + QStringLiteral("Zahlungseingänge, die ein Gutachten mit offener Rechnung nennen, aber nicht nach "
                                "dessen Rechnungsdatum gebucht sind: %1.")
                     .arg(result.tooEarly);
    return none
           + QStringLiteral("Kein offener Zahlungseingang nennt die Rechnungsnummer, die Schadennummer oder die "
                            "Gutachtennummer eines Gutachtens mit offener Rechnung.");
}

}  // namespace zav::billing
