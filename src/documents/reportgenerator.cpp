#include "reportgenerator.h"

#include "casefile/customers.h"
#include "core/filehelpers.h"
#include "core/mergetable.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "documents/archivepages.h"
#include "documents/documentfile.h"
#include "documents/headerfooter.h"
#include "documents/labeldocument.h"
#include "documents/mergedocument.h"
#include "documents/textblocks.h"
#include "documents/wordtables.h"
#include "platform/base/error.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"
#include "platform/docx/document.h"
#include "platform/jpeg/jpeg.h"
#include "platform/ui/dialogs.h"

#include <optional>


namespace zav::documents {

using core::Session;

namespace {

const QString kCompanyTyp = QStringLiteral("Benutzer-Konfiguration-Firma");

QString companyValue(Session& session, const QString& feld)
{
    return core::GetSystemText(session.system(), core::SystemKey(feld, kCompanyTyp), QStringLiteral("WertText"));
}

void writeReportValue(Session& session, const QString& field, const QVariant& value)
{
    db::Table& report = session.table(db::kReports);
    report.edit();
    report.setValue(field, value);
    report.post();
}

// The document file of the kind; empty when there is none. `pending` names
// the template of a document still to be made.
QString documentFile(Session& session, DocumentChoiceAsker& asker, ReportDocumentKind kind, PendingDocument& pending,
                     bool& stop)
{
    const TemplateChoice choice = CurrentTemplateChoice(session);
    switch (kind) {
    case ReportDocumentKind::Report:
        if (!BBT_ConfigWordClick(session, asker)) {
            stop = true;
            return {};
        }
        return ChooseReportTemplate(session, choice, &pending, MergeRefill::ByCaller);
    case ReportDocumentKind::RepairConfirmation:
        return PrepareDocFromTemplate(session, kRepairConfirmationTemplate, kRepairConfirmationSuffix, &pending,
                                      MergeRefill::ByCaller);
    case ReportDocumentKind::ResidualInquiry:
        return PrepareDocFromTemplate(session, kResidualValueTemplate, kResidualValueSuffix, &pending,
                                      MergeRefill::ByCaller);
    case ReportDocumentKind::FreeTemplate:
        return ChooseAutoTemplate(session, session.documents.ChosenTemplateLabel, choice, &pending,
                                  MergeRefill::ByCaller);
    }
    return {};
}

// The steps after the document is open, in their order; `step` names the one
// running, for the message when it fails.
void fillDocument(Session& session, docx::Document& document, ReportDocumentKind kind, QString& step)
{
    ui::Progress& progress = session.progress();
    const QString flags = session.documents.WordUpdateFlags;

    step = QStringLiteral("Kopf- und Fußzeile");
    InsertLogoIntoHeader(session, document);
    progress.setPosition(15);

    step = QStringLiteral("Textbausteine");
    FillTextBlockMarkers(session, document);
    progress.setPosition(20);

    step = kPhotoMarker;
    FillPhotoPages(session, document, kind, flags.endsWith(u'1'), [&progress](int done, int total) {
        progress.setPosition(20 + 50 * done / std::max(total, 1));
    });
    progress.setPosition(70);

    if (kind != ReportDocumentKind::Report)
        return;
    // The calculation cell is prepared before the archive pages come, so
    // that the first calculation page placed into it stays.
    step = kCalculationCellMarker;
    PrepareCalculationCell(session, document);

    const QStringList& categories = session.documents.DocumentCategories;
    // The last entry is the photo flag, no category.
    const int count = std::min(int(categories.size()) - 1, int(flags.size()));
    for (int i = 0; i < count; ++i) {
        if (flags[i] != u'1')
            continue;
        step = categories[i];
        InsertStoredDocumentImages(session, document, categories[i]);
        progress.setPosition(70 + 20 * (i + 1) / std::max(count, 1));
    }
}

// The merge row refilled and the appraiser values written into it, in one
// transaction; then the row copied into the print database in a second one.
// Both in one would commit through a super-journal over the two files, which
// syncs more often than two plain commits. An appraiser entry that names no
// column takes the refilled row back: its text is returned, to be shown once
// the transaction has ended, and nothing is copied.
std::optional<QString> fillMergeRowAndPrintDb(Session& session)
{
    std::optional<QString> refused;
    try {
        db::Transaction transaction(session.database());
        core::FillGaFelderDruck(session);
        try {
            SV_UpdatePrintDB(session);
        } catch (const Error& error) {
            refused = error.message();
        }
        if (!refused)
            transaction.commit();
    } catch (...) {
        // The merge table's component must not show the row taken back.
        session.table(db::kMergeTable).reopen();
        throw;
    }
    if (refused) {
        session.table(db::kMergeTable).reopen();
        return refused;
    }
    CopyMergeRowToPrintDb(session);
    return std::nullopt;
}

}  // namespace

QString CompanyAddressLine(Session& session)
{
    return companyValue(session, QStringLiteral("Firma")) + QStringLiteral(", ")
           + companyValue(session, QStringLiteral("Strasse")) + u' '
           + companyValue(session, QStringLiteral("Hausnummer")) + QStringLiteral(", ")
           + companyValue(session, QStringLiteral("Postleitzahl")) + QStringLiteral("  ")
           + companyValue(session, QStringLiteral("Ort"));
}

QString ReportDocumentTitle(ReportDocumentKind kind)
{
    switch (kind) {
    case ReportDocumentKind::Report:
        return QStringLiteral("Gutachten");
    case ReportDocumentKind::RepairConfirmation:
        return QStringLiteral("Rep.-Bestätigung");
    case ReportDocumentKind::ResidualInquiry:
        return QStringLiteral("Restwertanfrage");
    case ReportDocumentKind::FreeTemplate:
        return QStringLiteral("Word");
    }
    return {};
}

bool PrepareCalculationCell(Session& session, docx::Document& document)
{
    if (!session.documents.CalcImport)
        return false;
    const int index = FindWordTableByTitle(document, kCalculationCellMarker);
    if (index == 0)
        return false;
    docx::Table table = document.tables()[size_t(index - 1)];
    GrowWordTable(table, 2);
    docx::Cell cell = table.cell(2, 1);
    cell.clear();
    cell.setFontName(QStringLiteral("Courier New"));
    cell.setFontSize(9);
    cell.setJustified();
    return true;
}

int CallWordGAClick(Session& session, shell::Desktop& desktop, DocumentChoiceAsker& asker, ReportDocumentKind kind)
{
    db::Table& report = session.table(db::kReports);
    if (!report.hasCurrentRow())
        return kDocumentNotMade;
    // What the editors still hold is handed over first: an entry they refuse
    // is told before the transaction opens, never inside it.
    for (const db::TableName* name : {&db::kReports, &db::kCustomers})
        if (db::Table& table = session.table(*name); table.isOpen())
            table.checkBrowseMode();
    {
        // The pending edits and the generator's two values: one commit, one sync.
        db::Transaction transaction(session.database());
        casefile::PostCurrentCaseAndCustomer(session);
        if (session.documents.CreateNewDoc)
            writeReportValue(session, QStringLiteral("WordDatei"), QString());
        writeReportValue(session, QStringLiteral("Feld1"), CompanyAddressLine(session));
        transaction.commit();
    }

    PendingDocument pending;
    bool stop = false;
    const QString path = documentFile(session, asker, kind, pending, stop);
    if (stop)
        return kDocumentNotMade;
    const std::optional<QString> refused = fillMergeRowAndPrintDb(session);
    if (refused) {
        session.dialogs().message(QStringLiteral("Das Dokument wurde nicht erstellt: ") + *refused,
                                  ReportDocumentTitle(kind));
        return kDocumentNotMade;
    }
    if (path.isEmpty())
        return kDocumentNotMade;

    const QString title = ReportDocumentTitle(kind);
    ui::ProgressShown shown(session.progress());
    // Nothing reaches the document's name before the document is complete: a
    // new one is filled from its template and gets its name at the save.
    std::optional<docx::Document> document = OpenMergeDocument(session, path, pending);
    if (!document)
        return kDocumentNotMade;
    session.progress().setPosition(10);
    QString step;
    QString failure;
    try {
        fillDocument(session, *document, kind, step);
        step = QStringLiteral("Speichern");
        if (!SaveMergedDocument(session, *document, path, pending, title))
            return kDocumentNotMade;
    } catch (const docx::DocxError& error) {
        failure = error.message();
    } catch (const jpeg::JpegError& error) {
        failure = error.message();
    } catch (const Error& error) {
        failure = error.message();
    }
    if (!failure.isEmpty()) {
        session.dialogs().message(QStringLiteral("Das Dokument ") + path
                                      + QStringLiteral(" wurde nicht erstellt. Fehler im Schritt \"") + step
                                      + QStringLiteral("\": ") + failure,
                                  title);
        return kDocumentNotMade;
    }
    // Only a complete file becomes the report's document.
    if (kind == ReportDocumentKind::Report)
        RecordReportDocument(session, path);
    session.progress().setPosition(100);
    core::OpenFileWithShell(path, desktop, session.dialogs());
    return kDocumentMade;
}

}  // namespace zav::documents
