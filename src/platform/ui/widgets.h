#pragma once

// The plain widgets the pages are built from, made alike everywhere: object
// names as the handlers and tests find them, row-wise single selection in grids,
// labels that never read user data as markup.

#include <QString>

#include <utility>

class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace zav::ui {

// A grid selecting one whole row at a time, its columns and rows fitted as
// GridFit says.
QTableView* MakeRowGrid(const char* name, QWidget* parent, bool editable = true);

// A push button; `hint` becomes its tool tip when given.
QPushButton* MakeButton(const char* name, const QString& text, QWidget* parent, const QString& hint = {});
QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent = nullptr, const QString& hint = {});

// `widget`, named `name`.
template <typename W>
W* Named(const QString& name, W* widget)
{
    widget->setObjectName(name);
    return widget;
}

// A new W(args...), named `name`.
template <typename W, typename... Args>
W* MakeNamed(const QString& name, Args&&... args)
{
    return Named(name, new W(std::forward<Args>(args)...));
}

// A label showing `text` as plain text.
QLabel* MakePlainLabel(const QString& text, QWidget* parent, const char* name = nullptr);

}  // namespace zav::ui
