#pragma once

// The window's fit check (ui::BoxFitFault) for tests: run on the boxes that
// scripted dialogs recorded, each made as the window's Dialogs make it, and
// on the real boxes a window shows. Needs a QApplication and zav_ui.

#include "platform/ui/qtdialogs.h"
#include "support/scripteddialogs.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace zav::test {

// One line per recorded box that the window could not show whole on the
// smallest screen: its text and what is wrong. File and folder dialogs are
// the desktop's own and not measured.
inline QStringList BoxesThatDoNotFit(const QVector<ShownDialog>& shown)
{
    QStringList faults;
    for (const ShownDialog& d : shown) {
        std::unique_ptr<QDialog> box;
        switch (d.kind) {
        case ShownDialog::Kind::Message: box = ui::MakeMessageBox(nullptr, d.text, d.caption, d.buttons, d.icon); break;
        case ShownDialog::Kind::Question:
            box = ui::MakeQuestionBox(nullptr, d.text, d.caption, d.items.value(0), d.items.value(1), d.icon);
            break;
        case ShownDialog::Kind::InputBox:
        case ShownDialog::Kind::Input: box = ui::MakeInputBox(nullptr, d.caption, d.text, d.defaultText, d.secret); break;
        case ShownDialog::Kind::Choose: box = ui::MakeChoiceBox(nullptr, d.caption, d.text, d.items, 0); break;
        case ShownDialog::Kind::Error: box = ui::MakeErrorBox(nullptr, d.text); break;
        case ShownDialog::Kind::OpenFile:
        case ShownDialog::Kind::OpenFiles:
        case ShownDialog::Kind::SaveFile:
        case ShownDialog::Kind::ChooseFolder: continue;
        }
        if (const QString fault = ui::BoxFitFault(*box); !fault.isEmpty())
            faults << QStringLiteral("\"%1\" (caption \"%2\"): %3").arg(d.text, d.caption, fault);
    }
    return faults;
}

}  // namespace zav::test
