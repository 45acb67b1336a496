#pragma once

// Report numbers and report folders.
//
// Every report number ("GA" appraisal report, "VG" plain case, "AG" offer,
// then six digits) comes from the one counter, the `System` row LAST_GA_NR,
// whose `WertInteger` is the last number handed out. A number is drawn with
// DrawReportNumber, which raises the counter in one transaction, so two
// program instances on the same database never get the same number. The
// counter stops at 999999: six digits cannot hold more.
//
// A report folder lies in the folder "GA" next to the executable and is named
// by the date of creation (yyyymmdd), "-" and normally the report number; it
// holds "Bilder" (vehicle photos), "WBW" and "GA" + the last six characters of
// its name (the report's documents).

#include <QDate>
#include <QString>
#include <QStringList>

namespace zav::core {
class Session;
}
namespace zav::shell {
class Desktop;
}

namespace zav::casefile {

inline const QString kReportPrefix = QStringLiteral("GA");  // appraisal report with a report folder
inline const QString kCasePrefix = QStringLiteral("VG");    // plain case or invoice
inline const QString kOfferPrefix = QStringLiteral("AG");   // offer

inline constexpr int kLastReportNumber = 999999;

// The six digits of counter value n: n padded with "0" to six characters, of
// that the last six (42 gives "000042").
QString ReportDigits(int n);
// prefix + ReportDigits(n), e.g. "GA000042".
QString ReportNumber(const QString& prefix, int n);

// The date part of a report folder name, yyyymmdd.
QString FolderDatePart(const QDate& date);

// The folder "GA" next to the executable, where report folders are made.
QString ReportFoldersRoot(const core::Session& session);

// `WertInteger` of the counter row; 0 when there is no such row. Leaves the
// System component `uni` unfiltered.
int GetLastGANr(core::Session& session);

// Raises the counter to n when the last six digits of its value are smaller
// than n; never lowers it and writes nothing when the row is missing. Throws
// DbError for n above 999999, and for database failures.
void SetLastGANr(core::Session& session, int n);

// Raises the counter by one and returns the new value, atomically: inside the
// caller's transaction when there is one, else in its own. Throws DbError when
// the counter row is missing or the counter has reached 999999 (the counter
// is then unchanged).
int DrawReportNumber(core::Session& session);

// Gives back a drawn number that was not used: lowers the counter to n - 1
// only while it still stands at n, so that no later draw is undone. True when
// the number was given back.
bool ReleaseReportNumber(core::Session& session, int n);

// Creates the report folder `folderName` (a plain name, at least six
// characters by convention) with its three sub-folders, records the number
// sub-folder in the System row "Aktueller Gutachtenpfad" and offers to copy
// vehicle photos into "Bilder". With `ask` it first asks for confirmation and,
// once the folder exists, shows the file reference to use in the calculation
// program.
// Returns the path of the number sub-folder, or an empty text when the user
// declined, the name is no plain name, or the folder or one of its sub-folders
// could not be created (each failure with its message; folders made by this
// call are removed again and nothing is recorded). An existing folder is used
// as it is; photos already in "Bilder" are never overwritten.
QString CreateReportDirectories(core::Session& session, bool ask, const QString& folderName);

// The name of the report folder that a report `gaNr` made today gets
// ("yyyymmdd-GA000042"; "GA" put in front when `gaNr` does not begin with it).
QString ReportFolderNameFor(core::Session& session, const QString& gaNr);

// The steps of CreateReportDirectories for work that must make the folder in
// its own transaction (an import that draws its number there): the question
// first, the folder inside the transaction, what follows after the commit.
//
// AskForReportFolder: the question "Wollen das neue Gutachten GA… anlegen?";
// a name that is no plain name is refused with its message (false).
bool AskForReportFolder(core::Session& session, const QString& folderName);
// The folder `folderName` with its three sub-folders, and the System row
// "Aktueller Gutachtenpfad", inside the caller's transaction. `made` lists the
// folders this call created, for RemoveMadeFolders when the transaction fails.
// Throws DbError when a folder cannot be made (then nothing of it stays).
struct MadeReportFolder {
    QString numberFolder;
    QStringList made;
};
MadeReportFolder MakeReportFolderInTransaction(core::Session& session, const QString& folderName);
// Removes the folders `made` again (innermost first; one that is no longer empty stays).
void RemoveMadeFolders(const QStringList& made);
// After the commit: tells the file reference and offers to copy vehicle photos.
void AfterReportFolderMade(core::Session& session, const QString& numberFolder);

// The report folder of a number its caller drew before ("GA" put in front when
// it does not begin with it), named by today's date; asks as
// CreateReportDirectories does. Does not change the counter.
void AutoCreateGAPathes(core::Session& session, const QString& gaNr);

// "GA anlegen": draws a "GA" number, lets the user confirm or change the
// folder name (date part + "-" + the typed text) and creates the folder.
// The number goes back to the counter when no folder was made. A typed
// six-digit number other than the drawn one must be free (no report, no
// report folder); more than 100 above the counter it is asked for first. It
// is checked again, and the counter raised to it, in the transaction that
// makes the folder, so two instances never both take it.
// Throws DbError when no number can be drawn.
void CallDat(core::Session& session);

// "DAT": as CallDat with the whole folder name typed, then starts the
// calculation program of the System row "DAT-Pfad", also when the user
// declined the folder or no number could be drawn (that is shown first).
void CallDAT1(core::Session& session, shell::Desktop& desktop);

}  // namespace zav::casefile
