#include "calcimport/transfer.h"

#include "calcimport/calculationtext.h"
#include "calcimport/exporttext.h"
#include "calcimport/lineimport.h"
#include "billing/reportfee.h"
#include "casefile/reportselection.h"
#include "casefile/residualvalue.h"
#include "casefile/vehicleassessment.h"
#include "core/filehelpers.h"
#include "core/invoicenumber.h"
#include "core/money.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace zav::calcimport {

using core::Money;
using core::Session;
using db::FieldInfo;
using db::FieldKind;
using db::Filter;

namespace {

const QString kReports = QStringLiteral("gafelder1");
const QString kCustomers = QStringLiteral("Kunden");
const QString kNumber = QStringLiteral("GutachtenNr");

const QString kDiminishedCaption = QStringLiteral("Bitte geben Sie die berechnete Wertminderung ein ! ");
const QString kDiminishedPrompt = QStringLiteral("Wertminderung :");
const QString kReplacementCaption = QStringLiteral(
    "Es wurde bei der Kalkulation kein Wiederbeschaffungswert gefunden werden. Bitte geben Sie einen "
    "Wiederbeschaffungswert ein ! ");
const QString kReplacementPrompt = QStringLiteral("Wiederbeschaffungswert :");
const QString kZero = QStringLiteral("0,00");
const QString kOverwriteCaption = QStringLiteral("Datensatz überschreiben/aktualisieren ??");
// A replacement value nobody gave: high enough that no report becomes a total loss by accident.
constexpr double kUnknownReplacementValue = 1000000;

QString overwriteQuestion(const QString& number)
{
    return QStringLiteral("Gutachtennummer ") + number + QStringLiteral(" existiert bereits !") +
           QStringLiteral(" Wollen Sie die DAT-Kalkulationsdaten aktualisieren ?? ") +
           QStringLiteral("Achtung : Vorher manuell geänderte Daten (ausgenommen Bilder) gehen evtl.verloren.\n ") +
           QStringLiteral(" Datensatz überschreiben/aktualisieren ??");
}

// The report columns the mapping fills, by their folded names, and the
// mapping's value column row by row.
struct ColumnMap {
    QHash<QString, QString> columns;            // folded column name -> value without tabs
    QVector<QPair<qint64, QString>> rowValues;  // FieldMapping ID -> value it shows

    bool has(const QString& column) const { return columns.contains(column.toCaseFolded()); }
    QString value(const QString& column) const { return columns.value(column.toCaseFolded()); }
};

ColumnMap mapColumns(Session& session, const TransferValues& values)
{
    // Keys compare as the mapping column does (ignoring case).
    QHash<QString, QString> byKey;
    for (const DatEntry& e : values.entries) {
        if (!values.firstEntryWins || !byKey.contains(e.key.toCaseFolded()))
            byKey.insert(e.key.toCaseFolded(), e.value);
    }
    ColumnMap map;
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT ID, FeldName, %1 FROM FieldMapping ORDER BY ID")
                                              .arg(db::quoteIdentifier(values.mappingKeyColumn)));
    while (q.next()) {
        const QString key = q.value(2).toString();
        const QString value = key.isEmpty() ? QString() : byKey.value(key.toCaseFolded());
        map.rowValues.append({q.value(0).toLongLong(), value});
        const QString column = q.value(1).toString();
        if (!column.isEmpty())
            map.columns.insert(column.toCaseFolded(), QString(value).remove(QLatin1Char('\t')));
    }
    return map;
}

// An amount as exports write it: "12345,67", "1.234,56" or "8000.00"; blanks
// ignored. An XML value has "." as its decimal point and nothing else.
double exportNumber(const QString& text, bool xml = false)
{
    QString t = text;
    t.remove(QLatin1Char(' ')).remove(QChar(0xA0));
    if (xml)
        t = text.trimmed();
    else if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        throw core::ConversionError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text));
    return value;
}

// A non-empty export text as the stored value of a column of kind `f`.
QVariant storedColumnValue(const FieldInfo& f, const QString& text, bool xml)
{
    switch (f.kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
        return core::StdStringToInt(text);
    case FieldKind::Boolean:
        if (xml)
            return text.trimmed().compare(u"true", Qt::CaseInsensitive) == 0 || text.trimmed() == u"1" ? 1 : 0;
        return text == u"True" ? 1 : 0;
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::Bcd:
        return exportNumber(text, xml);
    case FieldKind::Date:
    case FieldKind::DateTime: {
        const QDate date = QDate::fromString(core::NormalizeDateText(text), QStringLiteral("d.M.yyyy"));
        if (!date.isValid())
            throw core::ConversionError(
                QStringLiteral("'%1' ist kein gültiger Wert für Datum und Uhrzeit.").arg(text));
        return date;
    }
    default:
        return text;
    }
}

