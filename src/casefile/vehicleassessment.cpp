/*
 * Fills the vehicle assessment of the session's current report row from standard text blocks and
 * computes its loss-of-use total. The text-block table is shared: FilterTextBlocksByCategory()
 * filters it by `TTyp` for picking, while StandardTextBlock() leaves it filtered to one block
 * `name`. Each routine that writes puts the report row in edit mode, sets its columns and posts
 * it, and returns without a change when there is no current row. ApplyAssessmentDefaults() chooses
 * repair or total loss by comparing the replacement value with the gross repair total, and fills
 * only the condition texts that are still empty.
 */
#include "casefile/vehicleassessment.h"

#include "core/money.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

namespace zav::casefile {

using core::Money;
using db::Filter;
using db::Table;

namespace {


bool hasCurrentReport(Table& report)
{
    // A report counts as current only when the table is open, has rows and is positioned on one
    // (`recNo` 0 or more).
    return report.isOpen() && !report.isEmpty() && report.recNo() >= 0;
}

// Writes the block named `name` into `column`; a missing block keeps the column.
void setFromBlock(core::Session& session, Table& report, const QString& column, const QString& name)
{
    if (const std::optional<QString> text = StandardTextBlock(session, name))
        report.setValue(column, *text);
}

}  // namespace

const QStringList& ConditionCategories()
{
    // The categories are also report column names: TakeOverTextBlock() writes the chosen text into
    // the column named like the category.
    static const QStringList categories{QStringLiteral("Allgemeinzustand"), QStringLiteral("Karosseriezustand"),
                                        QStringLiteral("Lackzustand"), QStringLiteral("Vorschaden"),
                                        QStringLiteral("Altschaden")};
    return categories;
}

const QStringList& AssessmentCategories()
{
    static const QStringList categories{QStringLiteral("Beurteilung"), QStringLiteral("Verkehrssicherheit")};
    return categories;
}

bool FilterTextBlocksByCategory(core::Session& session, const QString& category)
{
    // An empty category is accepted without refiltering, so the text-block list stays as it was.
    if (category.isEmpty())
        return true;
    if (!ConditionCategories().contains(category) && !AssessmentCategories().contains(category))
        return false;
    // The count returned by SetFilterAndCount is not needed here; an empty result is still a valid
    // filter.
    core::SetFilterAndCount(session.table(db::kTextBlocks), Filter::eq(QStringLiteral("TTyp"), category));
    return true;
}

bool TakeOverTextBlock(core::Session& session, const QStringList& allowed, const QString& category,
                       const QString& text)
{
    if (!allowed.contains(category)) {
        // Names every allowed category, for instance "Bitte wählen Sie eine Kategorie aus der
        // Liste: Beurteilung, Verkehrssicherheit".
        session.dialogs().message(QStringLiteral("Bitte wählen Sie eine Kategorie aus der Liste: ") +
                                      allowed.join(QStringLiteral(", ")),
                                  QString());
        return false;
    }
    Table& report = session.table(db::kReports);
    // No current report gives false without a message.
    if (!hasCurrentReport(report))
        return false;
    report.edit();
    report.setValue(category, text);
    report.post();
    return true;
}

std::optional<QString> StandardTextBlock(core::Session& session, const QString& name)
{
    Table& texts = session.table(db::kTextBlocks);
    // The table stays filtered to this name afterwards; when several blocks share the name, the
    // first row's text is used.
    if (core::SetFilterAndCount(texts, Filter::eq(QStringLiteral("name"), name)) <= 0)
        return std::nullopt;
    texts.first();
    return texts.value(QStringLiteral("text")).toString();
}

int NormalizedTreadDepth(int depth)
{
    // Integer division: 450 becomes 4 and 21 becomes 0, while 20 and anything below stay as they
    // are.
    return depth > 20 ? depth / 100 : depth;
}

void ApplyAssessmentDefaults(core::Session& session)
{
    Table& report = session.table(db::kReports);
    if (!hasCurrentReport(report))
        return;
    static const QStringList read{QStringLiteral("Gesamtbetrag_Brutto"), QStringLiteral("Wiederbeschaffungswert"),
                                  QStringLiteral("Allgemeinzustand"),    QStringLiteral("Karosseriezustand"),
                                  QStringLiteral("Lackzustand"),         QStringLiteral("Altschaden"),
                                  QStringLiteral("Vorschaden")};
    // The condition texts are read before edit() so that the emptiness test further down uses the
    // stored values.
    report.prefetch(read);
    const Money gross = Money::fromDouble(report.value(QStringLiteral("Gesamtbetrag_Brutto")).toDouble());
    const Money replacement = Money::fromDouble(report.value(QStringLiteral("Wiederbeschaffungswert")).toDouble());
    static const QStringList treads{QStringLiteral("Reifenprofil_vr"), QStringLiteral("Reifenprofil_vl"),
                                    QStringLiteral("Reifenprofil_hr"), QStringLiteral("Reifenprofil_hl")};
    static const QList<std::pair<QString, QString>> conditions{
        {QStringLiteral("Allgemeinzustand"), QStringLiteral("Allgemeinzustand 2")},
        {QStringLiteral("Karosseriezustand"), QStringLiteral("Karosseriezustand 2")},
        {QStringLiteral("Lackzustand"), QStringLiteral("Lackzustand 2")},
        {QStringLiteral("Altschaden"), QStringLiteral("Altschäden 1")},
        {QStringLiteral("Vorschaden"), QStringLiteral("Vorschäden 1")}};
    QStringList conditionTexts;
    for (const auto& condition : conditions)
        conditionTexts << report.value(condition.first).toString();

    report.edit();
    // An equal value counts as repairable: with a gross total of 5000 and a replacement value of
    // 5000, the repair branch runs. In that branch `Beurteilung` is overwritten whenever the block
    // exists; in the total-loss branch it is filled only when empty, while `Verkehrssicherheit` is
    // overwritten in both branches.
    if (replacement >= gross) {
        report.setValue(QStringLiteral("Reparaturfreigabe"), QStringLiteral("Ja"));
        report.setValue(QStringLiteral("Fahrfaehig"), QStringLiteral("Ja"));
        setFromBlock(session, report, QStringLiteral("Beurteilung"), QStringLiteral("Beurteilung 1"));
        setFromBlock(session, report, QStringLiteral("Verkehrssicherheit"), QStringLiteral("Verkehrssicherheit 1"));
        report.setValue(QStringLiteral("WB_RP_Dauer"), QStringLiteral("Reparaturdauer"));
        report.setValue(QStringLiteral("Totalschaden"), false);
    } else {
        report.setValue(QStringLiteral("Reparaturfreigabe"), QStringLiteral("Nein"));
        report.setValue(QStringLiteral("Fahrfaehig"), QStringLiteral("Ja"));
        report.setValue(QStringLiteral("WB_RP_Dauer"), QStringLiteral("Wiederbeschaffungsdauer"));
        report.setValue(QStringLiteral("Totalschaden"), true);
        if (report.value(QStringLiteral("Beurteilung")).toString().isEmpty())
            setFromBlock(session, report, QStringLiteral("Beurteilung"), QStringLiteral("Beurteilung 2"));
        setFromBlock(session, report, QStringLiteral("Verkehrssicherheit"), QStringLiteral("Verkehrssicherheit 2"));
    }
    for (const QString& tread : treads) {
        const QVariant depth = report.value(tread);
        // A null depth stays null instead of becoming 0.
        if (!depth.isNull())
            report.setValue(tread, NormalizedTreadDepth(depth.toInt()));
    }
    // `conditionTexts` runs in the same order as `conditions`, so index i pairs a stored text with
    // its column and block name, for example `Altschaden` with "Altschäden 1".
    for (qsizetype i = 0; i < conditions.size(); ++i)
        if (conditionTexts[i].isEmpty())
            setFromBlock(session, report, conditions[i].first, conditions[i].second);
    report.post();
}

void CalcNutzungsausfall(core::Session& session)
{
    Table& report = session.table(db::kReports);
    if (!hasCurrentReport(report))
        return;
    const int repairDays = report.value(QStringLiteral("Reparaturdauer")).toInt();
    const int replacementDays = report.value(QStringLiteral("Wiederbeschaffungsdauer")).toInt();
    const Money perDay =
        Money::fromDouble(report.value(QStringLiteral("Nutzungsausfallentschaedigung_pro_Tag")).toDouble());
    // Replacement days take precedence whenever they are above 0. Example: replacement 0, repair 7
    // and 43.00 per day give 301.00; with both at 0 the total is written as 0.
    const int days = replacementDays > 0 ? replacementDays : repairDays;
    report.edit();
    report.setValue(QStringLiteral("Gesamt_Nutzungsausfall"), perDay.times(days).toDouble());
    report.post();
}

}  // namespace zav::casefile
