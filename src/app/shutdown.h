#pragma once

// What closing the main window does to the data: the pending edits of the
// current report (`gafelder1`) and customer (`Kunden`) are posted, since the
// window's data-aware controls may hold an edit that no one posted yet.

namespace zav::core {
class Session;
}  // namespace zav::core

namespace zav::app {

using core::Session;

// Posts a modified row in edit or insert state and cancels an unmodified one,
// so closing creates a row only when the user typed into a new one. Throws
// DbError when a post fails; the table then keeps its edit, so that nothing is
// lost yet.
void SavePendingEdits(Session& session);

// Cancels what SavePendingEdits would have posted; never throws.
void DiscardPendingEdits(Session& session) noexcept;

}  // namespace zav::app
