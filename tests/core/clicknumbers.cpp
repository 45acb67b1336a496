// Double-clicks the invoice numbers of reports on a database folder, for the
// test of two program instances doing so at the same time:
//   core_clicknumbers <path of ga.mdb> <report number prefix> <count>
// Connects, prints "ready", waits for a line on standard input, then answers
// Yes on the reports <prefix>000, <prefix>001, … and prints the number each got.
// The day moves on every 40 clicks: a day has 99 numbers per user digit.
#include "core/invoicenumber.h"
#include "platform/db/table.h"
#include "support/helperprogram.h"

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 3, "core_clicknumbers <ga.mdb> <prefix> <count>",
        [](zav::core::Session& session, zav::test::HelperDialogs& dialogs, const QStringList& args) {
            dialogs.answer = [](const QString& text) -> std::optional<zav::ui::Answer> {
                if (text.startsWith(QStringLiteral("Ungültige Rechnungsnummer")))
                    return zav::ui::Answer::Yes;
                return std::nullopt;
            };
            session.CurrentUserId = 3;
            zav::db::Table& reports = session.table(zav::db::kReports);
            for (int i = 0; i < args[3].toInt(); ++i) {
                const QDateTime day(QDate(2026, 3, 5).addDays(i / 40), QTime(9, 0));
                session.clock = [day] { return day; };
                const QString gaNr = args[2] + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
                reports.setFiltered(false);
                if (!reports.locate(QStringLiteral("GutachtenNr"), gaNr))
                    throw std::runtime_error("no report " + gaNr.toStdString());
                zav::core::DBEdit54DblClick(session);
                std::cout << reports.value(QStringLiteral("Rechnungsnummer")).toInt() << '\n';
            }
        });
}
