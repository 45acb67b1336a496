#pragma once

// Work of the program's own that nobody waits for, on a thread and a
// connection of its own (db::BackgroundWriter), kept with the session whose
// base it writes: it is stopped (its write under way rolled back) before the
// session's main connection closes (Session::Disconnect, and so at the end of
// the program) or is reopened on a replaced file (ReopenMainConnection), and
// started again once the reopened connection is up. Call these on the window's
// thread, while the session is connected.

#include <functional>
#include <memory>

namespace zav::db {
class BackgroundWriter;
}  // namespace zav::db

namespace zav::core {

class Session;

// Stops what runs in the background of `session`, then makes it anew with
// `start`, now and after each reopen of the main connection.
void RunInBackground(Session& session, std::function<std::unique_ptr<db::BackgroundWriter>()> start);

// The background work made last for `session`, or null; it may have ended.
db::BackgroundWriter* BackgroundWork(const Session& session);

// Stops the background work for work on the main file that must not run beside
// it; a reopen of the main connection starts it again.
void StopBackgroundWork(const Session& session);

}  // namespace zav::core
