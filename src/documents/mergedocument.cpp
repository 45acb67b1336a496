/*
 * Produces a merged document from the merge row in three stages. Appraiser entries are written
 * into the main database's gaFelderDruck row, that row is copied into the print database, and the
 * print row is read back as the values of the document's merge fields. MakeMergedDocument ties
 * opening, filling and saving together. It opens the file or template with its fields filled, lets
 * the caller's callback complete it, and saves through SaveMergedDocument, which looks for a lock
 * file beside an existing document and asks before writing over it. Failures become a dialog
 * message and a false result.
 */
#include "mergedocument.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/base/error.h"
#include "platform/base/regularfile.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::documents {

using core::Session;
using db::Filter;

namespace {

// The merge table's name qualified with the attached database gaP, so statements using it reach
// the print copy and not the main table.
const QString kPrintTable = QStringLiteral("gaP.") + db::kMergeTable.sql();

// A lock file is written by another program, possibly another account: its
// first `limit` bytes when it is a regular file, read without following a
// link and without waiting (a FIFO would block the reader for good); empty
// for anything else under that name (a link, a FIFO, a folder), which is
// never opened. Nullopt when nothing has the name.
std::optional<QByteArray> lockFileHead(const QString& path, qsizetype limit)
{
    struct stat named {};
    // lstat reports a symbolic link itself rather than its target, so even a dangling link counts
    // as a lock; any lstat failure, not only a missing name, gives nullopt.
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0)
        return std::nullopt;
    // When ReadRegularFile yields nothing, value_or makes an empty head: the name still counts as
    // a lock, only without an owner.
    return ReadRegularFile(path, limit).value_or(QByteArray());
}

}  // namespace

void SV_UpdatePrintDB(Session& session)
{
    db::Database& db = session.database();
    // Column names are fetched once; each Feld is matched case-insensitively, and the matched
    // column's own spelling, quoted, goes into the SQL, so the stored Feld text itself never
    // becomes part of the statement.
    const QStringList columns = db::columnNames(db, db::kMergeTable.sql());
    db::Table& uni = session.system();
    core::SetFilterAndCount(uni, Filter::eq(QStringLiteral("Typ"), QStringLiteral("SV_DATA")));
    // The UPDATE has no WHERE clause, so it sets the column in every row of gaFelderDruck; a Feld
    // that appears twice is written twice and the later row's WertText stays.
    for (uni.first(); !uni.eof(); uni.next()) {
        const QString feld = uni.value(QStringLiteral("Feld")).toString();
        const auto column = std::find_if(columns.cbegin(), columns.cend(), [&feld](const QString& name) {
            return name.compare(feld, Qt::CaseInsensitive) == 0;
        });
        // The document must not go out without the appraiser's data it asks for.
        if (column == columns.cend())
            throw Error(QStringLiteral("Der Sachverständigen-Eintrag \"") + feld
                        + QStringLiteral("\" (Typ 'SV_DATA') nennt keine Spalte der Tabelle gaFelderDruck."));
        // WertText is bound as a parameter and always passed as text, whatever type it was stored
        // with.
        db.exec(QStringLiteral("UPDATE gaFelderDruck SET ") + db::quoteIdentifier(*column) + QStringLiteral(" = ?"),
                {uni.value(QStringLiteral("WertText")).toString()});
    }
}

void CopyMergeRowToPrintDb(Session& session)
{
    db::Database& db = session.database();
    // The print database alone: ga.mdb is only read.
    db::Transaction transaction(db, {QStringLiteral("gaP")}, db::Transaction::Lock::Attached);
    // The old print rows are removed first, so after the insert the print table holds exactly the
    // main table's rows and nothing from earlier documents.
    db.exec(QStringLiteral("DELETE FROM gaP.gaFelderDruck"));
    db.exec(db::insertSelectSql(db, db::kMergeTable.sql(), kPrintTable));
    // An exception from either statement skips this commit.
    transaction.commit();
}

docx::MergeRow PrintDbMergeRow(Session& session)
{
    db::Table print(session.database(), kPrintTable);
    print.open();
    // Several hundred columns: one read of the row, not one per column.
    print.readWholeRows();
    docx::MergeRow row;
    // With no row, each column still gets an entry holding a null QVariant, so the merge row
    // always carries the full set of field names.
    const bool hasRow = !print.isEmpty();
    if (hasRow)
        print.first();
    // Only the first row is read, even if the table held more.
    for (const db::FieldInfo& field : print.fields())
        row.set(field.name, hasRow ? print.value(field.name) : QVariant());
    return row;
}

std::optional<docx::Document> OpenMergeDocument(Session& session, const QString& path,
                                                const PendingDocument& pending)
{
    // A new document starts from its template; an existing one is opened from path itself.
    const QString from = pending.isNew() ? pending.templatePath : path;
    try {
        docx::Document document = docx::Document::open(from);
        // A database error from PrintDbMergeRow is not caught here and reaches the caller; only
        // DocxError becomes a message.
        document.fillMergeFields(PrintDbMergeRow(session));
        return document;
    } catch (const docx::DocxError& error) {
        session.dialogs().message(QStringLiteral("Das Dokument ") + from
                                      + QStringLiteral(" kann nicht geöffnet werden: ") + error.message(),
                                  QStringLiteral("Word-Dokument"));
        return std::nullopt;
    }
}

