#include "widgets.h"

#include "platform/ui/gridfit.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace zav::ui {

QTableView* MakeRowGrid(const char* name, QWidget* parent, bool editable)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    if (!editable)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    GridFit::of(grid);
    return grid;
}

QPushButton* MakeButton(const char* name, const QString& text, QWidget* parent, const QString& hint)
{
    return MakeButton(QString::fromLatin1(name), text, parent, hint);
}

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent, const QString& hint)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QLabel* MakePlainLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace zav::ui
