#pragma once

// The administrator lock `PANEL_Passwort`: a small panel floating over the
// main window, opened with F11. The right password opens the lock, which
// shows the administration page `TBS_Admin`; a wrong one closes it, without a
// message. The typed text is cleared after every try.

#include <QFrame>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zav::core {
class Session;
}  // namespace zav::core

namespace zav::app {

using core::Session;

class PasswordPanel : public QFrame {
    Q_OBJECT
public:
    // `parent` is the main window, over which the panel is centred.
    PasswordPanel(Session& session, QTabWidget* PageControl1, QWidget* parent);

    // What F11 does: while the admin tab is shown, hides it and the panel;
    // otherwise centres the panel on its parent and shows it with its edit,
    // which then has the keyboard focus.
    void toggle();
    // "Anmelden".
    void BBT_PasswortSendenClick();

    QLineEdit* ED_Passwort = nullptr;
    QPushButton* BBT_PasswortSenden = nullptr;
    QPushButton* BBT_Passwort = nullptr;

private:
    void setPanelShown(bool shown);
    // Opens or closes the lock and shows the pages as the rule then says.
    void setUnlocked(bool unlocked);

    Session& m_session;
    QTabWidget* m_pageControl1;
};

}  // namespace zav::app
