#include "reminderdocument.h"

#include "core/filehelpers.h"
#include "core/session.h"
#include "documents/documentfile.h"
#include "documents/mergedocument.h"
#include "platform/db/table.h"

#include <QFileInfo>

namespace zav::documents {

QString DocFromTemplateMailMerge(core::Session& session, shell::Desktop& desktop, const QString& templateFile,
                                 const QString& suffix)
{
    PendingDocument pending;
    const QString path = PrepareDocFromTemplate(session, templateFile, suffix, &pending);
    if (path.isEmpty())
        return {};
    CopyMergeRowToPrintDb(session);
    session.dialogs().message(session.table(db::kReports).value(db::kReports.key()).toString(),
                              kOpenReportCaption);
    // The merge fields are the whole document: nothing to fill beyond them. A
    // failure is told under the template's name ("Zahlungserinnerung").
    if (!MakeMergedDocument(session, path, QFileInfo(templateFile).completeBaseName(), [](docx::Document&) {}, pending))
        return {};
    core::OpenFileWithShell(path, desktop, session.dialogs());
    return path;
}

}  // namespace zav::documents
