/*
 * Files documents under a report in the picture archive: a JPEG, or a PDF converted to page
 * pictures, whose pages are stored, loaded for display, deleted, and exported to a file. Rows are
 * found by `Ganummer` (the report number with "DOC") and `Bildbeschriftung` (report number plus
 * category); `Bildbeschriftung1` holds the page's stored path. Storing writes every page both into
 * the working copy `tblBilderBLOB2k` and into the newest picture database of the series. Loading
 * copies the report's rows from all picture databases into the working copy when it holds none,
 * then filters the `kPhotos` table. Deleting removes the rows from every picture database and from
 * the working copy.
 */
#include "documentarchive.h"

#include "platform/base/ownfiles.h"
#include "core/baselayout.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "core/texthelpers.h"
#include "photos/photoset.h"
#include "photos/picturedb.h"
#include "platform/base/plainname.h"
#include "platform/base/sharedaccess.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace zav::photos {

using core::Session;
using db::DbError;
using db::Table;
using db::TableRef;

namespace {


// A page ready to store: the picture file and the path it is stored under.
struct PageFile {
    // The file whose bytes are stored.
    QString picture;
    // The path written into `Bildbeschriftung1`, and the target of the copy beside the chosen
    // file.
    QString storedPath;
};

// Reopens only an open table, so a closed archive is not opened as a side effect.
void reopenArchive(Session& session)
{
    Table& rw = session.table(db::kPhotos);
    if (rw.isOpen())
        rw.reopen();
}

// Throws when the series is not valid or the newest file is missing from the database folder;
// returns the newest database's name, which is used as the schema name in TableRef.
QString newestPictureDatabase(Session& session)
{
    const core::PictureSeries series = core::ReadPictureSeries(session.system());
    const QString newestFile = QDir(session.database().folder()).absoluteFilePath(series.newestFileName());
    if (!series.valid() || !QFileInfo(newestFile).isFile())
        throw DbError(QStringLiteral("Die Bilddatenbank %1 fehlt.").arg(QDir::toNativeSeparators(newestFile)));
    return series.newestName();
}

// What the archive already holds for a report: each page path with the
// hashes of the contents stored under it.
using Holdings = QHash<QString, QSet<QByteArray>>;

// Two pages count as the same content when the SHA-256 of their whole bytes is equal.
QByteArray contentHash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Several rows under one path add their hashes to the same set, so a path matches any content
// stored under it.
void collect(db::Database& db, const TableRef& table, const QString& key, Holdings& held)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT Bildbeschriftung1, BildBLOB FROM %1 WHERE Ganummer = ?").arg(table.sql()),
                          {key});
    const db::RowReader r(q);
    const int path = r.column(u"Bildbeschriftung1"), bytes = r.column(u"BildBLOB");
    while (q.next())
        held[q.value(path).toString()].insert(contentHash(q.value(bytes).toByteArray()));
}

// The page path with the document's name made unique by "_<n>" (n from 2):
// ".../AngebotMllerpdf-001.jpg" becomes ".../AngebotMllerpdf_2-001.jpg".
QString numbered(const QString& path, const QString& documentName, int n)
{
    // With n = 1, the names are used as given, so the first attempt in storePages stores pages
    // under their own paths.
    if (n < 2)
        return path;
    const QFileInfo info(path);
    QString name = info.fileName();
    if (name.startsWith(documentName))
        name.insert(documentName.size(), u'_' + QString::number(n));
    else
        name.prepend(QString::number(n) + u'_');
    return info.dir().filePath(name);
}

