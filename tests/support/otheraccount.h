#pragma once

// Programs of the tests run under other user accounts, as in an office whose
// workstations share the base folder between accounts. Only root may switch
// accounts; the tests skip elsewhere. An account here is a bare number with
// its groups: a process runs under it without an entry in the system's list
// of accounts.
//
// A helper program lies in the build folder, which another account may not
// reach (a clone in root's home folder, mode 0700, on a fresh machine): it is
// copied into a folder of the test's own that every account may enter and
// runs from there. The helpers link the project's libraries statically, so
// the copy needs nothing else from the build folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::test {

struct Account {
    uid_t uid;
    gid_t gid;                  // the primary group
    std::vector<gid_t> groups;  // the supplementary groups
};

// The account "nobody", in no other group.
inline const Account kNobody{65534, 65534, {}};

// Copies of helper programs in a folder every account may enter and run from.
class ReachablePrograms {
public:
    ReachablePrograms() { ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755); }

    // The path of the copy of `program`, made on first use; empty when it cannot be made.
    QString operator()(const QString& program)
    {
        if (const auto found = m_copies.constFind(program); found != m_copies.cend())
            return *found;
        const QString copy = QDir(m_dir.path()).filePath(QFileInfo(program).fileName());
        if (!QFile::copy(program, copy) || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
            return QString();
        m_copies.insert(program, copy);
        return copy;
    }

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_copies;
};

// Starts `program` as `account`, with a umask of 022 unless `mask` says
// otherwise (the files it makes are then writable only for itself unless the
// program sees to it).
inline void StartAs(QProcess& process, const Account& account, const QString& program, const QStringList& args,
                    mode_t mask = 022)
{
    process.setChildProcessModifier([account, mask] {
        if (::setgroups(account.groups.size(), account.groups.data()) != 0 || ::setgid(account.gid) != 0
            || ::setuid(account.uid) != 0)
            ::_exit(127);
        ::umask(mask);
    });
    process.start(program, args);
}

}  // namespace zav::test
