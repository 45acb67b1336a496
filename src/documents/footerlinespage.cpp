#include "footerlinespage.h"

#include "core/session.h"
#include "core/systemstore.h"
#include "documents/markerinsertion.h"
#include "documents/templatemap.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::documents {

namespace {

const QString kNumberColumn = QStringLiteral("WertInteger");

// The cell number is shown, never edited.
class NumberReadOnlyDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return index.column() == 0 ? nullptr : QStyledItemDelegate::createEditor(parent, option, index);
    }
};

}  // namespace

FooterLinesPage::FooterLinesPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_dialogs(dialogs),
      m_rows(std::make_unique<db::Table>(session.database(), db::kSystem.sql()))
{
    setObjectName(QStringLiteral("TabSheet35"));
    m_session.addPageTable(m_rows.get());
    m_rows->setFilter(db::Filter::eq(QStringLiteral("Typ"), QStringLiteral("Benutzer-Konfiguration-Word")));
    m_rows->setFiltered(true);
    m_rows->setIndexFieldNames(kNumberColumn);
    m_rows->open();

    DBGrid49 = ui::MakeRowGrid("DBGrid49", this);
    m_model = new ui::TableModel(*m_rows, m_dialogs, DBGrid49);
    m_model->setColumns({{kNumberColumn, QStringLiteral("Zelle Fußzeile")},
                         {QStringLiteral("WertText"), QStringLiteral("Inhalt Zelle")},
                         {QStringLiteral("Beschreibung"), {}}});
    m_model->bindSelection(DBGrid49);
    DBGrid49->setItemDelegate(new NumberReadOnlyDelegate(DBGrid49));
    DBGrid49->setSelectionBehavior(QAbstractItemView::SelectItems);

    Image_Fusszeile = new QLabel(this);
    Image_Fusszeile->setObjectName(QStringLiteral("Image_Fusszeile"));
    Image_Fusszeile->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setMinimumWidth(200);
    Button14 = ui::MakeButton("Button14", QStringLiteral("Einfügen"), this);

    auto* company = new QHBoxLayout;
    company->addWidget(ui::MakePlainLabel(QStringLiteral("Firmendaten"), this));
    company->addWidget(ComboBox2);
    company->addWidget(Button14);
    company->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image_Fusszeile);
    layout->addLayout(company);
    layout->addWidget(DBGrid49, 1);

    ui::connectGuarded(Button14, &QPushButton::clicked, this, m_dialogs, [this] { Button14Click(); });
}

FooterLinesPage::~FooterLinesPage() = default;

void FooterLinesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ui::guard(m_dialogs, [this] { TabSheet35Show(); });
}

void FooterLinesPage::TabSheet35Show()
{
    m_rows->reopen();
    if (const std::optional<QString> picture = FooterPicture(m_session))
        Image_Fusszeile->setPixmap(QPixmap(*picture));
    else
        Image_Fusszeile->clear();
}

void FooterLinesPage::Button14Click()
{
    const QModelIndex index = DBGrid49->currentIndex();
    if (index.isValid())
        AppendFooterValue(*m_rows, m_model->fieldName(index.column()), ComboBox2->currentText());
}

}  // namespace zav::documents
