// Double-clicks the invoice numbers of reports on a database folder, for the
// test of two program instances doing so at the same time:
//   core_clicknumbers <path of ga.mdb> <report number prefix> <count>
// Connects, prints "ready", waits for a line on standard input, then answers
// Yes on the reports <prefix>000, <prefix>001, … and prints the number each got.
// The day moves on every 40 clicks: a day has 99 numbers per user digit.
#include "core/invoicenumber.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/helperdialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: core_clicknumbers <ga.mdb> <prefix> <count>\n";
        return 2;
    }
    try {
        zav::test::HelperDialogs dialogs;
        dialogs.answer = [](const QString& text) -> std::optional<zav::ui::Answer> {
            if (text.startsWith(QStringLiteral("Ungültige Rechnungsnummer")))
                return zav::ui::Answer::Yes;
            return std::nullopt;
        };
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        session.SetDatabaseFolder(QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath());
        session.ConnectDatabase();
        session.CurrentUserId = 3;
        const QString prefix = QString::fromLocal8Bit(argv[2]);
        const int count = std::atoi(argv[3]);
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        zav::db::Table& reports = session.table(QStringLiteral("gafelder1"));
        for (int i = 0; i < count; ++i) {
            const QDateTime day(QDate(2026, 3, 5).addDays(i / 40), QTime(9, 0));
            session.clock = [day] { return day; };
            const QString gaNr = prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            reports.setFiltered(false);
            if (!reports.locate(QStringLiteral("GutachtenNr"), gaNr))
                throw std::runtime_error("no report " + gaNr.toStdString());
            zav::core::DBEdit54DblClick(session);
            std::cout << reports.value(QStringLiteral("Rechnungsnummer")).toInt() << '\n';
        }
        std::cout.flush();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const zav::ui::SessionExit& e) {
        std::cerr << "program ended with " << e.code() << '\n';
        return 1;
    }
    return 0;
}
