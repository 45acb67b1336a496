/*
 * Attaches an event filter to a panel that turns Escape and Enter/Return presses reaching the
 * panel into clicks on its cancel, confirm or focused button.
 */
#include "panelkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace zav::ui {

namespace {

// Sees the keys the panel's controls leave unhandled on their way up.
class PanelKeys : public QObject {
public:
    PanelKeys(QWidget* panel, QAbstractButton* confirm, QAbstractButton* cancel)
        : QObject(panel), m_panel(panel), m_confirm(confirm), m_cancel(cancel)
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_panel || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any modifier but the keypad's leaves the key alone, so Shift+Enter or Ctrl+Escape pass
        // on.
        if (key->modifiers() & ~(Qt::KeypadModifier))
            return false;
        QAbstractButton* button = nullptr;
        switch (key->key()) {
        case Qt::Key_Escape: button = m_cancel; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            // A focused button inside the panel takes Enter itself; otherwise the confirming
            // button does.
            button = focused && m_panel->isAncestorOf(focused) ? focused : m_confirm.data();
            break;
        }
        default: return false;
        }
        // Returning false when there is no usable button lets the key go on to the panel's parent;
        // a click consumes it.
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }

private:
    QWidget* m_panel;
    QPointer<QAbstractButton> m_confirm;
    QPointer<QAbstractButton> m_cancel;
};

}  // namespace

void AnswerKeysOn(QWidget* panel, QAbstractButton* confirm, QAbstractButton* cancel)
{
    new PanelKeys(panel, confirm, cancel);
}

}  // namespace zav::ui
