#pragma once

// The calculation transfer: the values of a calculation export into a report
// (`gafelder1`) and, where none matches, a new customer (`Kunden`).
//
// One engine serves every export format: a ValueSource reads the export and
// names the mapping columns that carry its keys. The transfer runs in three
// steps: PrepareTransfer reads, maps and converts every value (a value that
// no column can hold refuses the export before any question); then the
// questions; then one write transaction with the scratch table
// `ImpDatFelder`, the mapping's value column, the report number drawn from
// the counter, the report folder, the customer, the report row and the
// follow-ups (fee, bidders, assessment defaults). A failure or a No leaves
// the databases and the folders as they were. The messages of the follow-ups
// are shown after the commit.
//
// Export values go into SQL only as bound values, so they keep their
// apostrophes and double quotes.

#include "calcimport/datszf.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::calcimport {

// What a source reads from its export.
struct TransferValues {
    // Export key and value, in the order the scratch table receives them.
    QList<DatEntry> entries;
    // The `FieldMapping` column naming an export key, and the one that shows
    // the key's value after the transfer.
    QString mappingKeyColumn;
    QString mappingValueColumn;
    // The `ImpDatFelder` columns of key and value.
    QString scratchNameColumn;
    QString scratchValueColumn;
    // The replacement value the export states; 0 or less: the user is asked.
    double replacementValue = 0;
    // The replacement value as the export writes it; read into
    // `replacementValue` with the export's amounts (empty: none).
    std::optional<QString> replacementText;
    // `DAT_SZF`: the export text to keep with the report (the report number in
    // it turned from "GA" to "RB"); nullopt leaves the column alone.
    std::optional<QString> storedText;
    // The calculation's print text for `Kalkulation`; nullopt leaves the column alone.
    std::optional<QByteArray> printText;

    // What differs between the export formats. The defaults are the line format's.
    // The report number is the mapped `GutachtenNr` in both directions (not
    // `GlobalPaths.ImportGaNr`); it must be a report number ("GA" and six digits).
    bool numberFromMapping = false;
    // Of several entries with the same key, the first gives the value (else the last).
    bool firstEntryWins = false;
    // The replacement value is the mapped value of this report column (then
    // `replacementValue` is not read).
    QString replacementColumn;
    // Numbers with "." as decimal point and no thousands separator, "true"
    // and "false" in any letter case, as XML writes them.
    bool xmlValues = false;
    // The customer is matched on the street in an update as well.
    bool customerStreetAlways = false;
    // The question before an update overwrites a report, "%1" for its number;
    // empty: the line format's question.
    QString overwriteQuestion;
    QString overwriteCaption;
};

// A calculation export the transfer reads.
class ValueSource {
public:
    virtual ~ValueSource() = default;
    // Reads the export. False when it gives no values; a message the user
    // needs has been shown then.
    virtual bool read(ui::Dialogs& dialogs, TransferValues& out) = 0;
    // False when the user chose no export (the transfer then gives NoFile).
    virtual bool chosen(const core::Session&) const { return true; }
};

// The line-format export: the SZF text of one case (or of a single-case
// file) and the print text file beside it (empty path: none).
class LineFormatSource final : public ValueSource {
public:
    LineFormatSource(QByteArray szfContents, QString calcTextFile);
    // The case `caseIndex` of the SZF file `szfFile` (-1: the whole file).
    // A file that cannot be read gives no values.
    static LineFormatSource fromFiles(const QString& szfFile, int caseIndex, const QString& calcTextFile);
    bool read(ui::Dialogs& dialogs, TransferValues& out) override;
    // An export was chosen when `GlobalPaths.SzfFile` is set.
    bool chosen(const core::Session& session) const override;

private:
    QByteArray m_contents;
    QString m_calcTextFile;
};

// The follow-ups of a transfer, on the imported report as the current row of
// `gafelder1`. `fee`, `presetBidders` and `assessmentDefaults` write in the
// transfer's transaction (their messages come after the commit);
// `filterCustomer` runs after the commit. An empty function is skipped.
struct TransferHooks {
    std::function<void(core::Session&)> fee;                 // the report fee (mode 0)
    std::function<void(core::Session&)> filterCustomer;      // customer list to the report's customer
    std::function<void(core::Session&)> presetBidders;       // new reports only
    std::function<void(core::Session&)> assessmentDefaults;  // assessment and condition defaults
};

// The follow-ups of an import into a report: the report fee (from the fee
// table), the customer filter, the preset bidders of a new report and the
// assessment defaults.
TransferHooks ReportFollowUps();

enum class TransferOutcome {
    NoFile = -2,    // no export chosen
    NoValues = -1,  // the export gave nothing
    Exists = 0,     // new report refused: the number exists (nothing written)
    Created = 1,    // a new report was written
    Updated,        // an existing report was brought up to date (or appended by the update)
    Declined,       // the user said No to overwriting (nothing written)
    Refused,        // the update has no report number (after a message; nothing written)
};

// The message when an update finds no report number.
inline constexpr char16_t kNoReportNumberMessage[] =
    u"Die Kalkulation nennt keine Gutachtennummer. Die Daten werden keinem Gutachten zugeordnet.";
// The messages when a mapped report number is missing or is none ("%1").
inline constexpr char16_t kNoMappedNumberMessage[] =
    u"Die Zuordnung liefert keine Gutachtennummer. Bitte ordnen Sie unter Konfiguration auf der Seite "
    u"\"SD3 Mapping\" dem Feld GutachtenNr das Element der XML-Datei zu, das die Gutachtennummer enthält.";
