/*
 * Handles a click on "Mahnung": it checks the report's stored payment flag and reminder dates,
 * decides the due level, has the letter made through the statement document maker, and stores the
 * reminder. readStoredState reads the database directly each time, so dates stored at another
 * workstation count. storeReminder reads the level again inside an immediate transaction and
 * stores nothing if it has changed meanwhile. The text helpers supply the template labels,
 * questions and history texts used along the way.
 */
#include "postalreminder.h"

#include "billing/invoicereport.h"
#include "casefile/settlementhistory.h"
#include "core/reminderdates.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/storeddate.h"
#include "core/texthelpers.h"
#include "documents/markers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QSqlQuery>

namespace zav::billing {

using core::Session;
using db::Table;

namespace {

// The reports table's key column, used to find the report again after a reopen.
const QString kReportNumber = db::kReports.key();

struct StoredState {
    bool paid = false;
    // Mahndatum1, Mahndatum2 and Mahndatum3 in that order.
    std::array<QVariant, 3> dates;
};

// The report's payment flag and reminder dates as the database holds them now.
StoredState readStoredState(Session& session, qint64 key)
{
    QSqlQuery q = core::SqlCommand(session,
                                   QStringLiteral("SELECT \"Zahlunsstatus\", \"Mahndatum1\", \"Mahndatum2\", "
                                                  "\"Mahndatum3\" FROM \"gafelder1\" WHERE rowid = ?"),
                                   {key});
    const db::RowReader r(q);
    StoredState state;
    // A missing row means the report was deleted, and this aborts the click with a DbError.
    if (!q.next())
        throw db::DbError(QStringLiteral("Das Gutachten wurde inzwischen gelöscht."));
    state.paid = r.value(u"Zahlunsstatus").toBool();
    for (int i = 0; i < 3; ++i)
        state.dates[size_t(i)] = r.value(QStringLiteral("Mahndatum%1").arg(i + 1));
    return state;
}

// Stores reminder `level` as made today: its date and its history row, together or not at all.
// False, with nothing stored, when another workstation stored that level meanwhile.
bool storeReminder(Session& session, Table& report, int level, const QDate& today)
{
    // Taken before the transaction so that the failure path can locate the report again after
    // reopening.
    const QString reportNumber = report.value(kReportNumber).toString();
    casefile::HistoryEvent event;
    event.gutachtenNr = reportNumber;
    event.datum = today;
    event.ereignis = ReminderEventText(level);
    event.notiz = event.ereignis;
    event.frist = casefile::HistoryDueDate(today);
    event.ansprechpartner = session.CurrentUserName;
    event.typ = kReminderEventType;
    try {
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        // The letter took a while: the level is read again under the lock.
        if (core::NextReminderLevel(readStoredState(session, report.currentKey()).dates) != level)
            return false;
        report.editRecord({{core::ReminderDateColumn(level), today}});
        casefile::AddHistoryEvent(session, event);
        transaction.commit();
    } catch (...) {
        // The component showed the date the rollback took back.
        if (report.state() != Table::State::Browse)
            report.cancel();
        report.reopen();
        report.locate(kReportNumber, reportNumber, true);
        throw;
    }
    // Reopened after the commit so that the new history row is shown.
    session.table(db::kSettlementHistory).reopen();
    return true;
}

}  // namespace

QString ReminderTemplateLabel(int level)
{
    // Level kLawyerOrderLevel gives the lawyer order label. Any other level appends its number: 2
    // gives "Standard-Mahnschreiben2".
    return level == kLawyerOrderLevel ? kLawyerOrderLabel : QStringLiteral("Standard-Mahnschreiben%1").arg(level);
}

QString ReminderAgainQuestion(int m)
{
    return QStringLiteral("Frist von 10 Tagen für %1. Mahnung ist noch nicht abgelaufen !! Wollen Sie Mahnung%1 "
                          "aufrufen ?")
        .arg(m);
}

QString ReminderStoredElsewhereText(int level)
{
    return QStringLiteral("Die %1. Mahnung wurde inzwischen an einem anderen Arbeitsplatz gespeichert. Hier wurde "
                          "nichts gespeichert.")
        .arg(level);
}

QString ReminderEventText(int n)
{
    return QStringLiteral("Postalische Mahnung %1 an Kunden").arg(n);
}

ReminderStep NextReminderStep(const std::array<QVariant, 3>& reminderDates, const QDate& today)
{
    const int level = core::NextReminderLevel(reminderDates);
    if (level == 1)
        return {1, true};
    const QDate previous = core::StoredDay(reminderDates[size_t(level - 2)]);
    // Example: for level 2 with Mahndatum1 on 1 March, the period is over only when today is after
    // 11 March. A previous date that cannot be read counts as over. Level 4 looks at Mahndatum3.
    return {level, !previous.isValid() || today > previous.addDays(kReminderPeriodDays)};
}

QString ReminderCompanyLine(Session& session)
{
    const auto part = [&session](const char* key) {
        return documents::CompanyValue(session, QString::fromLatin1(key));
    };
    return part("Firma") + QStringLiteral(", ") + part("Nachname") + QStringLiteral(", ") + part("Strasse") + u' '
           + part("Hausnummer") + QStringLiteral(", ") + part("Postleitzahl") + u' ' + part("Ort");
}

void BBT_MahnungClick(Session& session, casefile::StatementDocumentMaker& maker)
{
    Table* report = CurrentInvoiceReport(session, kReminderCaption);
    if (!report)
        return;
    // Feld1 is written before any check, so a paid report or a refused click still gets it.
    report->editRecord({{QStringLiteral("Feld1"), ReminderCompanyLine(session)}});

    const StoredState state = readStoredState(session, report->currentKey());
    if (state.paid) {
        session.dialogs().message(kReminderPaidText, kReminderPaidCaption);
        return;
    }
    const QDate today = session.now().date();
    const ReminderStep step = NextReminderStep(state.dates, today);
    // Inside the period only the previous level's letter can be made again, and that stores
    // nothing.
    if (!step.periodOver) {
        const int previous = step.level - 1;
        if (session.dialogs().message(ReminderAgainQuestion(previous), kReminderPeriodCaption, ui::Buttons::YesNo)
            == ui::Answer::Yes)
            maker.CallWordClick(session, QString(), ReminderTemplateLabel(previous));
        return;
    }
    // Taken before the letter is made, because the table's current row can move while the letter
    // is made.
    const QString reportNumber = report->value(kReportNumber).toString();
    const int made = maker.CallWordClick(session, QString(), ReminderTemplateLabel(step.level));
    // A letter that was not made, or the lawyer order, stores no date and no history row.
    if (made <= 0 || step.level == kLawyerOrderLevel)
        return;
    // The date goes to the report the letter was made for.
    if (report->value(kReportNumber).toString() != reportNumber && !report->locate(kReportNumber, reportNumber))
        throw db::DbError(QStringLiteral("Das Gutachten %1 wurde inzwischen gelöscht.").arg(reportNumber));
    // False means another workstation stored this level. The table is reopened so it shows that
    // date, then the user is told.
    if (!storeReminder(session, *report, step.level, today)) {
        // Shows the date the other workstation stored.
        report->reopen();
        report->locate(kReportNumber, reportNumber, true);
        session.dialogs().message(ReminderStoredElsewhereText(step.level), kReminderCaption, ui::Buttons::Ok,
                                  ui::Icon::Information);
    }
}

}  // namespace zav::billing
