#pragma once

#include "platform/ui/dialogs.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace zav::test {

// One dialog as the code under test showed it.
struct ShownDialog {
    enum class Kind { Message, Question, InputBox, Input, Choose, OpenFile, OpenFiles, SaveFile, ChooseFolder, Error };
    Kind kind = Kind::Message;
    QString text;     // message text, prompt, or error text
    QString caption;  // empty for the error box
    ui::Buttons buttons = ui::Buttons::Ok;
    ui::Icon icon = ui::Icon::None;
    QString defaultText;  // input boxes; the folder of file dialogs
    QStringList items;    // choose; a question's two buttons, yes first
    bool secret = false;  // input
};

// Dialogs for tests: answers from a queue of expected dialogs and records every
// dialog shown. A dialog that differs from the next expected one (kind, text,
// caption, buttons, icon), or comes when none is expected, fails the test with
// its text; expected dialogs left over fail it in verify(), which the
// destructor runs.
//
//   ScriptedDialogs dialogs;
//   dialogs.expectMessage("Wirklich löschen ?", "Frage", ui::Buttons::YesNo, ui::Answer::Yes);
//   ... code under test ...
//   dialogs.verify();
class ScriptedDialogs final : public ui::Dialogs {
public:
    ScriptedDialogs() = default;
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // A message box; `textIsPrefix` accepts any text that begins with `text`.
    ScriptedDialogs& expectMessage(const QString& text, const QString& caption, ui::Buttons buttons = ui::Buttons::Ok,
                                   ui::Answer answer = ui::Answer::Ok, ui::Icon icon = ui::Icon::None,
                                   bool textIsPrefix = false);
    // A message box whose text and caption begin with these: a message that
    // carries a detail nobody can know (a port, a time in milliseconds).
    ScriptedDialogs& expectMessageStarting(const QString& text, const QString& caption, ui::Buttons buttons,
                                           ui::Answer answer, ui::Icon icon);
    // A question with its own two buttons, `yes` and `no` (the default).
    ScriptedDialogs& expectQuestion(const QString& text, const QString& caption, const QString& yes, const QString& no,
                                    ui::Answer answer, ui::Icon icon = ui::Icon::None);
    // The one-line input box (inputBox or input); nullopt answers Cancel.
    ScriptedDialogs& expectInput(const QString& caption, const QString& prompt, std::optional<QString> typed);
    // A choice from a list; nullopt answers Cancel.
    ScriptedDialogs& expectChoose(const QString& caption, std::optional<int> chosen);
    // A file or folder dialog by its caption; an empty answer is Cancel.
    ScriptedDialogs& expectFile(const QString& caption, const QString& chosen);
    ScriptedDialogs& expectFiles(const QString& caption, const QStringList& chosen);
    // The standard error box; `textIsPrefix` as for messages.
    ScriptedDialogs& expectError(const QString& text, bool textIsPrefix = false);

    // Runs `action` when the last expected dialog is shown, before it is
    // answered: what another workstation does while the dialog is open.
    ScriptedDialogs& meanwhile(std::function<void()> action);

    // Fails the test for every expected dialog that was not shown, and forgets them.
    void verify();

    // While on, a box that comes when none is expected is answered as it would
    // be unscripted (No, Cancel, nothing chosen) and recorded without failing
    // the test: for a walk over the window whose clicks may ask. An error box
    // still fails it.
    void declineUnexpected(bool on) { m_declineUnexpected = on; }

    // While set, a box that comes when none is expected is answered by a
    // random user: `pick(n)` chooses one of n answers (0 <= pick < n) among
    // the box's buttons, an input is cancelled or answered with a short text,
    // a list choice cancelled or one of its items chosen; file and folder
    // dialogs are cancelled. Nothing fails the test, an error box neither:
    // the caller reads shown(). An empty function ends the mode.
    void answerUnexpectedAtRandom(std::function<int(int n)> pick) { m_pick = std::move(pick); }

