#include "photoimport.h"

#include "core/baselayout.h"
#include "core/currentreport.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "photos/jpegdata.h"
#include "photos/phototables.h"
#include "photos/picturedb.h"
#include "platform/base/sharedaccess.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>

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

// A file read and looked at before it goes to a worker.
struct Pending {
    std::future<Prepared> result;
    qint64 memory = 0;  // what its decode may need at once, held against the budget
};

QString kindTable(PhotoKind kind)
{
    return kind == PhotoKind::Repair ? db::kRepairPhotos.sql() : db::kAccidentPhotos.sql();
}

// The Word copy: scaled when the photo is wider than Word needs, turned
// upright (one re-encoding) when the photo only carries an EXIF orientation,
// the file's bytes otherwise. Every copy is decoded whole, so a damaged file
// is never stored.
QByteArray wordCopyOf(const QByteArray& original, const jpeg::HeaderInfo& info, int widthForWord)
{
    if (const std::optional<QSize> scaled = WordCopySize(info.size, widthForWord))
        return jpeg::encode(jpeg::decodeScaled(original, *scaled));
    if (info.orientation != 1)
        return jpeg::encode(jpeg::decode(original));
    jpeg::decodeToWidth(original, std::max(1, info.size.width() / 8));
    return original;
}

// The memory a file's preparation needs at its peak, from its header; the
// file's size alone when the header cannot be read (the worker then fails).
qint64 memoryOf(const QByteArray& original, int widthForWord)
{
    try {
        const jpeg::HeaderInfo info = jpeg::readHeaderInfo(original);
        QSize target;
        if (const std::optional<QSize> scaled = WordCopySize(info.size, widthForWord))
            target = *scaled;
        else if (info.orientation == 1)
            target = QSize(std::max(1, info.size.width() / 8), std::max(1, info.size.height() / 8));
        return info.decodeBytes(target) + 2 * original.size();
    } catch (const JpegError&) {
        return original.size();
    }
}

Prepared prepare(const QString& path, const QByteArray& original, bool readable, int widthForWord)
{
    if (!readable)
        throw JpegError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(path));
    Prepared p;
    p.original = original;
    try {
        p.wordCopy = WordCopyOf(original, widthForWord);
    } catch (const JpegError& e) {
        throw JpegError(QStringLiteral("Das Bild \"%1\" kann nicht gelesen werden: %2").arg(path, e.message()));
    }
    return p;
}

bool storedIn(db::Database& db, const TableRef& table, const PhotoIdentity& photo)
{
    return db.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(table.sql(), photo.whereSql()),
                   photo.values())
        .next();
}

// The photos already stored in a picture database other than the newest.
// Nothing writes photos there any more, so this check may run ahead of the
// write; the working table and the newest database are checked inside it.
QStringList storedInOlderDatabases(Session& session, PhotoKind kind, const QString& newest, const QString& key,
                                   const QStringList& files)
{
    QStringList stored;
    auto& db = session.database();
    ForEachPictureDatabase(session, SeriesOrder::NewestFirst, [&](const QString& name) {
        if (name.compare(newest, Qt::CaseInsensitive) == 0)
            return;
        for (const QString& path : files)
            if (!stored.contains(path) && storedIn(db, {name, kindTable(kind)}, PhotoIdentity{key, path, std::nullopt}))
                stored << path;
    });
    return stored;
}

qint64 nextBildId(db::Database& db, const TableRef& table)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT coalesce(max(BildID), 0) + 1 FROM %1").arg(table.sql()));
    return q.next() ? q.value(0).toLongLong() : 1;
}

// One group of photos in one write transaction: the duplicate check and the
// rows, each with its `BildID` given in the insert (the working table's
// number, which the picture-database copy keeps).
class Group {
public:
    Group(Session& session, const QString& newest, PhotoKind kind)
        : m_db(session.database()),
          m_transaction(m_db, {newest}, db::Transaction::Lock::Immediate),
          m_target{newest, kindTable(kind)}
    {
        m_nextCollected = nextBildId(m_db, {QString(), db::kCollectedPhotos.sql()});
        m_nextWorking = nextBildId(m_db, kWorking);
    }

    bool stored(const PhotoIdentity& photo)
    {
        return storedIn(m_db, kWorking, photo) || storedIn(m_db, m_target, photo);
    }

    void store(const QString& key, const QString& path, const Prepared& p)
    {
        m_db.exec(QStringLiteral("INSERT INTO tblBilderUC (BildID, Bildbeschriftung1, Ganummer, BildBLOB) "
                                 "VALUES (?, ?, ?, ?)"),
                  {m_nextCollected++, path, key, p.original});
        // A photo deleted earlier and imported again is no delete any more:
        // its old record must not take the new original.
        m_db.exec(QStringLiteral("DELETE FROM main.tblBilderLoeschung WHERE Ganummer = ? AND "
                                 "Bildbeschriftung1 = ?"),
                  {key, path});
        const qint64 id = m_nextWorking++;
        m_db.exec(QStringLiteral("INSERT INTO temp.tblBilderBLOB2ktmp (BildID, Bildbeschriftung1, Ganummer, BildBLOB) "
                                 "VALUES (?, ?, ?, ?)"),
                  {id, path, key, p.wordCopy});
        m_db.exec(QStringLiteral("INSERT INTO %1 (BildID, Bildbeschriftung1, Ganummer, BildBLOB) VALUES (?, ?, ?, ?)")
                      .arg(m_target.sql()),
                  {id, path, key, p.wordCopy});
    }

