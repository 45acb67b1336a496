/*
 * Builds the text of the five booking files and saves them. BookingFileText reads every listed row
 * once through forEachRow and converts each of the thirteen columns with ExportField or
 * SheetField. It then formats one line per booking by file kind, stores it by row index and joins
 * all lines at the end. SaveBookingFile gets a path from ExportFilePath, writes the text with
 * WriteExportFile and reports success for two of the kinds.
 */
#include "billing/bookingexport.h"

#include "billing/bookingsview.h"
#include "billing/invoicelist.h"
#include "billing/textexport.h"
#include "core/bookingcodes.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QHash>

namespace zav::billing {

namespace {

// The columns read, the accounting file's twelve first and in its order.
enum Column {
    // The order must match columns(): the values from forEachRow are read by these indices, and
    // the first twelve follow kAccountingHeader.
    Belegdatum,
    Buchungsdatum,
    Belegnummernkreis,
    Belegnummer,
    Buchungstext,
    Buchungsbetrag,
    Sollkonto,
    Habenkonto,
    Steuerschluessel,
    Kostenstelle1,
    Kostenstelle2,
    Waehrung,
    Verwendungszweck,
    kColumns
};
// Verwendungszweck's index, 12, is also the number of accounting fields, so loops up to it stop
// before the purpose field.
constexpr int kAccountingColumns = Verwendungszweck;

// The header splits into twelve names, so Belegdatum is read as DateTime, the other eleven as
// Text, and Verwendungszweck is appended with the default form.
QList<ExportColumn> columns()
{
    QList<ExportColumn> columns;
    for (const QString& name : kAccountingHeader.split(u';'))
        columns.append({name, columns.isEmpty() ? ExportForm::DateTime : ExportForm::Text});
    columns.append({QStringLiteral("Verwendungszweck")});
    return columns;
}

}  // namespace

QString BookingFileText(core::Session& session, BookingFile kind)
{
    db::Table& bookings = session.table(db::kBookings);
    if (kind != BookingFile::AccountList)
        bookings.setSort(QStringLiteral("Belegdatum"));

    QHash<QString, QString> names;
    // Each account number is looked up in SKR03 once and then served from names, however many
    // bookings use it.
    const auto accountName = [&](const QString& number) {
        auto it = names.find(number);
        if (it == names.end())
            it = names.insert(number, AccountName(session, number));
        return *it;
    };
    // Rows come in the table's own order, each put in its place in the list;
    // the table is not moved: a move would run the page's reactions to every row.
    QStringList lines(bookings.recordCount());
    // Reused for every row; each row overwrites all thirteen entries before any line is built.
    QVector<QString> v(kColumns);
    const QList<ExportColumn> read = columns();
    // The accounting program takes the texts as they are; the lists are for a spreadsheet.
    const auto field = kind == BookingFile::Accounting ? ExportField : SheetField;
    bookings.forEachRow(ExportColumnNames(read), [&](int row, const QVector<QVariant>& values) {
        for (int i = 0; i < kColumns; ++i)
            v[i] = field(values[i], read[i].form);
        // A lambda, so account names are looked up only by the two voucher kinds that print them.
        const auto accounts = [&] {
            return SheetValue(AccountsText(values[Sollkonto].toString(), values[Habenkonto].toString(), accountName));
        };
        QString& text = lines[row];
        switch (kind) {
        case BookingFile::Accounting: {
            // 11 separators between 12 fields plus the line end, so the reserve below lets the
            // appends run without growing the string.
            qsizetype length = kAccountingColumns - 1 + kLineEnd.size();
            for (int i = 0; i < kAccountingColumns; ++i)
                length += v[i].size();
            text.reserve(length);
            for (int i = 0; i < kAccountingColumns; ++i) {
                if (i > 0)
                    text += u';';
                text += v[i];
            }
            text += kLineEnd;
            break;
        }
        case BookingFile::AccountList:
            text = v[Belegdatum] + u';' + v[Buchungstext] + u';' + v[Buchungsbetrag] + kLineEnd;
            break;
        case BookingFile::VoucherList:
            // The second line of seven semicolons is an empty spreadsheet row after each booking.
            text = v[Belegdatum] + u';' + v[Buchungstext] + u';' + v[Buchungsbetrag] + u';' + v[Waehrung] + u';'
                   + v[Sollkonto] + QStringLiteral(";an;") + v[Habenkonto] + u';' + accounts() + u';' + kLineEnd
                   + QStringLiteral(";;;;;;;") + kLineEnd;
            break;
        case BookingFile::VoucherPages:
            text = v[Buchungstext] + kLineEnd + kLineEnd + v[Belegdatum] + QStringLiteral("      ")
                   + v[Buchungsbetrag] + u' ' + v[Waehrung] + QStringLiteral("      ") + v[Sollkonto]
                   + QStringLiteral(" an   ") + v[Habenkonto] + kLineEnd + accounts() + kLineEnd.repeated(16)
                   + u'\f';
            break;
        case BookingFile::BookingList:
            text = v[Belegdatum] + u';' + v[Buchungstext] + u';' + v[Verwendungszweck] + u';' + v[Buchungsbetrag]
                   + u';' + v[Waehrung] + u';' + v[Sollkonto] + QStringLiteral("    an  ") + v[Habenkonto] + u';'
                   + kLineEnd;
            break;
        }
    });
    // The file's text assembled once, at its final size.
    const QString header = kind == BookingFile::Accounting ? kAccountingHeader + kLineEnd : QString();
    qsizetype length = header.size();
    for (const QString& line : std::as_const(lines))
        length += line.size();
    QString text;
    text.reserve(length);
    text += header;
    for (const QString& line : std::as_const(lines))
        text += line;
    return text;
}

bool SaveBookingFile(core::Session& session, BookingFile kind)
{
    const QString path =
        ExportFilePath(session, kind == BookingFile::AccountList ? kAccountListFile : QString(),
                       kind == BookingFile::Accounting ? QStringLiteral("CSV (*.csv)") : QStringLiteral("Text (*.txt)"));
    // An empty path returns false before any text is built.
    if (path.isEmpty() || !WriteExportFile(session, path, BookingFileText(session, kind)))
        return false;
    if (kind == BookingFile::Accounting)
        session.dialogs().message(kAccountingWritten, path, ui::Buttons::Ok);
    else if (kind == BookingFile::BookingList)
        session.dialogs().message(kListWritten, path, ui::Buttons::Ok);
    return true;
}

}  // namespace zav::billing
