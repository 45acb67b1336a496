#include "fieldmapping.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

#include <QSet>
#include <QSqlQuery>

namespace zav::calcimport {

using core::Session;
using db::Table;

namespace {


// Copies the named columns of the current scratch row into the current mapping row.
void assign(Session& session, const QList<QPair<QString, QString>>& targetFromSource)
{
    Table& mapping = session.table(db::kFieldMapping);
    Table& scratch = session.table(db::kCalcImportFields);
    if (!mapping.hasCurrentRow())
        return;
    const bool haveSource = scratch.hasCurrentRow();
    Table::Values values;
    for (const auto& [target, source] : targetFromSource)
        values.append({target, haveSource ? scratch.value(source).toString() : QString()});
    mapping.editRecord(values);
}

}  // namespace

QStringList ReportColumnNames(Session& session)
{
    return db::columnNames(session.database(), db::kReports.sql());
}

QString MappedReportColumn(Session& session, const QString& feldName)
{
    const QString name = feldName.trimmed();
    if (name.isEmpty())
        return {};
    for (const QString& column : ReportColumnNames(session))
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    return {};
}

bool RebuildFieldMapping(Session& session, const std::function<bool(const QString&)>& isAdminPassword)
{
    ui::Dialogs& dialogs = session.dialogs();
    if (dialogs.message(kRebuildQuestion1, kRebuildCaption1, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    if (dialogs.message(kRebuildQuestion2, kRebuildCaption2, ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    const std::optional<QString> typed = dialogs.input(QString(), kPasswordPrompt, QString(), true);
    if (!typed || typed->isEmpty() || !isAdminPassword || !isAdminPassword(*typed)) {
        dialogs.message(kWrongPassword, kWrongPasswordCaption);
        return false;
    }

    Table& mapping = session.table(db::kFieldMapping);
    if (mapping.isOpen() && mapping.state() != Table::State::Browse)
        mapping.cancel();
    const QStringList columns = ReportColumnNames(session);
    {
        db::Transaction transaction(session.database());
        session.database().exec(QStringLiteral("DELETE FROM \"FieldMapping\""));
        for (const QString& column : columns)
            session.database().exec(QStringLiteral("INSERT INTO \"FieldMapping\" (\"FeldName\") VALUES (?)"),
                                    {column});
        transaction.commit();
    }
    mapping.reopen();
    return true;
}

QStringList UpdateFieldMapping(Session& session)
{
    QSet<QString> known;
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT \"FeldName\" FROM \"FieldMapping\" WHERE \"FeldName\" IS NOT NULL"));
        while (q.next())
            known.insert(q.value(0).toString().toLower());
    }
    QStringList added;
    for (const QString& column : ReportColumnNames(session))
        if (!known.contains(column.toLower()))
            added << column;
    for (const QString& column : added)
        session.dialogs().message(kUpdated, column);
    if (added.isEmpty())
        return added;

    Table& mapping = session.table(db::kFieldMapping);
    if (mapping.isOpen() && mapping.state() != Table::State::Browse)
        mapping.post();
    {
        db::Transaction transaction(session.database());
        for (const QString& column : added)
            session.database().exec(QStringLiteral("INSERT INTO \"FieldMapping\" (\"FeldName\") VALUES (?)"),
                                    {column});
        transaction.commit();
    }
    mapping.reopen();
    return added;
}

void AssignDatKey(Session& session)
{
    assign(session, {{QStringLiteral("DAT_Zuordnung_Feld"), QStringLiteral("Feldname")}});
}

void AssignAudKey(Session& session)
{
    assign(session, {{QStringLiteral("AUD_Zuordnung_Feld"), QStringLiteral("FeldnameAuda")}});
}

void AssignSd3Key(Session& session)
{
    assign(session, {{QStringLiteral("SDAT3_Zuordnung_Feld"), QStringLiteral("FeldnameSD3")},
                     {QStringLiteral("SDAT3_Zuordnung_Wert"), QStringLiteral("FeldwertSD3")}});
}

void MappingCellClicked(Session& session, const QString& field)
{
    if (field.compare(QStringLiteral("DAT_Zuordnung_Feld"), Qt::CaseInsensitive) != 0)
        session.dialogs().message(kCellHint, QString(), ui::Buttons::YesNo);
}

bool FilterImpDatFelder(Session& session, const QString& column, const QString& text,
                        const db::TableName& component)
{
    if (column.isEmpty())
        return session.table(component).isFiltered();
    Table& scratch = session.table(component);
    const QString field = scratch.field(column).name;  // throws for a column the table lacks
    if (text.isEmpty()) {
        scratch.setFiltered(false);
        return false;
    }
    scratch.setFiltered(false);
    scratch.setFilter(db::Filter::like(field, text, db::Filter::Match::Anywhere));
    scratch.setFiltered(true);
    return true;
}

}  // namespace zav::calcimport
