// A second workstation for the billing tests (support/helperprogram.h):
//   billing_workstation <ga.mdb> write <GutachtenNr>
//     writes `Feld2` of the report, waiting at most 2 s for the write lock,
//     and prints "written";
//   billing_workstation <ga.mdb> remind <GutachtenNr>
//     clicks "Mahnung" on the report, the letter taking a second, and prints
//     "stored", or "elsewhere" when another workstation stored that reminder.
#include "billing/postalreminder.h"
#include "platform/db/table.h"
#include "support/fakelettermaker.h"
#include "support/helperprogram.h"

#include <chrono>
#include <thread>

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 3, "billing_workstation <ga.mdb> write|remind <GutachtenNr>",
        [](zav::core::Session& session, zav::test::HelperDialogs& dialogs, const QStringList& args) {
            if (args[2] == QLatin1String("write")) {
                session.database().setBusyWaitMs(2000);
                session.database().exec(QStringLiteral("UPDATE gafelder1 SET Feld2 = 'anderer Platz' "
                                                       "WHERE GutachtenNr = ?"),
                                        {args[3]});
                std::cout << "written\n";
                return;
            }
            if (args[2] != QLatin1String("remind"))
                throw std::runtime_error("unknown work " + args[2].toStdString());
            bool elsewhere = false;
            dialogs.answer = [&elsewhere](const QString& text) -> std::optional<zav::ui::Answer> {
                if (text != zav::billing::ReminderStoredElsewhereText(1))
                    return std::nullopt;
                elsewhere = true;
                return zav::ui::Answer::Ok;
            };
            session.CurrentUserName = QStringLiteral("Petra Lang");
            zav::db::Table& reports = session.table(zav::db::kReports);
            if (!reports.locate(QStringLiteral("GutachtenNr"), args[3]))
                throw std::runtime_error("no report " + args[3].toStdString());
            zav::test::FakeLetterMaker maker;
            maker.during = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
            zav::billing::BBT_MahnungClick(session, maker);
            std::cout << (elsewhere ? "elsewhere" : "stored") << '\n';
        });
}
