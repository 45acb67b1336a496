/*
 * Builds the program's folder and file paths from two roots, the application folder and the base
 * folder. Databases, prints and reports lie under the base; report folders, templates and residual
 * photos lie under the application folder. Database folders nest a branch under DB and, when a
 * year is given, the year under the branch. The picture series is read from the System row
 * DBPIC/System1 and checked before its name is used as a file name and an SQL name.
 */
#include "baselayout.h"

#include "core/systemstore.h"

#include <QDir>
#include <QRegularExpression>

namespace zav::core {

namespace {

// A folder inside `base`; an empty base gives the bare name.
QString subFolder(const QString& base, const QString& name)
{
    // cleanPath normalises the joined path, so base "C:/x/" with "DB" gives "C:/x/DB"; an empty
    // base returns the relative name unchanged.
    return base.isEmpty() ? name : QDir::cleanPath(QDir(base).filePath(name));
}

}  // namespace

BaseLayout::BaseLayout(const QString& appDir, const QString& baseDir) : m_appDir(appDir), m_baseDir(baseDir) {}

QString BaseLayout::inBase(const QString& name) const { return subFolder(m_baseDir, name); }
QString BaseLayout::inApp(const QString& name) const { return subFolder(m_appDir, name); }

QString BaseLayout::databasesRoot() const { return inBase(QStringLiteral("DB")); }

QString BaseLayout::branchFolder(const QString& branch) const
{
    return QDir::cleanPath(QDir(databasesRoot()).filePath(branch));
}

QString BaseLayout::databaseFolder(const QString& branch, const QString& year) const
{
    const QString folder = branchFolder(branch);
    // An empty year gives the branch folder itself, so undivided data sits directly under
    // DB/branch.
    return year.isEmpty() ? folder : QDir::cleanPath(QDir(folder).filePath(year));
}

QString BaseLayout::printFolder() const { return inBase(QStringLiteral("Druck")); }
QString BaseLayout::reportsFolder() const { return inBase(QStringLiteral("GA")); }
QString BaseLayout::reportFoldersRoot() const { return inApp(QStringLiteral("GA")); }
QString BaseLayout::templateFolder() const { return inApp(QStringLiteral("template")); }
QString BaseLayout::residualPhotoFolder() const { return inApp(QStringLiteral("Druck/RW")); }

const QStringList& BaseLayout::dataFolders()
{
    // No "template": the program reads its templates beside itself, never here.
    static const QStringList folders = {QStringLiteral("GA"), QStringLiteral("Druck/UB"), QStringLiteral("Druck/RB"),
                                        QStringLiteral("Druck/RW")};
    return folders;
}

QString MainDatabaseFile(const QString& dbDir) { return QDir(dbDir).filePath(kMainDatabaseName); }
QString PrintDatabaseFile(const QString& dbDir) { return QDir(dbDir).filePath(QStringLiteral("gaP.mdb")); }
QString PictureTemplateFile(const QString& dbDir) { return QDir(dbDir).filePath(QStringLiteral("gaPicDefault.mdb")); }

bool PictureSeries::valid() const
{
    // Letters, digits and "_" only: the name becomes a file name and the name
    // under which SQL reaches the attached file.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A negative newest number also makes the series invalid, whatever the name.
    return plain.match(baseName).hasMatch() && newest >= 0;
}

PictureSeries ReadPictureSeries(db::Table& uni)
{
    const db::Filter key = SystemKey(QStringLiteral("DBPIC"), QStringLiteral("System1"));
    PictureSeries series;
    series.baseName = GetSystemText(uni, key, QStringLiteral("WertText"));
    // The stored file name loses its ".mdb" so only the base name remains: "Pics.mdb" becomes
    // "Pics"; remove drops every occurrence, not just a trailing one.
    series.baseName.remove(QStringLiteral(".mdb"));
    series.newest = GetSystemIntByFilter(uni, key);
    return series;
}

}  // namespace zav::core
