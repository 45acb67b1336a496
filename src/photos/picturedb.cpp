#include "picturedb.h"

#include "core/baselayout.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "platform/base/ownfiles.h"
#include "platform/base/sharedaccess.h"
#include "platform/db/database.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>

namespace zav::photos {

using core::Session;
using db::Database;
using db::DbError;

namespace {

const QString kRollOverCaption = QStringLiteral("Bilder-Datenbank");

// The tables every picture database holds.
const QStringList& photoTables()
{
    static const QStringList tables{db::kPhotos.sql(), db::kAccidentPhotos.sql(),
                                    db::kRepairPhotos.sql(), db::kCollectedPhotos.sql()};
    return tables;
}

core::PictureSeries checkedSeries(Session& session)
{
    const core::PictureSeries series = core::ReadPictureSeries(session.system());
    if (!series.valid())
        throw DbError(QStringLiteral("Der Eintrag \"DBPIC\" der Konfiguration nennt keinen gültigen Namen für die "
                                     "Bilder-Datenbanken: \"%1\".")
                          .arg(series.baseName));
    return series;
}

// What lies at the place of the next picture database.
enum class NextFile {
    Missing,
    Empty,       // a database without a single row (or a file of 0 bytes)
    HoldsPhotos, // a picture database with rows
    Foreign,     // not readable as a database, or rows but not the photo tables
};

NextFile inspectNextFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return NextFile::Missing;
    if (!info.isFile())
        return NextFile::Foreign;
    try {
        Database file(path);
        QStringList tables;
        QSqlQuery list = file.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (list.next()) {
            const QString name = list.value(0).toString();
            if (!name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive))
                tables << name;
        }
        list = QSqlQuery();
        const bool holdsRows = std::any_of(tables.cbegin(), tables.cend(), [&](const QString& table) {
            QSqlQuery q = file.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(db::quoteIdentifier(table)));
            return q.next() && q.value(0).toBool();
        });
        if (!holdsRows)
            return NextFile::Empty;
        const bool isPictureDb = std::all_of(photoTables().cbegin(), photoTables().cend(), [&](const QString& table) {
            return tables.contains(table, Qt::CaseInsensitive);
        });
        return isPictureDb ? NextFile::HoldsPhotos : NextFile::Foreign;
    } catch (const DbError&) {
        return NextFile::Foreign;
    }
}

// The main database beside a picture database: the model of its access.
QString mainDatabaseBeside(const QString& file)
{
    return QDir(QFileInfo(file).absolutePath()).filePath(core::kMainDatabaseName);
}

// Copies the template over `target`. The copy is made under a temporary name
// of the program's own first, so a failed copy leaves no half file and no
// other program (another account's too) can foresee the name; it takes
// ga.mdb's group and modes, so that every account of the base can store
// photos in it. False when it failed.
bool copyTemplate(const QString& templatePath, const QString& target)
{
    OwnTempFile part(QFileInfo(target).absolutePath(), QFileInfo(target).fileName(), TempUse::Database);
    if (!part.isValid() || !CopyFileTo(templatePath, part.path()))
        return false;
    // A template in WAL mode would make the copy WAL too; the opening sets
    // the rollback journal while no other program can see the file.
    try {
        const Database copy(part.path());
    } catch (const DbError&) {
        return false;
    }
    TakeAccessOf(part.path(), mainDatabaseBeside(target), 0666);
    return RenameIntoPlace(part, target, true) == 0 && QFileInfo(target).isFile();
}

const QString kNoTemplateText = QStringLiteral("Bilder - Default-Datenbank nicht gefunden !");
const QString kNoTemplateCaption = QStringLiteral("Bilder können nicht gespeichert werden");

}  // namespace

QString GetPicDBName(Session& session, bool withNumber)
{
    const core::PictureSeries series = core::ReadPictureSeries(session.system());
    return withNumber ? series.newestName() : series.baseName;
}

QStringList ExistingPictureDatabases(Session& session)
{
    return ExistingPictureDatabases(checkedSeries(session), session.DbDir);
}

QStringList ExistingPictureDatabases(const core::PictureSeries& series, const QString& dbDir)
{
    const QDir folder(dbDir);
    QStringList names;
    for (int n = 0; n <= series.newest; ++n) {
        if (QFileInfo(folder.filePath(series.fileName(n))).isFile())
            names << series.name(n);
    }
    return names;
}

QList<QStringList> PictureDatabaseBatches(Session& session, SeriesOrder order)
{
    return PictureDatabaseBatches(ExistingPictureDatabases(session), order);
}

QList<QStringList> PictureDatabaseBatches(QStringList names, SeriesOrder order)
{
    if (order == SeriesOrder::NewestFirst)
        std::reverse(names.begin(), names.end());
    QList<QStringList> batches;
    for (qsizetype start = 0; start < names.size(); start += Database::kMaxAttached)
        batches << names.mid(start, Database::kMaxAttached);
    return batches;
}

