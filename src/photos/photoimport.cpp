#include "photoimport.h"

#include "core/baselayout.h"
#include "core/currentreport.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "photos/jpegdata.h"
#include "photos/phototables.h"
#include "photos/picturedb.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

namespace zav::photos {

using core::Session;
using db::DbError;
using db::Table;
using db::TableRef;
using jpeg::JpegError;

namespace {

// A file made ready on a worker: its bytes and the copy for Word.
struct Prepared {
    QByteArray original;
    QByteArray wordCopy;
};

Prepared prepare(const QString& path, int widthForWord)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw JpegError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(path));
    Prepared p;
    p.original = file.readAll();
    try {
        const QSize size = jpeg::readSize(p.original);
        if (const std::optional<QSize> scaled = WordCopySize(size, widthForWord)) {
            p.wordCopy = jpeg::encode(jpeg::decodeScaled(p.original, *scaled));
        } else {
            // Kept as it is, but a damaged file must not be stored: a small
            // decode reads the whole stream.
            jpeg::decodeToWidth(p.original, std::max(1, size.width() / 8));
            p.wordCopy = p.original;
        }
    } catch (const JpegError& e) {
        throw JpegError(QStringLiteral("Das Bild \"%1\" kann nicht gelesen werden: %2").arg(path, e.message()));
    }
    return p;
}

bool storedAnywhere(Session& session, PhotoKind kind, const PhotoIdentity& photo)
{
    auto& db = session.database();
    if (db.exec(QStringLiteral("SELECT 1 FROM tblBilderBLOB2ktmp WHERE ") + photo.whereSql(), photo.values()).next())
        return true;
    const QString table = kind == PhotoKind::Repair ? QStringLiteral("tblBilderReparatur")
                                                     : QStringLiteral("tblBilderBLOB2ktmp");
    bool found = false;
    ForEachPictureDatabase(session, SeriesOrder::NewestFirst, [&](const QString& name) {
        if (!found)
            found = db.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(TableRef{name, table}.sql(), photo.whereSql()),
                            photo.values())
                        .next();
    });
    return found;
}

void store(Session& session, const QString& newest, const QString& target, const QString& key, const QString& path,
           const Prepared& p)
{
    auto& db = session.database();
    db::Transaction transaction(db, {newest});
    db.exec(QStringLiteral("INSERT INTO tblBilderUC (Bildbeschriftung1, Ganummer, BildBLOB) VALUES (?, ?, ?)"),
            {path, key, p.original});
    QSqlQuery row = db.exec(
        QStringLiteral("INSERT INTO tblBilderBLOB2ktmp (Bildbeschriftung1, Ganummer, BildBLOB) VALUES (?, ?, ?)"),
        {path, key, p.wordCopy});
    const QVariant rowId = row.lastInsertId();
    db.exec(db::insertSelectSql(db, QStringLiteral("tblBilderBLOB2ktmp"), newest + u'.' + target,
                                QStringLiteral("rowid = ?")),
            {rowId});
    transaction.commit();
}

}  // namespace

int ImageWidthForWord(Session& session)
{
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'IMG_WIDTH_FOR_WORD' ORDER BY rowid LIMIT 1"));
    return q.next() ? q.value(0).toInt() : 0;
}

std::optional<QSize> WordCopySize(QSize size, int widthForWord)
{
    if (widthForWord <= 0 || size.width() <= 0)
        return std::nullopt;
    const int factor = size.width() / widthForWord;
    if (factor <= 1)
        return std::nullopt;
    return QSize(size.width() / factor, std::max(1, size.height() / factor));
}

