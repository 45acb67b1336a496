#pragma once

// The one way logic talks to the user. No widget header here: logic files
// include this, and the Qt implementation (qtdialogs.h) lives beside it.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zav::ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };
enum class Icon { None, Information, Warning, Error, Question };

// Every dialog passes the non-virtual functions here; an implementation
// overrides the protected show…() functions.
//
// No dialog while the database is locked: a session registers whether its
// connection is inside a transaction or holds a read not yet ended
// (watchLock), and a message, question,
// input box, list choice, file or folder dialog or error box asked for while
// it is fails the lock check: the program ends with the dialog's text on
// standard error where the check is strict (test programs, sanitized builds),
// and the text is logged and the dialog shown otherwise. Another workstation
// would wait for the lock as long as the dialog stays open. Decide inside the
// transaction, commit or roll back, then speak. Progress stays allowed.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box with the given text, caption and buttons.
    Answer message(const QString& text, const QString& caption, Buttons buttons = Buttons::Ok, Icon icon = Icon::None)
    {
        checkNoLock("message", text, caption);
        const OpenDialog open(m_open);
        return showMessage(text, caption, buttons, icon);
    }

    // A question with two answers whose buttons say what they do: `yes`
    // answers Yes, `no` answers No and is the default (Enter, closing the box).
    Answer question(const QString& text, const QString& caption, const QString& yes, const QString& no,
                    Icon icon = Icon::None)
    {
        checkNoLock("question", text, caption);
        const OpenDialog open(m_open);
        return showQuestion(text, caption, yes, no, icon);
    }

    // The one-line input box: OK gives the typed text, Cancel the default text.
    QString inputBox(const QString& caption, const QString& prompt, const QString& defaultText)
    {
        checkNoLock("input box", prompt, caption);
        const OpenDialog open(m_open);
        return showInputBox(caption, prompt, defaultText);
    }

    // A one-line input whose Cancel must be told apart (nullopt); `secret`
    // hides the typing, for passwords.
    std::optional<QString> input(const QString& caption, const QString& prompt, const QString& defaultText = {},
                                 bool secret = false)
    {
        checkNoLock("input", prompt, caption);
        const OpenDialog open(m_open);
        return showInput(caption, prompt, defaultText, secret);
    }

    // One entry of a fixed list (not typeable); nullopt on Cancel.
    std::optional<int> choose(const QString& caption, const QString& prompt, const QStringList& items,
                              int current = 0)
    {
        checkNoLock("choice", prompt, caption);
        const OpenDialog open(m_open);
        return showChoice(caption, prompt, items, current);
    }

    // File and folder choices; an empty result (or list) means Cancel.
    QString openFile(const QString& caption, const QString& folder, const QString& filter)
    {
        checkNoLock("file dialog", caption, caption);
        const OpenDialog open(m_open);
        return showOpenFile(caption, folder, filter);
    }
    QStringList openFiles(const QString& caption, const QString& folder, const QString& filter)
    {
        checkNoLock("file dialog", caption, caption);
        const OpenDialog open(m_open);
        return showOpenFiles(caption, folder, filter);
    }
    QString saveFile(const QString& caption, const QString& folder, const QString& filter)
    {
        checkNoLock("file dialog", caption, caption);
        const OpenDialog open(m_open);
        return showSaveFile(caption, folder, filter);
    }
    QString chooseFolder(const QString& caption, const QString& folder)
    {
        checkNoLock("folder dialog", caption, caption);
        const OpenDialog open(m_open);
        return showChooseFolder(caption, folder);
    }

    // The standard error box that ends an action an exception escaped from.
    void error(const QString& text)
    {
        checkNoLock("error box", text, QString());
        const OpenDialog open(m_open);
        showError(text);
    }

    // True while a dialog asked for through these Dialogs is open: work that
    // arrives meanwhile (a search's result) waits until it is answered.
    bool isDialogOpen() const { return m_open > 0; }

    // Registers `heldLock` under `owner` (a session): while it names a lock
    // (what it answers is not empty), no dialog may open; the name goes into
    // the failure's text. unwatchLock(owner) ends that; an owner registers once.
    void watchLock(const void* owner, std::function<QString()> heldLock);
    void unwatchLock(const void* owner);

    // Whether a dialog under a lock ends the program (true) or is logged and
    // shown (false), for every Dialogs of the process. True in sanitized
    // builds; test programs switch it on in their main().
    static void setStrictLockCheck(bool strict);
    static bool strictLockCheck();

protected:
    virtual Answer showMessage(const QString& text, const QString& caption, Buttons buttons, Icon icon) = 0;
    // Without buttons of its own the question is a Yes/No box.
    virtual Answer showQuestion(const QString& text, const QString& caption, const QString& /*yes*/,
                                const QString& /*no*/, Icon icon)
    {
        return showMessage(text, caption, Buttons::YesNo, icon);
    }
    virtual QString showInputBox(const QString& caption, const QString& prompt, const QString& defaultText) = 0;
    virtual std::optional<QString> showInput(const QString& caption, const QString& prompt,
                                             const QString& defaultText, bool secret) = 0;
    virtual std::optional<int> showChoice(const QString& caption, const QString& prompt, const QStringList& items,
                                          int current) = 0;
    virtual QString showOpenFile(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QStringList showOpenFiles(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString showSaveFile(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString showChooseFolder(const QString& caption, const QString& folder) = 0;
    virtual void showError(const QString& text) = 0;

private:
    void checkNoLock(const char* kind, const QString& text, const QString& caption) const;

    struct OpenDialog {
        explicit OpenDialog(int& open) : m_count(open) { ++m_count; }
        ~OpenDialog() { --m_count; }
        OpenDialog(const OpenDialog&) = delete;
        OpenDialog& operator=(const OpenDialog&) = delete;
        int& m_count;
    };
    int m_open = 0;

    std::vector<std::pair<const void*, std::function<QString()>>> m_lockWatches;
};

// A message decided while the database was locked, shown once it is not:
// logic keeps it through the transaction and shows it after the commit or
// the rollback.
struct Notice {
    QString text;
    QString caption;
    Icon icon = Icon::None;

    void show(Dialogs& dialogs) const { dialogs.message(text, caption, Buttons::Ok, icon); }
};

// Unwinds the current action after the session's exit hook has asked the
// program to end. Deliberately no std::exception, so that a handler catching
// std::exception cannot swallow it; the guard lets it pass without a message,
// and main() turns one that escapes the start-up into its exit code.
class SessionExit {
public:
    explicit SessionExit(int code) : m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// Progress of long work (`ProgressBar1` and the status texts). Positions run 0..100.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setVisible(bool visible) = 0;
    virtual void setPosition(int position) = 0;
    virtual void setStatus(const QString& text) = 0;
};

// Shows the progress bar from position 0 for one piece of work and hides it
// however the work ends. With `show` false only the position is reset, for
// work that runs inside a larger one showing the bar.
class ProgressShown {
public:
    explicit ProgressShown(Progress& progress, bool show = true) : m_progress(progress), m_shown(show)
    {
        if (m_shown)
            m_progress.setVisible(true);
        m_progress.setPosition(0);
    }
    ~ProgressShown()
    {
        if (!m_shown)
            return;
        m_progress.setPosition(0);
        m_progress.setVisible(false);
    }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    Progress& m_progress;
    bool m_shown;
};

// Progress that goes nowhere, for work without a window.
class NoProgress final : public Progress {
public:
    void setVisible(bool) override {}
    void setPosition(int) override {}
    void setStatus(const QString&) override {}
};

}  // namespace zav::ui
