#pragma once

// The frame of the helper programs of the tests that run two program
// instances at once (support/twoprograms.h): each connects a session, prints
// "ready", waits for a line on standard input and then does its work. A
// helper with dialogs of its own, or with steps before "ready", runs its own
// main with the pieces: ConnectToMainDb, WaitForGo.

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "support/failingdialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace zav::test {

// No test framework runs in a helper, so a dialog nobody expected throws (the
// helper then ends with its text), and a message box is answered only where
// `answer` gives an answer for its text.

class HelperDialogs final : public FailingDialogs {
public:
    std::function<std::optional<ui::Answer>(const QString& text)> answer;
    // Answers an input box by its prompt, where it gives an answer.
    std::function<std::optional<QString>(const QString& prompt)> inputs;

    ui::Answer showMessage(const QString& text, const QString&, ui::Buttons, ui::Icon) override
    {
        if (answer)
            if (const std::optional<ui::Answer> a = answer(text))
                return *a;
        fail(text);
    }

    QString showInputBox(const QString& caption, const QString& prompt, const QString& defaultText) override
    {
        if (inputs)
            if (const std::optional<QString> a = inputs(prompt))
                return *a;
        return FailingDialogs::showInputBox(caption, prompt, defaultText);
    }
};

// Prints "ready" and waits for the line that lets the helper go.
inline void WaitForGo()
{
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
}

// Connects `session` to the base folder of the main database `mainDb`.
inline void ConnectToMainDb(core::Session& session, const QString& mainDb)
{
    session.SetDatabaseFolder(QFileInfo(mainDb).absolutePath());
    session.ConnectDatabase();
}

// Connects `session` to `mainDb`, prints "ready" and waits for the line that lets it go.
inline void ConnectAndWaitForGo(core::Session& session, const QString& mainDb)
{
    ConnectToMainDb(session, mainDb);
    WaitForGo();
}

// Runs a helper: `usage` unless there are `argumentCount` arguments after the
// program's name, the first being the path of ga.mdb; then the session on
// its folder is connected (unless `connectFirst` is false: the connect is
// then the work), "ready" printed, a line awaited, and `work` run.
// An exception or the end of the session gives exit code 1 with its text on
// standard error.
inline int RunHelperProgram(int argc, char** argv, int argumentCount, const char* usage,
                            const std::function<void(core::Session&, HelperDialogs&, const QStringList&)>& work,
                            bool connectFirst = true)
{
    QCoreApplication app(argc, argv);
    ui::Dialogs::setStrictLockCheck(true);
    db::Database::setStrictWriteBegin(true);
    const QStringList args = app.arguments();
    if (args.size() != argumentCount + 1) {
        std::cerr << "usage: " << usage << '\n';
        return 2;
    }
    try {
        HelperDialogs dialogs;
        ui::NoProgress progress;
        core::Session session(dialogs, progress);
        session.SetDatabaseFolder(QFileInfo(args[1]).absolutePath());
        if (connectFirst)
            session.ConnectDatabase();
        WaitForGo();
        work(session, dialogs, args);
        std::cout.flush();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const ui::SessionExit& e) {
        std::cerr << "program ended with " << e.code() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace zav::test
