#pragma once

// The bank chain from statement files to bookings: a reading run fills the
// scratch table `Bankauszug_tmp`, the take-over moves its new lines into the
// lasting `Bankauszug_Text`, the import turns unbooked lines into bookings of
// `Buchungen_Lexware` through the column assignment and lets the account
// assignment give them their accounts.
//
// Each step changes its rows in one transaction that takes the write lock at
// once, so two workstations running it together store each line and each
// booking once. Values from files are bound, never part of SQL text.
// Protocols are written into the database folder with CR LF line ends after
// their transaction committed.

#include "billing/bookingwriter.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace zav::core {
class Session;
}

namespace zav::billing {

// Protocol files of the chain, in the database folder.
inline constexpr const char* kReadProtocol = "AccountImport.txt";
inline constexpr const char* kTakeOverProtocol = "AccountRead_Prot.txt";
inline constexpr const char* kImportProtocol = "ImportLexBuchungen_Prot.txt";

// The field count of a statement line from the `System` row
// `Pattern1_Bankauszug`; when the row is missing or holds no count, the
// message kNoStatementPattern is shown and 0 returned.
int StatementFieldCount(core::Session& session);
extern const QString kNoStatementPattern;

// The paths of `chosen` that end in ".csv" or ".txt" (any letter case), in order.
QStringList StatementFilePaths(const QStringList& chosen);

// The text of a statement file (DecodeBankFile, which gives the
// `undecodedLines`); a file that cannot be read is named in a message and
// gives false.
bool ReadStatementFile(core::Session& session, const QString& path, QString& text,
                       QList<int>* undecodedLines = nullptr);

struct ReadRunResult {
    int stored = 0;   // lines put into Bankauszug_tmp
    int doubled = 0;  // lines read twice in the run
    int skipped = 0;  // lines beginning with a date but of another field count
    // What the run's closing box says, one part each: the files without a
    // statement line, the skipped lines, the read lines with a byte read as
    // Windows-1252 beside UTF-8 letters. Empty: no box.
    QList<BoxPart> notes;
};

// Said after a reading run for each file that gave no statement line.
// %1: the file, %2: the pattern's field count.
extern const QString kNoStatementLineMessage;
// The closing box's part on the dated lines of another field count.
// %1: their number, %2: the pattern's field count, %3: the lines.
extern const QString kSkippedLinesMessage;

// The reading run: empties `Bankauszug_tmp` and fills it with the records of
// `paths` that have the pattern's field count and begin with a date, a line
// as often as one file holds it (ReadStatementLines); doubles and the dated
// lines of another field count go to
// the protocol "AccountImport.txt", which ends with the text of the last file
// read. After the run one box ("Bankauszug") says its `notes`. Without a
// pattern nothing is read and `Bankauszug_tmp` keeps its rows. A file that
// cannot be read is named in a message and left out.
ReadRunResult ReadBankStatement(core::Session& session, const QStringList& paths);

// `ReadAccountClick`: the file dialog (several files), then the reading run
// with the chosen ".csv" and ".txt" files. Nothing when the user cancelled.
std::optional<ReadRunResult> ReadAccount(core::Session& session);

// Results of the take-over, as the protocol writes them.
inline constexpr const char* kTakenOver = "Buchung übernommen";
inline constexpr const char* kAlreadyPresent = " Buchung vorhanden, nicht übernommen";
inline constexpr const char* kNoBooking = "Keine Buchung";

struct TakeOverResult {
    int takenOver = 0;
    int present = 0;
    int noBooking = 0;
    QList<BoxPart> notes;  // the closing box's part on the lines of another field count; empty: no box
};

// The closing box's part on the read lines that no longer have the pattern's
// field count. %1: their number, %2: the field count, %3: the lines.
extern const QString kTakeOverDroppedMessage;

// `BTN_AccountSaveClick`: the lines of `Bankauszug_tmp` with the pattern's
// field count go to `Bankauszug_Text` unbooked, each occurrence of a line (by
// its stored form) beyond the number `Bankauszug_Text` holds already; every
// line gets a protocol line in "AccountRead_Prot.txt" and `Bankauszug_tmp` is
// emptied. The lines of another field count (the pattern changed since the
// reading) are lost and named in a box after it. Without a pattern nothing
// changes.
TakeOverResult TakeOverStatementLines(core::Session& session);

// `DBG_Bankauszug_TextDblClick`: asks, then releases the current booked line
// of `Bankauszug_Text` for a new import. True when it was released.
bool ReleaseStatementLine(core::Session& session);

// `Del_AccountClick`: asks, then deletes every statement line; the bookings stay.
bool DeleteStatementLines(core::Session& session);

// ReadStatementFieldNames: the fields of the current row of `Bankauszug_tmp`
// (empty ones left out) become the statement's column names. Nothing happens
// without a current row.
void ReadStatementFieldNames(core::Session& session);

// `BT_NewAccountFieldNamesClick`: shows line `lineNumber` of the read lines and
// reads its fields as the column names. `UpDown12Click`: only shows it.
void ShowReadLine(core::Session& session, int lineNumber);
void NewStatementFieldNames(core::Session& session, int lineNumber);
// `UpDown1Click`: shows the read lines from `begin` to `end`.
void ShowReadLineRange(core::Session& session, int begin, int end);

// `FelderBankauszugDblClick`: the current statement column name becomes the
// `Feldzuordnung` of the current row of `FieldmappingLexware`.
void AssignStatementField(core::Session& session);

struct ImportResult {
    int added = 0;    // bookings kept
    int doubled = 0;  // lines whose booking existed already
    int refused = 0;  // lines refused for a value that does not fit
    bool structureChanged = false;
};

inline constexpr const char* kImportDoubled = "nicht übernommen, da Buchung bereits vorhanden";
extern const QString kStructureMessage;
extern const QString kStructureCaption;
extern const QString kImportCountCaption;
extern const QString kRefusedLinesMessage;  // %1: the number of refused lines, %2: which and why

// `LexImportClick`: every unbooked statement line from line number `beginLine`
// on becomes a booking through the column assignment, unless a booking equal
// to it already exists that no handled line of its day stands for
// (BookingWriter::countHandled, the handled lines found by the day their
// assignment gives; it is skipped and counted apart) or one of its values
// does not fit its column or its amount is no amount (the line is refused and
// stays unbooked); handled lines are marked. A line whose field count differs
// from the number of column names stops the import with the structure message
// before anything is stored. Shows the count of kept bookings, then one box
// naming the refused lines (kRefusedLinesMessage), then runs the account
// assignment. Protocol "ImportLexBuchungen_Prot.txt".
ImportResult ImportStatementBookings(core::Session& session, int beginLine);

// `BT_AccountImportClick`: reading run (file dialog), take-over and import in
// one go; the later steps run also when the dialog was cancelled. What the
// reading run and the take-over would say stands in the import's one box
// after the count, before the refused lines.
ImportResult ImportBankStatement(core::Session& session, int beginLine);

}  // namespace zav::billing
