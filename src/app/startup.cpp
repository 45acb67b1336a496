#include "startup.h"

#include "core/filehelpers.h"
#include "app/dbrepair.h"
#include "app/login.h"
#include "calcimport/lineimport.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "casefile/reportrecord.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "documents/templatemap.h"
#include "mail/mailtemplates.h"
#include "photos/picturedb.h"
#include "photos/phototables.h"
#include "platform/base/ownfiles.h"
#include "platform/db/database.h"
#include "platform/db/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zav::app {

using namespace zav::core;

using zav::db::DbError;
using zav::db::Filter;
using zav::db::Table;

namespace {

// The base name of a file or folder from the configuration, without any
// folder part: only that may be joined to a folder of ours.
QString plainName(const QString& name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString plain = name.mid(cut + 1);
    return plain == QStringLiteral("..") || plain == QStringLiteral(".") ? QString() : plain;
}

QString downloadsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir(QDir::homePath()).filePath(QStringLiteral("Downloads"));
    return QDir::toNativeSeparators(folder);
}

// What to do about a database file the start refused, after the message that
// names the file and the cause.
QString nextStepText(const db::DbFileError& refused, bool mainDatabase)
{
    const QFileInfo file(refused.file());
    const QString again = QStringLiteral("wählen Sie die Filiale dann erneut.");
    switch (refused.problem()) {
    case db::FileProblem::ReadOnly:
        return QStringLiteral("Das Programm muss die Datei und ihren Ordner %1 beschreiben dürfen. Lassen Sie Ihrem "
                              "Benutzer dieses Recht einrichten und ")
                   .arg(QDir::toNativeSeparators(file.absolutePath()))
               + again;
    case db::FileProblem::FolderReadOnly:
        return QStringLiteral("Das Programm muss den Ordner %1 beschreiben dürfen. Lassen Sie Ihrem Benutzer dieses "
                              "Recht einrichten und ")
                   .arg(QDir::toNativeSeparators(file.absolutePath()))
               + again;
    case db::FileProblem::Locked:
        return QStringLiteral("Warten Sie, bis das andere Programm seine Arbeit beendet hat, oder beenden Sie es, und ")
               + again;
    case db::FileProblem::Foreign:
        return QStringLiteral("Prüfen Sie, ob im Ordner %1 die richtige Datei liegt. ")
                   .arg(QDir::toNativeSeparators(file.absolutePath()))
               + RestoreOrChooseBranchText(file.fileName());
    case db::FileProblem::Empty:
        return QStringLiteral("Sie enthält nichts, was sich reparieren ließe. ")
               + RestoreOrChooseBranchText(file.fileName());
    case db::FileProblem::Damaged:
        if (!mainDatabase)
            return QStringLiteral("Die Gutachten in %1 sind davon nicht betroffen. ").arg(kMainDatabaseName)
                   + RestoreOrChooseBranchText(file.fileName());
        break;
    case db::FileProblem::Missing:
    case db::FileProblem::NotAFile:
        break;
    }
    return RestoreOrChooseBranchText(file.fileName());
}

}  // namespace

QString RefusedDatabaseText(const db::DbFileError& refused, bool mainDatabase)
{
    return refused.message() + QStringLiteral("\n\n") + nextStepText(refused, mainDatabase);
}

QString UnknownBranchText(const QString& dbDir)
{
    return QStringLiteral("Unbekannte Filiale !\n\nIm Ordner %1 liegt keine Datenbank %2. ")
               .arg(QDir::toNativeSeparators(dbDir), kMainDatabaseName)
           + RestoreOrChooseBranchText(kMainDatabaseName);
}

QString ReadInitValue(const QString& path, const QString& key)
{
    QString joined;
    const QStringList lines = ReadTextLinesSkipComments(path, joined);
    for (const QString& line : lines) {
        if (TextBetweenDelimiterSets(line, QStringLiteral("["), QStringLiteral("]")) == key)
            return TextBetweenDelimiterSets(line, QStringLiteral("{"), QStringLiteral("}"));
    }
    return {};
}

