#include "headerfooter.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/base/plainname.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"

#include <QDir>
#include <QFileInfo>

namespace zav::documents {

using core::Session;
using db::Filter;

namespace {

constexpr int kFooterGrid = 5;
constexpr double kFooterPoints = 7;

void insertLogo(Session& session, docx::Document& document)
{
    const QString name = core::GetSystemText(session.system(), Filter::eq(QStringLiteral("Feld"),
                                                                          QStringLiteral("UserDocLogo")),
                                             QStringLiteral("WertMemo"));
    // Without a name of its own the office's logo is the database folder's
    // logo.jpg; the message names the file looked for, wherever that is.
    const QString looked = name.isEmpty() ? QDir(session.DbDir).filePath(QStringLiteral("logo.jpg"))
                                          : session.layout().templateFolder() + u'/' + name;
    const QString logo = name.isEmpty() || IsPlainFolderName(name) ? looked : QString();
    if (logo.isEmpty() || !QFileInfo(logo).isFile()) {
        session.dialogs().message(QDir::toNativeSeparators(looked), QStringLiteral("Logo-Datei nicht gefunden !!"));
        return;
    }
    docx::Story header = document.pageHeader();
    std::optional<docx::Table> table = header.firstTable();
    if (!table)
        table = header.insertTable(1, 1);
    docx::Cell cell = table->cell(1, 1);
    cell.clear();
    try {
        cell.addPicture(logo);
    } catch (const docx::DocxError& error) {
        session.dialogs().message(error.message(), QStringLiteral("Logo-Datei nicht gefunden !!"));
    }
}

void writeFooter(Session& session, docx::Document& document)
{
    const QMap<QString, QString> lines = GetWordFooterLines(session);
    std::optional<docx::Table> table = document.pageFooter().firstTable();
    if (!table) {
        if (!lines.isEmpty())
            session.dialogs().message(
                QStringLiteral("Keine Tabelle in der Fußzeile der Word-Vorlage für die Fußzeilen gefunden! Legen Sie "
                               "am Anfang der Fußzeile der Wordvorlage eine Tabelle mit 5 Zeilen und 5 Spalten an"),
                QStringLiteral("Fußzeile"));
        return;
    }
    QStringList missing;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        const FooterCell at = FooterCellOf(it.key());
        if (at.row > table->rowCount() || at.column > table->columnCount(at.row)) {
            missing << QStringLiteral("Zelle %1 (Zeile %2, Spalte %3)").arg(it.key()).arg(at.row).arg(at.column);
            continue;
        }
        table->cell(at.row, at.column).setText(it.value());
    }
    table->setFontSize(kFooterPoints);
    if (!missing.isEmpty())
        session.dialogs().message(QStringLiteral("Die Tabelle in der Fußzeile der Word-Vorlage hat diese Zellen "
                                                 "nicht; ihre Texte fehlen im Dokument:\n")
                                      + missing.join(u'\n'),
                                  QStringLiteral("Fußzeile"));
}

}  // namespace

QMap<QString, QString> GetWordFooterLines(Session& session)
{
    db::Table& uni = session.system();
    core::SetFilterAndCount(uni, core::SystemKey(QStringLiteral("Fusszeile"),
                                                 QStringLiteral("Benutzer-Konfiguration-Word")));
    QMap<QString, QString> lines;
    for (uni.first(); !uni.eof(); uni.next()) {
        const QVariant number = uni.value(QStringLiteral("WertInteger"));
        lines.insert(number.isNull() ? QString() : QString::number(number.toLongLong()),
                     uni.value(QStringLiteral("WertText")).toString());
    }
    core::ClearFilterAndCount(uni);
    return lines;
}

FooterCell FooterCellOf(const QString& key)
{
    // In 64 bits: the number may be the int limit.
    const qint64 k = qint64(core::StdStringToInt(key)) - 1;
    qint64 row = k / kFooterGrid + 1;
    qint64 column = k % kFooterGrid + 1;
    if (column > kFooterGrid)
        column = kFooterGrid;
    if (row > kFooterGrid)
        row = kFooterGrid;
    if (column < 1)
        column = kFooterGrid;
    if (row < 1)
        row = kFooterGrid;
    return {int(row), int(column)};
}

void InsertLogoIntoHeader(Session& session, docx::Document& document)
{
    insertLogo(session, document);
    writeFooter(session, document);
}

}  // namespace zav::documents
