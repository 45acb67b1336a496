#pragma once

// From the program's start to a logged-in user: the init file `zav_init.txt`
// next to the executable, the base folder, the branch and year folders below
// its folder "DB", and StartSession, which turns the chosen branch and year
// into a connected session with a logged-in user.
//
// Order of use: BaseFolder(appDir) -> session.BaseDir; SubfolderNames of
// "<base>/DB" for the branches and of a branch folder for its years; then
// StartSession with the choice. Every path comes from session.layout().

#include <QMap>
#include <QString>
#include <QStringList>

namespace zav::ui {
class Dialogs;
}

namespace zav::core {
class Session;
}  // namespace zav::core

namespace zav::db {
class DbFileError;
}  // namespace zav::db

namespace zav::app {

using core::Session;

// The init file's name; it lies in the executable's folder and is only read.
inline const QString kInitFileName = QStringLiteral("zav_init.txt");

// The value of the first line of the init file whose key (between the first
// "[" and the last "]") equals `key` exactly; the value is the text between
// the first "{" and the last "}". Lines holding "//" anywhere do not count.
// An empty text when no line matches or the file cannot be read.
QString ReadInitValue(const QString& path, const QString& key);

// The base folder: the folder of the file that the init file's `ZAV_NetPath`
// names, when that is an existing file; otherwise `appDir`. No closing
// separator. Without an init file, or with one that names nothing (no key, an
// empty value), that is silent; an init file that cannot be read, or that
// names a missing file or a folder, is said first (caption "Fehler bei der
// Initialisierung"), naming the init file and the path, and what to change
// before the next start.
QString BaseFolder(const QString& appDir, ui::Dialogs& dialogs);

// The names of the sub-folders of `path`, sorted by name ignoring letter case;
// files are left out. A `path` that is no folder shows "Dir2ComboBox: Pfad
// nicht gefunden !" with the path as caption and gives an empty list.
QStringList SubfolderNames(const QString& path, ui::Dialogs& dialogs);

// Exit code when the user ends the program because the base folder has no
// folder "DB".
inline constexpr int kExitNoBaseFolder = 0;
inline const QString kChooseBaseFolderCaption = QStringLiteral("Basisordner wählen");

// The branches of the start screen: sets session.MainDbFile and
// GlobalPaths.PicDbDir to the folder "DB" of session.BaseDir and gives its
// sub-folders (SubfolderNames). When that folder is missing, the message
// "Dir2ComboBox: Pfad nicht gefunden !" (the folder as caption) says what is
// missing and asks whether to choose another base folder: Yes shows the folder
// choice (caption kChooseBaseFolderCaption; a chosen folder becomes BaseDir for
// this run) and looks again; No ends the program with kExitNoBaseFolder.
QStringList ListBranches(Session& session);

// What the start says about a database file it refused: the message that
// names the file and the cause, and what to do next (`mainDatabase`: the file
// is ga.mdb). zav-check says the same.
QString RefusedDatabaseText(const db::DbFileError& refused, bool mainDatabase);
// What the start says about a database folder `dbDir` without ga.mdb.
QString UnknownBranchText(const QString& dbDir);

// The fixed choice lists that the start-up puts into the window's combo boxes.
// Each is written as name-value items: item i reads i, "=" and text i.
struct ChoiceLists {
    QStringList reportStates;        // CB_Status, none selected
    QStringList emailTextCategories; // CB_Auswahl_EMailTexte (none) and CB_Auswahl_EMailTexteEdit (item 0)
    QStringList historyDocTypes;     // CB_RegulierungDocType, item 0
    QStringList pictureCategories;   // CB_SelectPicCategory and CB_GA_DocType, item 1: DocumentCategories but the last
    QStringList addressees;          // CB_toAdressEvent, item 0
};
ChoiceLists FixedChoiceLists();
// The 18 document categories of the Word configuration and the photo archive.
QStringList DocumentCategoryList();
// "i=text" for each text, i from 0.
QStringList NameValueItems(const QStringList& texts);

// "Build from Mmm dd yyyy, hh:mm:ss." with the date and time of this build.
QString BuildStamp();

// The steps of the start-up that touch the main window, in the order
// StartSession calls them.
class StartupView {
public:
    virtual ~StartupView() = default;
    // The wait notice `btnWait`.
    virtual void setWaitNoticeVisible(bool visible) = 0;
    // The pages' contents, once the session's tables exist (after the connect).
    virtual void buildPages() = 0;
    // The page tabs and optional controls as the module configuration says.
    virtual void applyModuleConfig() = 0;
    virtual void DataChangedHook() {}
    virtual void hideAdminTab() = 0;
    virtual void setChoiceLists(const ChoiceLists& lists) = 0;
    // The `Typ` values of System into the admin page's filter choice.
    virtual void readSystemTypList() = 0;
    virtual void centreImportPanels() = 0;
    // The Word template labels (ComboBox1, item 0 selected).
    virtual void setWordTemplates(const QStringList& labels) = 0;
    virtual void setBuildStamp(const QString& text) = 0;
    // The logged-in user: `Label_UserName` and the layout for the user's level.
    virtual void showUser(const QString& label, int level) = 0;
    virtual void showPages() = 0;
    // The logo preview; called only with an existing file.
    virtual void setLogo(const QString& file) = 0;
    // The column names of `gafelder1` but the last (CB_gaFelder, CB_gaFelderTB, CB_gaFelderET).
    virtual void setReportColumns(const QStringList& columns) = 0;
    // The company settings: `Feld` into CB_FirmendatenET, `WertText` into ComboBox2.
    virtual void setCompanyRows(const QStringList& felder, const QStringList& werte) = 0;
};

// Exit code of a start-up that failed once the pages were built.
inline constexpr int kExitStartFailed = 1;

// The start of a session for the chosen branch and year (`year` empty for a
// branch without year folders), below session.BaseDir. Afterwards DbDir,
// MainDbFile, PrintDbFile and GlobalPaths.PicDbDir name the database folder and
// its files. The logo comes from the program's "template".
//
// Returns false when the branch cannot be started: no ga.mdb ("Unbekannte
// Filiale !"), or a database that cannot be used (its cause, caption
// "Fehler bei der Datenbankverbindung"); each message ends with what to do
// next. The wait notice is hidden, the session disconnected and the message
// shown, and the caller lets the user choose again. Two causes are offered
// their remedy first, once each, and the connect is tried again after it: a
// damaged ga.mdb its repair (OfferRepairOfDamagedDatabase), a missing newest
// picture database an empty one (photos::OfferEmptyPictureDatabase); declining
// or a failed remedy returns false. The login ends the program itself (Cancel 0, three failed
// tries 1); any other failure, once the pages are built, shows the standard
// error box and ends the program with kExitStartFailed.
bool StartSession(Session& session, StartupView& view, const QString& branch, const QString& year);

// The customer list (`Kunden`) stands on the current report's customer, where
// the start left it on its first row; it stays where it is when the report
// has no customer the list shows.
void StandOnTheReportsCustomer(Session& session);

}  // namespace zav::app
