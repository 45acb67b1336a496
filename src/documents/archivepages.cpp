/*
 * Fills a Word document's marker table with a category's archived pages and stores which document
 * categories are ticked for updating. InsertStoredDocumentImages finds or appends the table for
 * the category, loads the archived pages, filters them through PlaceablePictures and writes one
 * page per row. BBT_ConfigWordClick turns WordUpdateFlags into ticks, one character per category,
 * and back.
 */
#include "archivepages.h"

#include "core/session.h"
#include "documents/textblocks.h"
#include "documents/wordtables.h"
#include "photos/documentarchive.h"
#include "platform/docx/document.h"
#include "platform/docx/picture.h"

#include <algorithm>

namespace zav::documents {

using core::Session;

QVector<PlacedPicture> PlaceablePictures(Session& session, QVector<PlacedPicture> pictures, const QString& caption)
{
    QVector<PlacedPicture> placeable;
    placeable.reserve(pictures.size());
    for (PlacedPicture& picture : pictures) {
        // A picture is skipped with a message when it has no bytes or its image data cannot be
        // read; the rest keep their order.
        if (picture.bytes.isEmpty() || !docx::readImageInfo(picture.bytes)) {
            session.dialogs().message(QStringLiteral("Das Bild ") + picture.name
                                          + QStringLiteral(" ist leer oder beschädigt und wird nicht eingefügt."),
                                      caption);
            continue;
        }
        placeable.append(std::move(picture));
    }
    return placeable;
}

int InsertStoredDocumentImages(Session& session, docx::Document& document, const QString& category)
{
    int index = FindWordTableByTitle(document, category);
    // A result of 0 means no table was found; a found index counts from 1, hence the index - 1
    // below.
    if (index == 0) {
        docx::Table appended = document.appendMarkerTable(category, kArchiveRowHeight);
        // Wider than the text area, the table and its pages would be cut in print.
        appended.setColumnWidth(1, std::min(kArchiveColumnWidth, appended.textArea().width()));
        session.dialogs().message(kMarkerAppendedText, category);
        index = FindWordTableByTitle(document, category);
    }
    // Cleared before the early return, so it is reset even when no table exists.
    session.documents.PicImport = false;
    if (index == 0)
        return 0;

    QVector<PlacedPicture> pages;
    for (photos::ArchivePage& page : photos::LoadGaDocuments(session, category))
        pages.append({std::move(page.bytes), page.sourcePath, QString()});
    pages = PlaceablePictures(session, std::move(pages), category);

    docx::Table table = document.tables()[size_t(index - 1)];
    // One row more than pages, because the pages fill rows 2 onward; with 3 pages the table gets 4
    // rows.
    GrowWordTable(table, int(pages.size()) + 1);
    int row = 2;
    const double pageHeight = table.textArea().height();
    for (const PlacedPicture& page : pages) {
        docx::Cell cell = table.cell(row++, 1);
        cell.clear();
        cell.addPicture(page.bytes, page.name, pageHeight);
    }
    return int(pages.size());
}

bool BBT_ConfigWordClick(Session& session, DocumentChoiceAsker& asker)
{
    const QStringList& categories = session.documents.DocumentCategories;
    QString& flags = session.documents.WordUpdateFlags;
    QVector<bool> ticks(categories.size());
    for (qsizetype i = 0; i < categories.size(); ++i)
        ticks[i] = i < flags.size() && flags[i] == u'1';
    const bool pressed = asker.ask(kDocumentChoiceCaption, categories, ticks);
    // Rewritten to exactly one character per category whether or not the dialog was confirmed.
    flags = QString(categories.size(), u'0');
    for (qsizetype i = 0; i < categories.size() && i < ticks.size(); ++i)
        if (ticks[i])
            flags[i] = u'1';
    return pressed;
}

}  // namespace zav::documents
