#pragma once

// Dialogs for the helper programs of the tests that run two program
// instances at once: no test framework runs there, so a dialog nobody
// expected throws (the helper then ends with its text), and a message box
// is answered only where `answer` gives an answer for its text.

#include "platform/ui/dialogs.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace zav::test {

class HelperDialogs final : public ui::Dialogs {
public:
    std::function<std::optional<ui::Answer>(const QString& text)> answer;

    ui::Answer message(const QString& text, const QString&, ui::Buttons, ui::Icon) override
    {
        if (answer)
            if (const std::optional<ui::Answer> a = answer(text))
                return *a;
        fail(text);
    }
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

private:
    [[noreturn]] static void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }
};

}  // namespace zav::test
