#pragma once

// Dialogs for the helper programs the two-process tests start: every dialog
// is a failure (an exception with its text), unless a subclass answers it.

#include "platform/ui/dialogs.h"

#include <stdexcept>

namespace zav::test {

class FailingDialogs : public ui::Dialogs {
public:
    ui::Answer message(const QString& text, const QString&, ui::Buttons, ui::Icon) override { fail(text); }
    QString inputBox(const QString&, const QString& prompt, const QString&) override { fail(prompt); }
    std::optional<QString> input(const QString&, const QString& prompt, const QString&, bool) override
    {
        fail(prompt);
    }
    std::optional<int> choose(const QString&, const QString& prompt, const QStringList&, int) override
    {
        fail(prompt);
    }
    QString openFile(const QString& caption, const QString&, const QString&) override { fail(caption); }
    QStringList openFiles(const QString& caption, const QString&, const QString&) override { fail(caption); }
    QString saveFile(const QString& caption, const QString&, const QString&) override { fail(caption); }
    QString chooseFolder(const QString& caption, const QString&) override { fail(caption); }
    void error(const QString& text) override { fail(text); }

protected:
    [[noreturn]] static void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }
};

}  // namespace zav::test
