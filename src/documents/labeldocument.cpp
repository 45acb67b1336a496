#include "labeldocument.h"

#include "casefile/customers.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "core/texthelpers.h"
#include "documents/archivepages.h"
#include "documents/documentfile.h"
#include "documents/headerfooter.h"
#include "documents/mergedocument.h"
#include "documents/photopages.h"
#include "documents/textblocks.h"
#include "documents/wordtables.h"
#include "platform/base/error.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"


namespace zav::documents {

using core::Session;

namespace {

// The marker table `marker` of the document; nullopt without one.
std::optional<docx::Table> markerTable(docx::Document& document, const QString& marker)
{
    const int index = FindWordTableByTitle(document, marker);
    if (index == 0)
        return std::nullopt;
    return document.tables()[size_t(index - 1)];
}

void fillPhotos(Session& session, docx::Table& table)
{
    PlacePhotosInTable(session, table, DocumentPhotos(session, ReportDocumentKind::FreeTemplate));
}

void fillCalculation(Session& session, docx::Table& table)
{
    const QStringList pieces = CalculationPieces(
        session.table(db::kReports).value(QStringLiteral("Kalkulation")).toString());
    FillWordTableColumn(table, 2, pieces, 1);
    for (int row = 2; row < 2 + int(pieces.size()); ++row) {
        docx::Cell cell = table.cell(row, 1);
        cell.setFontName(QStringLiteral("Courier New"));
        cell.setFontSize(9);
        cell.setJustified();
    }
}

}  // namespace

QStringList CalculationPieces(const QString& calculation)
{
    return calculation.split(QStringLiteral("\r\f"));
}

void FillLetterTables(Session& session, docx::Document& document, const QString& statement)
{
    std::optional<docx::Table> photoTable = markerTable(document, kPhotoMarker);
    if (!photoTable)
        session.documents.PicImport = false;
    if (session.documents.PicImport && photoTable)
        fillPhotos(session, *photoTable);

    if (session.documents.CalcImport)
        if (std::optional<docx::Table> table = markerTable(document, kCalculationMarker))
            fillCalculation(session, *table);

    if (std::optional<docx::Table> table = markerTable(document, kStatementMarker)) {
        GrowWordTable(*table, 3);
        table->cell(3, 1).setText(statement);
    }
}

int CallWordClick(Session& session, shell::Desktop& desktop, const QString& statement, const QString& templateLabel)
{
    casefile::PostCurrentCaseAndCustomer(session);
    // A new document gets its name only once it is complete.
    PendingDocument pending;
    const QString path = ChooseAutoTemplate(session, templateLabel, CurrentTemplateChoice(session), &pending);
    QString failure;
    try {
        // The appraiser entries go in before the copy, so that the document shows them.
        SV_UpdatePrintDB(session);
        CopyMergeRowToPrintDb(session);
        if (path.isEmpty())
            return kDocumentNotMade;
        std::optional<docx::Document> document = OpenMergeDocument(session, path, pending);
        if (!document)
            return kDocumentNotMade;
        InsertLogoIntoHeader(session, *document);
        FillTextBlockMarkers(session, *document);
        FillLetterTables(session, *document, statement);
        BBT_PrintInvoiceItems2Table(session, *document);
        if (!SaveMergedDocument(session, *document, path, pending, templateLabel))
            return kDocumentNotMade;
    } catch (const docx::DocxError& error) {
        failure = error.message();
    } catch (const Error& error) {
        failure = error.message();
    }
    if (!failure.isEmpty()) {
        session.dialogs().message(QStringLiteral("Das Dokument ") + (path.isEmpty() ? QString() : path + u' ')
                                      + QStringLiteral("wurde nicht erstellt: ") + failure,
                                  templateLabel);
        return kDocumentNotMade;
    }
    core::OpenFileWithShell(path, desktop, session.dialogs());
    return kDocumentMade;
}

}  // namespace zav::documents
