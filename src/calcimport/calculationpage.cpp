#include "calcimport/calculationpage.h"

#include "casefile/reportentrypage.h"
#include "casefile/vehicleassessment.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"

#include <QFormLayout>
#include <QLineEdit>

#include <optional>
#include <utility>

namespace zav::calcimport {

CalculationPage::CalculationPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("CalculationPage"));
    db::Table& report = session.table(db::kReports);
    // A wrong text is refused with the entry message, not the database's.
    auto edit = [&](const char* name, const char* field, std::optional<casefile::EntryKind> kind) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        auto* binding = new ui::FieldBinding(report, QString::fromLatin1(field), e, dialogs);
        if (kind)
            casefile::SetEntryFormat(*binding, *kind, session);
        return e;
    };
    DBEdit68 = edit("DBEdit68", "Nutzungsausfallentschaedigung_pro_Tag", casefile::EntryKind::Money);
    DBEdit71 = edit("DBEdit71", "Reparaturdauer", casefile::EntryKind::Number);
    DBEdit134 = edit("DBEdit134", "Wiederbeschaffungsdauer", casefile::EntryKind::Number);
    Gesamt_Nutzungsausfall = edit("Gesamt_Nutzungsausfall", "Gesamt_Nutzungsausfall", std::nullopt);
    Gesamt_Nutzungsausfall->setReadOnly(true);

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Nutzungsausfall pro Tag"), DBEdit68);
    layout->addRow(QStringLiteral("Reparaturdauer (Tage)"), DBEdit71);
    layout->addRow(QStringLiteral("Wiederbeschaffungsdauer (Tage)"), DBEdit134);
    layout->addRow(QStringLiteral("Nutzungsausfall gesamt"), Gesamt_Nutzungsausfall);

    // The binding posts what was typed when editing finishes; the total follows.
    // Only typing counts: an edit that showed another report's value finishes
    // editing on leaving too, and would overwrite a stored total.
    for (QLineEdit* e : {DBEdit68, DBEdit71, DBEdit134}) {
        connect(e, &QLineEdit::textEdited, this, [this] { m_typedFor = currentReportKey(); });
        ui::connectGuarded(e, &QLineEdit::editingFinished, this, dialogs, [this] {
            const qint64 typedFor = std::exchange(m_typedFor, 0);
            if (typedFor != 0 && typedFor == currentReportKey())
                LossOfUseEditExit();
        });
    }
}

qint64 CalculationPage::currentReportKey() const
{
    const db::Table& report = m_session.table(db::kReports);
    return report.hasCurrentRow() ? report.currentKey() : 0;
}

void CalculationPage::LossOfUseEditExit()
{
    casefile::CalcNutzungsausfall(m_session);
}

}  // namespace zav::calcimport
