#pragma once

// A user in front of the real window's boxes: each modal box that comes on
// top is noted (its caption and text, the other modal boxes open at that
// moment, the window's fit check) and handed to the test, which answers it
// with the mouse or keys as a user does, or leaves it. Boxes stay blocked by
// the boxes above them, as on the desktop. Needs a QApplication and zav_ui.

#include "platform/ui/qtdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace zav::test {

struct SeenBox {
    QString caption;
    QString text;
    QStringList beneath;  // the texts of the other modal boxes shown when it came on top
    QString fitFault;     // ui::BoxFitFault; empty when it fits
};

// What a box says: a message's text, a progress box's or an input's label, else its labels.
inline QString BoxText(QWidget* box)
{
    if (auto* message = qobject_cast<QMessageBox*>(box))
        return message->text();
    if (auto* progress = qobject_cast<QProgressDialog*>(box))
        return progress->labelText();
    if (auto* input = qobject_cast<QInputDialog*>(box))
        return input->labelText();
    QStringList texts;
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(u'\n');
}

// Clicks the button of `box` with the text `text` ("&" marks ignored) with the mouse; false when there is none.
inline bool ClickButton(QWidget* box, const QString& text)
{
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && QString(button->text()).remove(u'&') == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// Clicks the button of the message box `box` that has `role` (Yes, No, Ok) with the mouse.
inline bool ClickButton(QWidget* box, QMessageBox::StandardButton role)
{
    auto* message = qobject_cast<QMessageBox*>(box);
    QAbstractButton* button = message ? message->button(role) : nullptr;
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

class RealBoxes {
public:
    // `answer` gets each box as it comes on top, with what was noted of it.
    // After `deadlineMs` every box still open is closed at once (timedOut),
    // so that a test whose window hangs behind a box ends.
    explicit RealBoxes(std::function<void(QWidget* box, const SeenBox& seen)> answer, int deadlineMs = 30000)
        : m_answer(std::move(answer)), m_deadline(deadlineMs)
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }

    QVector<SeenBox> seen;
    bool timedOut = false;

private:
    void look()
    {
        if (timedOut || m_clock.elapsed() > m_deadline) {
            timedOut = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                    dialog->reject();
            return;
        }
        QWidget* top = QApplication::activeModalWidget();
        if (top == m_top)
            return;
        m_top = top;
        if (!top)
            return;
        SeenBox box{top->windowTitle(), BoxText(top), {}, {}};
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != top && w->isVisible() && w->isModal())
                box.beneath << BoxText(w);
        if (auto* dialog = qobject_cast<QDialog*>(top))
            box.fitFault = ui::BoxFitFault(*dialog);
        seen << box;
        m_answer(top, box);
    }

    std::function<void(QWidget*, const SeenBox&)> m_answer;
    int m_deadline;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_top;
    QTimer m_timer;
};

}  // namespace zav::test