ImportResult ImportPhotoFiles(Session& session, PhotoKind kind, const QString& key, const QStringList& files,
                              const ImportProgress& progress, bool skipDuplicates)
{
    ImportResult result;
    if (key.isEmpty() || files.isEmpty())
        return result;
    const core::PictureSeries series = core::ReadPictureSeries(session.system());
    const QString newestFile = QDir(session.database().folder()).absoluteFilePath(series.newestFileName());
    if (!series.valid() || !QFileInfo(newestFile).isFile())
        throw DbError(QStringLiteral("Die Bilddatenbank %1 fehlt.").arg(QDir::toNativeSeparators(newestFile)));
    const QString newest = series.newestName();
    const QString target = kind == PhotoKind::Repair ? QStringLiteral("tblBilderReparatur")
                                                      : QStringLiteral("tblBilderBLOB2ktmp");

    QStringList todo;
    for (const QString& path : files) {
        if (skipDuplicates && storedAnywhere(session, kind, PhotoIdentity{key, path, std::nullopt}))
            result.skipped << path;
        else
            todo << path;
    }

    const int widthForWord = ImageWidthForWord(session);
    // Workers decode and scale ahead; this thread writes in file order. The
    // window ahead is bounded so that memory stays a few photos per core.
    const int workers = std::max(1, int(std::thread::hardware_concurrency()));
    const qsizetype ahead = workers + 1;
    std::deque<std::future<Prepared>> pending;
    qsizetype next = 0;
    auto launch = [&] {
        while (next < todo.size() && qsizetype(pending.size()) < ahead) {
            const QString path = todo.at(next++);
            pending.push_back(std::async(std::launch::async, [path, widthForWord] { return prepare(path, widthForWord); }));
        }
    };
    try {
        for (qsizetype i = 0; i < todo.size(); ++i) {
            launch();
            Prepared p = pending.front().get();
            pending.pop_front();
            launch();
            store(session, newest, target, key, todo.at(i), p);
            ++result.imported;
            if (progress)
                progress(int((i + 1) * 100 / todo.size()));
        }
    } catch (...) {
        for (auto& f : pending)
            if (f.valid())
                f.wait();  // nothing runs on after the import has ended
        Table& working = session.table(QStringLiteral("TblBilderTmp"));
        if (working.isOpen())
            working.reopen();
        throw;
    }
    for (const QString& component : {QStringLiteral("TblBilderTmp"), QStringLiteral("tblBilderUC")}) {
        Table& table = session.table(component);
        if (table.isOpen())
            table.reopen();
    }
    return result;
}

QStringList Sd3PhotoFiles(const QString& exportFolder)
{
    const QString folder = core::FindSubfolder(exportFolder, QStringLiteral("Static"));
    if (folder.isEmpty())
        return {};
    QStringList paths;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (info.suffix().compare(QStringLiteral("jpg"), Qt::CaseInsensitive) == 0)
            paths << info.absoluteFilePath();
    return paths;
}

bool IsPlainReportNumber(const QString& reportNumber)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return plain.match(reportNumber).hasMatch();
}

QString PrintFolder(const QString& appDir, PhotoKind kind)
{
    return QDir(appDir).filePath(kind == PhotoKind::Repair ? QStringLiteral("Druck/RB") : QStringLiteral("Druck/UB"));
}

int ExportPhotos(Session& session, PhotoKind kind, bool sortByOrder, const QString& folder)
{
    const QString report = core::CurrentReportNumber(session);
    if (report.isEmpty())
        return 0;
    if (!IsPlainReportNumber(report))
        throw DbError(QStringLiteral("Die Gutachtennummer \"%1\" kann nicht Teil eines Dateinamens sein.").arg(report));
    const PhotoSet set = LoadPhotoSet(session, kind, sortByOrder);
    if (set.rows.empty())
        return 0;
    if (!QDir().mkpath(folder))
        throw JpegError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(folder));
    const QString prefix = (kind == PhotoKind::Repair ? QStringLiteral("Reparaturbild-") : QStringLiteral("Unfallbild-"))
                           + report;
    const QDir dir(folder);
    auto fileName = [&](qsizetype n) { return dir.filePath(prefix + QString::number(n) + QStringLiteral(".jpg")); };
    // A longer export before left pictures numbered beyond this one's.
    for (qsizetype n = qsizetype(set.rows.size()); QFile::exists(fileName(n)); ++n)
        QFile::remove(fileName(n));
    for (qsizetype n = 0; n < qsizetype(set.rows.size()); ++n) {
        JpegPhoto photo;
        photo.bytes = set.rows[size_t(n)].bytes;
        photo.saveToFile(fileName(n));
    }
    return int(set.rows.size());
}

}  // namespace zav::photos