void ForEachPictureDatabase(Session& session, SeriesOrder order, const std::function<void(const QString& name)>& work,
                            const std::function<void()>& endOfBatch, db::Transaction::Lock lock)
{
    Database& db = session.database();
    for (const QStringList& batch : PictureDatabaseBatches(session, order)) {
        // SQLite attaches outside a transaction only.
        for (const QString& name : batch)
            db.attach(name, batch);
        // A batch that writes takes the write locks of its files (and, with
        // Immediate, ga.mdb's first) before it reads.
        db::Transaction transaction(db, lock == db::Transaction::Lock::Deferred ? QStringList() : batch, lock);
        for (const QString& name : batch)
            work(name);
        if (endOfBatch)
            endOfBatch();
        transaction.commit();
    }
}

void RollOverPicDB(Session& session)
{
    auto& uni = session.system();
    const core::PictureSeries series = core::ReadPictureSeries(uni);
    const QDir dbDir(session.DbDir);

    const QFileInfo current(dbDir.filePath(series.newestFileName()));
    // The name comes from the configuration: with a folder part it could lead
    // out of the database folder.
    if (!series.valid() || !current.isFile()) {
        session.dialogs().message(QStringLiteral("Bilder - Datenbank nicht gefunden !"),
                                  QStringLiteral("Fehler bei der Initialisierung"), ui::Buttons::Ok);
        session.exit(1);
    }
    if (current.size() <= kPicDbRollOverSize)
        return;

    const int next = series.newest + 1;
    const QString nextName = series.fileName(next);
    const QString nextPath = dbDir.filePath(nextName);
    const QString stayText = QStringLiteral(" Neue Bilder werden weiter in \"%1\" gespeichert.").arg(current.fileName());
    // Nothing may hold the file open while it is looked at or replaced.
    session.database().detach(series.name(next));

    switch (inspectNextFile(nextPath)) {
    case NextFile::HoldsPhotos:
        // Its photos would be lost under the template: it goes on as the newest.
        core::SetSystemIntByFeld(uni, QStringLiteral("DBPIC"), next);
        session.dialogs().message(QStringLiteral("Die Bilder-Datenbank \"%1\" ist bereits vorhanden und enthält "
                                                 "Bilder. Sie wird nicht überschrieben und ist ab jetzt die neueste "
                                                 "Bilder-Datenbank.")
                                      .arg(nextName),
                                  kRollOverCaption, ui::Buttons::Ok);
        return;
    case NextFile::Foreign:
        session.dialogs().message(QStringLiteral("Die vorhandene Datei \"%1\" kann nicht als Bilder-Datenbank "
                                                 "gelesen werden und bleibt unverändert.")
                                          .arg(nextName)
                                      + stayText,
                                  kRollOverCaption, ui::Buttons::Ok);
        return;
    case NextFile::Missing:
    case NextFile::Empty:
        break;
    }

    const QString templatePath = core::PictureTemplateFile(session.DbDir);
    if (!QFileInfo(templatePath).isFile()) {
        session.dialogs().message(kNoTemplateText, kNoTemplateCaption, ui::Buttons::Ok);
        return;
    }
    if (!copyTemplate(templatePath, nextPath)) {
        session.dialogs().message(
            QStringLiteral("Die neue Bilder-Datenbank \"%1\" kann nicht angelegt werden.").arg(nextName) + stayText,
            kRollOverCaption, ui::Buttons::Ok);
        return;
    }
    core::SetSystemIntByFeld(uni, QStringLiteral("DBPIC"), next);
}

bool OfferEmptyPictureDatabase(Session& session, const QString& file)
{
    ui::Dialogs& dialogs = session.dialogs();
    const QFileInfo info(file);
    const QString name = info.fileName();
    const QString templateName = QFileInfo(core::PictureTemplateFile(info.absolutePath())).fileName();
    if (dialogs.message(QStringLiteral("Die Bilddatenbank %1 fehlt.\n\nSie kann jetzt leer aus %2 angelegt werden; "
                                       "die Gutachten bleiben erhalten, die Fotos, die in ihr lagen, fehlen dann "
                                       "aber. Mit „Nein“ bleibt alles unverändert: %3\n\nLeere Bilddatenbank "
                                       "jetzt anlegen ?")
                            .arg(QDir::toNativeSeparators(info.absoluteFilePath()), templateName,
                                 core::RestoreOrChooseBranchText(name)),
                        core::kConnectionErrorCaption, ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;

    const QString templatePath = core::PictureTemplateFile(info.absolutePath());
    if (!QFileInfo(templatePath).isFile()) {
        dialogs.message(kNoTemplateText
                            + QStringLiteral("\n\nDie leere Vorlage %1 fehlt ebenfalls. ")
                                  .arg(QDir::toNativeSeparators(templatePath))
                            + core::RestoreOrChooseBranchText(name + QStringLiteral(" oder ") + templateName),
                        kNoTemplateCaption, ui::Buttons::Ok);
        return false;
    }
    const shell::NewFileResult made =
        shell::copyToNewFile(templatePath, info.absoluteFilePath(), mainDatabaseBeside(info.absoluteFilePath()));
    if (made.outcome == shell::NewFile::Failed) {
        dialogs.message(QStringLiteral("Die Bilddatenbank %1 kann nicht angelegt werden. %2\n\n")
                                .arg(QDir::toNativeSeparators(info.absoluteFilePath()), made.error)
                            + core::RestoreOrChooseBranchText(name),
                        core::kConnectionErrorCaption, ui::Buttons::Ok);
        return false;
    }
    return true;
}

}  // namespace zav::photos
