/*
 * Builds the floating administrator password panel and opens or closes the admin lock. The
 * constructor lays out the panel and routes both the Anmelden button and the edit's Return key to
 * the same check. The panel starts hidden. toggle either closes the lock at once or centres and
 * shows the panel. Each attempt hides the panel, clears the edit and sets the session's
 * AdminUnlocked flag, after which the whole window's page visibility is reapplied.
 */
#include "passwordpanel.h"

#include "core/adminlock.h"
#include "core/moduleconfig.h"
#include "core/session.h"
#include "platform/ui/guard.h"
#include "platform/ui/tabpages.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zav::app {

using namespace zav::core;

namespace {

// Shows each typed character of the password edit as "*".
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only the password-character hint is replaced; every other hint goes to the base style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

PasswordPanel::PasswordPanel(Session& session, QTabWidget* PageControl1, QWidget* parent)
    : QFrame(parent), m_session(session), m_pageControl1(PageControl1)
{
    setObjectName(QStringLiteral("PANEL_Passwort"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    BBT_Passwort = new QPushButton(QStringLiteral("Passwort eingeben  "));
    BBT_Passwort->setObjectName(QStringLiteral("BBT_Passwort"));
    BBT_Passwort->setMinimumHeight(160);
    ED_Passwort = new QLineEdit;
    ED_Passwort->setObjectName(QStringLiteral("ED_Passwort"));
    ED_Passwort->setEchoMode(QLineEdit::Password);
    auto* style = new StarPasswordStyle;
    // QWidget::setStyle takes no ownership, so the style is parented to the edit and deleted with
    // it.
    style->setParent(ED_Passwort);
    ED_Passwort->setStyle(style);
    BBT_PasswortSenden = new QPushButton(QStringLiteral("Anmelden"));
    BBT_PasswortSenden->setObjectName(QStringLiteral("BBT_PasswortSenden"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BBT_Passwort, 1);
    layout->addWidget(ED_Passwort);
    layout->addWidget(BBT_PasswortSenden);
    setMinimumSize(337, 329);
    resize(minimumSize());

    ui::Dialogs& dialogs = m_session.dialogs();
    ui::connectGuarded(BBT_PasswortSenden, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_PasswortSendenClick(); });
    ui::connectGuarded(ED_Passwort, &QLineEdit::returnPressed, this, dialogs, [this] { BBT_PasswortSendenClick(); });
    setPanelShown(false);
}

void PasswordPanel::setPanelShown(bool shown)
{
    // The frame itself is in the list with its children, so the panel and each part show or hide
    // together.
    for (QWidget* w : std::initializer_list<QWidget*>{BBT_Passwort, ED_Passwort, this, BBT_PasswortSenden})
        w->setVisible(shown);
}

void PasswordPanel::toggle()
{
    // While unlocked, F11 locks again at once without asking for a password.
    if (m_session.access.AdminUnlocked) {
        setUnlocked(false);
        setPanelShown(false);
        return;
    }
    if (QWidget* window = parentWidget())
        move(window->width() / 2 - width() / 2, window->height() / 2 - height() / 2);
    setPanelShown(true);
    raise();
    ED_Passwort->setFocus();
}

void PasswordPanel::BBT_PasswortSendenClick()
{
    setPanelShown(false);
    const QString typed = ED_Passwort->text();
    ED_Passwort->clear();
    // Without a connection the password is not checked and the lock closes, as for a wrong
    // password.
    setUnlocked(m_session.isConnected() && CheckAdminPassword(m_session, typed));
}

void PasswordPanel::setUnlocked(bool unlocked)
{
    m_session.access.AdminUnlocked = unlocked;
    // Showing or hiding the admin tab must not change the page the user is on.
    ui::applyVisibility(m_pageControl1->window(), SessionPageVisibility(m_session), ui::ActivePage::Keep);
}

}  // namespace zav::app