    const QVector<ShownDialog>& shown() const { return m_shown; }
    // The texts of the shown dialogs, in order.
    QStringList shownTexts() const;

protected:
    ui::Answer showMessage(const QString& text, const QString& caption, ui::Buttons buttons,
                           ui::Icon icon) override;
    ui::Answer showQuestion(const QString& text, const QString& caption, const QString& yes, const QString& no,
                            ui::Icon icon) override;
    QString showInputBox(const QString& caption, const QString& prompt, const QString& defaultText) override;
    std::optional<QString> showInput(const QString& caption, const QString& prompt, const QString& defaultText,
                                     bool secret) override;
    std::optional<int> showChoice(const QString& caption, const QString& prompt, const QStringList& items,
                                  int current) override;
    QString showOpenFile(const QString& caption, const QString& folder, const QString& filter) override;
    QStringList showOpenFiles(const QString& caption, const QString& folder, const QString& filter) override;
    QString showSaveFile(const QString& caption, const QString& folder, const QString& filter) override;
    QString showChooseFolder(const QString& caption, const QString& folder) override;
    void showError(const QString& text) override;

private:
    enum class Want { Message, Question, Input, Choose, File, Files, Error };
    struct Expected {
        Want want = Want::Message;
        QString text;
        bool textIsPrefix = false;
        QString caption;
        bool captionIsPrefix = false;
        ui::Buttons buttons = ui::Buttons::Ok;
        ui::Icon icon = ui::Icon::None;
        ui::Answer answer = ui::Answer::Ok;
        std::optional<QString> typed;
        std::optional<int> chosen;
        QStringList files;
        QStringList buttonTexts;  // a question's
        std::function<void()> meanwhile;
    };

    static Expected expected(Want want, const QString& text, bool textIsPrefix, const QString& caption);
    // The next expected dialog when it matches what was shown; nullopt (and a
    // test failure) otherwise.
    std::optional<Expected> take(Want want, const ShownDialog& shown);
    // A random user's input: cancelled or a short text.
    std::optional<QString> randomText();

    QVector<Expected> m_expected;
    QVector<ShownDialog> m_shown;
    bool m_declineUnexpected = false;
    std::function<int(int)> m_pick;
};

// Progress that records what the code under test showed.
class RecordingProgress final : public ui::Progress {
public:
    void setVisible(bool on) override
    {
        visible = on;
        visibility << on;
    }
    void setPosition(int position) override { positions << position; }
    void setStatus(const QString& text) override { statuses << text; }

    bool visible = false;
    QVector<bool> visibility;
    QVector<int> positions;
    QStringList statuses;
};

// Dialogs that hand every dialog to a script after calling `before` with the
// dialog's text (a message's text, an input's prompt, a file dialog's
// caption): tests act there as the dialog opens, as a real modal dialog takes
// the focus or another program instance runs meanwhile.
class ForwardingDialogs final : public ui::Dialogs {
public:
    ForwardingDialogs(ScriptedDialogs& script, std::function<void(const QString& text)> before)
        : m_script(script), m_before(std::move(before))
    {
    }

    ui::Answer showMessage(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon) override
    {
        m_before(text);
        return m_script.message(text, caption, buttons, icon);
    }
    ui::Answer showQuestion(const QString& text, const QString& caption, const QString& yes, const QString& no,
                            ui::Icon icon) override
    {
        m_before(text);
        return m_script.question(text, caption, yes, no, icon);
    }
    QString showInputBox(const QString& caption, const QString& prompt, const QString& defaultText) override
    {
        m_before(prompt);
        return m_script.inputBox(caption, prompt, defaultText);
    }
    std::optional<QString> showInput(const QString& caption, const QString& prompt, const QString& defaultText,
                                     bool secret) override
    {
        m_before(prompt);
        return m_script.input(caption, prompt, defaultText, secret);
    }
    std::optional<int> showChoice(const QString& caption, const QString& prompt, const QStringList& items,
                                  int current) override
    {
        m_before(prompt);
        return m_script.choose(caption, prompt, items, current);
    }
    QString showOpenFile(const QString& caption, const QString& folder, const QString& filter) override
    {
        m_before(caption);
        return m_script.openFile(caption, folder, filter);
    }
    QStringList showOpenFiles(const QString& caption, const QString& folder, const QString& filter) override
    {
        m_before(caption);
        return m_script.openFiles(caption, folder, filter);
    }
    QString showSaveFile(const QString& caption, const QString& folder, const QString& filter) override
    {
        m_before(caption);
        return m_script.saveFile(caption, folder, filter);
    }
    QString showChooseFolder(const QString& caption, const QString& folder) override
    {
        m_before(caption);
        return m_script.chooseFolder(caption, folder);
    }
    void showError(const QString& text) override
    {
        m_before(text);
        m_script.error(text);
    }

private:
    ScriptedDialogs& m_script;
    std::function<void(const QString&)> m_before;
};

}  // namespace zav::test
