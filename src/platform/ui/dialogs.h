#pragma once

// The one way logic talks to the user. No widget header here: logic files
// include this, and the Qt implementation (qtdialogs.h) lives beside it.

#include <QString>
#include <QStringList>

#include <optional>

namespace zav::ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };
enum class Icon { None, Information, Warning, Error, Question };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box with the given text, caption and buttons.
    virtual Answer message(const QString& text, const QString& caption, Buttons buttons = Buttons::Ok,
                           Icon icon = Icon::None) = 0;

    // The one-line input box: OK gives the typed text, Cancel the default text.
    virtual QString inputBox(const QString& caption, const QString& prompt, const QString& defaultText) = 0;

    // A one-line input whose Cancel must be told apart (nullopt); `secret`
    // hides the typing, for passwords.
    virtual std::optional<QString> input(const QString& caption, const QString& prompt,
                                         const QString& defaultText = {}, bool secret = false) = 0;

    // One entry of a fixed list (not typeable); nullopt on Cancel.
    virtual std::optional<int> choose(const QString& caption, const QString& prompt, const QStringList& items,
                                      int current = 0) = 0;

    // File and folder choices; an empty result (or list) means Cancel.
    virtual QString openFile(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QStringList openFiles(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString saveFile(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString chooseFolder(const QString& caption, const QString& folder) = 0;

    // The standard error box that ends an action an exception escaped from.
    virtual void error(const QString& text) = 0;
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