// The row of an existing report, as far as the transfer needs it.
struct ExistingReport {
    qint64 rowid = 0;
    int customer = 0;
    int invoiceNumber = 0;
    QHash<QString, double> amounts;
};

const QStringList& totalColumns()
{
    static const QStringList columns{
        QStringLiteral("Reparaturkosten_Netto"),  QStringLiteral("Wertverbesserung_Netto"),
        QStringLiteral("Ust"),                    QStringLiteral("Wertverbesserung_Ust"),
        QStringLiteral("Gesamtbetrag_Brutto"),    QStringLiteral("Wertverbesserung_Brutto"),
    };
    return columns;
}

std::optional<ExistingReport> findReport(Session& session, const QString& number)
{
    QString sql = QStringLiteral("SELECT rowid, KundenNr, Rechnungsnummer");
    for (const QString& c : totalColumns())
        sql += QStringLiteral(", ") + db::quoteIdentifier(c);
    sql += QStringLiteral(" FROM gafelder1 WHERE GutachtenNr = ? ORDER BY rowid LIMIT 1");
    QSqlQuery q = session.database().exec(sql, {number});
    if (!q.next())
        return std::nullopt;
    ExistingReport r;
    r.rowid = q.value(0).toLongLong();
    r.customer = q.value(1).toInt();
    r.invoiceNumber = q.value(2).toInt();
    for (int i = 0; i < totalColumns().size(); ++i)
        r.amounts.insert(totalColumns()[i], q.value(3 + i).toDouble());
    return r;
}

QVariant nullIfEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The customer of the claimant, matched on a criterion the export states: the
// names when there is a last name, else the company; the street too for a new
// report. Created when none matches and there is a last name or a company.
// 0 when the export names no one.
int customerOf(Session& session, const ColumnMap& map, bool newReport)
{
    const QString first = map.value(QStringLiteral("Vorname_Anspruchsteller_AST"));
    const QString last = map.value(QStringLiteral("Nachname_Anspruchsteller_AST"));
    const QString firm = map.value(QStringLiteral("Firma_AST"));
    const QString street = map.value(QStringLiteral("Strasse_AST"));
    if (last.isEmpty() && firm.isEmpty())
        return 0;

    QStringList conditions;
    QVariantList values;
    auto match = [&](const char* column, const QString& value) {
        conditions << QStringLiteral("COALESCE(%1, '') = ?").arg(QLatin1String(column));
        values << value;
    };
    if (!last.isEmpty()) {
        match("Vorname_Anspruchsteller_AST", first);
        match("Nachname_Anspruchsteller_AST", last);
    } else {
        match("Firma_AST", firm);
    }
    if (newReport)
        match("Strasse_AST", street);
    QSqlQuery found = session.database().exec(
        QStringLiteral("SELECT KundenNr FROM Kunden WHERE %1 ORDER BY KundenNr LIMIT 1")
            .arg(conditions.join(QStringLiteral(" AND "))),
        values);
    if (found.next())
        return found.value(0).toInt();

    QSqlQuery count = session.database().exec(QStringLiteral("SELECT COUNT(*) FROM Kunden"));
    count.next();
    // The address is the holder's, as the export gives it for the vehicle.
    session.database().exec(
        QStringLiteral("INSERT INTO Kunden (Firma_AST, Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, "
                       "Strasse_AST, Ort_AST, Postleitzahl_AST, Anrede_Anspruchsteller_AST, Telefonnummer_AST, "
                       "Email_AST, RecNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {nullIfEmpty(firm), nullIfEmpty(first), nullIfEmpty(last),
         nullIfEmpty(map.value(QStringLiteral("Strasse_Halter"))), nullIfEmpty(map.value(QStringLiteral("Ort_Halter"))),
         nullIfEmpty(map.value(QStringLiteral("Postleitzahl_AST"))),
         nullIfEmpty(map.value(QStringLiteral("Anrede_Anspruchsteller_AST"))),
         nullIfEmpty(map.value(QStringLiteral("Telefonnummer_AST"))),
         nullIfEmpty(map.value(QStringLiteral("Email_AST"))), count.value(0).toInt()});
    QSqlQuery key = session.database().exec(QStringLiteral("SELECT last_insert_rowid()"));
    key.next();
    return key.value(0).toInt();
}

