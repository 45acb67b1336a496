// Adds a PDF to a report's documents on a database folder, for the tests of
// two program instances converting at the same time:
//   photos_addpdf <path of ga.mdb> <converter> <work folder> <report number> <pdf>
// Connects, prints "ready", waits for a line on standard input, then selects
// the report, adds the PDF and prints the number of pages stored.
#include "photos/documentarchive.h"
#include "photos/pdfconversion.h"
#include "platform/db/table.h"
#include "support/helperprogram.h"

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 5, "photos_addpdf <ga.mdb> <converter> <work folder> <report> <pdf>",
        [](zav::core::Session& session, zav::test::HelperDialogs& dialogs, const QStringList& args) {
            if (!session.table(zav::db::kReports).locate(QStringLiteral("GutachtenNr"), args[4]))
                throw std::runtime_error("no report " + args[4].toStdString());
            const zav::photos::AddResult added = zav::photos::AddDocumentFile(
                session, {args[2], args[3]}, dialogs, args[5], QStringLiteral("Sonstige Kosten"));
            std::cout << added.stored << '\n';
        });
}