std::optional<DocumentLock> FindDocumentLock(const QString& path)
{
    const QFileInfo info(path);
    const QDir folder = info.dir();
    const QString name = info.fileName();
    // LibreOffice: "Full Name,account,host,date,profile;".
    const QString writer = folder.filePath(QStringLiteral(".~lock.") + name + u'#');
    // The second lock name is checked only when nothing has this one, so when both exist this
    // one's owner is reported.
    if (const std::optional<QByteArray> head = lockFileHead(writer, 512)) {
        QString owner;
        // Example: a head "A B,ab,pc1,..." gives fullName "A B", account "ab" and host "pc1", so
        // the owner is "A B (ab) auf pc1"; missing fields read as empty texts.
        const QStringList fields = QString::fromUtf8(*head).split(u',');
        const QString fullName = fields.value(0).trimmed();
        const QString account = fields.value(1).trimmed();
        const QString host = fields.value(2).trimmed();
        // With only one of name and account, that one alone is the owner; with neither, the owner
        // stays empty and no host is added.
        owner = fullName.isEmpty() ? account : account.isEmpty() ? fullName : fullName + QStringLiteral(" (") + account + u')';
        if (!owner.isEmpty() && !host.isEmpty())
            owner += QStringLiteral(" auf ") + host;
        return DocumentLock{writer, owner};
    }
    // Word: the first byte counts the bytes of the user's name after it.
    const QString word = folder.filePath(QStringLiteral("~$") + name.mid(2));
    if (const std::optional<QByteArray> head = lockFileHead(word, 64)) {
        QString owner;
        // Example: a first byte of 5 followed by "Meier" gives 5 < 6 bytes read, so the owner is
        // "Meier"; a zero length, or one reaching past the bytes read, leaves the owner empty.
        const int length = head->isEmpty() ? 0 : quint8(head->at(0));
        if (length > 0 && length < head->size())
            owner = QString::fromLatin1(head->mid(1, length)).trimmed();
        return DocumentLock{word, owner};
    }
    return std::nullopt;
}

bool SaveMergedDocument(Session& session, docx::Document& document, const QString& path,
                        const PendingDocument& pending, const QString& caption)
{
    // A new document skips the lock check entirely, and exceptions from saveAsNew pass to the
    // caller.
    if (pending.isNew()) {
        document.saveAsNew(path);
        return true;
    }
    // A path that does not exist cannot be held open, so only an existing one is checked.
    if (QFileInfo::exists(path)) {
        if (const std::optional<DocumentLock> lock = FindDocumentLock(path)) {
            const QString prompt =
                QStringLiteral("Das Dokument ") + path + QStringLiteral(" ist in einem Textprogramm geöffnet")
                + (lock->owner.isEmpty() ? QString() : QStringLiteral(" (von ") + lock->owner + u')')
                + QStringLiteral(". Schließen Sie es dort und versuchen Sie es dann noch einmal: sonst schreibt das "
                                 "Textprogramm beim Speichern die alten Werte zurück. Das Dokument bleibt, wie es ist.\n\n"
                                 "Das sagt die Sperrdatei ")
                + lock->lockFile
                + QStringLiteral(". Ist das Dokument nirgends mehr geöffnet (das Textprogramm wurde abgebrochen), "
                                 "bleibt sie liegen: dann wählen Sie \"Trotzdem überschreiben\".");
            // Any answer other than Yes returns false before anything is written.
            if (session.dialogs().question(prompt, caption, QStringLiteral("Trotzdem überschreiben"),
                                           QStringLiteral("Abbrechen"), ui::Icon::Warning)
                != ui::Answer::Yes)
                return false;
        }
    }
    document.saveAs(path);
    return true;
}

bool MakeMergedDocument(Session& session, const QString& path, const QString& caption,
                        const std::function<void(docx::Document&)>& fill, const PendingDocument& pending)
{
    // Collects the message of either exception type, so one dialog serves both.
    QString failure;
    try {
        std::optional<docx::Document> document = OpenMergeDocument(session, path, pending);
        // OpenMergeDocument has already shown its own message, so no second one follows.
        if (!document)
            return false;
        // fill runs before any save, so if it throws DocxError or Error nothing has been written.
        fill(*document);
        // An overwrite the user declined returns false here without a further message.
        return SaveMergedDocument(session, *document, path, pending, caption);
    } catch (const docx::DocxError& error) {
        failure = error.message();
    } catch (const Error& error) {
        failure = error.message();
    }
    session.dialogs().message(
        QStringLiteral("Das Dokument ") + path + QStringLiteral(" wurde nicht erstellt: ") + failure, caption);
    return false;
}

}  // namespace zav::documents
