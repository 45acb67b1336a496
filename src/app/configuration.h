#pragma once

// The configuration screens without their widgets: the `System` rows each page
// shows, and the operations that choose a file for a setting (Word templates,
// the company logo, the calculation program) or change a row through the
// input box. Every page works on the shared `System` component `uni`; its
// filter and current row are the pages' state.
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

namespace zav::app {

using core::Session;

// The configuration pages with a filter of their own.
enum class ConfigPage { EmailAccount, Firmendaten, WordTemplate, WordAutoTemplate, Bilder, Rechnungen, DatPath };

// The rows the page shows.
db::Filter ConfigPageFilter(ConfigPage page);
// Filters `uni` to the page's rows (the show handlers).
void ShowConfigPage(Session& session, ConfigPage page);

enum class TemplateKind { User, Auto };

// "Vorlage Neu": asks for a .docx file in the template folder, then its name
// and description (Cancel keeps the default texts), and stores the row; a
// template of the same kind and name is replaced. Works on an empty list too.
// Leaves `uni` on the page's rows, on the new row. False when nothing was stored.
bool NewWordTemplate(Session& session, TemplateKind kind);

// "Vorlage ändern": another file for the current template row of `kind`, with
// the checks of a new one. Name and description stay. Nothing on an empty list
// or on a row of another kind. False when nothing was stored.
bool ModifyWordTemplate(Session& session, TemplateKind kind);
// The double-click on the automatic templates: the same under its own title.
bool ChangeAutoTemplateFile(Session& session);

// "Vorlage löschen": deletes the current template row after the question.
bool DeleteWordTemplate(Session& session, TemplateKind kind);

// "Logo": asks for a JPEG in the template folder, writes its copy at a third
// of its width and height as "Scaled_" + name into the template folder and
// stores the name in `WertMemo` of the row `UserDocLogo`. Returns the scaled
// copy's path for the page to show; nullopt when nothing was changed (no
// `UserDocLogo` row, Cancel, a file outside the folder). A file that is no
// JPEG throws JpegError before anything is written. Leaves `uni` filtered to
// the logo row.
std::optional<QString> SetLogoFile(Session& session);

// The double-click on the DAT grid: on the row `DAT-Pfad` only, asks for the
// calculation program's start file and stores its full path. Leaves `uni` on
// the DAT page's rows. False when nothing was stored.
bool ChooseDatProgram(Session& session);

// "Ändern": shows the input box for `WertText` and `Label` of the current
// `System` row over the page `EmailAccount`; saving changes that row. A mail
// password row is refused with a message: its cell in the account grid takes it.
void ChangeConfigEntry(Session& session, QObject* callerButton);

}  // namespace zav::app
