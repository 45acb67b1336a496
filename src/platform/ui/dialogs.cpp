/*
 * Implements the lock check behind every dialog. watchLock keeps one callback per owner in
 * m_lockWatches, and checkNoLock asks them in order until one names a lock. When the process-wide
 * strict flag is off, the report is logged through qWarning and the dialog goes ahead; when it is
 * on, the report is written to standard error and the program aborts.
 */
#include "dialogs.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace zav::ui {

namespace {

#ifdef ZAV_STRICT_LOCK_CHECK
std::atomic<bool> strictCheck{true};
#else
std::atomic<bool> strictCheck{false};
#endif

}  // namespace

void Dialogs::watchLock(const void* owner, std::function<QString()> heldLock)
{
    // Removing first keeps one entry per owner, so registering again replaces the callback instead
    // of adding a second.
    unwatchLock(owner);
    m_lockWatches.emplace_back(owner, std::move(heldLock));
}

void Dialogs::unwatchLock(const void* owner)
{
    std::erase_if(m_lockWatches, [owner](const auto& watch) { return watch.first == owner; });
}

void Dialogs::setStrictLockCheck(bool strict)
{
    strictCheck = strict;
}

bool Dialogs::strictLockCheck()
{
    return strictCheck;
}

void Dialogs::checkNoLock(const char* kind, const QString& text, const QString& caption) const
{
    QString held;
    for (const auto& watch : m_lockWatches) {
        // The first non-empty answer wins and the watches after it are not asked.
        held = watch.second();
        if (!held.isEmpty())
            break;
    }
    if (held.isEmpty())
        return;
    const QByteArray report = QStringLiteral("Dialog while this workstation holds %1 (other workstations wait for "
                                             "it): %2 \"%3\" (caption \"%4\"). Decide inside the transaction or "
                                             "end the read, commit or roll back, then show it.")
                                  .arg(held, QString::fromLatin1(kind), text, caption)
                                  .toUtf8();
    if (!strictCheck) {
        qWarning("%s", report.constData());
        return;
    }
    std::fprintf(stderr, "%s\n", report.constData());
    // std::abort runs no normal cleanup, so the report is flushed first or it could be lost.
    std::fflush(stderr);
    std::abort();
}

}  // namespace zav::ui
