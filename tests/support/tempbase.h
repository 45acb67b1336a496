#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace zav::test {

// A temporary base folder with one freshly set-up branch: `<root>/DB/Test/ga.mdb`
// and its siblings, plus the program's data folders. The databases are made once
// per test program and copied, so each test starts from a clean, equal state.
class TempBase {
public:
    explicit TempBase(const QString& branch = QStringLiteral("Test"));

    QString root() const { return m_dir.path(); }
    QString dbDir() const { return m_dbDir; }
    QString mainDb() const { return QDir(m_dbDir).filePath(QStringLiteral("ga.mdb")); }
    QString file(const QString& name) const { return QDir(m_dbDir).filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_dbDir;
};

// Restores the process's current directory when it goes out of scope.
class CurrentDirGuard {
public:
    CurrentDirGuard() : m_saved(QDir::currentPath()) {}
    ~CurrentDirGuard() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

}  // namespace zav::test
