/*
 * Filters, extends and shortens the insurance list, read through the session's tables. Each
 * routine takes the tables from the session on every call and keeps no state of its own. The
 * report's name column and the list's name column share one name.
 */
#include "casefile/insurers.h"

#include "casefile/reportrecord.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/table.h"

namespace zav::casefile {

using db::Filter;
using db::Table;

namespace {

// The insurer's name column, read from the current report and matched against the insurance list.
const QString kName = QStringLiteral("Versicherung");

}  // namespace

void ShowReportInsurer(core::Session& session)
{
    Table& reports = session.table(db::kReports);
    // Without a current report, or with an empty insurer name, the list keeps its present filter.
    if (!reports.hasCurrentRow())
        return;
    const QString insurer = reports.value(kName).toString();
    if (insurer.isEmpty())
        return;
    // Matches the name anywhere in the entry, while the search edit matches only at the start.
    core::SetFilterAndCount(session.table(db::kInsurers), Filter::like(kName, insurer, Filter::Match::Anywhere));
}

int SearchInsurers(core::Session& session, const QString& text)
{
    Table& insurers = session.table(db::kInsurers);
    // Empty search text removes the filter instead of matching every name.
    if (text.isEmpty())
        return core::ClearFilterAndCount(insurers);
    return core::SetFilterAndCount(insurers, Filter::like(kName, text, Filter::Match::StartsWith));
}

void AddInsurer(core::Session& session)
{
    Table& insurers = session.table(db::kInsurers);
    // The row is appended before the input box opens, so the name is set on a row that is already
    // pending.
    insurers.append();
    try {
        QString name = session.dialogs().inputBox(QStringLiteral("Neue Versicherung... "),
                                                  QStringLiteral("Bitte geben sie den Versicherungsnamen ein :"),
                                                  QStringLiteral("neuer Name..."));
        // An empty answer still stores a row, under the placeholder name.
        if (name.isEmpty())
            name = QStringLiteral("Neuer Versicherungsname ...");
        insurers.setValue(kName, name);
        insurers.post();
    } catch (...) {
        // On any failure the pending row is cancelled so that the list returns to browsing, and
        // the exception goes on to the caller.
        if (insurers.state() != Table::State::Browse)
            insurers.cancel();
        throw;
    }
}

bool DeleteInsurer(core::Session& session)
{
    Table& insurers = session.table(db::kInsurers);
    if (!insurers.hasCurrentRow())
        return false;
    // Only an explicit Yes deletes; No or closing the box returns false.
    if (session.dialogs().message(QStringLiteral("Wollen Sie diesen Eintrag löschen ?"), QString(),
                                  ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    insurers.remove();
    return true;
}

}  // namespace zav::casefile
