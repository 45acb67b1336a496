#pragma once

// Where the program's files lie. The base folder (the program's own folder,
// or the one the init file names) holds the databases below
// "DB/<branch>[/<year>]" and the data folders "Druck" (with UB, RB, RW) and
// "GA"; the program's folder holds "GA", where report folders are made, and
// "template" with the document templates and the logo. A database
// folder holds ga.mdb, gaP.mdb, gaBak.mdb, the numbered picture databases and
// their empty template gaPicDefault.mdb. Everything that builds such a path
// asks this file.

#include <QString>
#include <QStringList>

namespace zav::db {
class Table;
}

namespace zav::core {

class BaseLayout {
public:
    BaseLayout(const QString& appDir, const QString& baseDir);

    QString appDir() const { return m_appDir; }
    QString baseDir() const { return m_baseDir; }

    // <base>/DB, whose sub-folders are the branches.
    QString databasesRoot() const;
    QString branchFolder(const QString& branch) const;
    // <base>/DB/<branch>, and /<year> below it when `year` is not empty.
    QString databaseFolder(const QString& branch, const QString& year) const;

    QString printFolder() const;        // <base>/Druck
    QString reportsFolder() const;      // <base>/GA, the fallback of a report's folder
    QString reportFoldersRoot() const;  // <program>/GA, where report folders are made
    QString templateFolder() const;     // <program>/template
    // <program>/Druck/RW, where the photos of a residual-value inquiry are saved.
    QString residualPhotoFolder() const;

    // The data folders the set-up makes in a base folder, relative to it.
    static const QStringList& dataFolders();

private:
    QString inBase(const QString& name) const;
    QString inApp(const QString& name) const;

    QString m_appDir;
    QString m_baseDir;
};

// The files of a database folder.
QString MainDatabaseFile(const QString& dbDir);        // ga.mdb
QString PrintDatabaseFile(const QString& dbDir);       // gaP.mdb
QString PictureTemplateFile(const QString& dbDir);     // gaPicDefault.mdb
inline const QString kMainDatabaseName = QStringLiteral("ga.mdb");
inline const QString kBackupDatabaseBase = QStringLiteral("gaBak");

// The numbered picture databases of a database folder: "gaPic0.mdb",
// "gaPic1.mdb", ... New photos go to the newest. One System row (Feld 'DBPIC',
// Typ 'System1') describes the series: `WertText` is the base name (a ".mdb"
// in it is ignored), `WertInteger` the number of the newest file.
struct PictureSeries {
    QString baseName;
    int newest = 0;

    // The name under which SQL reaches number n ("gaPic3", as in "gaPic3.tblBilderBLOB2k").
    QString name(int n) const { return baseName + QString::number(n); }
    QString fileName(int n) const { return name(n) + QStringLiteral(".mdb"); }
    QString newestName() const { return name(newest); }
    QString newestFileName() const { return fileName(newest); }
    // True for a plain base name (ASCII letters, digits and "_", not starting
    // with a digit) and a number of 0 or more. Any other configured name could
    // reach outside the database folder or into SQL text: such a series has no file.
    bool valid() const;
};

// The series as configured in `uni`; without the row the base name is empty
// and the number 0. Leaves `uni` unfiltered.
PictureSeries ReadPictureSeries(db::Table& uni);

}  // namespace zav::core
