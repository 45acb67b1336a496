#include "mergedocument.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/base/error.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"

#include <algorithm>

namespace zav::documents {

using core::Session;
using db::Filter;

namespace {

const QString kPrintTable = QStringLiteral("gaP.") + db::kMergeTable.sql();

}  // namespace

void SV_UpdatePrintDB(Session& session)
{
    db::Database& db = session.database();
    const QStringList columns = db::columnNames(db, db::kMergeTable.sql());
    db::Table& uni = session.system();
    core::SetFilterAndCount(uni, Filter::eq(QStringLiteral("Typ"), QStringLiteral("SV_DATA")));
    for (uni.first(); !uni.eof(); uni.next()) {
        const QString feld = uni.value(QStringLiteral("Feld")).toString();
        const auto column = std::find_if(columns.cbegin(), columns.cend(), [&feld](const QString& name) {
            return name.compare(feld, Qt::CaseInsensitive) == 0;
        });
        // The document must not go out without the appraiser's data it asks for.
        if (column == columns.cend())
            throw Error(QStringLiteral("Der Sachverständigen-Eintrag \"") + feld
                        + QStringLiteral("\" (Typ 'SV_DATA') nennt keine Spalte der Tabelle gaFelderDruck."));
        db.exec(QStringLiteral("UPDATE gaFelderDruck SET ") + db::quoteIdentifier(*column) + QStringLiteral(" = ?"),
                {uni.value(QStringLiteral("WertText")).toString()});
    }
}

void CopyMergeRowToPrintDb(Session& session)
{
    db::Database& db = session.database();
    db::Transaction transaction(db, {QStringLiteral("gaP")});
    db.exec(QStringLiteral("DELETE FROM gaP.gaFelderDruck"));
    db.exec(db::insertSelectSql(db, db::kMergeTable.sql(), kPrintTable));
    transaction.commit();
}

docx::MergeRow PrintDbMergeRow(Session& session)
{
    db::Table print(session.database(), kPrintTable);
    print.open();
    // Several hundred columns: one read of the row, not one per column.
    print.readWholeRows();
    docx::MergeRow row;
    const bool hasRow = !print.isEmpty();
    if (hasRow)
        print.first();
    for (const db::FieldInfo& field : print.fields())
        row.set(field.name, hasRow ? print.value(field.name) : QVariant());
    return row;
}

std::optional<docx::Document> OpenMergeDocument(Session& session, const QString& path,
                                                const PendingDocument& pending)
{
    const QString from = pending.isNew() ? pending.templatePath : path;
    try {
        docx::Document document = docx::Document::open(from);
        document.fillMergeFields(PrintDbMergeRow(session));
        return document;
    } catch (const docx::DocxError& error) {
        session.dialogs().message(QStringLiteral("Das Dokument ") + from
                                      + QStringLiteral(" kann nicht geöffnet werden: ") + error.message(),
                                  QStringLiteral("Word-Dokument"));
        return std::nullopt;
    }
}

void SaveMergedDocument(docx::Document& document, const QString& path, const PendingDocument& pending)
{
    if (pending.isNew())
        document.saveAsNew(path);
    else
        document.saveAs(path);
}

bool MakeMergedDocument(Session& session, const QString& path, const QString& caption,
                        const std::function<void(docx::Document&)>& fill, const PendingDocument& pending)
{
    QString failure;
    try {
        std::optional<docx::Document> document = OpenMergeDocument(session, path, pending);
        if (!document)
            return false;
        fill(*document);
        SaveMergedDocument(*document, path, pending);
        return true;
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
