#pragma once

#include "core/inputbox.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zav::ui {
class Dialogs;
}

namespace zav::app {

// The input box of the program, `UserInputBoxInstance`: one per run. Each
// ShowInputBox() builds the panel "UserInputBox" over the request's host page
// (not modal; the rest of the window stays usable) with one labelled edit per
// row and the buttons "Button_NO" (discard), "Button_OK" (save) and the
// never visible "Button_YES". Any button closes the panel and enables the
// caller's button again, also when the save fails (its error box follows).
// A box that changes a row saves into the row it was shown for, wherever the
// target stands when "Speichern" is pressed, or says why it cannot.
class UserInputDialog : public QObject, public core::InputBoxHost {
    Q_OBJECT
public:
    // `hostOf` finds a page by its object name; `dialogs` shows a failed save.
    UserInputDialog(ui::Dialogs& dialogs, std::function<QWidget*(const QString&)> hostOf, QObject* parent = nullptr);
    ~UserInputDialog() override;

    void ShowInputBox(const core::InputBoxRequest& request, QObject* callerButton) override;

    // The three buttons' handlers.
    void ButtonOkClick();
    void ButtonNoClick();
    void ButtonYesClick();

    // 0 while shown; 3 after save or discard; 4 after the YES button.
    int BoxState = 3;
    QGroupBox* box() const { return BoxControl; }

private:
    void closeBox();

    ui::Dialogs& m_dialogs;
    std::function<QWidget*(const QString&)> m_hostOf;
    core::InputBoxRequest m_request;
    QVector<core::InputBoxField> m_fields;
    qint64 m_rowKey = 0;  // the row the box changes, InputBoxRowKey()
    QPointer<QGroupBox> BoxControl;
    QVector<QLineEdit*> RowEdits;
    QVector<QLabel*> RowLabels;
    QPushButton* YesButton = nullptr;
    QPushButton* NoButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPointer<QWidget> CallerButton;
};

}  // namespace zav::app