QString BaseFolder(const QString& appDir, ui::Dialogs& dialogs)
{
    const QString ownFolder = QDir::cleanPath(appDir);
    const QString initFile = QDir(appDir).filePath(kInitFileName);
    if (!QFileInfo::exists(initFile))
        return ownFolder;

    const auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    QString problem;
    QString nextStep = QStringLiteral("\nNennen Sie dort unter ZAV_NetPath eine vorhandene Datei im Basisordner und "
                                      "starten Sie das Programm neu.");
    QString netPath;
    if (QFile file(initFile); !QFileInfo(initFile).isFile() || !file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(native(initFile));
        nextStep = QFileInfo(initFile).isDir()
                       ? QStringLiteral("\nAn ihrer Stelle liegt ein Ordner: ersetzen Sie ihn durch die Datei und "
                                        "starten Sie das Programm neu.")
                       : QStringLiteral("\nGeben Sie Ihrem Benutzer das Recht, die Datei zu lesen, und starten Sie "
                                        "das Programm neu.");
    } else {
        netPath = ReadInitValue(initFile, QStringLiteral("ZAV_NetPath"));
        const QFileInfo named(netPath);
        if (netPath.isEmpty())
            return ownFolder;
        if (named.isFile())
            return QDir::cleanPath(named.absolutePath());
        problem = named.isDir() ? QStringLiteral("Die Datei %1 nennt mit %2 einen Ordner statt einer Datei.")
                                      .arg(native(initFile), native(netPath))
                                : QStringLiteral("Die Datei %1 nennt die Datei %2, die es nicht gibt.")
                                      .arg(native(initFile), native(netPath));
    }
    dialogs.message(problem + QStringLiteral("\nEs wird der Programmordner %1 verwendet.").arg(native(ownFolder))
                        + nextStep,
                    QStringLiteral("Fehler bei der Initialisierung"), ui::Buttons::Ok);
    return ownFolder;
}

QStringList SubfolderNames(const QString& path, ui::Dialogs& dialogs)
{
    if (!IsDirectory(path)) {
        dialogs.message(QStringLiteral("Dir2ComboBox: Pfad nicht gefunden !"), QDir::toNativeSeparators(path),
                        ui::Buttons::Ok);
        return {};
    }
    const QDir folder(path);
    return ListDirEntries(path, [&folder](const QString& name) { return IsDirectory(folder.filePath(name)); });
}

QStringList ListBranches(Session& session)
{
    ui::Dialogs& dialogs = session.dialogs();
    for (;;) {
        const QString root = session.layout().databasesRoot();
        session.MainDbFile = root;
        session.GlobalPaths.PicDbDir = root;
        if (IsDirectory(root))
            return SubfolderNames(root, dialogs);
        const QString base = QDir::toNativeSeparators(session.BaseDir);
        const ui::Answer answer = dialogs.message(
            QStringLiteral("Dir2ComboBox: Pfad nicht gefunden !\n\nIm Basisordner %1 fehlt der Ordner \"DB\" mit den "
                           "Filialen. Wählen Sie den Basisordner, in dem er liegt; damit er auch beim nächsten Start "
                           "gilt, nennen Sie in %2 unter ZAV_NetPath eine Datei dieses Ordners. Mit „Nein“ wird das "
                           "Programm beendet.\n\nAnderen Basisordner wählen ?")
                .arg(base, QDir::toNativeSeparators(QDir(session.AppDir).filePath(kInitFileName))),
            QDir::toNativeSeparators(root), ui::Buttons::YesNo);
        if (answer != ui::Answer::Yes)
            session.exit(kExitNoBaseFolder);
        const QString chosen = dialogs.chooseFolder(kChooseBaseFolderCaption, session.BaseDir);
        if (!chosen.isEmpty())
            session.BaseDir = QDir::cleanPath(chosen);
    }
}

QStringList DocumentCategoryList()
{
    QStringList categories = {
        QStringLiteral("SD2-Reparaturkalkulation"),
        QStringLiteral("SD3-Reparaturkalkulation"),
        QStringLiteral("Gebrauchtfahrzeugbewertung-Marktrecherche"),
        QStringLiteral("SD2-DAT-Gebrauchtfahrzeugbewertung"),
        QStringLiteral("SD3-DAT-Gebrauchtfahrzeugbewertung"),
        QStringLiteral("WBW-Aktuelle Angebote"),
        QStringLiteral("Merkantile Wertminderung"),
        QStringLiteral("Restwertboerse"),
        QStringLiteral("Sonstige Kosten"),
    };
    for (int i = 1; i <= 8; ++i)
        categories << QStringLiteral("User%1").arg(i);
    categories << QStringLiteral("Bilder (neu) laden und einbinden");
    return categories;
}

ChoiceLists FixedChoiceLists()
{
    ChoiceLists lists;
    for (int status = 0; status < casefile::ReportStatusCount; ++status)
        lists.reportStates << casefile::ReportStatusText(status);
    lists.emailTextCategories = mail::EmailTextCategories();
    lists.historyDocTypes = {QStringLiteral("Emailversand"), QStringLiteral("Mahnung"),
                             QStringLiteral("Stellungnahme"), QStringLiteral("Sonstiges")};
    lists.pictureCategories = DocumentCategoryList();
    lists.pictureCategories.removeLast();
    lists.addressees = {QStringLiteral("Anwalt"), QStringLiteral("Versicherung"), QStringLiteral("Halter"),
                        QStringLiteral("Sonstige Adresse")};
    return lists;
}

