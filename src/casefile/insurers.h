#pragma once

// The insurance list `Versicherungen` of the page "Versicherung": reference
// data beside the report's claim data, narrowed to the report's insurer when
// the page is shown and to the typed beginning of a name in the search edit.
// Names match as literal text ignoring case, umlauts included.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::casefile {

// The page was shown: the list is narrowed to the names containing the
// current report's `Versicherung`; with no insurer named it stays as it was.
void ShowReportInsurer(core::Session& session);

// The search edit changed: the names beginning with `text`; an empty text
// shows every entry. Returns the number of entries listed.
int SearchInsurers(core::Session& session, const QString& text);

// "Neu": appends an entry named by the input box (Cancel keeps the proposed
// "neuer Name...", an empty answer gives "Neuer Versicherungsname ...").
void AddInsurer(core::Session& session);

// Deletes the current entry after the question; nothing is asked when the
// list has no current entry. True when an entry was deleted.
bool DeleteInsurer(core::Session& session);

}  // namespace zav::casefile
