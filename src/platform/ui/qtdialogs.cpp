/*
 * Builds the program's message, question, input, choice and error boxes, and QtDialogs runs each
 * one modally and turns its result into an Answer or an optional value. The Make functions only
 * build a box, which lets BoxFitFault lay one out unseen and report whether it is larger than the
 * smallest screen or cuts a label's text. Texts and prompts pass through FittedWords first, so a
 * word too long to wrap is shortened in its middle. File dialogs come from QFileDialog; the
 * multi-file open re-reads quoted names typed into Qt's own name field. QtProgress drives an
 * optional bar and status label, repainting them at once.
 */
#include "qtdialogs.h"

#include "platform/ui/boxtext.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace zav::ui {

namespace {

// Icon::None and any unmapped value show no icon.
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

// Unlisted values fall back to a lone Ok button.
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

// For instance YesNo closed without a button answers No, OkCancel answers Cancel, and a lone Ok
// answers Ok.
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

// The widest word a box shows whole: below the width a message box gives its
// text at least, so that no word is cut or broken at the box's edge.
constexpr int kWidestWord = 400;

// `text` with every word (a run without a line-break opportunity) that is
// wider than kWidestWord in `font` shortened in its middle ("…"). A word is
// measured once; the text is walked once.
QString FittedWords(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    // Text that fits on one line within kWidestWord has no word to shorten and is returned
    // unchanged.
    if (metrics.horizontalAdvance(text) <= kWidestWord)
        return text;
    // Line-break boundaries split the text into words, each carrying its trailing spaces.
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QString out;
    qsizetype start = 0;
    for (qsizetype end = lines.toNextBoundary(); end != -1; end = lines.toNextBoundary()) {
        const QString word = text.mid(start, end - start);
        // The width is measured without the trailing spaces, so spacing alone never makes a word
        // too wide.
        out += metrics.horizontalAdvance(word.trimmed()) > kWidestWord
                   ? metrics.elidedText(word, Qt::ElideMiddle, kWidestWord)
                   : word;
        start = end;
        if (end >= text.size())
            break;
    }
    // Whatever follows the last boundary reached is kept as it is.
    return out + text.mid(start);
}

// The room a label's text has: its contents less margin and indent.
int textRoom(const QLabel& label)
{
    int room = label.contentsRect().width() - 2 * label.margin();
    if (label.indent() > 0)
        room -= label.indent();
    return room;
}

// A word of a wrapping label that is wider than the label: it is cut at the
// edge, or broken amid its letters, where its height would pass.
bool wordWiderThan(const QLabel& label)
{
    const int room = textRoom(label);
    // With no room at all every word counts as too wide.
    if (room <= 0)
        return true;
    // Rich text is laid out as a document at the room's width; its ideal width exceeds the room
    // only when a word cannot be wrapped.
    const bool rich = label.textFormat() == Qt::RichText
                      || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (rich) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(label.font());
        document.setHtml(label.text());
        document.setTextWidth(room);
        // One pixel of slack absorbs rounding between layout and measure.
        return document.idealWidth() > room + 1;
    }
    // A height of 1 << 24 leaves the height unlimited, so the bounding width is that of the widest
    // wrapped line.
    const QRect needed = QFontMetrics(label.font()).boundingRect(QRect(0, 0, room, 1 << 24),
                                                                 Qt::TextWordWrap | Qt::TextExpandTabs, label.text());
    return needed.width() > room + 1;
}

}  // namespace

// Returns an empty string when the box fits, otherwise each fault found, joined by "; ": the box
// being larger than the smallest screen, and each visible, non-empty label whose text is cut.
QString BoxFitFault(QDialog& box)
{
    const bool wasShown = box.isVisible();
    if (!wasShown) {
        // Measured as laid out when shown (a message box sizes itself then), but neither seen nor modal.
        box.setModal(false);
        box.setWindowModality(Qt::NonModal);
        box.setAttribute(Qt::WA_DontShowOnScreen);
        box.show();
    }
    if (QLayout* layout = box.layout())
        layout->activate();
    QStringList faults;
    // The frame geometry can equal the bare size before a frame is added; the larger of the two is
    // checked.
    const QSize size = box.frameGeometry().size().expandedTo(box.size());
    if (size.width() > kSmallestScreenWidth || size.height() > kSmallestScreenHeight)
        faults << QStringLiteral("%1 x %2 pixels, larger than %3 x %4")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(kSmallestScreenWidth)
                      .arg(kSmallestScreenHeight);
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        // A wrapping label is cut when it is shorter than the height its width needs or when one
        // word is wider than it; a single-line label when it is narrower than its size hint.
        const bool cut = label->wordWrap()
                             ? label->height() < label->heightForWidth(label->width()) || wordWiderThan(*label)
                             : label->width() < label->sizeHint().width();
        if (cut)
            faults << QStringLiteral("text cut (%1 x %2 pixels): \"%3\"")
                          .arg(label->width())
                          .arg(label->height())
                          .arg(label->text());
    }
    // A box that was already shown stays shown.
    if (!wasShown)
        box.hide();
    return faults.join(QStringLiteral("; "));
}

