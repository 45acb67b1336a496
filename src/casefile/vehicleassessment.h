#pragma once

// The condition and assessment texts of the current report (`gafelder1`), the
// defaults the calculation import applies after every import, and the
// loss-of-use total. Standard text blocks come from `Texte_GA`.

#include <QString>
#include <QStringList>

#include <optional>

namespace zav::core {
class Session;
}

namespace zav::casefile {

// The categories of the page "Zustand", in list order; each is also the
// report column its blocks are taken over into.
const QStringList& ConditionCategories();
// The categories of the page "Beurteilung".
const QStringList& AssessmentCategories();

// Filters `Texte_GA` to the blocks of `category`. An empty text does nothing;
// a text that is no known category leaves the table as it is and returns false.
bool FilterTextBlocksByCategory(core::Session& session, const QString& category);

// Replaces the report column named by `category` with `text`. Only the
// categories of `allowed` are columns one may write; for another text the
// user is told and nothing changes (false). Without a current report nothing
// happens (false).
bool TakeOverTextBlock(core::Session& session, const QStringList& allowed, const QString& category,
                       const QString& text);

// The text of the first `Texte_GA` row named `name`, none when there is no
// such row. Leaves `Texte_GA` filtered by that name.
std::optional<QString> StandardTextBlock(core::Session& session, const QString& name);

// A tread depth as imported: above 20 it was given in hundredths of a
// millimetre and is divided by 100, the remainder dropped (21 to 99 give 0).
int NormalizedTreadDepth(int depth);

// On the current report: repair case (replacement value >= gross repair costs,
// compared in cents) or total loss, the release and drivable flags, the
// duration column, the standard assessment texts, the tread depths and the
// condition texts that are still empty. A missing standard block keeps the
// column as it is. Without a current report nothing happens.
void ApplyAssessmentDefaults(core::Session& session);

// `Gesamt_Nutzungsausfall` := days times the rate per day in exact cents; the
// replacement duration counts when above 0, else the repair duration. Without
// a current report nothing happens.
void CalcNutzungsausfall(core::Session& session);

}  // namespace zav::casefile
