#pragma once

// Dialogs for the helper programs the two-process tests start: every dialog
// is a failure (an exception with its text), unless a subclass answers it.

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

}  // namespace zav::test
