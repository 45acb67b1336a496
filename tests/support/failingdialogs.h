#pragma once

// Dialogs for the helper programs the two-process tests start.

#include "platform/ui/dialogs.h"

#include <stdexcept>

namespace zav::test {

class FailingDialogs : public ui::Dialogs {
public:
    ui::Answer showMessage(const QString& text, const QString&, ui::Buttons, ui::Icon) override { fail(text); }
    QString showInputBox(const QString&, const QString& prompt, const QString&) override { fail(prompt); }
    std::optional<QString> showInput(const QString&, const QString& prompt, const QString&, bool) override
    {
        fail(prompt);
    }
    std::optional<int> showChoice(const QString&, const QString& prompt, const QStringList&, int) override
    {
        fail(prompt);
    }
    QString showOpenFile(const QString& caption, const QString&, const QString&) override { fail(caption); }
    QStringList showOpenFiles(const QString& caption, const QString&, const QString&) override { fail(caption); }
    QString showSaveFile(const QString& caption, const QString&, const QString&) override { fail(caption); }
    QString showChooseFolder(const QString& caption, const QString&) override { fail(caption); }
    void showError(const QString& text) override { fail(text); }

protected:
    [[noreturn]] static void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }
};

// Dialogs that answer with their defaults: OK, the input box's default text,
// no input, choice or file. An error box is a failure, unless a subclass
// answers it.
class DefaultDialogs : public ui::Dialogs {
public:
    ui::Answer showMessage(const QString&, const QString&, ui::Buttons, ui::Icon) override { return ui::Answer::Ok; }
    QString showInputBox(const QString&, const QString&, const QString& defaultText) override { return defaultText; }
    std::optional<QString> showInput(const QString&, const QString&, const QString&, bool) override { return {}; }
    std::optional<int> showChoice(const QString&, const QString&, const QStringList&, int) override { return {}; }
    QString showOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList showOpenFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString showSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString showChooseFolder(const QString&, const QString&) override { return {}; }
    void showError(const QString& text) override { throw std::runtime_error(text.toStdString()); }
};

}  // namespace zav::test
