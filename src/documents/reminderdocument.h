#pragma once

// The payment reminder of the current report: a document from a template
// that only its merge fields fill (no company line, header, footer or
// tables), named after the report with the reminder's suffix.

#include <QString>

namespace zav::core {
class Session;
}
namespace zav::shell {
class Desktop;
}

namespace zav::documents {

// The reminder's template and the suffix of its document.
inline const QString kReminderTemplate = QStringLiteral("Zahlungserinnerung.docx");
inline const QString kReminderSuffix = QStringLiteral("-ZE.docx");
// The caption of the notice that names the report before the document opens.
inline const QString kOpenReportCaption = QStringLiteral("Öffne Gutachten Nr : ");

// Makes the document of `templateFile` + `suffix` for the current report
// (PrepareDocFromTemplate, which refills the merge row), copies the merge row
// to the print database, names the report (its `GutachtenNr` as the text,
// kOpenReportCaption as the caption, OK), fills the merge fields, saves the
// document and opens it with the desktop. Returns the path; empty when no
// document file was made (then nothing else happens) or a step failed (told
// to the user under the template's name without its extension).
QString DocFromTemplateMailMerge(core::Session& session, shell::Desktop& desktop, const QString& templateFile,
                                 const QString& suffix);

}  // namespace zav::documents
