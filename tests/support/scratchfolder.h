#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zav::test {

// Writes `bytes` into `path` (replacing it), its folders made first.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A temporary folder with small helpers to lay out and read back files.
class Folder {
public:
    QString path() const { return m_dir.path(); }
    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    QString mkdir(const QString& relative) const
    {
        QDir().mkpath(at(relative));
        return at(relative);
    }
    QString write(const QString& relative, const QByteArray& bytes) const
    {
        const QString file = at(relative);
        WriteFile(file, bytes);
        return file;
    }
    QByteArray read(const QString& relative) const
    {
        QFile f(at(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(at(relative)); }
    QStringList entries() const
    {
        return QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace zav::test
