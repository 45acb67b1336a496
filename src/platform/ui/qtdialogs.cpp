#include "qtdialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zav::ui {

namespace {

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

Answer answerOf(int button, Buttons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: break;
    }
    // Closed without a button: the box's way out.
    return buttons == Buttons::Ok ? Answer::Ok : buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {}

Answer QtDialogs::showMessage(const QString& text, const QString& caption, Buttons buttons, Icon icon)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);  // texts carry data ("<" in a name is no markup)
    box.setText(text);
    box.setIcon(boxIcon(icon));
    box.setStandardButtons(boxButtons(buttons));
    box.setDefaultButton(buttons == Buttons::Ok || buttons == Buttons::OkCancel ? QMessageBox::Ok : QMessageBox::Yes);
    return answerOf(box.exec(), buttons);
}

QString QtDialogs::showInputBox(const QString& caption, const QString& prompt, const QString& defaultText)
{
    return input(caption, prompt, defaultText).value_or(defaultText);
}

std::optional<QString> QtDialogs::showInput(const QString& caption, const QString& prompt, const QString& defaultText,
                                        bool secret)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(defaultText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<int> QtDialogs::showChoice(const QString& caption, const QString& prompt, const QStringList& items,
                                     int current)
{
    if (items.isEmpty())
        return std::nullopt;
    QDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ChooseList"));
    list->addItems(items);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setCurrentRow(std::clamp(current, 0, int(items.size()) - 1));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return list->currentRow();
}

QString QtDialogs::showOpenFile(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, folder, filter);
}

QStringList QtDialogs::showOpenFiles(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(m_parent, caption, folder, filter);
}

QString QtDialogs::showSaveFile(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getSaveFileName(m_parent, caption, folder, filter);
}

QString QtDialogs::showChooseFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(m_parent, caption, folder);
}

void QtDialogs::showError(const QString& text)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(QStringLiteral("ZAV"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(QMessageBox::Critical);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QtProgress::QtProgress(QProgressBar* bar, QLabel* status) : m_bar(bar), m_status(status)
{
    if (m_bar)
        m_bar->setRange(0, 100);
}

void QtProgress::setVisible(bool visible)
{
    if (!m_bar)
        return;
    m_bar->setVisible(visible);
    if (QWidget* window = m_bar->window(); window && window->isVisible())
        window->repaint();
}

void QtProgress::setPosition(int position)
{
    if (!m_bar)
        return;
    m_bar->setValue(std::clamp(position, 0, 100));
    if (m_bar->isVisible())
        m_bar->repaint();
}

void QtProgress::setStatus(const QString& text)
{
    if (!m_status)
        return;
    m_status->setText(text);
    if (m_status->isVisible())
        m_status->repaint();
}

}  // namespace zav::ui
