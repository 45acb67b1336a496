#include "casefile/residualvalue.h"

#include "casefile/reportrecord.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

namespace zav::casefile {

using db::Filter;
using db::Table;
using ui::Answer;
using ui::Buttons;

namespace {

const QString kSlots[] = {QStringLiteral("Restwert_Bieter1"), QStringLiteral("Restwert_Bieter2"),
                          QStringLiteral("Restwert_Bieter3")};

Table& bidders(core::Session& session)
{
    Table& table = session.table(db::kBrokers);
    if (!table.isOpen())
        table.open();
    return table;
}

QString text(const Table& table, const char* field)
{
    return table.value(QString::fromLatin1(field)).toString();
}

}  // namespace

QString BidderText(core::Session& session)
{
    const Table& b = bidders(session);
    return text(b, "Firma") + u'\n' + text(b, "Strasse_Nr") + u'\n' + text(b, "Postleitzahl") + u' '
           + text(b, "Ort") + QStringLiteral(", ") + text(b, "Telefonnummer") + u' ';
}

int ShowBidders(core::Session& session)
{
    return core::SetFilterAndCount(bidders(session), Filter::eq(QStringLiteral("Kennung"), kBidderKind));
}

void AddBidder(core::Session& session)
{
    Table& b = bidders(session);
    b.append();
    b.setValue(QStringLiteral("Kennung"), kBidderKind);
    b.post();
}

bool DeleteBidder(core::Session& session)
{
    Table& b = bidders(session);
    if (!b.hasCurrentRow())
        return false;
    if (session.dialogs().message(QStringLiteral("Wollen Sie diesen Resstwertanbieter löschen ?"), QString(),
                                  Buttons::YesNo)
        != Answer::Yes)
        return false;
    b.remove();
    return true;
}

bool ToggleBidderFlag(core::Session& session, const QString& field)
{
    if (field != QStringLiteral("Preset") && field != QStringLiteral("Inquiry"))
        return false;
    Table& b = bidders(session);
    if (!b.hasCurrentRow())
        return false;
    b.edit();
    b.setValue(field, !b.value(field).toBool());
    b.post();
    return true;
}

int TakeOverBidder(core::Session& session)
{
    Table& reports = session.table(db::kReports);
    const Table& b = bidders(session);
    if (!reports.hasCurrentRow() || !b.hasCurrentRow())
        return 0;
    const QString bidder = BidderText(session);
    reports.edit();
    int slot = 0;
    for (int i = 0; i < 3 && slot == 0; ++i) {
        if (reports.value(kSlots[i]).toString().isEmpty()) {
            reports.setValue(kSlots[i], bidder);
            slot = i + 1;
        }
    }
    if (slot == 0)
        session.dialogs().message(QStringLiteral("Bitte löschen Sie einen Anbieter, um einen neuen zu übernehmen ?"),
                                  bidder);
    reports.post();
    return slot;
}

int TakeOverBidderAsked(core::Session& session)
{
    const Table& b = bidders(session);
    if (!b.hasCurrentRow())
        return 0;
    if (session.dialogs().message(text(b, "Nachname"), QStringLiteral("Übernehmen ?"), Buttons::YesNo)
        != Answer::Yes)
        return 0;
    return TakeOverBidder(session);
}

int AddPresetBidders(core::Session& session, const QString& reportNumber)
{
    Table& reports = session.table(db::kReports);
    if (!reports.isOpen())
        reports.open();
    const bool current = reports.hasCurrentRow()
                         && reports.value(QStringLiteral("GutachtenNr"))
                                    .toString()
                                    .compare(reportNumber, Qt::CaseInsensitive)
                                == 0;
    if (!current && !reports.locate(QStringLiteral("GutachtenNr"), reportNumber, true))
        throw db::DbError(
            QStringLiteral("Das Gutachten \"%1\" ist nicht ausgewählt; die Restwertanbieter wurden nicht übernommen.")
                .arg(reportNumber));
    Table& b = bidders(session);
    const int count = core::SetFilterAndCount(
        b, Filter::eq(QStringLiteral("Kennung"), kBidderKind) && Filter::eq(QStringLiteral("Preset"), true));
    int taken = 0;
    if (count <= 0)
        return 0;
    for (b.first(); !b.eof(); b.next())
        if (TakeOverBidder(session) > 0)
            ++taken;
    return taken;
}

}  // namespace zav::casefile