    void commit() { m_transaction.commit(); }

private:
    // The window connection's own working table.
    inline static const TableRef kWorking = TableRef::parse(db::kWorkingPhotos.sql());
    db::Database& m_db;
    db::Transaction m_transaction;
    TableRef m_target;
    qint64 m_nextCollected = 1;
    qint64 m_nextWorking = 1;
};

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

QByteArray WordCopyOf(const QByteArray& original, int widthForWord)
{
    return wordCopyOf(original, jpeg::readHeaderInfo(original), widthForWord);
}

ImportResult ImportPhotoFiles(Session& session, PhotoKind kind, const QString& key, const QStringList& files,
                              const ImportProgress& progress, bool skipDuplicates, const ImportGroups& groups)
{
    ImportResult result;
    if (key.isEmpty() || files.isEmpty())
        return result;
    const core::PictureSeries series = core::ReadPictureSeries(session.system());
    const QString newestFile = QDir(session.database().folder()).absoluteFilePath(series.newestFileName());
    if (!series.valid() || !QFileInfo(newestFile).isFile())
        throw DbError(QStringLiteral("Die Bilddatenbank %1 fehlt.").arg(QDir::toNativeSeparators(newestFile)));
    const QString newest = series.newestName();

    QStringList todo = files;
    if (skipDuplicates) {
        result.skipped = storedInOlderDatabases(session, kind, newest, key, files);
        for (const QString& path : std::as_const(result.skipped))
            todo.removeAll(path);
    }

    const int widthForWord = ImageWidthForWord(session);
    // Workers decode and scale ahead while this thread writes in file order.
    // How many run at once is bounded by the cores and by the memory their
    // decodes need together (a progressive photo keeps every coefficient):
    // one file that alone needs more than the budget runs alone.
    const int workers = std::max(1, QThread::idealThreadCount());  // the cores this process may use
    const qsizetype ahead = workers + 1;
    std::deque<Pending> pending;
    qint64 memoryInUse = 0;
    qsizetype next = 0;
    auto launch = [&] {
        while (next < todo.size() && qsizetype(pending.size()) < ahead) {
            const QString path = todo.at(next);
            QFile file(path);
            const bool readable = file.open(QIODevice::ReadOnly);
            QByteArray original = readable ? file.readAll() : QByteArray();
            const qint64 memory = memoryOf(original, widthForWord);
            if (!pending.empty() && memoryInUse + memory > kImportDecodeBudget)
                return;
            ++next;
            memoryInUse += memory;
            pending.push_back({std::async(std::launch::async,
                                          [path, original = std::move(original), readable, widthForWord] {
                                              return prepare(path, original, readable, widthForWord);
                                          }),
                               memory});
        }
    };
    auto take = [&] {
        launch();
        Pending front = std::move(pending.front());
        pending.pop_front();
        try {
            Prepared p = front.result.get();
            memoryInUse -= front.memory;
            launch();
            return p;
        } catch (...) {
            memoryInUse -= front.memory;
            throw;
        }
    };

    // True when the next photo is prepared within `ms` milliseconds.
    auto ready = [&](qint64 ms) {
        launch();
        return pending.front().result.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    };

    const auto finish = [&] {
        for (Pending& f : pending)
            if (f.result.valid())
                f.result.wait();  // nothing runs on after the import has ended
        for (const db::TableName* component : {&db::kWorkingPhotos, &db::kCollectedPhotos}) {
            Table& table = session.table(*component);
            if (table.isOpen())
                table.reopen();
        }
    };
    try {
        qsizetype i = 0;
        while (i < todo.size()) {
            // A group holds the write lock, so it begins with a photo ready and
            // takes the next ones only while they come in time: it ends when
            // the next would take it past the time limit, or at the most photos.
            Prepared p = take();
            Group group(session, newest, kind);
            QElapsedTimer clock;
            clock.start();
            for (int inGroup = 0;; ++inGroup) {
                const qint64 stepStart = clock.elapsed();
                const QString& path = todo.at(i);
                if (skipDuplicates && group.stored(PhotoIdentity{key, path, std::nullopt})) {
                    result.skipped << path;
                } else {
                    group.store(key, path, p);
                    ++result.imported;
                }
                ++i;
                if (progress)
                    progress(int(i * 100 / todo.size()));
                const qint64 left = groups.maxMillis - clock.elapsed() - (clock.elapsed() - stepStart);
                if (i == todo.size() || inGroup + 1 >= groups.maxPhotos || left <= 0 || !ready(left))
                    break;
                try {
                    p = take();
                } catch (const JpegError&) {
                    group.commit();  // the photos before the damaged one stay
                    throw;
                }
            }
            group.commit();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (skipDuplicates) {
        // in the order of the files
        QStringList ordered;
        for (const QString& path : files)
            if (result.skipped.contains(path))
                ordered << path;
        result.skipped = ordered;
    }
    return result;
}

QString ImportCountText(int imported)
{
    return imported == 1 ? QStringLiteral("Es wurde 1 Bild übernommen.")
                         : QStringLiteral("Es wurden %1 Bilder übernommen.").arg(imported);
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
    if (!MakeSharedPath(folder))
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