QStringList NameValueItems(const QStringList& texts)
{
    QStringList items;
    items.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        items << QString::number(i) + u'=' + texts[i];
    return items;
}

QString BuildStamp()
{
    // __DATE__ pads a one-digit day with a blank ("Dec  4 2025").
    QString date = QString::fromLatin1(__DATE__);
    if (date.size() > 4 && date[4] == u' ')
        date[4] = u'0';
    return QStringLiteral("Build from ") + date + QStringLiteral(", ") + QString::fromLatin1(__TIME__)
           + QStringLiteral(".");
}

namespace {

// The steps after the connect, from building the pages to the emptied
// residual-value photo table.
void finishStart(Session& session, StartupView& view, const BaseLayout& layout)
{
    Table& uni = session.system();

    view.buildPages();
    view.applyModuleConfig();
    view.DataChangedHook();
    session.table(db::kCustomers).first();
    session.table(db::kReports).first();
    view.hideAdminTab();

    // The lists are set, not appended to, so a second start in one run does
    // not repeat their items.
    session.documents.DocumentCategories = DocumentCategoryList();
    session.documents.WordUpdateFlags = QString(session.documents.DocumentCategories.size(), u'0');
    view.setChoiceLists(FixedChoiceLists());

    view.readSystemTypList();
    view.centreImportPanels();
    view.setWordTemplates(documents::GetWordTemplateMap(session).keys());
    view.setBuildStamp(BuildStamp());

    CreateFirstUser(session);
    LoginUser(session);
    view.showUser(UserLabelText(session), session.CurrentUserLevel);
    view.showPages();
    // The report the grid stands on is the one the user works on, from now
    // on whatever moves the grid.
    core::FollowReportRow(session);
    StandOnTheReportsCustomer(session);

    const QString logo =
        plainName(GetSystemText(uni, Filter::eq(QStringLiteral("Feld"), QStringLiteral("UserDocLogo")),
                                QStringLiteral("WertMemo")));
    if (!logo.isEmpty()) {
        const QString scaled = QDir(layout.templateFolder()).filePath(QStringLiteral("Scaled_") + logo);
        if (QFileInfo(scaled).isFile())
            view.setLogo(scaled);
    }

    view.setWaitNoticeVisible(false);

    Table& reports = session.table(db::kReports);
    if (!reports.isOpen())
        reports.open();
    QStringList columns;
    const auto& fields = reports.fields();
    for (int i = 0; i + 1 < fields.size(); ++i)
        columns << fields[i].name;
    view.setReportColumns(columns);

    if (!uni.isOpen())
        uni.open();
    SetFilterAndCount(uni, Filter::eq(QStringLiteral("Typ"), QStringLiteral("Benutzer-Konfiguration-Firma")));
    QStringList felder;
    QStringList werte;
    for (uni.first(); !uni.eof(); uni.next()) {
        felder << FieldText(uni, QStringLiteral("Feld"));
        werte << FieldText(uni, QStringLiteral("WertText"));
    }
    view.setCompanyRows(felder, werte);

    SqlCommand(session, QStringLiteral("DELETE FROM tblBilderBLOB2k"));
    ReopenAdoTable(session.table(db::kPhotos));
}

}  // namespace

