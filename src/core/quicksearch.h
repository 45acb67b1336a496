#pragma once

// The quick search of the grids: a search edit's text becomes a filter on the
// grid's table, in the clicked column (`QuickSearchColumn`). One component,
// configured by the table of its variants below, serves every search edit.
//
// Order of use: PlanQuickSearch() on every change of the edit's text; then
// RunQuickSearch() with the plan, at once or, for a filter no index serves,
// with the row keys read elsewhere (db::KeyScan); show what the outcome says.

#include "platform/db/fieldvalue.h"
#include "platform/db/filter.h"
#include "platform/db/tablenames.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace zav::db {
struct DataStamp;
class Table;
}

namespace zav::core {

class Session;

// Caption of the refusal message; its text is the search text.
inline const QString kNoMatchCaption = QStringLiteral("Keine Übereinstimmung gefunden mit ");

// One way of searching, as a search edit does it.
struct SearchVariant {
    enum class Match { Start, Anywhere };
    // Which kinds are matched as text: strings only (the rest compared with
    // "="), or every kind that is neither integer nor date.
    enum class TextKinds { Strings, AllButIntegerAndDate };
    enum class Empty {
        Keep,                // the last filter stays
        Unfilter,            // filter off; the edit and its close button hidden
        UnfilterIfFiltered,  // when filtered: filter off, the edit (and label, when asked) hidden
        UnfilterReports,     // when filtered: reports and customers unfiltered, the customers on their last row
    };

    QString name;       // "QuickFilterReports", "SuchEditFeld2", ...
    db::TableName component;  // the table it searches; empty for the caller's table
    Match match = Match::Anywhere;
    TextKinds textKinds = TextKinds::AllButIntegerAndDate;
    QVector<db::FieldKind> integerKinds;  // compared with "=" and digits
    int integerLimit = 0;                 // longer texts are refused
    bool integerLimitSilent = false;      // refused without a message
    int textLimit = 0;                    // for text: 0 none, -1 the column's declared size
    int valueLimit = 0;                   // for every kind compared with "=" (SuchEditFeld2, 3)
    bool datesByPicker = false;           // a date column takes the picker's date
    Empty empty = Empty::Keep;
    bool emptyHidesLabel = false;
    bool unfilterWhenLeftEmpty = false;  // a table the last search left empty is unfiltered first
    bool noMatchUnfilters = false;       // no row: filter off, and the message for text columns
    bool followsReport = false;          // a match makes the first row the current report
};

// The variants, by name; throws std::out_of_range for an unknown one.
const SearchVariant& QuickSearchVariant(const QString& name);
const QVector<SearchVariant>& QuickSearchVariants();

// What the window shows after a search.
struct SearchOutcome {
    bool hideEdit = false;
    bool hideCloseButton = false;
    bool hideLabel = false;
    std::optional<bool> datePickerShown;  // set when the search shows or hides `DTP_Search`
    std::optional<QString> editText;      // the edit's new text (a date search takes the picker's date)
    bool refused = false;                 // the refusal message was shown
};

// What one change of the search text asks of the table.
struct SearchPlan {
    enum class Step { Nothing, Refuse, Empty, Filter };
    Step step = Step::Nothing;
    QString text;             // the search text (a date search: the picker's date)
    db::Filter filter;        // Step::Filter
    bool textColumn = false;  // the column is searched as text (the no-match message)
    bool unfilterFirst = false;
    SearchOutcome outcome;    // what planning decided for the window
};

// Decides what the text asks; changes nothing. A column the table lacks, an
// empty column, text that is no number for a number column, or a kind without
// an operator plan Nothing.
SearchPlan PlanQuickSearch(const SearchVariant& variant, const db::Table& table, const QString& column,
                           const QString& text, const QDate& pickerDate = {});

// Carries the plan out on `table`: the refusal message, the empty text, or the
// filter (with `keys` when they were read elsewhere, `keysReadAt` the table's
// stamp before that read began) and, for report searches, the selection of
// the first row found: `selectReport` (the report grid's selection, with the
// customer list and the report's tables following), or SetCurrentReport alone
// without it. A report search that finds nothing, or lists every report again,
// keeps the previous current report, and the table stands on it.
SearchOutcome RunQuickSearch(Session& session, const SearchVariant& variant, db::Table& table, const SearchPlan& plan,
                             const std::function<void()>& selectReport,
                             const QVector<qint64>* keys = nullptr, const db::DataStamp* keysReadAt = nullptr);

}  // namespace zav::core
