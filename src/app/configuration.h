#pragma once

// The configuration screens without their widgets: the `System` rows each page
// shows, and the operations that choose a file for a setting (Word templates,
// the company logo, the calculation program) or change a row through the
// input box. Each page works on a `System` component of its own (`rows`),
// never on the shared `uni`: a re-login, a document made or another page
// filters and moves `uni`, and a control of these pages would then write
// into whatever row `uni` stands on.
//
// Template files and the logo must lie in the program's folder "template"
// (BaseLayout::templateFolder(), compared exactly, letter case included) and
// are stored by file name. Word templates are .docx files; the document layer
// reads no .doc.

#include "platform/db/filter.h"

#include <QString>

#include <optional>

class QObject;

namespace zav::core {
class Session;
}

namespace zav::db {
class Table;
}

namespace zav::app {

using core::Session;

// The configuration pages with a filter of their own; `Logo` shows the row `UserDocLogo`.
enum class ConfigPage { EmailAccount, Firmendaten, WordTemplate, WordAutoTemplate, Logo, Bilder, Rechnungen, DatPath };
inline constexpr int kConfigPageCount = 8;

// The rows the page shows.
db::Filter ConfigPageFilter(ConfigPage page);
// Filters `rows` to the page's rows, read again (the show handlers).
void ShowConfigPage(db::Table& rows, ConfigPage page);

enum class TemplateKind { User, Auto };

// "Vorlage Neu": asks for a .docx file in the template folder, then its name
// and description (Cancel keeps the default texts), and stores the row; a
// template of the same kind and name is replaced. Works on an empty list too.
// Leaves `rows` on the page's rows, on the new row. False when nothing was stored.
bool NewWordTemplate(Session& session, db::Table& rows, TemplateKind kind);

// "Vorlage ändern": another file for the current template row of `kind`, with
// the checks of a new one. Name and description stay. Nothing on an empty list
// or on a row of another kind. False when nothing was stored.
bool ModifyWordTemplate(Session& session, db::Table& rows, TemplateKind kind);
// The double-click on the automatic templates: the same under its own title.
bool ChangeAutoTemplateFile(Session& session, db::Table& rows);

// "Vorlage löschen": deletes the current template row after the question.
bool DeleteWordTemplate(Session& session, db::Table& rows, TemplateKind kind);

// "Logo": asks for a JPEG in the template folder, writes its copy at a third
// of its width and height as "Scaled_" + name into the template folder and
// stores the name in `WertMemo` of the row `UserDocLogo`. Returns the scaled
// copy's path for the page to show; nullopt when nothing was changed (no
// `UserDocLogo` row, Cancel, a file outside the folder). A file that is no
// JPEG throws JpegError before anything is written. Leaves `rows` filtered to
// the logo row.
std::optional<QString> SetLogoFile(Session& session, db::Table& rows);

// The double-click on the DAT grid: on the row `DAT-Pfad` only, asks for the
// calculation program's start file and stores its full path. Leaves `rows` on
// the DAT page's rows. False when nothing was stored.
bool ChooseDatProgram(Session& session, db::Table& rows);

// "Ändern": shows the input box for `WertText` and `Label` of the current row
// of `rows` over the page `EmailAccount`; saving changes that row. A mail
// password row is refused with a message: its cell in the account grid takes it.
void ChangeConfigEntry(Session& session, db::Table& rows, QObject* callerButton);

}  // namespace zav::app
