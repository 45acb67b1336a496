// Adds a PDF to a report's documents on a database folder, for the tests of
// two program instances converting at the same time:
//   photos_addpdf <path of ga.mdb> <converter> <work folder> <report number> <pdf>
// Connects, selects the report, prints "ready", waits for a line on standard
// input, then adds the PDF and prints the number of pages stored.
#include "core/session.h"
#include "photos/documentarchive.h"
#include "photos/pdfconversion.h"
#include "platform/db/table.h"
#include "support/helperdialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::cerr << "usage: photos_addpdf <ga.mdb> <converter> <work folder> <report> <pdf>\n";
        return 2;
    }
    const QStringList args = app.arguments();
    try {
        zav::test::HelperDialogs dialogs;
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        session.SetDatabaseFolder(QFileInfo(args[1]).absolutePath());
        session.ConnectDatabase();
        if (!session.table(QStringLiteral("gafelder1")).locate(QStringLiteral("GutachtenNr"), args[4]))
            throw std::runtime_error("no report " + args[4].toStdString());
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        const zav::photos::AddResult added = zav::photos::AddDocumentFile(
            session, {args[2], args[3]}, dialogs, args[5], QStringLiteral("Sonstige Kosten"));
        std::cout << added.stored << std::endl;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const zav::ui::SessionExit& e) {
        std::cerr << "program ended with " << e.code() << '\n';
        return 1;
    }
    return 0;
}