std::unique_ptr<QDialog> MakeMessageBox(QWidget* parent, const QString& text, const QString& caption, Buttons buttons,
                                        Icon icon)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(caption);
    box->setTextFormat(Qt::PlainText);  // texts carry data ("<" in a name is no markup)
    box->setText(FittedWords(text, box->font()));
    box->setIcon(boxIcon(icon));
    box->setStandardButtons(boxButtons(buttons));
    // Enter presses Ok in Ok and OkCancel boxes and Yes in the others.
    box->setDefaultButton(buttons == Buttons::Ok || buttons == Buttons::OkCancel ? QMessageBox::Ok : QMessageBox::Yes);
    return box;
}

std::unique_ptr<QDialog> MakeQuestionBox(QWidget* parent, const QString& text, const QString& caption,
                                         const QString& yes, const QString& no, Icon icon)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(caption);
    box->setTextFormat(Qt::PlainText);
    box->setText(FittedWords(text, box->font()));
    box->setIcon(boxIcon(icon));
    box->addButton(yes, QMessageBox::YesRole);
    QPushButton* noButton = box->addButton(no, QMessageBox::NoRole);
    // No is both the default and the escape button, so Enter without moving the focus, Escape and
    // closing all answer No.
    box->setDefaultButton(noButton);
    box->setEscapeButton(noButton);
    return box;
}

std::unique_ptr<QDialog> MakeInputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                      const QString& defaultText, bool secret)
{
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(caption);
    dialog->setLabelText(FittedWords(prompt, dialog->font()));
    dialog->setInputMode(QInputDialog::TextInput);
    // A secret input echoes as password characters.
    dialog->setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    dialog->setTextValue(defaultText);
    // Wrapping the dialog's labels lets a long prompt break into lines instead of widening the
    // dialog.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->setWordWrap(true);
    return dialog;
}

std::unique_ptr<QDialog> MakeChoiceBox(QWidget* parent, const QString& caption, const QString& prompt,
                                       const QStringList& items, int current)
{
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(caption);
    auto* layout = new QVBoxLayout(dialog.get());
    auto* label = new QLabel(FittedWords(prompt, dialog->font()), dialog.get());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* list = new QListWidget(dialog.get());
    // showChoice() finds the list again by this object name.
    list->setObjectName(QStringLiteral("ChooseList"));
    list->addItems(items);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The preselected row is clamped into the list: current 7 with three items selects row 2, -1
    // selects row 0.
    if (!items.isEmpty())
        list->setCurrentRow(std::clamp(current, 0, int(items.size()) - 1));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    // Activating an item (double click or Enter) accepts at once.
    QObject::connect(list, &QListWidget::itemActivated, dialog.get(), &QDialog::accept);
    return dialog;
}

std::unique_ptr<QDialog> MakeErrorBox(QWidget* parent, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QStringLiteral("ZAV"));
    box->setTextFormat(Qt::PlainText);
    box->setText(FittedWords(text, box->font()));
    box->setIcon(QMessageBox::Critical);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {}

Answer QtDialogs::showMessage(const QString& text, const QString& caption, Buttons buttons, Icon icon)
{
    const std::unique_ptr<QDialog> box = MakeMessageBox(m_parent, text, caption, buttons, icon);
    // The box is deleted when the unique_ptr goes out of scope, after its answer has been read.
    return answerOf(box->exec(), buttons);
}

Answer QtDialogs::showQuestion(const QString& text, const QString& caption, const QString& yes, const QString& no,
                               Icon icon)
{
    const std::unique_ptr<QDialog> dialog = MakeQuestionBox(m_parent, text, caption, yes, no, icon);
    auto* box = static_cast<QMessageBox*>(dialog.get());
    box->exec();
    // Only a click on the YesRole button answers Yes; every other ending is No.
    return box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::YesRole ? Answer::Yes
                                                                                                 : Answer::No;
}

