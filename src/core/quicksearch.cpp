/*
 * Describes the quick-search boxes as fixed variants and turns a typed text into a filter on one
 * column, in two phases. PlanQuickSearch only reads: from the variant, the column's field kind,
 * the text and a picker date it picks a step (nothing, refuse, empty, filter) and builds a bound
 * filter. RunQuickSearch carries the plan out on the table. It shows refusals, unfilters on empty
 * text, applies the filter, and for variants that follow the report selects the found report or
 * stands on the current one. For the reports table the whole run sits inside one ReportListChange.
 */
#include "quicksearch.h"

#include "core/session.h"
#include "core/currentreport.h"
#include "core/sqlhelpers.h"
#include "platform/db/table.h"
#include "platform/ui/boxtext.h"

#include <QLocale>

#include <optional>
#include <stdexcept>

namespace zav::core {

using db::FieldKind;
using db::Filter;
using Variant = SearchVariant;

namespace {

// Each entry's fields follow the order of the comment below. Example: QuickFilterReports has
// integer limit 9 marked silent, so a tenth digit does nothing instead of showing a message, and
// text limit -1, so text columns use the field's own size.
QVector<SearchVariant> makeVariants()
{
    const QVector<FieldKind> reportIntegers{FieldKind::SmallInt, FieldKind::Integer, FieldKind::AutoInc};
    QVector<SearchVariant> v;
    // name, component, match, text kinds, integer kinds, integer limit, silent,
    // text limit, value limit, dates by picker, empty text, hides label,
    // unfilter when left empty, no match unfilters, follows report
    v.append({QStringLiteral("QuickFilterReports"), db::kReports, Variant::Match::Start,
              Variant::TextKinds::Strings, reportIntegers, 9, true, -1, 0, true, Variant::Empty::UnfilterReports,
              false, false, true, true});
    v.append({QStringLiteral("QuickFilterCustomers"), db::kCustomers, Variant::Match::Start,
              Variant::TextKinds::AllButIntegerAndDate, {FieldKind::Integer}, 10, false, 0, 0, false,
              Variant::Empty::Keep, false, false, false, false});
    v.append({QStringLiteral("QuickFilterBookings"), db::kBookings, Variant::Match::Anywhere,
              Variant::TextKinds::AllButIntegerAndDate, {FieldKind::Integer}, 10, false, 0, 0, false,
              Variant::Empty::Keep, false, false, false, false});
    v.append({QStringLiteral("QuickFilterBookingPatterns"), db::kBookingPatterns,
              Variant::Match::Anywhere, Variant::TextKinds::AllButIntegerAndDate, {FieldKind::Integer}, 10, false, 0,
              0, false, Variant::Empty::Keep, false, false, false, false});
    // This variant names no component (an empty TableName); RunQuickSearch works on whatever table
    // the caller passes.
    v.append({QStringLiteral("FilterTableBySearchText"), db::TableName(), Variant::Match::Anywhere,
              Variant::TextKinds::AllButIntegerAndDate, {FieldKind::Integer, FieldKind::AutoInc}, 20, false, 0, 0,
              false, Variant::Empty::Unfilter, false, true, false, false});
    v.append({QStringLiteral("SuchEditFeld1"), db::kCalcImportFields, Variant::Match::Anywhere,
              Variant::TextKinds::AllButIntegerAndDate, {FieldKind::Integer}, 9, false, 0, 0, false,
              Variant::Empty::UnfilterIfFiltered, true, false, false, false});
    // SuchEditFeld2 and SuchEditFeld3 have no integer limit but value limits of 12 and 10, which
    // cap every non-text column, integer columns included.
    v.append({QStringLiteral("SuchEditFeld2"), db::kReports, Variant::Match::Start,
              Variant::TextKinds::Strings, reportIntegers, 0, false, 0, 12, false, Variant::Empty::UnfilterReports,
              false, false, true, true});
    v.append({QStringLiteral("SuchEditFeld3"), db::kReports, Variant::Match::Anywhere,
              Variant::TextKinds::Strings, reportIntegers, 0, false, 0, 10, false, Variant::Empty::UnfilterReports,
              false, false, true, true});
    return v;
}

bool isStringKind(FieldKind k)
{
    return k == FieldKind::String || k == FieldKind::WideString || k == FieldKind::FixedChar;
}

bool isDateKind(FieldKind k)
{
    return k == FieldKind::Date || k == FieldKind::Time || k == FieldKind::DateTime;
}

bool isNumberKind(FieldKind k)
{
    return k == FieldKind::Float || k == FieldKind::Currency || k == FieldKind::Bcd;
}

bool isDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// "120,50" or "120": a German decimal, no group separators.
std::optional<double> germanDecimal(const QString& text)
{
    QLocale german(QLocale::German, QLocale::Germany);
    // With group separators rejected, "1.234" fails instead of reading as 1234, so such a text
    // filters nothing.
    german.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = german.toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

}  // namespace

// Built on first use; QuickSearchVariant returns references into this vector, and they stay valid
// for the rest of the program.
const QVector<SearchVariant>& QuickSearchVariants()
{
    static const QVector<SearchVariant> variants = makeVariants();
    return variants;
}

const SearchVariant& QuickSearchVariant(const QString& name)
{
    for (const SearchVariant& v : QuickSearchVariants()) {
        if (v.name == name)
            return v;
    }
    // A misspelt name throws std::out_of_range, so no caller silently gets some default variant.
    throw std::out_of_range("unknown quick search variant " + name.toStdString());
}

SearchPlan PlanQuickSearch(const SearchVariant& variant, const db::Table& table, const QString& column,
                           const QString& text, const QDate& pickerDate)
{
    SearchPlan plan;
    plan.text = text;
    if (!table.isOpen())
        return plan;
    // Set before the column checks, so even a plan that returns early for an unusable column still
    // lifts an empty filtered result when the variant asks for it.
    plan.unfilterFirst = variant.unfilterWhenLeftEmpty && table.isFiltered() && table.isEmpty();
    // A column chosen on another grid, or none yet: nothing to search.
    if (column.isEmpty() || !table.hasField(column))
        return plan;
    const db::FieldInfo& f = table.field(column);

    enum class Kind { None, Text, Integer, Number, Date } kind = Kind::None;
    // Integer kinds are tested first, so for the report variants a SmallInt or AutoInc column
    // searches by equality, not as text.
    if (variant.integerKinds.contains(f.kind)) {
        kind = Kind::Integer;
    } else if (variant.textKinds == Variant::TextKinds::Strings) {
        if (isStringKind(f.kind))
            kind = Kind::Text;
        else if (isNumberKind(f.kind))
            kind = Kind::Number;
        else if (isDateKind(f.kind) && variant.datesByPicker)
            kind = Kind::Date;
        else if (f.kind == FieldKind::Unknown && variant.datesByPicker)
            plan.outcome.datePickerShown = false;
    } else if (!isDateKind(f.kind)) {
        kind = Kind::Text;
    }
    if (kind == Kind::Date) {
        // The formatted date replaces the typed text, so the limits and the empty check below
        // measure the ten characters of "dd.MM.yyyy".
        plan.text = QLocale(QLocale::German, QLocale::Germany).toString(pickerDate, QStringLiteral("dd.MM.yyyy"));
        plan.outcome.datePickerShown = true;
        plan.outcome.editText = plan.text;
    }
    if (kind == Kind::None)
        return plan;

    // Limits, before anything else.
    const qsizetype length = plan.text.size();
    if (kind == Kind::Text) {
        // textLimit -1 means the column's size and 0 means no limit. Example: a column of size 20
        // refuses a 21-character text, and a size of 0 limits nothing.
        const int limit = variant.textLimit < 0 ? f.size : variant.textLimit;
        if (limit > 0 && length > limit) {
            plan.step = SearchPlan::Step::Refuse;
            return plan;
        }
    } else {
        if (kind == Kind::Integer && variant.integerLimit > 0 && length > variant.integerLimit) {
            // A silent variant gives up without a message; otherwise RunQuickSearch shows the
            // refusal.
            plan.step = variant.integerLimitSilent ? SearchPlan::Step::Nothing : SearchPlan::Step::Refuse;
            return plan;
        }
        // Example: SuchEditFeld2 refuses a 13-character value in an integer or number column.
        if (variant.valueLimit > 0 && length > variant.valueLimit) {
            plan.step = SearchPlan::Step::Refuse;
            return plan;
        }
    }

    // Comes after the limits, so an empty text is never refused. A Keep variant does nothing;
    // every other variant lets RunQuickSearch unfilter.
    if (plan.text.isEmpty()) {
        plan.step = variant.empty == Variant::Empty::Keep ? SearchPlan::Step::Nothing : SearchPlan::Step::Empty;
        return plan;
    }

    // The text is a bound value; what does not fit the column filters nothing.
    switch (kind) {
    case Kind::Text:
        plan.filter = Filter::like(f.name, plan.text,
                                   variant.match == Variant::Match::Start ? Filter::Match::StartsWith
                                                                          : Filter::Match::Anywhere);
        plan.textColumn = true;
        break;
    case Kind::Integer:
        // Any non-digit, a sign included, returns before the step is set to Filter, so such a text
        // quietly filters nothing instead of being refused.
        if (!isDigits(plan.text))
            return plan;
        plan.filter = Filter::eq(f.name, plan.text.toLongLong());
        break;
    case Kind::Number: {
        const std::optional<double> d = germanDecimal(plan.text);
        if (!d)
            return plan;
        plan.filter = Filter::eq(f.name, *d);
        break;
    }
    case Kind::Date:
        // Date-only values equal the day; values with a time fall into it.
        plan.filter = Filter::ge(f.name, pickerDate) && Filter::lt(f.name, pickerDate.addDays(1));
        break;
    case Kind::None:
        return plan;
    }
    plan.step = SearchPlan::Step::Filter;
    return plan;
}

namespace {

SearchOutcome runSearch(Session& session, const SearchVariant& variant, db::Table& table, const SearchPlan& plan,
                        const std::function<void()>& selectReport, const QVector<qint64>* keys,
                        const db::DataStamp* keysReadAt)
{
    // Starts from the plan's outcome, so the picker state and edit text chosen in planning reach
    // the caller even when nothing is filtered.
    SearchOutcome out = plan.outcome;
    // A search of the reports that lists them again without choosing one
    // keeps the current report, and the table stands on it again.
    const auto keepReport = [&] {
        if (variant.followsReport)
            StandOnCurrentReport(session);
    };
    // Runs before any step is handled, a refusal included.
    if (plan.unfilterFirst) {
        table.setFiltered(false);
        keepReport();
    }
    switch (plan.step) {
    case SearchPlan::Step::Nothing:
        return out;
    case SearchPlan::Step::Refuse:
        session.dialogs().message(ui::Shortened(plan.text), kNoMatchCaption, ui::Buttons::Ok);
        out.refused = true;
        return out;
    case SearchPlan::Step::Empty:
        switch (variant.empty) {
        case Variant::Empty::Keep:
            break;
        case Variant::Empty::Unfilter:
            ClearFilterAndCount(table);
            out.hideEdit = out.hideCloseButton = true;
            break;
        case Variant::Empty::UnfilterIfFiltered:
            if (table.isFiltered()) {
                ClearFilterAndCount(table);
                out.hideEdit = true;
                out.hideLabel = variant.emptyHidesLabel;
            }
            break;
        // Besides the reports, the customers table is unfiltered and moved to its last row before
        // the table stands on the current report again.
        case Variant::Empty::UnfilterReports:
            if (table.isFiltered()) {
                ClearFilterAndCount(table);
                db::Table& customers = session.table(db::kCustomers);
                ClearFilterAndCount(customers);
                customers.last();
                keepReport();
                out.hideEdit = out.hideCloseButton = true;
            }
            break;
        }
        return out;
    case SearchPlan::Step::Filter:
        break;
    }

    // With keys, the filter is set together with them and their data stamp, or an empty stamp when
    // none is given; without keys, SetFilterAndCount applies the filter alone.
    if (keys)
        table.setFilterWithKeys(plan.filter, *keys, keysReadAt ? *keysReadAt : db::DataStamp());
    else
        SetFilterAndCount(table, plan.filter);
    if (table.isEmpty()) {
        // The previous current report stays: nothing was found to replace it.
        if (variant.noMatchUnfilters) {
            // Only variants with noMatchUnfilters list every row again; the others keep the empty
            // filtered view. A message follows only when the searched column is a text column.
            table.setFiltered(false);
            keepReport();
            if (plan.textColumn) {
                session.dialogs().message(ui::Shortened(plan.text), kNoMatchCaption, ui::Buttons::Ok);
                out.refused = true;
            }
        }
        return out;
    }
    if (variant.followsReport) {
        // A caller's selectReport takes precedence; otherwise the current report is set from
        // GutachtenNr and KundenNr of the row the filtered table stands on.
        if (selectReport)
            selectReport();
        else
            SetCurrentReport(session, table.value(QStringLiteral("GutachtenNr")).toString(),
                             table.value(QStringLiteral("KundenNr")).toInt());
    }
    return out;
}

}  // namespace

SearchOutcome RunQuickSearch(Session& session, const SearchVariant& variant, db::Table& table, const SearchPlan& plan,
                             const std::function<void()>& selectReport, const QVector<qint64>* keys,
                             const db::DataStamp* keysReadAt)
{
    // The report list is chosen once, where the search leaves it: the report
    // found, or the current one where it is still listed.
    std::optional<ReportListChange> change;
    // Compared by address: the list change is opened only when the table is the session's own
    // reports component, and before the search moves it.
    if (&table == &session.table(db::kReports))
        change.emplace(session, ReportListChange::End::KeepCurrent, ReportChoice{.filterCustomer = false});
    const SearchOutcome out = runSearch(session, variant, table, plan, selectReport, keys, keysReadAt);
    // finish runs only after runSearch has moved and filtered the table, so it sees where the
    // search left the list.
    if (change)
        change->finish();
    return out;
}

}  // namespace zav::core