// The duplicate test, then every new page in one transaction: a page that
// cannot be read stores none of the document. The test compares names and
// content: a document whose pages the report holds under their names with
// the same content (hashes of the bytes) is not stored again; when the names
// are taken by another document's pages, the name gets "_2" (or the next
// number) until it is free or names this document. The working copy and
// the newest picture database, where new pages go, are checked inside the
// write, so that two workstations adding the same document store it once.
AddResult storePages(Session& session, ui::Dialogs& dialogs, const QString& report, const QString& category,
                     const QString& documentName, const std::vector<PageFile>& pages, bool copyBeside)
{
    AddResult result;
    const QString key = DocumentKey(report);
    const QString newest = newestPictureDatabase(session);
    // Every page is read before any check or write, so an unreadable page throws before anything
    // is stored.
    std::vector<QByteArray> bytes;
    for (const PageFile& page : pages) {
        QFile file(page.picture);
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(page.picture));
        bytes.push_back(file.readAll());
    }
    // The newest database is resolved before this point, so a missing one throws even for an empty
    // page list.
    if (pages.empty())
        return result;
    auto& db = session.database();
    Holdings older;
    // Older databases are read before the lock; only the working copy and the newest database,
    // where new rows go, are read inside it.
    ForEachPictureDatabase(session, SeriesOrder::NewestFirst, [&](const QString& name) {
        if (name.compare(newest, Qt::CaseInsensitive) != 0)
            collect(db, {name, db::kPhotos.sql()}, key, older);
    });
    std::vector<QByteArray> hashes;
    for (const QByteArray& page : bytes)
        hashes.push_back(contentHash(page));

    QStringList stored;
    {
        db::Transaction transaction(db, {newest}, db::Transaction::Lock::Immediate);
        Holdings held = older;
        collect(db, {QString(), db::kPhotos.sql()}, key, held);
        collect(db, {newest, db::kPhotos.sql()}, key, held);
        // Tries one number after another: when every page name is held with its content, the pages
        // are duplicates; when any name is held otherwise, the next number is tried. For example,
        // if A-001 is held with other content, n = 2 tries A_2-001 and A_2-002.
        for (int n = 1;; ++n) {
            bool free = true, same = true;
            for (std::size_t i = 0; i < pages.size(); ++i) {
                const auto at = held.constFind(numbered(pages[i].storedPath, documentName, n));
                free = free && at == held.cend();
                // A partial match, such as one page held with the same content and another
                // missing, is not a duplicate, and it also makes the names not free.
                same = same && at != held.cend() && at->contains(hashes[i]);
            }
            if (same) {
                for (const PageFile& page : pages)
                    result.duplicates << numbered(page.storedPath, documentName, n);
                break;
            }
            if (!free)
                continue;
            const QString columns = QStringLiteral("(Bildbeschriftung, Bildbeschriftung1, BildBLOB, ImageFileExtension, "
                                                   "Ganummer, BildOrder) VALUES (?, ?, ?, ?, ?, NULL)");
            for (std::size_t i = 0; i < pages.size(); ++i) {
                const QString path = numbered(pages[i].storedPath, documentName, n);
                // The extension comes from the stored path, e.g. "jpg"; `BildOrder` is written as
                // NULL.
                const QVariantList values{report + category, path, bytes[i], QFileInfo(path).suffix(), key};
                db.exec(QStringLiteral("INSERT INTO tblBilderBLOB2k ") + columns, values);
                db.exec(QStringLiteral("INSERT INTO %1 ").arg(TableRef{newest, db::kPhotos.sql()}.sql()) + columns,
                        values);
                stored << path;
            }
            break;
        }
        // In the duplicate case this commits with nothing written.
        transaction.commit();
    }
    // The message comes after the transaction has ended, so no write lock is held while it waits
    // for the user.
    if (!result.duplicates.isEmpty()) {
        dialogs.message(QStringLiteral("Dokument ist bereits zugeordnet! Löschen Sie das Dokument und "
                                       "wiederholen Sien den Vorgang"),
                        QStringLiteral("Dokument bereits eingebunden"));
        return result;
    }
    result.stored = int(stored.size());
    // The picture beside the chosen file: a convenience, its failure costs nothing
    // stored, and a file of the user's that has the name is never replaced.
    if (copyBeside) {
        for (qsizetype i = 0; i < stored.size(); ++i) {
            // `stored` is filled in page order, so `stored[i]` belongs to `pages[i]`.
            if (!QFileInfo::exists(stored[i]))
                shell::copyFile(pages[std::size_t(i)].picture, stored[i]);
        }
    }
    // Reached only when pages were stored; the duplicate path returns without reopening.
    reopenArchive(session);
    return result;
}

bool isJpegName(const QString& path)
{
    // The suffix is lowered, so "JPG" and "Jpeg" count as JPEG too.
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QStringLiteral("jpg") || ext == QStringLiteral("jpeg");
}

// The file's name reduced to letters and digits; never empty.
QString reducedName(const QString& path)
{
    const QString name = core::KeepAlnum(QFileInfo(path).fileName());
    // The fallback keeps the stored names and "_<n>" numbering from starting with nothing.
    return name.isEmpty() ? QStringLiteral("Dokument") : name;
}

}  // namespace

QString DocumentKey(const QString& reportNumber)
{
    // An empty report gives an empty key, not "DOC" alone.
    return reportNumber.isEmpty() ? QString() : reportNumber + QStringLiteral("DOC");
}

bool ArchivePage::isPicture() const
{
    // Only "jpg" and "JPG" count; an empty extension also counts as a picture, while "jpeg" does
    // not.
    return extension.isEmpty() || extension == QStringLiteral("jpg") || extension == QStringLiteral("JPG");
}

