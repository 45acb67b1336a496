#include "developertools.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/table.h"

namespace zav::app {

using namespace zav::core;

void FilterToDos(Session& session)
{
    SetFilterAndCount(session.table(db::kSettlementHistory),
                      db::Filter::eq(QStringLiteral("Typ"), QStringLiteral("ToDo")));
}

ScrambleSteps ScrambleStepsOf(const QString& text)
{
    ScrambleSteps steps;
    steps.bits = QString::fromLatin1(BytesToBitString(ToWindows1252(text)));
    steps.scrambled = FromWindows1252(BitStringToBytes(false, steps.bits.toLatin1()));
    steps.bitsAgain = QString::fromLatin1(BytesToBitString(ToWindows1252(steps.scrambled)));
    steps.plain = FromWindows1252(BitStringToBytes(false, steps.bitsAgain.toLatin1()));
    return steps;
}

void SortReports(Session& session, const QString& field)
{
    session.table(db::kReports).setSort(field);
}

bool TogglePaidFlag(Session& session)
{
    if (!session.access.AdminUnlocked) {
        session.dialogs().message(QStringLiteral("Den Bezahlt-Status schaltet diese Schaltfläche nur bei geöffneter "
                                                 "Administrator-Sperre (F11) um."),
                                  QStringLiteral("Bezahlt umschalten"));
        return false;
    }
    db::Table& reports = session.table(db::kReports);
    if (reports.eof())
        return false;
    const QString paid = QStringLiteral("Zahlunsstatus");
    const bool wasPaid = reports.value(paid).toBool();
    reports.editRecord({{paid, !wasPaid}});
    return true;
}

}  // namespace zav::app
