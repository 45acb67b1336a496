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

void Dialogs::watchLock(const void* owner, std::function<bool()> holdsLock)
{
    unwatchLock(owner);
    m_lockWatches.emplace_back(owner, std::move(holdsLock));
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
    const bool locked =
        std::any_of(m_lockWatches.begin(), m_lockWatches.end(), [](const auto& watch) { return watch.second(); });
    if (!locked)
        return;
    const QByteArray report = QStringLiteral("Dialog while this workstation holds a database transaction (other "
                                             "workstations wait for it): %1 \"%2\" (caption \"%3\"). Decide "
                                             "inside the transaction, commit or roll back, then show it.")
                                  .arg(QString::fromLatin1(kind), text, caption)
                                  .toUtf8();
    if (!strictCheck) {
        qWarning("%s", report.constData());
        return;
    }
    std::fprintf(stderr, "%s\n", report.constData());
    std::fflush(stderr);
    std::abort();
}

}  // namespace zav::ui
