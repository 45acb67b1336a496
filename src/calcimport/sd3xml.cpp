#include "calcimport/sd3xml.h"

#include "calcimport/datszf.h"
#include "calcimport/xmlflatten.h"
#include "casefile/reportnumbers.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <pugixml.hpp>

#include <cstring>

namespace zav::calcimport {

using core::Session;

namespace {

const QStringList& dateColumns()
{
    static const QStringList columns{QStringLiteral("Ereignis_vom_Unfalltag"), QStringLiteral("Erstzulassung"),
                                     QStringLiteral("Letzte_Zulassung")};
    return columns;
}

QList<DatEntry> entriesOf(const QList<ImpDatRow>& rows)
{
    QList<DatEntry> entries;
    entries.reserve(rows.size());
    for (const ImpDatRow& r : rows)
        entries.append({r.name, r.value});
    return entries;
}

// The file's rows; false with a message for a file that is no readable XML.
bool readRows(Session& session, const QString& fileName, QList<ImpDatRow>& rows)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        session.dialogs().message(QStringLiteral("Die XML-Datei '%1' kann nicht gelesen werden.").arg(fileName),
                                  QString::fromUtf16(kImportErrorCaption));
        return false;
    }
    XmlFlattening flat = FlattenXmlForImpDatFelder(file.readAll(), fileName);
    if (!flat.ok()) {
        session.dialogs().message(flat.error, QString::fromUtf16(kImportErrorCaption));
        return false;
    }
    rows = std::move(flat.rows);
    return true;
}

}  // namespace

Sd3XmlSource::Sd3XmlSource(QList<DatEntry> rows) : m_rows(std::move(rows)) {}

Sd3XmlSource Sd3XmlSource::fromScratchTable(Session& session)
{
    QList<DatEntry> rows;
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT FeldnameSD3, FeldwertSD3 FROM ImpDatFelder ORDER BY ID"));
    const db::RowReader r(q);
    const int name = r.column(u"FeldnameSD3"), value = r.column(u"FeldwertSD3");
    while (q.next())
        rows.append({q.value(name).toString(), q.value(value).toString()});
    return Sd3XmlSource(std::move(rows));
}

TransferValues Sd3XmlSource::values() const
{
    TransferValues v;
    v.entries = m_rows;
    v.mappingKeyColumn = QStringLiteral("SDAT3_Zuordnung_Feld");
    v.mappingValueColumn = QStringLiteral("SDAT3_Zuordnung_Wert");
    v.scratchNameColumn = QStringLiteral("FeldnameSD3");
    v.scratchValueColumn = QStringLiteral("FeldwertSD3");
    v.storedText = QStringLiteral("");  // emptied: the export has no text of its own to keep
    v.numberFromMapping = true;
    v.firstEntryWins = true;
    v.replacementColumn = QStringLiteral("Wiederbeschaffungswert");
    v.xmlValues = true;
    v.customerStreetAlways = true;
    v.overwriteQuestion = QStringLiteral("Gutachtennummer %1 existiert bereits !Bereits erfolgte Eingaben können "
                                         "eventuell verloren gehen.Sollen die Daten des bestehenden Gutachten "
                                         "aktualisiert werden ?");
    v.overwriteCaption = QStringLiteral("Achtung, Gutachten überschreiben ...? ");
    return v;
}

bool Sd3XmlSource::read(ui::Dialogs&, TransferValues& out)
{
    out = values();
    return true;
}

