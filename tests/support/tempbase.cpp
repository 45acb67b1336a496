#include "support/tempbase.h"

#include "core/setup.h"

#include <QDirIterator>
#include <QFile>
#include <memory>
#include <stdexcept>

namespace zav::test {

namespace {

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFile::copy(path, target))
            throw std::runtime_error("copy failed: " + path.toStdString());
    }
}

// The base folder every test copies; built on first use.
const QString& pristineBase()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->path();
        zav::core::CreateDatabaseFolder(path, QStringLiteral("Test"));
    }
    return path;
}

}  // namespace

TempBase::TempBase(const QString& branch)
{
    copyTree(pristineBase(), m_dir.path());
    if (branch != u"Test")
        QDir(m_dir.path()).rename(QStringLiteral("DB/Test"), QStringLiteral("DB/") + branch);
    m_dbDir = QDir(m_dir.path()).filePath(QStringLiteral("DB/") + branch);
}

}  // namespace zav::test