std::vector<ArchivePage> LoadGaDocuments(Session& session, const QString& category)
{
    std::vector<ArchivePage> pages;
    const QString report = core::CurrentReportNumber(session);
    // Without a current report, the list is empty and the archive table is left as it was.
    if (report.isEmpty())
        return pages;
    const QString key = DocumentKey(report);
    const QString caption = report + category;
    auto& db = session.database();
    // COLLATE BINARY makes the caption comparison case-sensitive.
    const QString where = QStringLiteral("Ganummer = ? AND Bildbeschriftung = ? COLLATE BINARY");
    if (!db.exec(QStringLiteral("SELECT 1 FROM tblBilderBLOB2k WHERE ") + where + QStringLiteral(" LIMIT 1"),
                 {key, caption})
             .next()) {
        QSqlQuery last = db.exec(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM tblBilderBLOB2k"));
        // The highest rowid before copying; the catch below deletes every row above it, so a copy
        // that fails partway leaves none of its rows.
        const qint64 before = last.next() ? last.value(0).toLongLong() : 0;
        try {
            // Oldest first, so rows from older databases get the lower rowids and sort first where
            // `BildOrder` and `BildID` tie.
            ForEachPictureDatabase(session, SeriesOrder::OldestFirst, [&](const QString& name) {
                db.exec(db::insertSelectSql(db, name + u'.' + db::kPhotos.sql(), db::kPhotos.sql(), where),
                        {key, caption});
            });
        } catch (...) {
            db.exec(QStringLiteral("DELETE FROM tblBilderBLOB2k WHERE rowid > ?"), {before});
            reopenArchive(session);
            throw;
        }
    }
    Table& rw = session.table(db::kPhotos);
    rw.setFilter(db::Filter::eq(QStringLiteral("Ganummer"), key)
                 && db::Filter::eq(QStringLiteral("Bildbeschriftung"), caption));
    rw.setFiltered(true);
    // The table view is sorted by `BildOrder`; the list returned below has its own order.
    rw.setSort(QStringLiteral("BildOrder"));
    if (rw.isOpen())
        rw.reopen();
    else
        rw.open();

    QSqlQuery q = db.exec(QStringLiteral("SELECT BildID, Ganummer, Bildbeschriftung1, Bildbeschriftung, "
                                         "ImageFileExtension, BildOrder, BildBLOB FROM tblBilderBLOB2k WHERE ")
                              + where + QStringLiteral(" ORDER BY coalesce(BildOrder, 0), BildID, rowid"),
                          {key, caption});
    const db::RowReader r(q);
    const int bildId = r.column(u"BildID"), keyColumn = r.column(u"Ganummer"),
              sourcePath = r.column(u"Bildbeschriftung1"), captionColumn = r.column(u"Bildbeschriftung"),
              extension = r.column(u"ImageFileExtension"), order = r.column(u"BildOrder"),
              bytes = r.column(u"BildBLOB");
    while (q.next()) {
        ArchivePage page;
        page.bildId = q.value(bildId).toInt();
        page.key = q.value(keyColumn).toString();
        page.sourcePath = q.value(sourcePath).toString();
        page.caption = q.value(captionColumn).toString();
        page.extension = q.value(extension).toString();
        page.order = q.value(order).toInt();
        page.bytes = q.value(bytes).toByteArray();
        pages.push_back(std::move(page));
    }
    return pages;
}

AddResult AddDocumentFile(Session& session, const ConverterPlace& converter, ui::Dialogs& dialogs,
                          const QString& path, const QString& category)
{
    const QString report = core::CurrentReportNumber(session);
    // Without a current report or a path, nothing is read and an empty result is returned.
    if (report.isEmpty() || path.isEmpty())
        return {};
    const QFileInfo chosen(path);
    const QDir folder = chosen.absoluteDir();
    const QString name = reducedName(path);
    std::vector<PageFile> pages;
    ConvertedPages converted;  // its pages are read by the store below
    if (isJpegName(path)) {
        QFile file(path);
        QByteArray bytes;
        // A file that cannot be opened leaves `bytes` empty, and it goes through the same check
        // below.
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        try {
            const QSize size = jpeg::readSize(bytes);
            // Decodes at an eighth of the width, never below 1 pixel; a width of 5 gives 0, which
            // becomes 1.
            jpeg::decodeToWidth(bytes, std::max(1, size.width() / 8));  // a damaged file is found here
        } catch (const jpeg::JpegError&) {
            dialogs.message(QStringLiteral("Das Bild \"%1\" kann nicht gelesen werden.").arg(chosen.fileName()),
                            QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
            return {};
        }
        // The stored path is the reduced name with ".jpg" in the chosen file's folder, whatever
        // the original suffix was.
        pages.push_back({path, folder.filePath(name + QStringLiteral(".jpg"))});
    } else {
        const QString listed = name + QStringLiteral(".pdf");
        // The copy beside the chosen file, as the archive has always left it; never over another file.
        if (!QFileInfo::exists(folder.filePath(listed)))
            shell::copyFile(path, folder.filePath(listed));
        converted = ConvertPdfToImages(converter, path, listed, chosen.fileName(), dialogs);
        for (const QString& page : converted.pages())
            pages.push_back({page, folder.filePath(QFileInfo(page).fileName())});
        // A conversion that yields no pages stores nothing.
        if (pages.empty())
            return {};
    }
    return storePages(session, dialogs, report, category, name, pages, true);
}

AddResult ImportCalculationPdfPages(Session& session, const ConverterPlace& converter, ui::Dialogs& dialogs,
                                    const QString& exportFolder, const QString& reportNumber, const QString& category)
{
    if (reportNumber.isEmpty() || exportFolder.isEmpty())
        return {};
    QString pdfFolder;
    // The first subfolder in name order that is called "PDF" in any letter case is used.
    for (const QFileInfo& entry : shell::entriesByName(exportFolder, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.fileName().compare(QStringLiteral("PDF"), Qt::CaseInsensitive) == 0) {
            pdfFolder = entry.absoluteFilePath();
            break;
        }
    }
    if (pdfFolder.isEmpty())
        return {};
    const QFileInfoList files =
        shell::entriesByName(pdfFolder, QDir::Files, {QStringLiteral("calculation*.pdf")});
    if (files.isEmpty())
        return {};
    // Only the first matching file in name order is imported.
    const QFileInfo pdf = files.first();
    const QString listed = reducedName(pdf.fileName()) + QStringLiteral(".pdf");
    std::vector<PageFile> pages;
    // Filed under the path the page had in the shared work folder, as ever, not
    // under the conversion's own folder, which is gone afterwards.
    const ConvertedPages converted = ConvertPdfToImages(converter, pdf.absoluteFilePath(), listed, pdf.fileName(), dialogs);
    const QDir work(converter.workFolder);
    for (const QString& page : converted.pages())
        pages.push_back({page, work.filePath(QFileInfo(page).fileName())});
    if (pages.empty())
        return {};
    // No copy is placed beside the pages, because their folder is the converter's work folder.
    return storePages(session, dialogs, reportNumber, category, reducedName(pdf.fileName()), pages, false);
}

int DeleteDocument(Session& session, const PhotoIdentity& page)
{
    auto& db = session.database();
    int deleted = 0;
    // Runs under an attached lock over every picture database; the count covers only these
    // deletes.
    ForEachPictureDatabase(
        session, SeriesOrder::NewestFirst,
        [&](const QString& name) {
            deleted += db.exec(QStringLiteral("DELETE FROM %1 WHERE %2")
                                   .arg(TableRef{name, db::kPhotos.sql()}.sql(), page.whereSql()),
                               page.values())
                           .numRowsAffected();
        },
        {}, db::Transaction::Lock::Attached);
    // Rows removed from the working copy are not counted in the result.
    db.exec(QStringLiteral("DELETE FROM tblBilderBLOB2k WHERE ") + page.whereSql(), page.values());
    reopenArchive(session);
    return deleted;
}

std::optional<ArchivePage> CurrentArchivePage(Session& session)
{
    const Table& rw = session.table(db::kPhotos);
    // Without a current row, no page is returned.
    if (!rw.hasCurrentRow())
        return std::nullopt;
    ArchivePage page;
    page.bildId = rw.value(QStringLiteral("BildID")).toInt();
    page.key = rw.value(QStringLiteral("Ganummer")).toString();
    page.sourcePath = rw.value(QStringLiteral("Bildbeschriftung1")).toString();
    page.caption = rw.value(QStringLiteral("Bildbeschriftung")).toString();
    page.extension = rw.value(QStringLiteral("ImageFileExtension")).toString();
    page.order = rw.value(QStringLiteral("BildOrder")).toInt();
    page.bytes = rw.value(QStringLiteral("BildBLOB")).toByteArray();
    return page;
}

QString SaveBlobToDruckFile(const QString& appDir, const ArchivePage& page)
{
    // The last segment after either kind of slash, so paths stored on either platform give only
    // the file name.
    const QString name = page.sourcePath.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    // A name that is not a plain file name is refused before any folder or file is made.
    if (!IsPlainFolderName(name))
        throw DbError(QStringLiteral("Der Dateiname \"%1\" ist ungültig.").arg(name));
    const QDir druck(QDir(appDir).filePath(QStringLiteral("Druck")));
    if (!MakeSharedPath(druck.path()))
        throw DbError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(druck.path()));
    const QString target = druck.filePath(name);
    if (!WriteFileWhole(target, page.bytes))
        throw DbError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(target));
    return target;
}

}  // namespace zav::photos
