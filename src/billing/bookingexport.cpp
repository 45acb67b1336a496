#include "billing/bookingexport.h"

#include "billing/bookingsview.h"
#include "billing/invoicelist.h"
#include "billing/textexport.h"
#include "core/bookingcodes.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QHash>

namespace zav::billing {

namespace {

const QString kDocumentDate = QStringLiteral("Belegdatum");

// The listed bookings' values by column name, row by row, without moving the
// table: moving would run the page's reactions to every row.
class Rows {
public:
    explicit Rows(db::Table& table) : m_table(table) {}
    int count() const { return m_table.recordCount(); }
    QString text(int row, const QString& column)
    {
        auto it = m_indexes.constFind(column);
        if (it == m_indexes.constEnd()) {
            m_table.field(column);  // throws for an unknown column
            it = m_indexes.insert(column, m_table.fieldIndex(column));
        }
        const QVariant value = m_table.valueAt(row, *it);
        return ExportValue(column == kDocumentDate ? ExportDate(value, true) : value.toString());
    }

private:
    db::Table& m_table;
    QHash<QString, int> m_indexes;
};

QString accountingText(Rows& rows)
{
    static const QStringList columns = kAccountingHeader.split(u';');
    QString text = kAccountingHeader + kLineEnd;
    text.reserve(rows.count() * 120);
    for (int row = 0; row < rows.count(); ++row) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += u';';
            text += rows.text(row, columns.at(i));
        }
        text += kLineEnd;
    }
    return text;
}

}  // namespace

QString BookingFileText(core::Session& session, BookingFile kind)
{
    db::Table& bookings = session.table(core::kBookingTable);
    if (kind != BookingFile::AccountList)
        bookings.setSort(kDocumentDate);
    Rows rows(bookings);
    if (kind == BookingFile::Accounting)
        return accountingText(rows);

    QHash<QString, QString> names;
    const auto accountName = [&](const QString& number) {
        auto it = names.find(number);
        if (it == names.end())
            it = names.insert(number, AccountName(session, number));
        return *it;
    };
    const auto accounts = [&](int row) {
        return ExportValue(AccountsText(rows.text(row, QStringLiteral("Sollkonto")),
                                        rows.text(row, QStringLiteral("Habenkonto")), accountName));
    };
    const auto field = [&rows](int row, const char* column) { return rows.text(row, QString::fromUtf8(column)); };
    QString text;
    for (int row = 0; row < rows.count(); ++row) {
        switch (kind) {
        case BookingFile::Accounting: break;
        case BookingFile::AccountList:
            text += field(row, "Belegdatum") + u';' + field(row, "Buchungstext") + u';'
                    + field(row, "Buchungsbetrag") + kLineEnd;
            break;
        case BookingFile::VoucherList:
            text += field(row, "Belegdatum") + u';' + field(row, "Buchungstext") + u';'
                    + field(row, "Buchungsbetrag") + u';' + field(row, "Währung") + u';' + field(row, "Sollkonto")
                    + QStringLiteral(";an;") + field(row, "Habenkonto") + u';' + accounts(row) + u';' + kLineEnd
                    + QStringLiteral(";;;;;;;") + kLineEnd;
            break;
        case BookingFile::VoucherPages:
            text += field(row, "Buchungstext") + kLineEnd + kLineEnd + field(row, "Belegdatum")
                    + QStringLiteral("      ") + field(row, "Buchungsbetrag") + u' ' + field(row, "Währung")
                    + QStringLiteral("      ") + field(row, "Sollkonto") + QStringLiteral(" an   ")
                    + field(row, "Habenkonto") + kLineEnd + accounts(row) + kLineEnd.repeated(16) + u'\f';
            break;
        case BookingFile::BookingList:
            text += field(row, "Belegdatum") + u';' + field(row, "Buchungstext") + u';'
                    + field(row, "Verwendungszweck") + u';' + field(row, "Buchungsbetrag") + u';'
                    + field(row, "Währung") + u';' + field(row, "Sollkonto") + QStringLiteral("    an  ")
                    + field(row, "Habenkonto") + u';' + kLineEnd;
            break;
        }
    }
    return text;
}

bool SaveBookingFile(core::Session& session, BookingFile kind)
{
    QString path;
    if (kind == BookingFile::AccountList) {
        path = QDir(session.DbDir).filePath(kAccountListFile);
    } else {
        path = AskExportFile(session, kind == BookingFile::Accounting ? QStringLiteral("CSV (*.csv)")
                                                                     : QStringLiteral("Text (*.txt)"));
        if (path.isEmpty())
            return false;
    }
    if (!WriteExportFile(session, path, BookingFileText(session, kind)))
        return false;
    if (kind == BookingFile::Accounting)
        session.dialogs().message(kAccountingWritten, path, ui::Buttons::Ok);
    else if (kind == BookingFile::BookingList)
        session.dialogs().message(kListWritten, path, ui::Buttons::Ok);
    return true;
}

}  // namespace zav::billing