namespace {

// The file to read: `fileName`, or the one the user chooses, starting in the
// current report's folder. Empty when the choice was cancelled or the file is missing.
QString chosenXmlFile(Session& session, const QString& fileName)
{
    QString file = fileName;
    if (file.isEmpty()) {
        const QString folder = core::GetCurrentCaseFolder(session);
        file = session.dialogs().openFile(QString::fromUtf16(kSd3OpenTitle), folder, QString::fromUtf16(kSd3OpenFilter));
    }
    return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

}  // namespace

bool ReadSd3XmlRows(Session& session, const QString& fileName, QList<DatEntry>& rows)
{
    QList<ImpDatRow> parsed;
    if (!readRows(session, fileName, parsed))
        return false;
    rows = entriesOf(parsed);
    return true;
}

bool LoadSd3XmlIntoMapping(Session& session, const QString& fileName, QList<DatEntry>* rows)
{
    const QString file = chosenXmlFile(session, fileName);
    if (file.isEmpty())
        return false;
    // The bar shows from the load to the end of the mapping, however it ends.
    struct Shown {
        ui::Progress& progress;
        ~Shown() { progress.setVisible(false); }
    } shown{session.progress()};
    session.progress().setVisible(true);
    session.progress().setPosition(0);
    // Parsed before anything is written, so a refused file leaves the last load's values.
    QList<DatEntry> parsed;
    if (!ReadSd3XmlRows(session, file, parsed))
        return false;
    session.progress().setPosition(50);
    Sd3XmlSource source(std::move(parsed));
    WriteScratchAndMapping(session, source.values());
    session.progress().setPosition(100);
    if (rows)
        *rows = source.values().entries;
    return true;
}

TransferOutcome ImportSd3XmlIntoNewCase(Session& session, const QString& fileName, const TransferHooks& hooks)
{
    const QString file = chosenXmlFile(session, fileName);
    QList<DatEntry> rows;
    if (file.isEmpty() || !ReadSd3XmlRows(session, file, rows))
        return TransferOutcome::NoFile;
    // Every value converted before anything is written or asked.
    Sd3XmlSource source(std::move(rows));
    TransferOutcome outcome;
    const std::optional<PreparedTransfer> prepared = PrepareTransfer(session, source, outcome);
    if (!prepared)
        return outcome;
    // The update that follows an existing number reads the values from there.
    WriteScratchAndMapping(session, prepared->values);
    return TransferIntoNewReport(session, *prepared, Sd3TransferTarget(prepared->number), hooks);
}

TransferTarget Sd3TransferTarget(const QString& number)
{
    TransferTarget target;
    bool digits = number.size() == 8 && number.startsWith(casefile::kReportPrefix);
    const int n = digits ? number.mid(2).toInt(&digits) : 0;
    if (digits && n > 0)
        target.alsoInWrite = [n](Session& session) { casefile::SetLastGANr(session, n); };
    return target;
}

TransferOutcome ImportSd3XmlIntoExistingCase(Session& session, const TransferHooks& hooks)
{
    Sd3XmlSource source = Sd3XmlSource::fromScratchTable(session);
    return ImportDatIntoExistingCase(session, source, hooks);
}

void NormalizeImportedDates(Session& session, const QString& number)
{
    if (number.isEmpty())
        return;
    db::Table& reports = session.table(db::kReports);
    // The component stands on the imported report after a transfer; it posts the change itself.
    if (reports.hasCurrentRow() && reports.value(QStringLiteral("GutachtenNr")).toString() == number) {
        reports.edit();
        for (const QString& c : dateColumns())
            reports.setValue(c, core::NormalizeDateText(reports.value(c).toString()));
        reports.post();
        return;
    }
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT rowid AS rowid, Ereignis_vom_Unfalltag, Erstzulassung, Letzte_Zulassung FROM gafelder1 "
                       "WHERE GutachtenNr = ?"),
        {number});
    const db::RowReader r(q);
    const int rowid = r.column(u"rowid");
    QList<int> dates;
    for (const QString& c : dateColumns())
        dates << r.column(c);
    while (q.next()) {
        QVariantList values;
        for (const int date : dates)
            values << core::NormalizeDateText(q.value(date).toString());
        values << q.value(rowid);
        session.database().exec(QStringLiteral("UPDATE gafelder1 SET Ereignis_vom_Unfalltag = ?, Erstzulassung = ?, "
                                               "Letzte_Zulassung = ? WHERE rowid = ?"),
                                values);
    }
}

XmlReadTest RunXmlReadTest(const QByteArray& contents, const QString& fileName)
{
    XmlReadTest result;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(contents.constData(), size_t(contents.size()));
    if (!parsed || !document.document_element()) {
        // The reader's message names the fault and the line in German.
        result.error = FlattenXmlForImpDatFelder(contents, fileName).error;
        if (result.error.isEmpty())
            result.error = QStringLiteral("Die XML-Datei '%1' ist fehlerhaft.").arg(fileName);
        return result;
    }
    const pugi::xml_node root = document.document_element();
    // Depth-first in document order, without recursion.
    const auto search = [&](const char* name) {
        QStringList names;
        for (pugi::xml_node node = root; node;) {
            if (std::strcmp(node.name(), name) == 0) {
                result.found.append({QString::fromUtf8(node.name()), QString::fromUtf8(node.child_value())});
                return names;
            }
            if (node.type() == pugi::node_element)
                names << QString::fromUtf8(node.name());
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node && node != root && !node.next_sibling())
                node = node.parent();
            node = (node && node != root) ? node.next_sibling() : pugi::xml_node();
        }
        return names;
    };
    search("EnginePower");
    result.names = search("order");
    return result;
}

QString LoadXmlIntoImpDatFelder(Session& session, const QByteArray& contents, const QString& fileName)
{
    const XmlFlattening flat = FlattenXmlForImpDatFelder(contents, fileName);
    if (!flat.ok())
        return flat.error;
    db::Database& database = session.database();
    db::Transaction transaction(database, {}, db::Transaction::Lock::Immediate);
    QList<qint64> ids;
    QSqlQuery existing = database.exec(QStringLiteral("SELECT ID FROM ImpDatFelder ORDER BY ID"));
    while (existing.next())
        ids.append(existing.value(0).toLongLong());
    for (qsizetype i = 0; i < flat.rows.size(); ++i) {
        const ImpDatRow& row = flat.rows[i];
        // Only the row still open at the end has no text; its old value stays.
        const bool named = row.value.isEmpty();
        if (i < ids.size()) {
            if (named)
                database.exec(QStringLiteral("UPDATE ImpDatFelder SET FeldnameSD3 = ? WHERE ID = ?"), {row.name, ids[i]});
            else
                database.exec(QStringLiteral("UPDATE ImpDatFelder SET FeldnameSD3 = ?, FeldwertSD3 = ? WHERE ID = ?"),
                              {row.name, row.value, ids[i]});
        } else {
            database.exec(QStringLiteral("INSERT INTO ImpDatFelder (FeldnameSD3, FeldwertSD3) VALUES (?, ?)"),
                          {row.name, named ? QVariant() : QVariant(row.value)});
        }
    }
    transaction.commit();
    session.table(db::kCalcImportFields).reopen();
    return {};
}

}  // namespace zav::calcimport
