#include "textblocks.h"

#include "core/session.h"
#include "core/texthelpers.h"
#include "documents/markers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/docx/document.h"

#include <QSqlQuery>

namespace zav::documents {

using core::Session;

namespace {

const QString kMarkerWord = QStringLiteral("Textbaustein");

// The digits after the first "Textbaustein" of a block's name.
QString numberDigits(const QString& name)
{
    const qsizetype at = name.indexOf(kMarkerWord);
    return at < 0 ? QString() : core::LeadingDigits(name.mid(at + kMarkerWord.size()));
}

}  // namespace

int GetStandardProfileId(Session& session)
{
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT ID FROM GA_Text_Profile WHERE Standard_Profile = 1 ORDER BY rowid LIMIT 1"));
    return q.next() ? q.value(0).toInt() : -1;
}

QVector<TextBlock> ActiveTextBlocks(Session& session, int profileId)
{
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT name, text, Beschreibung FROM Texte_GA WHERE id_Profile = ? AND Aktiv = 1 "
                       "ORDER BY rowid"),
        {profileId});
    QVector<TextBlock> blocks;
    const db::RowReader r(q);
    const int name = r.column(u"name"), text = r.column(u"text"), description = r.column(u"Beschreibung");
    while (q.next())
        blocks.append({q.value(name).toString(), q.value(text).toString(), q.value(description).toString()});
    return blocks;
}

int TextBlockNumber(const QString& name)
{
    const QString digits = numberDigits(name);
    // More digits than an int holds name no block either.
    return digits.size() > 9 ? 0 : digits.toInt();
}

bool MarkerCellMatches(const QString& cellText, const QString& key)
{
    if (key.isEmpty())
        return true;
    for (qsizetype at = cellText.indexOf(key); at >= 0; at = cellText.indexOf(key, at + 1)) {
        const qsizetype after = at + key.size();
        if (after >= cellText.size() || !cellText.at(after).isDigit())
            return true;
    }
    return false;
}

int FindWordTableByTitle(docx::Document& document, const QString& key)
{
    const std::vector<docx::Table> tables = document.tables();
    for (size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].rowCount() >= 1 && tables[i].columnCount(1) >= 1
            && MarkerCellMatches(tables[i].cell(1, 1).text(), key))
            return int(i) + 1;
    }
    return 0;
}

bool InsertTextBlockIntoMarkerTable(Session& session, docx::Document& document, int number, const TextBlock& block)
{
    const QString key = kMarkerWord + QString::number(number);
    const int index = FindWordTableByTitle(document, key);
    if (index == 0) {
        session.dialogs().message(QStringLiteral("Im Word-Dokument gibt es keine Tabelle mit dem Marker ") + key
                                      + QStringLiteral("; der Textbaustein wurde nicht eingetragen."),
                                  block.name);
        return false;
    }
    docx::Table table = document.tables()[size_t(index - 1)];
    if (table.rowCount() < 2)
        table.addRow();
    QString text = block.text;
    QString heading = block.beschreibung;
    if (!text.isEmpty()) {
        db::Table& report = session.table(db::kReports);
        text = ExpandMarkersFromDataset(session, ExpandMarkers(session, text), report);
        heading = ExpandMarkersFromDataset(session, ExpandMarkers(session, heading), report);
    }
    table.cell(2, 1).setText(heading + QStringLiteral("\n\n") + text + QStringLiteral("\n\n"));
    return true;
}

void FillTextBlockMarkers(Session& session, docx::Document& document)
{
    const int profile = GetStandardProfileId(session);
    if (profile < 0)
        return;
    for (const TextBlock& block : ActiveTextBlocks(session, profile)) {
        const int number = TextBlockNumber(block.name);
        if (number <= 0)
            continue;
        if (numberDigits(block.name).startsWith(u'0')) {
            session.dialogs().message(
                QStringLiteral("Die Nummer des Textbausteins beginnt mit einer Null; er wird nicht eingetragen. "
                               "Benennen Sie ihn bitte ")
                    + kMarkerWord + QString::number(number) + QStringLiteral("."),
                block.name);
            continue;
        }
        if (FindWordTableByTitle(document, block.name) == 0) {
            document.appendMarkerTable(block.name);
            session.dialogs().message(
                QStringLiteral("Marker wurde in der Word-Vorlage nicht gefunden, jedoch automatisch angelegt! "),
                block.name);
        }
        InsertTextBlockIntoMarkerTable(session, document, number, block);
    }
}

}  // namespace zav::documents
