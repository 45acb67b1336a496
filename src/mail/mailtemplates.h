#pragma once

// The user's own e-mail texts: rows of `System` in the group
// 'Benutzer-Email-Texte', `Feld` = `Label` = the name, `WertInteger` = the
// category (0..4), `WertMemo` = the text with markers.

#include <QString>
#include <QStringList>

#include <optional>

namespace zav::core {
class Session;
}
namespace zav::db {
class Table;
}

namespace zav::mail {

inline const QString kEmailTextTyp = QStringLiteral("Benutzer-Email-Texte");

// The five category texts; the index is the category.
QStringList EmailTextCategories();

// `BBT_NewEmailTextClick`: adds an empty template `name` to `category`. Refused,
// with the message saying why and nothing written: a name that is empty or
// holds anything but ASCII letters and digits, no category (below 0), a name
// already in the category, or a name a setting outside the group uses as
// `Feld` (settings are found by `Feld`, a template of that name would shadow
// one). Returns the new row's ID, 0 when refused.
qint64 AddEmailTemplate(core::Session& session, const QString& name, int category);

// `BBT_DeleteEmailTextClick`: asks whether the template `id` is to be deleted
// (its name as caption, empty for a row that is no template) and on Yes
// deletes it, only when it is a row of the group. True when a row was deleted.
bool DeleteEmailTemplate(core::Session& session, qint64 id);

// Shows in `templates` (a table on `System`) the texts of `category`, all
// texts without one; -1 lists none.
void FilterEmailTexts(db::Table& templates, std::optional<int> category);

}  // namespace zav::mail
