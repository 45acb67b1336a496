#pragma once

#include <QLabel>

namespace zav::ui {

// A one-line plain-text label that never widens its window: a text longer than
// its room is shown shortened in the middle ("…"), and its tool tip then holds
// the whole text. Line breaks show as blanks.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // What the label shows of its text in its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zav::ui
