/*
 * Shows an input box as a sky-blue group box on the page that `hostOf` gives for the request's
 * hostPage: one label and one prefilled line edit per field from core::InputBoxFields, plus No and
 * OK buttons and a hidden Yes button. Only one box is open at a time, because ShowInputBox closes
 * any earlier box first. OK passes the edits' texts, in field order, with the row key stored at
 * opening to core::SaveInputBox; No and Yes only close. BoxState is set to 3 by OK and No and to 4
 * by Yes. The button that opened the box stays disabled until closeBox.
 */
#include "userinputdialog.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/panelkeys.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace zav::app {

namespace {

// Each field opens prefilled from the current row; selecting its text on
// focus makes typing replace the old value instead of appending to it.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed only on the box's line edits, so the static_cast holds; returning false lets each
    // event go on to the edit.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto* edit = static_cast<QLineEdit*>(watched);
            // After the event: a mouse press would otherwise drop the selection again.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return false;
    }
};

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

}  // namespace

UserInputDialog::UserInputDialog(ui::Dialogs& dialogs, std::function<QWidget*(const QString&)> hostOf,
                                 QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_hostOf(std::move(hostOf))
{
    setObjectName(QStringLiteral("UserInputBoxInstance"));
}

UserInputDialog::~UserInputDialog()
{
    // The box's parent is the host page, not this object, so it is deleted here.
    delete BoxControl.data();
}

void UserInputDialog::ShowInputBox(const core::InputBoxRequest& request, QObject* callerButton)
{
    // A box still open is replaced, its caller's button enabled again.
    if (BoxControl)
        closeBox();
    // With no `hostOf`, or no page for hostPage, the request throws before any member is set; an
    // earlier box is already closed by then.
    QWidget* host = m_hostOf ? m_hostOf(request.hostPage) : nullptr;
    if (!host)
        throw std::invalid_argument("no page " + request.hostPage.toStdString() + " for the input box");
    m_request = request;
    // Fields and row key are worked out once at opening; ButtonOkClick saves with these stored
    // values.
    m_fields = core::InputBoxFields(request);
    m_rowKey = core::InputBoxRowKey(request);

    BoxState = 0;
    BoxControl = new QGroupBox(request.caption, host);
    BoxControl->setObjectName(QStringLiteral("UserInputBox"));
    // Fixed 800 pixels wide, its height from InputBoxHeight of the row count, at (100, 10) on the
    // host page.
    BoxControl->setFixedSize(800, core::InputBoxHeight(int(request.rows.size())));
    BoxControl->move(100, 10);
    QPalette palette = BoxControl->palette();
    palette.setColor(QPalette::Window, kSkyBlue);
    BoxControl->setPalette(palette);
    BoxControl->setAutoFillBackground(true);
    auto* grid = new QGridLayout(BoxControl);

    auto makeButton = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, BoxControl);
        b->setObjectName(name);
        b->setFixedWidth(100);
        return b;
    };
    YesButton = makeButton(QStringLiteral("Button_YES"), QStringLiteral("BT_YES"));
    YesButton->hide();
    NoButton = makeButton(QStringLiteral("Button_NO"), request.noCaption);
    OkButton = makeButton(QStringLiteral("Button_OK"), request.okCaption);
    ui::connectGuarded(YesButton, &QPushButton::clicked, this, m_dialogs, [this] { ButtonYesClick(); });
    ui::connectGuarded(NoButton, &QPushButton::clicked, this, m_dialogs, [this] { ButtonNoClick(); });
    ui::connectGuarded(OkButton, &QPushButton::clicked, this, m_dialogs, [this] { ButtonOkClick(); });
    ui::AnswerKeysOn(BoxControl, OkButton, NoButton);

    RowEdits.clear();
    RowLabels.clear();
    auto* selectOnFocus = new SelectOnFocus(BoxControl);
    int row = 0;
    for (const core::InputBoxField& field : m_fields) {
        auto* label = new QLabel(field.label, BoxControl);
        label->setFixedWidth(200);
        QPalette lp = label->palette();
        lp.setColor(QPalette::Window, kMoneyGreen);
        lp.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(lp);
        label->setAutoFillBackground(true);
        auto* edit = new QLineEdit(field.text, BoxControl);
        edit->setFixedWidth(200);
        edit->installEventFilter(selectOnFocus);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        RowLabels << label;
        RowEdits << edit;
        ++row;
    }
    grid->setColumnStretch(2, 1);
    grid->addWidget(NoButton, 0, 3, Qt::AlignTop);
    grid->addWidget(OkButton, 1, 3, Qt::AlignTop);
    grid->addWidget(YesButton, 2, 3, Qt::AlignTop);
    // The first row at or below the last field takes the spare height, never above row 3, so
    // buttons in rows 0 to 2 stay at the top; e.g. one field still stretches row 3.
    grid->setRowStretch(std::max(row, 3), 1);
    BoxControl->show();
    BoxControl->raise();
    if (!RowEdits.isEmpty()) {
        RowEdits.first()->setFocus();
        RowEdits.first()->selectAll();
    }

    BoxState = 0;
    // qobject_cast gives null for a caller that is no widget; then nothing is disabled here or
    // enabled again in closeBox.
    CallerButton = qobject_cast<QWidget*>(callerButton);
    if (CallerButton)
        CallerButton->setEnabled(false);
}

void UserInputDialog::ButtonOkClick()
{
    // Hidden at once so the box is gone while the save runs.
    BoxState = 3;
    BoxControl->hide();
    QStringList values;
    for (QLineEdit* edit : RowEdits)
        values << edit->text();
    QString refusal;
    {
        // The box goes whatever the save does; a failure shows its error box after.
        struct CloseAtEnd {
            UserInputDialog* dialog;
            ~CloseAtEnd() { dialog->closeBox(); }
        } close{this};
        refusal = core::SaveInputBox(m_request, m_rowKey, m_fields, values);
    }
    if (!refusal.isEmpty())
        m_dialogs.message(refusal, m_request.caption, ui::Buttons::Ok, ui::Icon::Warning);
}

void UserInputDialog::ButtonNoClick()
{
    BoxState = 3;
    closeBox();
}

void UserInputDialog::ButtonYesClick()
{
    BoxState = 4;
    closeBox();
}

void UserInputDialog::closeBox()
{
    if (BoxControl) {
        BoxControl->hide();
        BoxControl->deleteLater();  // its button may be running this
    }
    BoxControl = nullptr;
    RowEdits.clear();
    RowLabels.clear();
    // Cleared so that no later call reaches the children of the box that is being deleted.
    YesButton = NoButton = OkButton = nullptr;
    if (CallerButton)
        CallerButton->setEnabled(true);
    CallerButton = nullptr;
}

}  // namespace zav::app
