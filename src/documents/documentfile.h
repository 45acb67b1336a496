#pragma once

// The Word document file of a report: made once as a copy of a template from
// the folder "template" beside the program, then reused. Each operation
// returns the document's path, or an empty text when there is none (the user
// cancelled, no template, the copy failed); the callers stop then. All refill
// the merge table `gaFelderDruck` for the current report (ChooseAutoTemplate
// first and in every case, the others only when they return a path), unless
// told that the caller does it (MergeRefill::ByCaller).
//
// Templates are named by the file name of their `System` setting (the folder
// part of a stored path is dropped); a name that would leave the folder is
// refused with a message, and so is a template that cannot be opened as a
// Word document (damaged, password-protected, old .doc): it is checked before
// anything is copied, and the message names the template. A new document is always a copy that never replaces
// a file, made under a temporary name and renamed when complete: a chosen
// file that exists stays as it is and becomes the document; any other failed
// copy is reported and gives no document.

#include <QString>

namespace zav::core {
class Session;
}
namespace zav::shell {
class Desktop;
}

namespace zav::documents {

// The template choice on the customer list: "Auto-Vorlage" (`CB_Auto_Vorlage`)
// and, when it is off, the label chosen in the template list (`ComboBox1`).
struct TemplateChoice {
    bool autoTemplate = true;
    QString chosenLabel;
};

// A new document that the caller makes itself. The generators fill a
// document before it gets its name: given this, the operations below copy
// nothing for a new document but name its template here, and the generator
// writes the filled document under the returned path only once it is
// complete (never replacing a file made meanwhile); an existing document
// leaves `templatePath` empty and is filled where it is.
struct PendingDocument {
    QString templatePath;
    bool isNew() const { return !templatePath.isEmpty(); }
};

// Who refills the merge row after the file is chosen: the operation itself
// (its own commit), or the caller, together with its other writes.
enum class MergeRefill { Here, ByCaller };

// The choice as the customer list left it (`session.documents`).
TemplateChoice CurrentTemplateChoice(core::Session& session);

// The label of a template-list entry "2=Gutachten kurz" at position 2: the
// entry without its leading "2="; a "2=" further on belongs to the label.
QString TemplateLabelOfEntry(const QString& entry, int position);

// The fallback templates of the report document.
inline const QString kRepairTemplate = QStringLiteral("Vorlage-QEP-Standard-Reparaturfall.docx");
inline const QString kTotalLossTemplate = QStringLiteral("Vorlage-QEP-Standard-Totalschaden.docx");
// The template of the test tab's button "Word".
inline const QString kTestTemplate = QStringLiteral("GA20110726-612-201100127.docx");
// Fixed templates and the suffixes of their documents (PrepareDocFromTemplate):
// the repair confirmation, the residual-value inquiry and the invoices.
inline const QString kRepairConfirmationTemplate = QStringLiteral("Reparaturbestätigung-Vorlage-QEP.docx");
inline const QString kRepairConfirmationSuffix = QStringLiteral("RepBest.docx");
inline const QString kResidualValueTemplate = QStringLiteral("RestwertanfrageTmp.docx");
inline const QString kResidualValueSuffix = QStringLiteral("-RWA.docx");
inline const QString kInvoiceTemplate = QStringLiteral("Vorlage-GA-Rechnung.docx");
inline const QString kInvoiceSuffix = QStringLiteral("-Rechnung.docx");
// The filter of every save dialog of a document.
inline const QString kDocumentFilter = QStringLiteral("Auswahl Verzeichnis (*.docx)");

// The report document (`GutachtenNr` + ".docx"), kept in `WordDatei`: an
// existing `WordDatei` file is returned without a dialog (one that cannot be
// opened is named with the question whether to make the document again from
// the template; yes moves it aside to "<name>.defekt" and goes on as without
// it); otherwise the
// template by the total-loss flag (`Totalschaden`) or the chosen label, with
// the fallbacks above, is copied to the place the user picks, and the path is
// stored in `WordDatei` (with `pending`, the caller stores it with
// RecordReportDocument once the file is complete). Sets an empty
// `Druckdatum` to today and posts it.
QString ChooseReportTemplate(core::Session& session, const TemplateChoice& choice, PendingDocument* pending = nullptr,
                             MergeRefill refill = MergeRefill::Here);

// Stores `path` in the current report's `WordDatei` (nothing when it is there).
void RecordReportDocument(core::Session& session, const QString& path);

// A document named `GutachtenNr` + "-" + label + ".docx" from the automatic
// template of `label` (or the chosen user template when "Auto-Vorlage" is
// off). `WordDatei` is not changed. `pending` as above.
QString ChooseAutoTemplate(core::Session& session, const QString& label, const TemplateChoice& choice,
                           PendingDocument* pending = nullptr, MergeRefill refill = MergeRefill::Here);

// A document `GutachtenNr` + suffix ("RepBest.docx", "-RWA.docx") from the
// template file `templateFile` of the template folder; an existing one beside
// `WordDatei` is returned without a dialog. `WordDatei` is not changed.
// `pending` as above.
QString PrepareDocFromTemplate(core::Session& session, const QString& templateFile, const QString& suffix,
                               PendingDocument* pending = nullptr, MergeRefill refill = MergeRefill::Here);

// The test tab's button "Word": the report document as ChooseReportTemplate
// makes it, from the test template, the dialog starting in the report's
// `InitialDir`; then opened with the desktop. Returns the path or "".
QString CallMsWord(core::Session& session, shell::Desktop& desktop);

}  // namespace zav::documents
