#include "invoicenumber.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QSet>

namespace zav::core {

using db::Filter;
using db::Table;

namespace {

// The day and workstation part of the invoice numbers: "yyMMdd" and the user digit.
QString dayPrefix(const Session& session)
{
    const int user = session.CurrentUserId >= 0 && session.CurrentUserId <= 9 ? session.CurrentUserId : 0;
    return session.now().date().toString(QStringLiteral("yyMMdd")) + QString::number(user);
}

int numberOf(const QString& prefix, int counter)
{
    return (prefix + QStringLiteral("%1").arg(counter, 2, 10, QLatin1Char('0'))).toInt();
}

}  // namespace

int InvoiceNumberOf(const Session& session, int counter)
{
    return numberOf(dayPrefix(session), counter);
}

namespace {

// The first free number of the day, 0 when all are taken. The day is read
// once: every candidate belongs to it, also when midnight passes meanwhile.
int drawInvoiceNumber(Session& session)
{
    const QString prefix = dayPrefix(session);
    const int low = numberOf(prefix, 1);
    const int high = numberOf(prefix, kInvoiceCounterLimit);
    // One read of the day's taken numbers, served by the index on each table.
    db::PreparedQuery q = session.database().execPrepared(
        QStringLiteral("SELECT Rechnungsnummer FROM gafelder1 WHERE Rechnungsnummer BETWEEN ? AND ? "
                       "UNION SELECT Rechnungsnummer FROM Angebote WHERE Rechnungsnummer BETWEEN ? AND ?"),
        {low, high, low, high});
    QSet<int> taken;
    while (q->next())
        taken.insert(q->value(0).toInt());
    for (int counter = 1; counter <= kInvoiceCounterLimit; ++counter) {
        const int candidate = numberOf(prefix, counter);
        if (!taken.contains(candidate))
            return candidate;
    }
    return 0;
}

// A number above 0 that no other report holds.
bool isOwnNumber(db::Database& db, int number)
{
    if (number <= 0)
        return false;
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE Rechnungsnummer = ?"), {number});
    return q.next() && q.value(0).toInt() <= 1;
}

}  // namespace

int NextInvoiceNumber(Session& session)
{
    return drawInvoiceNumber(session);
}

void SayInvoiceNumbersExhausted(Session& session)
{
    session.dialogs().message(kInvoiceNumbersExhausted, kInvoiceNumberCaption);
}

void DBEdit54DblClick(Session& session)
{
    Table& reports = session.table(db::kReports);
    if (reports.eof() || reports.recNo() < 0)
        return;
    db::Database& db = session.database();
    const QString gaNr = reports.value(QStringLiteral("GutachtenNr")).toString();
    const qint64 key = reports.currentKey();
    const int number = reports.value(QStringLiteral("Rechnungsnummer")).toInt();
    const Filter ownReport = Filter::eq(QStringLiteral("GutachtenNr"), gaNr);
    if (isOwnNumber(db, number)) {
        SetFilterAndCount(reports, ownReport);
        return;
    }
    SetFilterAndCount(reports, ownReport);
    // A report without number is not matched by the number filter; keep to the clicked row.
    if (reports.currentKey() != key && !reports.locate(QStringLiteral("Nr"), key))
        return;
    // Asked before the write lock is taken: no workstation waits on this question.
    const ui::Answer answer = session.dialogs().message(
        QStringLiteral("Ungültige Rechnungsnummer oder es wurde dieses Gutachten bisher keine Rechnungsnummer "
                       "vergeben. Soll eine neue Rechnungsnummer zugeordnet werden ?"),
        QStringLiteral("0"), ui::Buttons::YesNo);
    if (answer != ui::Answer::Yes)
        return;
    // Check, draw and store under one write lock, so that no other
    // workstation can take the same number in between.
    bool exhausted = false;
    {
        db::Transaction write(db, {}, db::Transaction::Lock::Immediate);
        QSqlQuery q = db.exec(QStringLiteral("SELECT Rechnungsnummer FROM gafelder1 WHERE rowid = ?"), {key});
        if (!q.next())
            return;  // deleted meanwhile
        // A valid number another workstation has given the report meanwhile stays.
        const int stored = q.value(0).toInt();
        if (stored == number || !isOwnNumber(db, stored)) {
            const int drawn = drawInvoiceNumber(session);
            exhausted = drawn == 0;
            if (!exhausted) {
                db.exec(QStringLiteral("UPDATE gafelder1 SET Rechnungsnummer = ? WHERE rowid = ?"), {drawn, key});
                write.commit();
            }
        }
    }
    if (exhausted) {
        SayInvoiceNumbersExhausted(session);
        return;
    }
    reports.reopen();
    reports.locate(QStringLiteral("Nr"), key);
}

}  // namespace zav::core
