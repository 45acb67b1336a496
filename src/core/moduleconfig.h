#pragma once

// Which pages of the two main page controls and which optional controls an
// installation offers: the `System` entries X5 (pages of PageControl1), X6
// (pages of PageControl2) and X20 (the optional check boxes), all of Typ
// "System3", stored scrambled. This file turns them into flag texts of "0" and
// "1" and back; the admin page applies them to the window.

#include "platform/ui/visibility.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zav::db {
class Table;
}

namespace zav::core {

class Session;

struct ModulePage {
    QString name;     // the page's object name
    QString caption;  // its tab caption
};

// The pages of PageControl1 and PageControl2 in flag order: the page at list
// index k has the flag at position k of X5 or X6.
const QVector<ModulePage>& MainModulePages();
const QVector<ModulePage>& ReportModulePages();
// The pages a key describes: MainModulePages for "X5", ReportModulePages for
// "X6", an empty list for any other key.
const QVector<ModulePage>& ModulePagesOf(const QString& key);

// The page the administrator lock alone may show; no module flag shows it.
inline const QString kAdminPage = QStringLiteral("TBS_Admin");

// The optional check boxes of X20, in flag order (not the order of their numbers).
const QStringList& OptionalButtonBoxes();

inline const QString kModuleGroup = QStringLiteral("System3");

// Stored form of a page flag text: eight characters per flag (BytesToBitString),
// scrambled. DecodeTabFlags undoes it; any text decodes, valid or not.
QString EncodeTabFlags(const QString& flags);
QString DecodeTabFlags(const QString& stored);

// True when the flags are not empty and hold only "0" and "1".
bool TabFlagsValid(const QString& flags);

// Whether the page at 0-based `position` shows its tab. Flags that are
// missing, empty or hold another character than "0" and "1" show every page,
// rather than leaving a window without pages; valid flags show the page when
// its character is "1", and a page beyond the flags stays hidden.
bool TabShown(const QString& flags, int position);

// The flags of "X5" or "X6" as read from `System` (the first row of the key, of
// any Typ); an empty text for another key or a missing row. Leaves `uni`
// unfiltered.
QString ReadTabFlags(db::Table& uni, const QString& key);
// Stores the flags under the key and Typ "System3" and returns the stored
// text, empty when that row is missing (nothing is written then). Leaves `uni`
// unfiltered.
QString SaveTabFlags(db::Table& uni, const QString& key, const QString& flags);

// One flag per listed page, in list order: "1" when its box is ticked or when
// the page has no box, "0" when its box is not ticked.
QString TabFlagsFromChecks(const QVector<ModulePage>& pages, const QHash<QString, bool>& ticked);

// Users below this level get the restricted layout.
inline constexpr int kRestrictedLevelLimit = 500;

// What the window shows of its pages and the controls the rule decides.
using PageVisibility = ui::Visibility;

// The one rule for the pages. A page of PageControl1 (X5) or PageControl2 (X6)
// shows when its module flag does (TabShown); a restricted user also loses the
// invoice check, invoices, repair confirmation, archive and administration
// pages, the test tab's payment-status and notes pages and the Word, print and
// menu buttons. The admin page shows while the administrator lock is open,
// and only then.
PageVisibility ComputePageVisibility(const QString& mainFlags, const QString& reportFlags, bool restricted,
                                     bool adminUnlocked);
// The rule for the session: the stored X5 and X6, its user's level and its
// lock. Leaves `uni` unfiltered.
PageVisibility SessionPageVisibility(Session& session);

// The plain flags of X20, one per optional box; empty for a missing row.
QString ReadButtonFlags(db::Table& uni);
// Stores them scrambled under "X20", Typ "System3"; returns the stored
// (scrambled) text, empty when the row is missing.
QString SaveButtonFlags(db::Table& uni, const QString& flags);
// What the user is told when SaveTabFlags or SaveButtonFlags stored nothing.
QString FlagsNotSavedText(const QString& key);

}  // namespace zav::core