bool StartSession(Session& session, StartupView& view, const QString& branch, const QString& year)
{
    ui::Dialogs& dialogs = session.dialogs();

    // 1. The database folder and its files.
    const BaseLayout layout = session.layout();
    session.SetDatabaseFolder(layout.databaseFolder(branch, year));

    view.setWaitNoticeVisible(true);

    // Until the pages are built nothing holds the session's tables: a branch
    // that cannot be started is let go again, and the user may choose another.
    const auto refuse = [&](const QString& text, const QString& caption) {
        view.setWaitNoticeVisible(false);
        session.Disconnect();
        dialogs.message(text, caption, ui::Buttons::Ok);
        return false;
    };

    // The same refusal without a message, when a question said what else can be done.
    const auto leave = [&] {
        view.setWaitNoticeVisible(false);
        session.Disconnect();
        return false;
    };

    if (!QFileInfo(session.MainDbFile).isFile())
        return refuse(UnknownBranchText(session.DbDir), QStringLiteral("Fehler bei der Anmeldung"));

    // A damaged main database and a missing picture database are offered their
    // remedy once; after it the connect is tried again.
    bool repairOffered = false;
    bool pictureOffered = false;
    for (;;) {
        try {
            session.ConnectDatabase(Session::Refused::Throw);
            SetSystemEntry(session.system(), QStringLiteral("SD3_Export_Pfad"),
                           QStringLiteral("Benutzer-Konfiguration-DAT"), downloadsFolder(), false, WertTextColumn);
            photos::RollOverPicDB(session);
            break;
        } catch (const MissingPictureDatabase& e) {
            if (pictureOffered)
                return refuse(e.message() + QStringLiteral("\n\n")
                                  + RestoreOrChooseBranchText(QFileInfo(e.file()).fileName()),
                              kConnectionErrorCaption);
            pictureOffered = true;
            view.setWaitNoticeVisible(false);
            if (!photos::OfferEmptyPictureDatabase(session, e.file()))
                return leave();
            view.setWaitNoticeVisible(true);
        } catch (const db::DbFileError& e) {
            const bool mainDatabase = QFileInfo(e.file()) == QFileInfo(session.MainDbFile);
            if (mainDatabase && e.problem() == db::FileProblem::Damaged && !repairOffered) {
                repairOffered = true;
                // Nothing of this program may hold the file while it is replaced.
                session.Disconnect();
                view.setWaitNoticeVisible(false);
                if (!OfferRepairOfDamagedDatabase(dialogs, session.MainDbFile, e.message()))
                    return leave();
                view.setWaitNoticeVisible(true);
                continue;
            }
            return refuse(RefusedDatabaseText(e, mainDatabase), kConnectionErrorCaption);
        } catch (const DbError& e) {
            // Damage that a step after the tables' opening read.
            if (!repairOffered && MainDatabaseDamaged(session, e.message())) {
                repairOffered = true;
                session.Disconnect();
                view.setWaitNoticeVisible(false);
                if (!OfferRepairOfDamagedDatabase(
                        dialogs, session.MainDbFile,
                        e.message() + QStringLiteral("\n\n")
                            + db::DbFileError::text(db::FileProblem::Damaged, session.MainDbFile)))
                    return leave();
                view.setWaitNoticeVisible(true);
                continue;
            }
            return refuse(e.message(), kConnectionErrorCaption);
        }
    }

    // What killed programs left: a repair's files beside the database (from
    // any workstation), an upgrade's work folder (from this machine).
    RemoveOwnLeftovers(session.DbDir);
    RemoveOwnLeftovers(QDir::tempPath());

    // An import that ended between its commit and its export's move left the
    // export behind. A failure here is no reason not to start: the next
    // import tries again before it lists the exports.
    try {
        calcimport::FinishPendingExportMoves(session);
    } catch (const DbError&) {
    }
    // From here the pages are bound to the session's tables, so there is no
    // way back to the chooser: a failure ends the program. Damage of ga.mdb
    // that only a read of a table met is offered its repair once, through
    // the connected session; after it the steps run again.
    for (;;) {
        QString failure;
        try {
            finishStart(session, view, layout);
            break;
        } catch (const std::exception& e) {
            view.setWaitNoticeVisible(false);
            const auto* own = dynamic_cast<const zav::Error*>(&e);
            failure = own ? own->message() : QString::fromUtf8(e.what());
        }
        if (!repairOffered && MainDatabaseDamaged(session, failure)) {
            repairOffered = true;
            if (OfferRepairOfSessionDatabase(session, failure,
                                             QStringLiteral("bleibt die Datei unverändert, und das Programm wird "
                                                            "beendet. ")
                                                 + RestoreOrChooseBranchText(kMainDatabaseName))) {
                view.setWaitNoticeVisible(true);
                continue;
            }
            session.exit(kExitStartFailed);
        }
        dialogs.error(failure);
        session.exit(kExitStartFailed);
    }
    // The originals of photos whose delete was recorded but ended before they
    // went go now, through their records only, on a thread and a connection
    // of their own: with secure delete each one's commit writes its megabytes
    // zeroed and journaled, and neither the start nor the window waits for
    // that. A failure here stops no start: the next start tries again.
    try {
        photos::RemoveDeletedOriginalsInBackground(session);
    } catch (const std::exception&) {
    }
    return true;
}

void StandOnTheReportsCustomer(Session& session)
{
    Table& customers = session.table(db::kCustomers);
    if (session.CurrentKundenNr != 0 && customers.isOpen())
        customers.locate(QStringLiteral("KundenNr"), session.CurrentKundenNr);
}

}  // namespace zav::app
