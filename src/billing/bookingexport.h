#pragma once

// The text files of the listed bookings (`Buchungen_Lexware` under the filter
// the page set): the accounting program's import file, the short account
// list, the voucher list, the voucher pages and the booking list. Each holds
// exactly the listed bookings and is written by WriteExportFile (textexport.h).
// The booking list keeps its filter and its current row; all files but the
// account list sort it by `Belegdatum`, as the page then shows it.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::billing {

enum class BookingFile {
    Accounting,    // `Export2Lexware`: header and twelve fields per booking
    AccountList,   // `BitBtn20`: `AccountList.csv` in the database folder, list order
    VoucherList,   // `BB_BelegDruck`: two lines per booking
    VoucherPages,  // `BBT_BelegDruck`: one page per booking, each ended by a form feed
    BookingList,   // `BB_Print_List`: one line per booking
};

inline const QString kAccountingHeader = QStringLiteral(
    "Belegdatum;Buchungsdatum;Belegnummernkreis;Belegnummer;Buchungstext;Buchungsbetrag;Sollkonto;Habenkonto;"
    "Steuerschluessel;Kostenstelle1;Kostenstelle2;Währung");
inline const QString kAccountingWritten = QStringLiteral("Export durchgeführt !!! ");
inline const QString kAccountListFile = QStringLiteral("AccountList.csv");

// The file's text, lines ending in CR LF. `Belegdatum` "dd.MM.yyyy" (and its
// time when one is stored), every other column as stored, each made safe by
// ExportValue; the account text of the voucher files is AccountsText.
QString BookingFileText(core::Session& session, BookingFile kind);

// The button: asks for the file (not for the account list, which goes into
// the database folder), writes it whole or not at all, and on success says
// kAccountingWritten (accounting file) or kListWritten (booking list) with
// the file's path as caption; the others say nothing. True when written.
bool SaveBookingFile(core::Session& session, BookingFile kind);

}  // namespace zav::billing
