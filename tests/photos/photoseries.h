/*
 * Test fixture that builds a numbered series of picture-database files beside the session's main
 * database. The constructor seeds two reports. series() copies a template file to each listed
 * number, stores the newest number under DBPIC, then reconnects the session and selects GA000001.
 * Helpers write photo rows straight into a numbered file with their own connection, and read rows
 * back as pipe-joined strings, either from a file or through the session's connection.
 */
#pragma once

// A picture-database series for the photo tests: numbers 0..newest of which
// some exist, report GA000001 current, photos written straight into a file.

#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"
#include "support/sessionfixture.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QSqlQuery>

#include <vector>

namespace zav::test {

class PhotoSeriesFixture : public SessionFixture {
protected:
    PhotoSeriesFixture()
    {
        db::Database main(base.mainDb());
        main.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002')"));
    }

    void series(int newest, const std::vector<int>& present)
    {
        // Number 0 is removed first, because QFile::copy fails on an existing target; without
        // this, file 0 would survive even when it is not listed in present.
        QFile::remove(base.file(QStringLiteral("gaPic0.mdb")));
        for (const int n : present)
            ASSERT_TRUE(QFile::copy(base.file(QStringLiteral("gaPicDefault.mdb")), picFile(n)));
        db::Database(base.mainDb())
            .exec(QStringLiteral("UPDATE System SET WertInteger = ? WHERE Feld = 'DBPIC'"), {newest});
        // The connect comes only after the files and the DBPIC number are in place.
        session.ConnectDatabase();
        selectReport(QStringLiteral("GA000001"));
    }

    void selectReport(const QString& number)
    {
        ASSERT_TRUE(session.table(zav::db::kReports).locate(QStringLiteral("GutachtenNr"), number));
    }

    QString picFile(int n) const { return base.file(QStringLiteral("gaPic%1.mdb").arg(n)); }

    void addPhoto(int n, const QString& table, int id, const QString& key, const QString& path, int order = 0,
                  const QByteArray& bytes = QByteArray("\xFF\xD8\xFF\xD9", 4))
    {
        db::Database(picFile(n)).exec(
            QStringLiteral("INSERT INTO %1 (BildID, Ganummer, Bildbeschriftung1, BildBLOB, BildOrder) "
                           "VALUES (?, ?, ?, ?, ?)")
                .arg(table),
            {id, key, path, bytes, order});
    }

    // "BildID|Ganummer|Bildbeschriftung1|Bildbeschriftung|BildOrder" of every row, in rowid order.
    static QStringList rowsOf(db::Database& db, const QString& table)
    {
        // The table name is spliced into the text because SQL parameters cannot bind identifiers.
        QSqlQuery q = db.exec(QStringLiteral("SELECT BildID, Ganummer, Bildbeschriftung1, Bildbeschriftung, BildOrder "
                                             "FROM %1 ORDER BY rowid")
                                  .arg(table));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString());
        return rows;
    }
    QStringList rows(int n, const QString& table)
    {
        db::Database file(picFile(n));
        return rowsOf(file, table);
    }
    // This goes through the session's own connection, so qualified names such as
    // temp.tblBilderBLOB2ktmp resolve against what that connection sees.
    QStringList mainRows(const QString& table) { return rowsOf(session.database(), table); }

    // A JPEG of the size, one colour.
    static QByteArray jpegOf(int width, int height, QColor colour = Qt::darkCyan)
    {
        // Every pixel gets the one colour, so only width and height set the image's content.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return jpeg::encode(image);
    }
};

}  // namespace zav::test
