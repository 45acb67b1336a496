#pragma once

// The data-entry pages of the report tab ("Kunde", "Versicherungsnehmer",
// "Unfalldaten", "Fahrzeugdaten", "Kalkulation"): for each page its labelled
// groups of fields (column, label, kind), and for every other column of the
// customer and report rows the place that shows or writes it instead. A column
// added to the schema is one line in one of the two lists. Also how typed text
// becomes a stored value by the field's kind, and back.

#include "platform/db/fieldvalue.h"
#include "platform/db/tablenames.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace zav::casefile {

enum class EntryKind {
    Text,      // a text column, taken as typed
    Memo,      // a long text, multi-line
    Date,      // a date column: "TT.MM.JJJJ", stored as a date
    DateText,  // a text column that others read as a German date: checked as a date, stored as "dd.MM.yyyy"
    Money,     // euros, typed the German way, shown with two decimals
    Number,    // a whole number
    YesNo,     // a check box
};

struct EntryField {
    QString column;
    QString label;
    EntryKind kind = EntryKind::Text;
    bool readOnly = false;  // written by the program only
};

struct EntryGroup {
    QString title;
    db::TableName table;  // db::kCustomers or db::kReports
    QVector<EntryField> fields;
};

struct EntryPage {
    QString page;  // the tab page's object name
    QVector<EntryGroup> groups;
};

// The pages in the order of the report tab.
const QVector<EntryPage>& ReportEntryPages();

// A column of `Kunden` or `gafelder1` that no entry page shows, and why.
struct ColumnElsewhere {
    db::TableName table;
    QString column;
    QString reason;
};
const QVector<ColumnElsewhere>& ColumnsElsewhere();

// Whether a field of `kind` may stand for a column of the declared kind.
bool EntryKindFits(EntryKind kind, db::FieldKind columnKind);

// The caption of the message that refuses a typed text.
QString EntryRefusalCaption();
// The refusals, also for other typed dates of the case file. BadDateText
// names the forms ParseGermanDate takes (a two- or four-digit year),
// BadFullYearDateText a date that takes four-digit years only.
QString BadDateText(const QString& typed);
QString BadFullYearDateText(const QString& typed);
QString BadAmountText(const QString& typed);
QString BadNumberText(const QString& typed);

// The value to store for `typed` in a field of `kind`; an empty text is no
// value (null), a two-digit year is read near `today`. Nothing, and `refusal`
// set, for a text that is no date, amount or number.
std::optional<QVariant> ReadEntryText(EntryKind kind, const QString& typed, const QDate& today, QString& refusal);

// A stored value as the field shows it: dates "dd.MM.yyyy", amounts with a
// decimal comma and two decimals, null as empty.
QString EntryText(EntryKind kind, const QVariant& stored);

}  // namespace zav::casefile
