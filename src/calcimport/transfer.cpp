#include "calcimport/transfer.h"

#include "calcimport/calculationtext.h"
#include "calcimport/exporttext.h"
#include "calcimport/lineimport.h"
#include "casefile/reportnumbers.h"
#include "billing/reportfee.h"
#include "casefile/reportentry.h"
#include "casefile/reportselection.h"
#include "casefile/residualvalue.h"
#include "casefile/vehicleassessment.h"
#include "core/currentreport.h"
#include "core/filehelpers.h"
#include "core/invoicenumber.h"
#include "core/money.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <limits>
#include <utility>

namespace zav::calcimport {

using core::Money;
using core::Session;
using db::FieldInfo;
using db::FieldKind;
using db::Filter;

namespace {

const QString kNumber = db::kReports.key();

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

MappedColumns mapColumns(Session& session, const TransferValues& values)
{
    // Keys compare as the mapping column does (ignoring case).
    QHash<QString, QString> byKey;
    for (const DatEntry& e : values.entries) {
        const QString key = e.key.toCaseFolded();
        if (!values.firstEntryWins || !byKey.contains(key))
            byKey.insert(key, e.value);
    }
    MappedColumns map;
    db::PreparedQuery q = session.database().execPrepared(
        QStringLiteral("SELECT ID, FeldName, %1 AS Schluessel FROM FieldMapping ORDER BY ID")
            .arg(db::quoteIdentifier(values.mappingKeyColumn)));
    const db::RowReader r(*q);
    const int id = r.column(u"ID"), name = r.column(u"FeldName"), keyColumn = r.column(u"Schluessel");
    while (q->next()) {
        const QString key = q->value(keyColumn).toString();
        const QString value = key.isEmpty() ? QString() : byKey.value(key.toCaseFolded());
        map.rowValues.append({q->value(id).toLongLong(), value});
        const QString column = q->value(name).toString();
        if (!column.isEmpty())
            map.columns.insert(column.toCaseFolded(), QString(value).remove(QLatin1Char('\t')));
    }
    return map;
}

// ---------------------------------------------------------------------------------------------
// Step one: every value converted before anything is asked or written.

// Amounts beyond this many whole units are no calculation's: refused, not stored.
constexpr qint64 kAmountLimitCents = 1'000'000'000'000LL * 100;

// Why a value cannot be stored; the text names the column and the value.
class Refusal {
public:
    explicit Refusal(QString text) : m_text(std::move(text)) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

QString refusedText(const QString& what, const QString& text, const QString& column)
{
    return QStringLiteral("Der Wert \"%1\" für %2 %3. Die Kalkulation wird nicht importiert.").arg(text, column, what);
}

// An amount as exports write it: the German form ("1.234,50", "1234,50") or
// the decimal point ("1234.50"); an XML value only with the decimal point.
// Refused (naming `column`) when it is none or lies beyond ±10^12.
Money exportAmount(const QString& text, bool xml, const QString& column)
{
    QString t = text;
    t.remove(QLatin1Char('\t'));
    if (!xml)
        t.remove(QLatin1Char(' ')).remove(QChar(0xA0));
    std::optional<Money> amount = xml ? std::nullopt : core::ParseMoneyText(t);
    if (!amount)
        amount = core::ParseMoneyPointText(t);
    if (!amount) {
        // "1e308" and runs of digits are numbers, only far too large ones.
        bool ok = false;
        const double value = QLocale::c().toDouble(t.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        if (ok && !(std::abs(value) < 1e12))
            throw Refusal(refusedText(QStringLiteral("liegt außerhalb von ±1.000.000.000.000"), text, column));
        throw Refusal(refusedText(QStringLiteral("ist keine gültige Zahl"), text, column));
    }
    if (amount->cents() > kAmountLimitCents || amount->cents() < -kAmountLimitCents)
        throw Refusal(refusedText(QStringLiteral("liegt außerhalb von ±1.000.000.000.000"), text, column));
    return *amount;
}

// A non-empty export text as the stored value of a column of kind `f`.
QVariant storedColumnValue(const FieldInfo& f, const QString& text, bool xml)
{
    switch (f.kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word: {
        // A plain number ("1.598", "12") is read as an amount and must be whole;
        // a text with a unit ("5 mm") gives its leading number.
        static const QRegularExpression plainNumber(QStringLiteral("^\\s*[+-]?[0-9][0-9.,]*\\s*$"));
        if (!plainNumber.match(text).hasMatch())
            return core::StdStringToInt(text);
        const Money amount = exportAmount(text, xml, f.name);
        if (amount.cents() % 100 != 0 || amount.cents() / 100 > std::numeric_limits<int>::max()
            || amount.cents() / 100 < std::numeric_limits<int>::min())
            throw Refusal(refusedText(QStringLiteral("ist keine ganze Zahl"), text, f.name));
        return int(amount.cents() / 100);
    }
    case FieldKind::Boolean:
        if (xml)
            return text.trimmed().compare(u"true", Qt::CaseInsensitive) == 0 || text.trimmed() == u"1" ? 1 : 0;
        return text == u"True" ? 1 : 0;
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::Bcd:
        return exportAmount(text, xml, f.name).toDouble();
    case FieldKind::Date:
    case FieldKind::DateTime: {
        const QDate date = QDate::fromString(core::NormalizeDateText(text), QStringLiteral("d.M.yyyy"));
        if (!date.isValid())
            throw Refusal(refusedText(QStringLiteral("ist kein gültiges Datum"), text, f.name));
        return date;
    }
    default:
        return text;
    }
}

// ---------------------------------------------------------------------------------------------
// Step two: the questions.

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
    QString sql = QStringLiteral("SELECT rowid AS rowid, KundenNr, Rechnungsnummer");
    for (const QString& c : totalColumns())
        sql += QStringLiteral(", ") + db::quoteIdentifier(c);
    sql += QStringLiteral(" FROM gafelder1 WHERE GutachtenNr = ? ORDER BY rowid LIMIT 1");
    db::PreparedQuery q = session.database().execPrepared(sql, {number});
    const db::RowReader row(*q);
    if (!q->next())
        return std::nullopt;
    ExistingReport r;
    r.rowid = row.value(u"rowid").toLongLong();
    r.customer = row.value(u"KundenNr").toInt();
    r.invoiceNumber = row.value(u"Rechnungsnummer").toInt();
    for (const QString& c : totalColumns())
        r.amounts.insert(c, row.value(c).toDouble());
    return r;
}

struct Answers {
    double diminished = 0;
    double replacement = 0;
};

// A typed amount, in the German form or with the decimal point, to the cent.
// An empty answer is 0, as before. No leading number is read out of anything
// else: "12.345.678.901.234,56" would be stored as 12.345. Gives the refusal
// to show for anything that is no amount or lies beyond ±10^12, as the
// export's amounts are refused there.
std::optional<double> typedAmount(const QString& text, QString& refusal)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    std::optional<Money> amount = core::ParseMoneyText(text);
    if (!amount)
        amount = core::ParseMoneyPointText(text);
    if (!amount) {
        // The readers also refuse 10^13 and more whole units: an amount in
        // either form all the same, and told so.
        static const QRegularExpression tooLong(
            QStringLiteral("^[+-]?(?:[0-9]+|[0-9]{1,3}(?:\\.[0-9]{3})+)(?:,[0-9]{1,2})?$|^[+-]?[0-9]+(?:\\.[0-9]{1,2}0*)?$"));
        refusal = QString::fromUtf16(tooLong.match(text.trimmed()).hasMatch() ? kTypedAmountRefused
                                                                                : kTypedAmountNoAmount)
                      .arg(text);
        return std::nullopt;
    }
    if (amount->cents() > kAmountLimitCents || amount->cents() < -kAmountLimitCents) {
        refusal = QString::fromUtf16(kTypedAmountRefused).arg(text);
        return std::nullopt;
    }
    return amount->toDouble();
}

// Asks until the answer is an amount; Cancel gives the default "0,00".
double askAmount(ui::Dialogs& dialogs, const QString& caption, const QString& prompt)
{
    for (;;) {
        const QString typed = dialogs.inputBox(caption, prompt, kZero);
        QString refusal;
        if (const std::optional<double> amount = typedAmount(typed, refusal))
            return *amount;
        dialogs.message(refusal, casefile::EntryRefusalCaption(), ui::Buttons::Ok, ui::Icon::Warning);
    }
}

Answers askValues(Session& session, double exportReplacement)
{
    ui::Dialogs& dialogs = session.dialogs();
    Answers a;
    a.diminished = askAmount(dialogs, kDiminishedCaption, kDiminishedPrompt);
    a.replacement = exportReplacement;
    if (a.replacement <= 0) {
        a.replacement = askAmount(dialogs, kReplacementCaption, kReplacementPrompt);
        if (a.replacement <= 0)
            a.replacement = kUnknownReplacementValue;
    }
    return a;
}

// ---------------------------------------------------------------------------------------------
// Step three: one write transaction.

QVariant nullIfEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The customer of the claimant, matched as the other customer filters match
// (the columns' case rule): the names when there is a last name, else the
// company; for a new report also the street, which may be the claimant's or
// the holder's that a customer made by an import holds. Created when none
// matches and there is a last name or a company. 0 when the export names no one.
int customerOf(Session& session, const MappedColumns& map, bool withStreet)
{
    const QString first = map.value(QStringLiteral("Vorname_Anspruchsteller_AST"));
    const QString last = map.value(QStringLiteral("Nachname_Anspruchsteller_AST"));
    const QString firm = map.value(QStringLiteral("Firma_AST"));
    const QString street = map.value(QStringLiteral("Strasse_AST"));
    const QString holderStreet = map.value(QStringLiteral("Strasse_Halter"));
    if (last.isEmpty() && firm.isEmpty())
        return 0;

    QStringList conditions;
    QVariantList values;
    // The column keeps its collation: an empty value matches NULL as well.
    auto match = [&](const char* column, const QStringList& texts) {
        QStringList either;
        for (const QString& text : texts) {
            either << QStringLiteral("%1 = ?").arg(QLatin1String(column));
            values << text;
            if (text.isEmpty())
                either << QStringLiteral("%1 IS NULL").arg(QLatin1String(column));
        }
        conditions << QStringLiteral("(%1)").arg(either.join(QStringLiteral(" OR ")));
    };
    if (!last.isEmpty()) {
        match("Vorname_Anspruchsteller_AST", {first});
        match("Nachname_Anspruchsteller_AST", {last});
    } else {
        match("Firma_AST", {firm});
    }
    if (withStreet)
        match("Strasse_AST", street == holderStreet ? QStringList{street} : QStringList{street, holderStreet});
    db::PreparedQuery found = session.database().execPrepared(
        QStringLiteral("SELECT KundenNr FROM Kunden WHERE %1 ORDER BY KundenNr LIMIT 1")
            .arg(conditions.join(QStringLiteral(" AND "))),
        values);
    if (found->next())
        return found->value(0).toInt();

    db::PreparedQuery count = session.database().execPrepared(QStringLiteral("SELECT COUNT(*) FROM Kunden"));
    count->next();
    const int customers = count->value(0).toInt();
    // The address is the holder's, as the export gives it for the vehicle.
    session.database().execPrepared(
        QStringLiteral("INSERT INTO Kunden (Firma_AST, Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, "
                       "Strasse_AST, Ort_AST, Postleitzahl_AST, Anrede_Anspruchsteller_AST, Telefonnummer_AST, "
                       "Email_AST, RecNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {nullIfEmpty(firm), nullIfEmpty(first), nullIfEmpty(last), nullIfEmpty(holderStreet),
         nullIfEmpty(map.value(QStringLiteral("Ort_Halter"))), nullIfEmpty(map.value(QStringLiteral("Postleitzahl_AST"))),
         nullIfEmpty(map.value(QStringLiteral("Anrede_Anspruchsteller_AST"))),
         nullIfEmpty(map.value(QStringLiteral("Telefonnummer_AST"))),
         nullIfEmpty(map.value(QStringLiteral("Email_AST"))), customers});
    db::PreparedQuery key = session.database().execPrepared(QStringLiteral("SELECT last_insert_rowid()"));
    key->next();
    return key->value(0).toInt();
}

void refillScratch(Session& session, const TransferValues& values, const MappedColumns& map)
{
    db::Database& database = session.database();
    database.execPrepared(QStringLiteral("DELETE FROM ImpDatFelder"));
    database.execPrepared(
        QStringLiteral("UPDATE FieldMapping SET %1 = ''").arg(db::quoteIdentifier(values.mappingValueColumn)));
    // A row per value: through statements prepared once.
    // A null text is stored as NULL, as Qt's driver binds it.
    auto text = [](const QString& t) { return t.isNull() ? QVariant() : QVariant(t); };
    try {
        db::Statement insert(database, QStringLiteral("INSERT INTO ImpDatFelder (%1, %2) VALUES (?, ?)")
                                           .arg(db::quoteIdentifier(values.scratchNameColumn),
                                                db::quoteIdentifier(values.scratchValueColumn)));
        for (const DatEntry& e : values.entries) {
            insert.bind(1, text(e.key));
            insert.bind(2, text(e.value));
            insert.step();
            insert.reset();
        }
        db::Statement update(database, QStringLiteral("UPDATE FieldMapping SET %1 = ? WHERE ID = ?")
                                           .arg(db::quoteIdentifier(values.mappingValueColumn)));
        for (const auto& [id, value] : map.rowValues) {
            if (value.isEmpty())
                continue;
            update.bind(1, value);
            update.bind(2, id);
            update.step();
            update.reset();
        }
    } catch (const db::DbError& e) {
        throw db::DbError(QStringLiteral("Die Importtabellen konnten nicht geschrieben werden: %1").arg(e.message()));
    }
}

// Keeps the plain messages shown while the write holds the database's lock
// and shows them after the commit; questions still go to the user.
class HeldMessages final : public ui::Dialogs {
public:
    explicit HeldMessages(Session& session) : m_session(session), m_dialogs(session.dialogs())
    {
        m_before = session.setDialogsInstead(this);
    }
    ~HeldMessages() override { m_session.setDialogsInstead(m_before); }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // Shows what was kept, once the work has ended.
    void show()
    {
        m_session.setDialogsInstead(m_before);
        for (const Held& h : std::exchange(m_held, {}))
            m_dialogs.message(h.text, h.caption, ui::Buttons::Ok, h.icon);
    }