void refillScratch(Session& session, const TransferValues& values, const ColumnMap& map)
{
    db::Database& database = session.database();
    database.exec(QStringLiteral("DELETE FROM ImpDatFelder"));
    QSqlQuery insert(database.sql());
    insert.prepare(QStringLiteral("INSERT INTO ImpDatFelder (%1, %2) VALUES (?, ?)")
                       .arg(db::quoteIdentifier(values.scratchNameColumn),
                            db::quoteIdentifier(values.scratchValueColumn)));
    QSqlQuery update(database.sql());
    update.prepare(QStringLiteral("UPDATE FieldMapping SET %1 = ? WHERE ID = ?")
                       .arg(db::quoteIdentifier(values.mappingValueColumn)));
    auto run = [](QSqlQuery& q) {
        if (!q.exec())
            throw db::DbError(QStringLiteral("Die Importtabellen konnten nicht geschrieben werden: %1")
                                  .arg(q.lastError().text()));
    };
    for (const DatEntry& e : values.entries) {
        insert.addBindValue(e.key);
        insert.addBindValue(e.value);
        run(insert);
    }
    database.exec(QStringLiteral("UPDATE FieldMapping SET %1 = ''").arg(db::quoteIdentifier(values.mappingValueColumn)));
    for (const auto& [id, value] : map.rowValues) {
        if (value.isEmpty())
            continue;
        update.addBindValue(value);
        update.addBindValue(id);
        run(update);
    }
}

struct Answers {
    double diminished = 0;
    double replacement = 0;
};

Answers askValues(Session& session, double exportReplacement)
{
    ui::Dialogs& dialogs = session.dialogs();
    Answers a;
    a.diminished = core::StringToFloatComma(dialogs.inputBox(kDiminishedCaption, kDiminishedPrompt, kZero));
    a.replacement = exportReplacement;
    if (a.replacement <= 0) {
        a.replacement = core::StringToFloatComma(dialogs.inputBox(kReplacementCaption, kReplacementPrompt, kZero));
        if (a.replacement <= 0)
            a.replacement = kUnknownReplacementValue;
    }
    return a;
}

enum class Mode { New, Update };

void runHook(const std::function<void(Session&)>& hook, Session& session)
{
    if (hook)
        hook(session);
}