QString QtDialogs::showInputBox(const QString& caption, const QString& prompt, const QString& defaultText)
{
    // A cancelled box returns defaultText unchanged.
    return input(caption, prompt, defaultText).value_or(defaultText);
}

std::optional<QString> QtDialogs::showInput(const QString& caption, const QString& prompt, const QString& defaultText,
                                        bool secret)
{
    const std::unique_ptr<QDialog> dialog = MakeInputBox(m_parent, caption, prompt, defaultText, secret);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return static_cast<QInputDialog*>(dialog.get())->textValue();
}

std::optional<int> QtDialogs::showChoice(const QString& caption, const QString& prompt, const QStringList& items,
                                     int current)
{
    // An empty list shows no dialog and answers nothing.
    if (items.isEmpty())
        return std::nullopt;
    const std::unique_ptr<QDialog> dialog = MakeChoiceBox(m_parent, caption, prompt, items, current);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ChooseList"));
    // Cancel, or an accept with no row current, gives nothing.
    if (dialog->exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return list->currentRow();
}

QString QtDialogs::showOpenFile(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, folder, filter);
}

// Example: "a.txt" "b.txt" splits on quotes into "", "a.txt", " ", "b.txt", "", and the odd tokens
// are the names; unquoted text is one name, or none when blank.
QStringList TypedFileNames(const QString& text)
{
    if (!text.contains(u'"'))
        return text.trimmed().isEmpty() ? QStringList() : QStringList{text};
    // Every name stands between quotes; what lies between two names is a separator.
    QStringList names;
    const QStringList tokens = text.split(u'"');
    for (qsizetype i = 1; i < tokens.size(); i += 2)
        if (!tokens.at(i).isEmpty())
            names << tokens.at(i);
    return names;
}

QStringList QtDialogs::showOpenFiles(const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dialog(m_parent, caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList files = dialog.selectedFiles();
    // Qt's own dialog answers with the files its list has selected, and its
    // list follows typed names only as far as it has read the folder: a name
    // typed into the name field may be missing. The names typed count.
    const auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Without quotes the field holds at most one name, and the dialog's selection is taken as it
    // is.
    if (!nameField || !nameField->text().contains(u'"'))
        return files;
    const QDir dir = dialog.directory();
    files.clear();
    QStringList missing;
    for (const QString& name : TypedFileNames(nameField->text())) {
        // Names are resolved in the folder the dialog shows; cleanPath removes "." and ".." parts.
        const QString path = QDir::cleanPath(dir.absoluteFilePath(name));
        // Only existing regular files are kept; the others are listed, shortened, in a warning.
        if (QFileInfo(path).isFile())
            files << path;
        else
            missing << Shortened(name);
    }
    if (!missing.isEmpty())
        MakeMessageBox(m_parent,
                       QStringLiteral("Diese Dateien gibt es nicht; sie werden nicht übernommen:\n")
                           + Shortened(missing.join(u'\n'), 20 * kQuotedChars),
                       caption, Buttons::Ok, Icon::Warning)
            ->exec();
    // May be empty when none of the typed names exists.
    return files;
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
    MakeErrorBox(m_parent, text)->exec();
}

QtProgress::QtProgress(QProgressBar* bar, QLabel* status) : m_bar(bar), m_status(status)
{
    // The bar counts in percent; a null bar or label makes its calls do nothing.
    if (m_bar)
        m_bar->setRange(0, 100);
}

void QtProgress::setVisible(bool visible)
{
    if (!m_bar)
        return;
    m_bar->setVisible(visible);
    // Repainting the whole window at once makes the bar appear or vanish while the caller is still
    // busy and no events are handled.
    if (QWidget* window = m_bar->window(); window && window->isVisible())
        window->repaint();
}

void QtProgress::setPosition(int position)
{
    if (!m_bar)
        return;
    // Out-of-range positions are clamped: 130 shows as 100, -5 as 0.
    m_bar->setValue(std::clamp(position, 0, 100));
    if (m_bar->isVisible())
        m_bar->repaint();
}

void QtProgress::setStatus(const QString& text)
{
    if (!m_status)
        return;
    m_status->setText(text);
    // Painted at once for the same reason as the bar, so the text shows during the work.
    if (m_status->isVisible())
        m_status->repaint();
}

}  // namespace zav::ui