inline constexpr char16_t kBadMappedNumberMessage[] =
    u"Die Gutachtennummer \"%1\" der Kalkulation ist ungültig (GA und sechs Ziffern). Die Daten werden nicht "
    u"importiert.";

// The message (caption "Eingabefehler") when an amount typed into the
// import's questions lies beyond what a calculation holds ("%1" the text);
// the question comes again.
inline constexpr char16_t kTypedAmountRefused[] =
    u"Der Betrag \"%1\" liegt außerhalb von ±1.000.000.000.000. Bitte geben Sie einen kleineren Betrag ein.";
// The same for an answer that is no amount in either form ("%1" the text).
inline constexpr char16_t kTypedAmountNoAmount[] =
    u"\"%1\" ist kein Betrag. Bitte geben Sie den Betrag mit höchstens zwei Nachkommastellen ein, z. B. "
    u"1.234,56 oder 1234,56.";

// The message when the number proposed from the counter belongs to a report
// already ("%1"): the counter stands behind the reports.
inline constexpr char16_t kProposedNumberTakenMessage[] =
    u"Die vorgeschlagene Gutachtennummer %1 ist bereits vergeben: der Zähler der Gutachtennummern (System-Eintrag "
    u"LAST_GA_NR) steht hinter den vorhandenen Gutachten. Es wurde nichts importiert.";

// The message when the number drawn in the write is not the one the
// questions showed (another workstation took it meanwhile): "%1" the shown
// number, "%2" the drawn one.
inline constexpr char16_t kNumberTakenMessage[] =
    u"Die Gutachtennummer %1 wurde inzwischen an anderer Stelle vergeben; als nächste wäre %2 frei. Es wurde "
    u"nichts importiert. Bitte starten Sie den Import erneut.";

// The report columns the mapping fills, by their folded names, and the
// mapping's value column row by row.
struct MappedColumns {
    QHash<QString, QString> columns;            // folded column name -> value without tabs
    QVector<QPair<qint64, QString>> rowValues;  // FieldMapping ID -> value it shows

    bool has(const QString& column) const { return columns.contains(column.toCaseFolded()); }
    QString value(const QString& column) const { return columns.value(column.toCaseFolded()); }
};

// An export read, mapped and converted: everything the write needs, with no
// question asked and nothing written yet.
struct PreparedTransfer {
    TransferValues values;
    MappedColumns map;
    // The report number of a new report (the panel's, or the mapped one) and
    // the one the mapping gives, which an update goes to.
    QString number;
    QString mappedNumber;
    // Every mapped report column with a value, as stored (folded name -> value).
    QHash<QString, QVariant> converted;
};

// Where the write goes beyond the report row, as the import's questions decided.
struct TransferTarget {
    // The new report's number was proposed from the counter (`LAST_GA_NR` + 1):
    // the write draws it and stops, changing nothing, when it draws another.
    bool drawNumber = false;
    // A report folder to make in the write (the user agreed); empty: none.
    QString folderName;
    // What must be committed together with the report, run in the write
    // just before its commit (empty: nothing).
    std::function<void(core::Session&)> alsoInWrite;
};

// Reads the export of `source`, maps it and converts every value bound for
// the report. Nullopt, with `outcome` NoFile, NoValues or Refused (after a
// message naming the column and the value), when the export cannot be taken;
// nothing is asked and nothing written then.
std::optional<PreparedTransfer> PrepareTransfer(core::Session& session, ValueSource& source, TransferOutcome& outcome);

// A new report from `prepared`: Exists when its number has a report (nothing
// asked, nothing written), Refused when the drawn number is another
// (kNumberTakenMessage), else Created.
TransferOutcome TransferIntoNewReport(core::Session& session, const PreparedTransfer& prepared,
                                      const TransferTarget& target, const TransferHooks& hooks);

// The report that the export's mapped number names brought up to date: asks
// before overwriting (No: Declined), appends the report when there is none;
// Refused without a mapped number. Columns without a value keep theirs, and
// the report keeps its invoice number (a report without one gets a new one).
// Afterwards `gafelder1` is filtered to the report.
TransferOutcome TransferIntoExistingReport(core::Session& session, const PreparedTransfer& prepared,
                                           const TransferTarget& target, const TransferHooks& hooks);

// Writes the scratch table and the mapping's value column from `values` in
// one transaction, as a transfer does before it writes the report; the two
// components are reopened afterwards.
void WriteScratchAndMapping(core::Session& session, const TransferValues& values);

// The report number the mapping gives for `values`: the mapped `GutachtenNr`.
// Reads the mapping, writes nothing.
QString MappedReportNumber(core::Session& session, const TransferValues& values);

// PrepareTransfer and TransferIntoNewReport: NoFile when
// `GlobalPaths.SzfFile` is empty, NoValues, Refused, Exists or Created. The
// number is `GlobalPaths.ImportGaNr` (the mapped one for the XML).
TransferOutcome ImportDatIntoNewCase(core::Session& session, ValueSource& source, const TransferHooks& hooks);

// PrepareTransfer and TransferIntoExistingReport.
TransferOutcome ImportDatIntoExistingCase(core::Session& session, ValueSource& source, const TransferHooks& hooks);

// The number `number` with "GA" turned into "RB", put in place of every
// occurrence of the number in `text` (a number without "GA" changes nothing).
QString WithInvoicePrefix(const QString& text, const QString& number);

}  // namespace zav::calcimport
