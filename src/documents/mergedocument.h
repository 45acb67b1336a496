#pragma once

// The merge row of a document and the document opened over it. Order of use
// (each generator): FillGaFelderDruck (core/mergetable.h), SV_UpdatePrintDB,
// CopyMergeRowToPrintDb, then OpenMergeDocument. The print database gaP.mdb
// keeps the row the last document was made from.

#include "documents/documentfile.h"
#include "platform/docx/document.h"

#include <QString>

#include <functional>
#include <optional>

namespace zav::core {
class Session;
}

namespace zav::documents {

// Writes each appraiser entry (`System` rows of Typ 'SV_DATA', in table
// order; a later `Feld` wins) into its column of the main database's merge
// row. A `Feld` that names no column of `gaFelderDruck` throws an Error naming
// it: the generator stops there, the entries before it stay written. Leaves
// `uni` filtered to the entries.
void SV_UpdatePrintDB(core::Session& session);

// Replaces the print database's merge row by the main database's, columns
// matched by name, in one transaction. Throws DbError.
void CopyMergeRowToPrintDb(core::Session& session);

// The print database's merge row as the document's merge fields see it: every
// column, typed (dates, numbers, yes/no); all empty when the table has no row.
docx::MergeRow PrintDbMergeRow(core::Session& session);

// Opens the document file (a new one's template when `pending` names it)
// and fills its merge fields from the print database's row. A file that
// cannot be opened is reported ("Das Dokument <Pfad> kann nicht geöffnet
// werden: <Grund>") and gives nullopt: the generator stops there.
std::optional<docx::Document> OpenMergeDocument(core::Session& session, const QString& path,
                                                const PendingDocument& pending = {});

// Who has a document open in a word processor, as its lock file beside it
// says: LibreOffice's ".~lock.<name>#", Word's owner file ("~$" in place of
// the name's first two characters). Anything under that name is a lock; only
// a regular file is read, not through a link and without waiting, and only
// its first few hundred bytes: a link, a FIFO or a folder there is a lock
// without an owner.
struct DocumentLock {
    QString lockFile;  // the lock file's path
    QString owner;     // who has it open, where the lock file says it; else empty
};
std::optional<DocumentLock> FindDocumentLock(const QString& path);

// Writes the complete document under `path`: a new one (`pending`) never
// replaces a file that appeared meanwhile. An existing document that a word
// processor holds open (FindDocumentLock) is not written over: that program
// would write its old values back at its next save. The user is told which
// lock file says so and may answer "Trotzdem überschreiben" for a lock left
// by a crashed program ("Abbrechen" the default); false when nothing was
// written. Throws DocxError.
bool SaveMergedDocument(core::Session& session, docx::Document& document, const QString& path,
                        const PendingDocument& pending, const QString& caption);

// Opens the document over the print database's row (OpenMergeDocument), lets
// `fill` complete it and saves it once. False when it could not be opened or
// a step failed or the document is open elsewhere (SaveMergedDocument); a
// failure of `fill` or of the save (DocxError, DbError) is shown as "Das
// Dokument <Pfad> wurde nicht erstellt: <Grund>" with `caption`, and the file
// keeps what it held before.
bool MakeMergedDocument(core::Session& session, const QString& path, const QString& caption,
                        const std::function<void(docx::Document&)>& fill, const PendingDocument& pending = {});

}  // namespace zav::documents
