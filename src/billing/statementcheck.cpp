#include "billing/statementcheck.h"

#include "billing/bankimport.h"
#include "billing/bankstatement.h"
#include "billing/bookingtable.h"
#include "billing/protocolfile.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QHash>
#include <QSqlQuery>

namespace zav::billing {

int CheckStatementAgainstBookings(core::Session& session)
{
    db::Database& db = session.database();
    ui::Dialogs& dialogs = session.dialogs();
    QStringList names = StatementColumnNames(session);
    names.removeAll(QString());
    struct Line {
        qint64 id;
        QString text;
    };
    QVector<Line> lines;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT id, Zeilentext FROM Bankauszug_Text ORDER BY id"));
        const db::RowReader r(q);
        const int id = r.column(u"id"), text = r.column(u"Zeilentext");
        while (q.next())
            lines.push_back({q.value(id).toLongLong(), q.value(text).toString()});
    }
    const QString caption = QStringLiteral("Zahlungstyp korrigieren ????? ");
    QStringList protocol;
    int corrections = 0;
    {
        ui::ProgressShown progress(session.progress());
        int handled = 0;
        for (const Line& line : lines) {
            const QStringList fields = SplitStatementFields(line.text);
            if (fields.size() != names.size())
                dialogs.message(line.text, QStringLiteral("Ungleiche Anzahl der Werte und Spalten für Bankauszugzeile "));
            QHash<QString, QString> values;
            for (int i = 0; i < names.size() && i < fields.size(); ++i)
                values.insert(names[i], fields[i]);
            const std::optional<QDate> day = core::ParseStoredGermanDate(values.value(QStringLiteral("Buchungstag")));
            qint64 booking = 0;
            QString type;
            if (day) {
                QSqlQuery q = db.exec(
                    QStringLiteral("SELECT ID, ZTyp FROM Buchungen_Lexware WHERE Verwendungszweck = ? AND "
                                   "substr(Belegdatum, 1, 10) = ? ORDER BY ID LIMIT 1"),
                    {values.value(QStringLiteral("Verwendungszweck")), day->toString(Qt::ISODate)});
                const db::RowReader r(q);
                if (q.next()) {
                    booking = r.value(u"ID").toLongLong();
                    type = r.value(u"ZTyp").toString();
                }
            }
            if (booking == 0) {
                db.exec(QStringLiteral("UPDATE Bankauszug_Text SET Mark = 0 WHERE id = ?"), {line.id});
                dialogs.message(line.text, QStringLiteral("Keine Buchung gefunden für Zeile Bankauszug"));
                protocol << line.text + QStringLiteral(
                                            ";Keine Buchung gefunden !!, Bankauszugszeile wurde automatisch für den "
                                            "erneuten Import wieder freigegeben !! ");
            } else {
                const bool outgoing =
                    (values.value(QStringLiteral("Soll")) + values.value(QStringLiteral("Haben"))).contains(u'-');
                QString question;
                QString corrected;
                if (outgoing && type == QStringLiteral("ZE")) {
                    question = QStringLiteral("Unplausiblen Zahlungseingang gefunden, korrigieren ???");
                    corrected = QStringLiteral("ZA");
                } else if (!outgoing && type == QStringLiteral("ZA")) {
                    question = QStringLiteral("Unplausiblen Zahlungsausgang gefunden, korrigieren ???");
                    corrected = QStringLiteral("ZE");
                }
                if (!question.isEmpty()
                    && dialogs.message(question, caption, ui::Buttons::YesNo, ui::Icon::Question) == ui::Answer::Yes) {
                    db.exec(QStringLiteral("UPDATE Buchungen_Lexware SET ZTyp = ? WHERE ID = ?"), {corrected, booking});
                    ++corrections;
                }
            }
            session.progress().setPosition(int(qint64(++handled) * 100 / lines.size()));
        }
    }
    WriteBankProtocol(session, QString::fromLatin1(kCheckProtocol), protocol);
    core::ReopenAdoTable(session.table(db::kStatementLines));
    db::Table& bookings = session.table(db::kBookings);
    core::ClearFilterAndCount(bookings);
    core::ReopenAdoTable(bookings);
    dialogs.message(QString::number(corrections), QStringLiteral("korrigierte Buchungen aus dem Bankauszug :"));
    return corrections;
}

}  // namespace zav::billing
