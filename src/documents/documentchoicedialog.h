#pragma once

// The category choice before a report document: one check box per document
// category ("NewCBox" + i) on a sheet with the caption given, and the button
// "Weiter..". Closing the window by its close box keeps the ticks too.

#include "documents/archivepages.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace zav::documents {

class DocumentChoiceDialog final : public QDialog {
    Q_OBJECT
public:
    DocumentChoiceDialog(const QString& caption, const QStringList& categories, const QVector<bool>& ticks,
                         QWidget* parent = nullptr);
    QVector<bool> ticks() const;
    bool pressedNext() const { return m_pressedNext; }

private:
    QVector<QCheckBox*> m_boxes;
    QPushButton* m_next = nullptr;
    bool m_pressedNext = false;
};

// The asker the report generator uses: the dialog above, modal over `parent`.
class DocumentChoiceDialogAsker final : public DocumentChoiceAsker {
public:
    explicit DocumentChoiceDialogAsker(QWidget* parent) : m_parent(parent) {}
    bool ask(const QString& caption, const QStringList& categories, QVector<bool>& ticks) override;

private:
    QWidget* m_parent;
};

}  // namespace zav::documents
