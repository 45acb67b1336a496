#include "calcimport/calculationpage.h"

#include "casefile/vehicleassessment.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"

#include <QFormLayout>
#include <QLineEdit>

namespace zav::calcimport {

CalculationPage::CalculationPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("CalculationPage"));
    db::Table& report = session.table(QStringLiteral("gafelder1"));
    auto edit = [&](const char* name, const char* field) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        new ui::FieldBinding(report, QString::fromLatin1(field), e, dialogs);
        return e;
    };
    DBEdit68 = edit("DBEdit68", "Nutzungsausfallentschaedigung_pro_Tag");
    DBEdit71 = edit("DBEdit71", "Reparaturdauer");
    DBEdit134 = edit("DBEdit134", "Wiederbeschaffungsdauer");
    Gesamt_Nutzungsausfall = edit("Gesamt_Nutzungsausfall", "Gesamt_Nutzungsausfall");
    Gesamt_Nutzungsausfall->setReadOnly(true);

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Nutzungsausfall pro Tag"), DBEdit68);
    layout->addRow(QStringLiteral("Reparaturdauer (Tage)"), DBEdit71);
    layout->addRow(QStringLiteral("Wiederbeschaffungsdauer (Tage)"), DBEdit134);
    layout->addRow(QStringLiteral("Nutzungsausfall gesamt"), Gesamt_Nutzungsausfall);

    // The binding posts what was typed when editing finishes; the total follows.
    for (QLineEdit* e : {DBEdit68, DBEdit71, DBEdit134})
        ui::connectGuarded(e, &QLineEdit::editingFinished, this, dialogs, [this] { LossOfUseEditExit(); });
}

void CalculationPage::LossOfUseEditExit()
{
    casefile::CalcNutzungsausfall(m_session);
}

}  // namespace zav::calcimport