TransferOutcome transfer(Session& session, ValueSource& source, Mode mode, const TransferHooks& hooks)
{
    if (!source.chosen(session))
        return TransferOutcome::NoFile;
    TransferValues values;
    if (!source.read(session.dialogs(), values) || values.entries.isEmpty())
        return TransferOutcome::NoValues;

    const ColumnMap map = mapColumns(session, values);
    QString number = session.GlobalPaths.ImportGaNr;
    if (values.numberFromMapping) {
        // The number names folders and keys photos: nothing but a report number will do.
        number = map.value(kNumber);
        if (number.isEmpty() || !IsGaFolderName(number)) {
            session.dialogs().message(number.isEmpty() ? QString::fromUtf16(kNoMappedNumberMessage)
                                                       : QString::fromUtf16(kBadMappedNumberMessage).arg(number),
                                      QString::fromUtf16(kImportErrorCaption));
            return TransferOutcome::Refused;
        }
    }
    if (mode == Mode::Update && number.isEmpty())
        number = map.value(kNumber);
    if (mode == Mode::Update && number.isEmpty()) {
        session.dialogs().message(QString::fromUtf16(kNoReportNumberMessage), QString::fromUtf16(kImportErrorCaption));
        return TransferOutcome::Refused;
    }
    if (!values.replacementColumn.isEmpty()) {
        const QString text = map.value(values.replacementColumn);
        values.replacementValue = text.trimmed().isEmpty() ? 0 : exportNumber(text, values.xmlValues);
    }

    // Every question before the transaction.
    std::optional<ExistingReport> existing = findReport(session, number);
    if (mode == Mode::New && existing)
        return TransferOutcome::Exists;
    const QString question =
        values.overwriteQuestion.isEmpty() ? overwriteQuestion(number) : values.overwriteQuestion.arg(number);
    const QString questionCaption = values.overwriteCaption.isEmpty() ? kOverwriteCaption : values.overwriteCaption;
    if (mode == Mode::Update && existing &&
        session.dialogs().message(question, questionCaption, ui::Buttons::YesNo) != ui::Answer::Yes)
        return TransferOutcome::Declined;
    const Answers answers = askValues(session, values.replacementValue);

    const bool newRow = !existing;
    const ui::ProgressShown progress(session.progress(), mode == Mode::New);

    db::Table& reports = session.table(kReports);
    // A new report is shown among all reports.
    if (mode == Mode::New)
        reports.setFiltered(false);
    int customer = 0;
    bool appended = false;
    try {
        db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
        // Another program instance may have made the report since the question.
        existing = findReport(session, number);
        if (mode == Mode::New && existing)
            return TransferOutcome::Exists;

        refillScratch(session, values, map);
        customer = customerOf(session, map, mode == Mode::New || values.customerStreetAlways);
        if (customer == 0 && existing)
            customer = existing->customer;  // an export without a claimant keeps the report's customer

        QMap<QString, QVariant> writes;  // column as stored -> value
        session.developer.ListBoxDummy.clear();
        for (const FieldInfo& f : reports.fields()) {
            session.developer.ListBoxDummy << f.name;  // the developer page lists the report's columns
            if (f.primaryKey || !map.has(f.name))
                continue;
            const QString text = map.value(f.name);
            if (!text.isEmpty())
                writes.insert(f.name, storedColumnValue(f, text, values.xmlValues));
            else if (newRow)
                writes.insert(f.name, QVariant());
        }
        session.progress().setPosition(50);
        writes.insert(kNumber, number);
        writes.insert(QStringLiteral("KundenNr"), customer);
        writes.insert(QStringLiteral("Wiederbeschaffungswert"), answers.replacement);
        writes.insert(QStringLiteral("Wertminderung"), answers.diminished);
        if (values.printText)
            writes.insert(QStringLiteral("Kalkulation"), BuildCalculationText(*values.printText, number));
        if (values.storedText)
            writes.insert(QStringLiteral("DAT_SZF"), WithInvoicePrefix(*values.storedText, number));
        if (!existing || existing->invoiceNumber <= 0)
            writes.insert(QStringLiteral("Rechnungsnummer"), core::NextInvoiceNumber(session));
        writes.insert(QStringLiteral("InitialDir"),
                      core::FindCaseFolder(number, session.layout().reportFoldersRoot()));
        auto amount = [&](const QString& column) {
            if (writes.contains(column))
                return Money::fromDouble(writes.value(column).toDouble());
            return Money::fromDouble(existing ? existing->amounts.value(column) : 0.0);
        };
        for (int i = 0; i < totalColumns().size(); i += 2) {
            const QString& total = totalColumns()[i];
            writes.insert(total + QStringLiteral("_korrigiert"),
                          (amount(total) - amount(totalColumns()[i + 1])).toDouble());
        }

        QStringList columns;
        QVariantList bound;
        for (auto it = writes.cbegin(); it != writes.cend(); ++it) {
            columns << db::quoteIdentifier(it.key());
            bound << it.value();
        }
        if (mode == Mode::New) {
            // Through the component, which adds the one new row to the rows it
            // knows and stands on it, instead of reading 100,000 keys again.
            reports.append();
            for (auto it = writes.cbegin(); it != writes.cend(); ++it)
                reports.setValue(it.key(), it.value());
            appended = true;
            reports.post();
        } else if (newRow) {
            session.database().exec(QStringLiteral("INSERT INTO gafelder1 (%1) VALUES (%2)")
                                        .arg(columns.join(QStringLiteral(", ")),
                                             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                                    bound);
        } else {
            for (QString& c : columns)
                c += QStringLiteral(" = ?");
            bound << existing->rowid;
            session.database().exec(
                QStringLiteral("UPDATE gafelder1 SET %1 WHERE rowid = ?").arg(columns.join(QStringLiteral(", "))),
                bound);
        }
        transaction.commit();
    } catch (...) {
        // The component must not keep a row the rollback took back.
        if (appended)
            reports.reopen();
        else if (reports.state() != db::Table::State::Browse)
            reports.cancel();
        throw;
    }

    // The tables show what was written, then the follow-ups work on the report.
    session.table(QStringLiteral("ImpDatFelder")).reopen();
    session.table(QStringLiteral("FieldMapping")).reopen();
    session.table(kCustomers).reopen();
    if (mode == Mode::Update)
        core::SetFilterAndCount(reports, Filter::eq(kNumber, number));
    session.CurrentGutachtenNr = number;
    session.CurrentKundenNr = customer;
    session.progress().setPosition(100);

    runHook(hooks.fee, session);
    runHook(hooks.filterCustomer, session);
    if (mode == Mode::New)
        runHook(hooks.presetBidders, session);
    runHook(hooks.assessmentDefaults, session);
    return mode == Mode::New ? TransferOutcome::Created : TransferOutcome::Updated;
}

}  // namespace

