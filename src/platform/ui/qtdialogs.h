#pragma once

#include "platform/ui/dialogs.h"

#include <QPointer>

#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace zav::ui {

// The smallest screen the window is used on: every box it shows fits it whole.
inline constexpr int kSmallestScreenWidth = 1024;
inline constexpr int kSmallestScreenHeight = 768;

// Why `box` cannot be read whole on the smallest screen: it is larger, or a
// text of it is cut because it does not wrap. Empty when it can. A box not
// shown is laid out for the measure (shown off the screen and hidden again),
// so that boxes a test only recorded are measured as the window shows them.
QString BoxFitFault(QDialog& box);

// The names of a file dialog's name field: each between quotes ("a.jpg"
// "b.jpg"), or the whole text as one name when it holds no quote.
QStringList TypedFileNames(const QString& text);

// The boxes QtDialogs shows, made but not shown.
std::unique_ptr<QDialog> MakeMessageBox(QWidget* parent, const QString& text, const QString& caption, Buttons buttons,
                                        Icon icon);
std::unique_ptr<QDialog> MakeQuestionBox(QWidget* parent, const QString& text, const QString& caption,
                                         const QString& yes, const QString& no, Icon icon);
std::unique_ptr<QDialog> MakeInputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                      const QString& defaultText, bool secret);
std::unique_ptr<QDialog> MakeChoiceBox(QWidget* parent, const QString& caption, const QString& prompt,
                                       const QStringList& items, int current);
std::unique_ptr<QDialog> MakeErrorBox(QWidget* parent, const QString& text);

// Dialogs shown as real, modal Qt dialogs over `parent`. Message boxes carry no
// icon unless one is asked for; the standard error box has the error icon and
// the program's title "ZAV" as caption. Every box wraps its text.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr);

    void setParent(QWidget* parent) { m_parent = parent; }

protected:
    Answer showMessage(const QString& text, const QString& caption, Buttons buttons, Icon icon) override;
    Answer showQuestion(const QString& text, const QString& caption, const QString& yes, const QString& no,
                        Icon icon) override;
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
    QPointer<QWidget> m_parent;
};

// Progress on a progress bar (`ProgressBar1`) and an optional status label.
// Every change is painted at once, so the bar moves while the work blocks
// the event loop.
class QtProgress final : public Progress {
public:
    explicit QtProgress(QProgressBar* bar, QLabel* status = nullptr);

    void setVisible(bool visible) override;
    void setPosition(int position) override;
    void setStatus(const QString& text) override;

private:
    QPointer<QProgressBar> m_bar;
    QPointer<QLabel> m_status;
};

}  // namespace zav::ui
