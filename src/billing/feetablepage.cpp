#include "feetablepage.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::billing {

FeeTablePage::FeeTablePage(core::Session& session, ui::Dialogs& dialogs, QTabWidget* control)
    : m_session(session),
      m_dialogs(dialogs),
      m_table(std::make_unique<db::Table>(session.database(), db::kFeeClasses.sql()))
{
    setObjectName(QStringLiteral("TBS_Honorartabelle"));
    Label_Honorar = new QLabel(QStringLiteral("Honorar-Tabelle"), this);
    Label_Honorar->setObjectName(QStringLiteral("Label_Honorar"));
    QFont heading = Label_Honorar->font();
    heading.setBold(true);
    Label_Honorar->setFont(heading);
    DBG_BVSK = new QTableView(this);
    DBG_BVSK->setObjectName(QStringLiteral("DBG_BVSK"));
    DBG_BVSK->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_Honorar);
    layout->addWidget(DBG_BVSK, 1);

    m_table->setIndexFieldNames(QStringLiteral("Reparaturkosten_Brutto"));
    m_table->open();
    m_session.addPageTable(m_table.get());
    m_model = new ui::TableModel(*m_table, m_dialogs, this);
    m_model->setColumns({{QStringLiteral("ID"), {}},
                         {QStringLiteral("Reparaturkosten_Brutto"), QStringLiteral("Reparaturkosten brutto")},
                         {QStringLiteral("Gutachtengebuehr_Netto"), QStringLiteral("Gutachtengebühr netto")},
                         {QStringLiteral("Gutachtengebuehr_Brutto"), QStringLiteral("Gutachtengebühr brutto")}});
    m_model->bindSelection(DBG_BVSK);

    if (control) {
        control->addTab(this, QStringLiteral("BVSK"));
        ui::connectGuarded(control, &QTabWidget::currentChanged, this, m_dialogs, [this, control](int index) {
            if (control->widget(index) == this)
                TBS_HonorartabelleShow();
        });
    }
}

FeeTablePage::~FeeTablePage() = default;

void FeeTablePage::TBS_HonorartabelleShow()
{
    if (m_table->state() != db::Table::State::Browse && m_table->isOpen())
        m_table->post();
    m_table->reopen();
}

bool FeeTablePage::DBG_BVSKKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        m_table->append();
        m_table->post();
        m_table->last();
        return true;
    }
    if (key == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        if (!m_table->hasCurrentRow())
            return true;
        if (m_dialogs.message(QStringLiteral("Gebührenklasse löschen?"), QStringLiteral("Honorar-Tabelle"),
                              ui::Buttons::YesNo, ui::Icon::Question)
            == ui::Answer::Yes)
            m_table->remove();
        return true;
    }
    return false;
}

bool FeeTablePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBG_BVSK && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        ui::guard(m_dialogs, [&] { handled = DBG_BVSKKeyDown(key->key(), key->modifiers()); });
        if (handled)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zav::billing