LineFormatSource::LineFormatSource(QByteArray szfContents, QString calcTextFile)
    : m_contents(std::move(szfContents)), m_calcTextFile(std::move(calcTextFile))
{
}

LineFormatSource LineFormatSource::fromFiles(const QString& szfFile, int caseIndex, const QString& calcTextFile)
{
    QFile file(szfFile);
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly))
        contents = file.readAll();
    if (caseIndex >= 0 && DatCaseNames(contents).size() > 1)
        contents = DatCaseContents(contents, caseIndex);
    return LineFormatSource(contents, calcTextFile);
}

bool LineFormatSource::chosen(const Session& session) const
{
    return !session.GlobalPaths.SzfFile.isEmpty();
}

bool LineFormatSource::read(ui::Dialogs& dialogs, TransferValues& out)
{
    DatSzfResult parsed = ParseDatSzfFile(m_contents);
    if (!parsed.ok()) {
        dialogs.message(parsed.error, QString::fromUtf16(kImportErrorCaption));
        return false;
    }
    out.entries = std::move(parsed.entries);
    out.mappingKeyColumn = QStringLiteral("DAT_Zuordnung_Feld");
    out.mappingValueColumn = QStringLiteral("DAT_Wert");
    out.scratchNameColumn = QStringLiteral("Feldname");
    out.scratchValueColumn = QStringLiteral("Feldwert");
    out.replacementValue = core::StringToFloatComma(FileTextBetweenMarkers(
        m_contents, QStringLiteral("KAFZ_VWE_END_EB\t"), QStringLiteral("\t\tKAFZ_EWE_END_EB")));
    out.storedText = DecodeExportText(m_contents);
    if (!m_calcTextFile.isEmpty()) {
        QFile print(m_calcTextFile);
        out.printText = print.open(QIODevice::ReadOnly) ? print.readAll() : QByteArray();
    }
    return true;
}

void WriteScratchAndMapping(Session& session, const TransferValues& values)
{
    db::Transaction transaction(session.database(), {}, db::Transaction::Lock::Immediate);
    const ColumnMap map = mapColumns(session, values);
    refillScratch(session, values, map);
    transaction.commit();
    session.table(QStringLiteral("ImpDatFelder")).reopen();
    session.table(QStringLiteral("FieldMapping")).reopen();
}

QString MappedReportNumber(Session& session, const TransferValues& values)
{
    return mapColumns(session, values).value(kNumber);
}

TransferHooks ReportFollowUps()
{
    TransferHooks hooks;
    hooks.fee = [](Session& s) { billing::Calc_GA_Gebuehr(s, s.CurrentGutachtenNr); };
    hooks.filterCustomer = &casefile::FilterCustomerOfReport;
    hooks.presetBidders = [](Session& s) { casefile::AddPresetBidders(s, s.CurrentGutachtenNr); };
    hooks.assessmentDefaults = &casefile::ApplyAssessmentDefaults;
    return hooks;
}

TransferOutcome ImportDatIntoNewCase(Session& session, ValueSource& source, const TransferHooks& hooks)
{
    return transfer(session, source, Mode::New, hooks);
}

TransferOutcome ImportDatIntoExistingCase(Session& session, ValueSource& source, const TransferHooks& hooks)
{
    return transfer(session, source, Mode::Update, hooks);
}

QString WithInvoicePrefix(const QString& text, const QString& number)
{
    if (number.isEmpty())
        return text;
    const QString invoice = QString(number).replace(QStringLiteral("GA"), QStringLiteral("RB"));
    if (invoice == number)
        return text;
    return QString(text).replace(number, invoice);
}

}  // namespace zav::calcimport