    ui::Answer showMessage(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon) override
    {
        if (buttons != ui::Buttons::Ok)
            return m_dialogs.message(text, caption, buttons, icon);
        m_held.append({text, caption, icon});
        return ui::Answer::Ok;
    }
    QString showInputBox(const QString& caption, const QString& prompt, const QString& defaultText) override
    {
        return m_dialogs.inputBox(caption, prompt, defaultText);
    }
    std::optional<QString> showInput(const QString& caption, const QString& prompt, const QString& defaultText,
                                 bool secret) override
    {
        return m_dialogs.input(caption, prompt, defaultText, secret);
    }
    std::optional<int> showChoice(const QString& caption, const QString& prompt, const QStringList& items,
                              int current) override
    {
        return m_dialogs.choose(caption, prompt, items, current);
    }
    QString showOpenFile(const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_dialogs.openFile(caption, folder, filter);
    }
    QStringList showOpenFiles(const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_dialogs.openFiles(caption, folder, filter);
    }
    QString showSaveFile(const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_dialogs.saveFile(caption, folder, filter);
    }
    QString showChooseFolder(const QString& caption, const QString& folder) override
    {
        return m_dialogs.chooseFolder(caption, folder);
    }
    void showError(const QString& text) override { m_dialogs.error(text); }

private:
    struct Held {
        QString text;
        QString caption;
        ui::Icon icon;
    };
    Session& m_session;
    ui::Dialogs& m_dialogs;
    ui::Dialogs* m_before = nullptr;
    QList<Held> m_held;
};

enum class Mode { New, Update };

void runHook(const std::function<void(Session&)>& hook, Session& session)
{
    if (hook)
        hook(session);
}

// The number drawn in the write was not the one the questions showed.
struct NumberTaken {
    QString drawn;
};

// The columns and values of the report row.
QMap<QString, QVariant> reportWrites(Session& session, const PreparedTransfer& p, const QString& number,
                                     const std::optional<ExistingReport>& existing, int customer,
                                     const Answers& answers)
{
    const TransferValues& values = p.values;
    QMap<QString, QVariant> writes;  // column as stored -> value
    session.developer.ListBoxDummy.clear();
    for (const FieldInfo& f : session.table(db::kReports).fields()) {
        session.developer.ListBoxDummy << f.name;  // the developer page lists the report's columns
        const QString folded = f.name.toCaseFolded();
        if (f.primaryKey || !p.map.columns.contains(folded))
            continue;
        const auto converted = p.converted.constFind(folded);
        if (converted != p.converted.cend())
            writes.insert(f.name, *converted);
        else if (!existing)
            writes.insert(f.name, QVariant());
    }
    writes.insert(kNumber, number);
    writes.insert(QStringLiteral("KundenNr"), customer);
    writes.insert(QStringLiteral("Wiederbeschaffungswert"), answers.replacement);
    writes.insert(QStringLiteral("Wertminderung"), answers.diminished);
    if (values.printText)
        writes.insert(QStringLiteral("Kalkulation"), BuildCalculationText(*values.printText, number));
    if (values.storedText)
        writes.insert(QStringLiteral("DAT_SZF"), WithInvoicePrefix(*values.storedText, number));
    if (!existing || existing->invoiceNumber <= 0) {
        const int invoice = core::NextInvoiceNumber(session);
        // Held by the transfer and shown after its commit.
        if (invoice == 0)
            core::SayInvoiceNumbersExhausted(session);
        writes.insert(QStringLiteral("Rechnungsnummer"), invoice);
    }
    writes.insert(QStringLiteral("InitialDir"), core::FindCaseFolder(number, session.layout().reportFoldersRoot()));
    auto amount = [&](const QString& column) {
        if (writes.contains(column))
            return Money::fromDouble(writes.value(column).toDouble());
        return Money::fromDouble(existing ? existing->amounts.value(column) : 0.0);
    };
    for (int i = 0; i < totalColumns().size(); i += 2) {
        const QString& total = totalColumns()[i];
        writes.insert(total + QStringLiteral("_korrigiert"), (amount(total) - amount(totalColumns()[i + 1])).toDouble());
    }
    return writes;
}

// Writes the report row: a new report through the component, which adds the
// one new row to the rows it knows and stands on it, instead of reading
// 100,000 keys again; an update (or a report gone since) by SQL, after which
// the component is filtered to the report.
void writeReport(Session& session, Mode mode, const QMap<QString, QVariant>& writes,
                 const std::optional<ExistingReport>& existing, const QString& number)
{
    db::Table& reports = session.table(db::kReports);
    if (mode == Mode::New) {
        reports.append();
        for (auto it = writes.cbegin(); it != writes.cend(); ++it)
            reports.setValue(it.key(), it.value());
        reports.post();
        return;
    }
    QStringList columns;
    QVariantList bound;
    for (auto it = writes.cbegin(); it != writes.cend(); ++it) {
        columns << db::quoteIdentifier(it.key());
        bound << it.value();
    }
    if (!existing) {
        session.database().exec(QStringLiteral("INSERT INTO gafelder1 (%1) VALUES (%2)")
                                    .arg(columns.join(QStringLiteral(", ")),
                                         QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                                bound);
    } else {
        for (QString& c : columns)
            c += QStringLiteral(" = ?");
        bound << existing->rowid;
        session.database().exec(
            QStringLiteral("UPDATE gafelder1 SET %1 WHERE rowid = ?").arg(columns.join(QStringLiteral(", "))), bound);
    }
    core::SetFilterAndCount(reports, Filter::eq(kNumber, number));
}

// The write transaction: number, folder, scratch table and mapping values,
// customer, report and follow-ups; committed together or not at all.
TransferOutcome write(Session& session, const PreparedTransfer& p, Mode mode, const QString& number,
                      const Answers& answers, const TransferTarget& target, const TransferHooks& hooks)
{
    const ui::ProgressShown progress(session.progress(), mode == Mode::New);
    db::Table& reports = session.table(db::kReports);
    // A new report is shown among all reports.
    if (mode == Mode::New)
        reports.setFiltered(false);
    const QString numberBefore = session.CurrentGutachtenNr;
    const int customerBefore = session.CurrentKundenNr;
    QStringList madeFolders;
    QString madeNumberFolder;
    HeldMessages held(session);
    int customer = 0;
    try {
        // The write lock of the main database is taken at once, and only its.
        db::Transaction transaction(session.database());
        if (target.drawNumber) {
            const QString drawn =
                casefile::ReportNumber(casefile::kReportPrefix, casefile::DrawReportNumber(session));
            if (drawn != number)
                throw NumberTaken{drawn};
        }
        // Another program instance may have made the report since the question.
        const std::optional<ExistingReport> existing = findReport(session, number);
        if (mode == Mode::New && existing)
            return TransferOutcome::Exists;
        if (!target.folderName.isEmpty()) {
            const casefile::MadeReportFolder made = casefile::MakeReportFolderInTransaction(session, target.folderName);
            madeFolders = made.made;
            madeNumberFolder = made.numberFolder;
        }

        refillScratch(session, p.values, p.map);
        customer = customerOf(session, p.map, mode == Mode::New || p.values.customerStreetAlways);
        if (customer == 0 && existing)
            customer = existing->customer;  // an export without a claimant keeps the report's customer
        session.progress().setPosition(50);
        writeReport(session, mode, reportWrites(session, p, number, existing, customer, answers), existing, number);

        core::SetCurrentReport(session, number, customer);
        runHook(hooks.fee, session);
        if (mode == Mode::New)
            runHook(hooks.presetBidders, session);
        runHook(hooks.assessmentDefaults, session);
        if (target.alsoInWrite)
            target.alsoInWrite(session);
        transaction.commit();
    } catch (...) {
        casefile::RemoveMadeFolders(madeFolders);
        // The components must not keep rows the rollback took back.
        if (reports.state() != db::Table::State::Browse)
            reports.cancel();
        reports.reopen();
        core::SetCurrentReport(session, numberBefore, customerBefore);
        held.show();
        try {
            throw;
        } catch (const NumberTaken& taken) {
            session.dialogs().message(QString::fromUtf16(kNumberTakenMessage).arg(number, taken.drawn),
                                      QString::fromUtf16(kImportErrorCaption));
            return TransferOutcome::Refused;
        }
    }

    // The tables show what was written (their columns stay); the messages of the follow-ups come now.
    session.table(db::kCalcImportFields).refresh();
    session.table(db::kFieldMapping).refresh();
    session.table(db::kCustomers).refresh();
    session.progress().setPosition(100);
    held.show();
    runHook(hooks.filterCustomer, session);
    // Set inside the transaction for its steps; said to the pages now that it is stored.
    core::SetCurrentReport(session, number, customer);
    if (!madeNumberFolder.isEmpty())
        casefile::AfterReportFolderMade(session, madeNumberFolder);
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
    out.replacementText =
        FileTextBetweenMarkers(m_contents, QStringLiteral("KAFZ_VWE_END_EB\t"), QStringLiteral("\t\tKAFZ_EWE_END_EB"));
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
    const MappedColumns map = mapColumns(session, values);
    refillScratch(session, values, map);
    transaction.commit();
    session.table(db::kCalcImportFields).refresh();
    session.table(db::kFieldMapping).refresh();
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

std::optional<PreparedTransfer> PrepareTransfer(Session& session, ValueSource& source, TransferOutcome& outcome)
{
    ui::Dialogs& dialogs = session.dialogs();
    const QString caption = QString::fromUtf16(kImportErrorCaption);
    if (!source.chosen(session)) {
        outcome = TransferOutcome::NoFile;
        return std::nullopt;
    }
    PreparedTransfer p;
    if (!source.read(dialogs, p.values) || p.values.entries.isEmpty()) {
        outcome = TransferOutcome::NoValues;
        return std::nullopt;
    }
    outcome = TransferOutcome::Refused;
    p.map = mapColumns(session, p.values);
    p.mappedNumber = p.map.value(kNumber);
    p.number = session.GlobalPaths.ImportGaNr;
    if (p.values.numberFromMapping) {
        // The number names folders and keys photos: nothing but a report number will do.
        p.number = p.mappedNumber;
        if (p.number.isEmpty() || !IsGaFolderName(p.number)) {
            dialogs.message(p.number.isEmpty() ? QString::fromUtf16(kNoMappedNumberMessage)
                                               : QString::fromUtf16(kBadMappedNumberMessage).arg(p.number),
                            caption);
            return std::nullopt;
        }
    }
    try {
        for (const FieldInfo& f : session.table(db::kReports).fields()) {
            if (f.primaryKey || !p.map.has(f.name))
                continue;
            const QString text = p.map.value(f.name);
            if (!text.isEmpty())
                p.converted.insert(f.name.toCaseFolded(), storedColumnValue(f, text, p.values.xmlValues));
        }
        if (!p.values.replacementColumn.isEmpty()) {
            const QVariant mapped = p.converted.value(p.values.replacementColumn.toCaseFolded());
            p.values.replacementValue = mapped.isValid() ? mapped.toDouble() : 0;
        } else if (p.values.replacementText.has_value() && !p.values.replacementText->trimmed().isEmpty()) {
            p.values.replacementValue =
                exportAmount(*p.values.replacementText, p.values.xmlValues, QStringLiteral("Wiederbeschaffungswert"))
                    .toDouble();
        }
    } catch (const Refusal& r) {
        dialogs.message(r.text(), caption);
        return std::nullopt;
    }
    return p;
}

TransferOutcome TransferIntoNewReport(Session& session, const PreparedTransfer& p, const TransferTarget& target,
                                      const TransferHooks& hooks)
{
    if (findReport(session, p.number))
        return TransferOutcome::Exists;
    const Answers answers = askValues(session, p.values.replacementValue);
    return write(session, p, Mode::New, p.number, answers, target, hooks);
}

TransferOutcome TransferIntoExistingReport(Session& session, const PreparedTransfer& p, const TransferTarget& target,
                                           const TransferHooks& hooks)
{
    // The export names the report it belongs to; a number chosen elsewhere decides nothing.
    const QString number = p.mappedNumber;
    if (number.isEmpty()) {
        session.dialogs().message(QString::fromUtf16(kNoReportNumberMessage), QString::fromUtf16(kImportErrorCaption));
        return TransferOutcome::Refused;
    }
    if (findReport(session, number)) {
        const QString question =
            p.values.overwriteQuestion.isEmpty() ? overwriteQuestion(number) : p.values.overwriteQuestion.arg(number);
        const QString caption = p.values.overwriteCaption.isEmpty() ? kOverwriteCaption : p.values.overwriteCaption;
        if (session.dialogs().message(question, caption, ui::Buttons::YesNo) != ui::Answer::Yes)
            return TransferOutcome::Declined;
    }
    const Answers answers = askValues(session, p.values.replacementValue);
    TransferTarget update = target;
    update.drawNumber = false;  // an update never takes a number from the counter
    return write(session, p, Mode::Update, number, answers, update, hooks);
}

TransferOutcome ImportDatIntoNewCase(Session& session, ValueSource& source, const TransferHooks& hooks)
{
    TransferOutcome outcome;
    const std::optional<PreparedTransfer> p = PrepareTransfer(session, source, outcome);
    return p ? TransferIntoNewReport(session, *p, {}, hooks) : outcome;
}

TransferOutcome ImportDatIntoExistingCase(Session& session, ValueSource& source, const TransferHooks& hooks)
{
    TransferOutcome outcome;
    const std::optional<PreparedTransfer> p = PrepareTransfer(session, source, outcome);
    return p ? TransferIntoExistingReport(session, *p, {}, hooks) : outcome;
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
