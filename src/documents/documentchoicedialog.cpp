/*
 * Builds the category choice as one modal dialog: a single tab sheet holding one check box per
 * category, ticked from the incoming ticks, and a "Weiter.." button that records its press before
 * accepting. DocumentChoiceDialogAsker runs the dialog with exec(), reads the ticks back from the
 * boxes however the dialog ended, and reports only whether the button was pressed.
 */
#include "documentchoicedialog.h"

#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zav::documents {

DocumentChoiceDialog::DocumentChoiceDialog(const QString& caption, const QStringList& categories,
                                           const QVector<bool>& ticks, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DocumentChoiceDialog"));
    setWindowTitle(QString());
    resize(600, 600);
    auto* pages = new QTabWidget(this);
    auto* sheet = new QWidget(pages);
    auto* boxes = new QVBoxLayout(sheet);
    for (qsizetype i = 0; i < categories.size(); ++i) {
        auto* box = new QCheckBox(categories[i], sheet);
        box->setObjectName(QStringLiteral("NewCBox") + QString::number(i));
        // A ticks vector shorter than the categories leaves the extra boxes unticked: 3 categories
        // with ticks {true} give ticked, unticked, unticked.
        box->setChecked(i < ticks.size() && ticks[i]);
        boxes->addWidget(box);
        m_boxes.append(box);
    }
    boxes->addStretch(1);
    pages->addTab(sheet, caption);

    m_next = ui::MakeButton("BBT_CloseWindow", QStringLiteral("Weiter.."), this);
    QFont font = m_next->font();
    font.setPointSize(12);
    font.setBold(true);
    m_next->setFont(font);
    m_next->setStyleSheet(QStringLiteral("color: blue"));
    m_next->setMinimumHeight(50);
    connect(m_next, &QPushButton::clicked, this, [this] {
        // The caller learns that "Weiter.." was used from this flag, not from the dialog's result
        // code, so any other way of closing leaves it false.
        m_pressedNext = true;
        accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_next);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
}

QVector<bool> DocumentChoiceDialog::ticks() const
{
    QVector<bool> out;
    out.reserve(m_boxes.size());
    for (const QCheckBox* box : m_boxes)
        out.append(box->isChecked());
    return out;
}

bool DocumentChoiceDialogAsker::ask(const QString& caption, const QStringList& categories, QVector<bool>& ticks)
{
    DocumentChoiceDialog dialog(caption, categories, ticks, m_parent);
    dialog.exec();
    // The result has one entry per category, so it replaces `ticks` even when the incoming vector
    // was shorter or longer.
    ticks = dialog.ticks();
    return dialog.pressedNext();
}

}  // namespace zav::documents
