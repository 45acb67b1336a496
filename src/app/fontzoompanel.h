#pragma once

// The font zoom at the top of the main window: the up-down control `UpDown6`
// (6 to 18, starting at 6) and the label `LB_FontSize` that shows its
// position. Each step changes the font of every label, button, edit, memo and
// grid (cells and titles) of the window by one point, also of controls that
// pages create later: those get the zoom in force when they are first polished.
// Grids' rows, titles and columns follow their fonts; the window grows when
// its controls need it and returns to the user's size when they shrink again.

#include <QSize>
#include <QSpinBox>
#include <QWidget>

class QLabel;

namespace zav::app {

// A spin box that shows arrows only: the label beside it shows the number.
class UpDownArrowsWidget : public QSpinBox {
    Q_OBJECT
public:
    explicit UpDownArrowsWidget(QWidget* parent = nullptr);

protected:
    QString textFromValue(int value) const override;
};

class FontZoomPanel : public QWidget {
    Q_OBJECT
public:
    // `root`: the window whose controls the zoom changes.
    FontZoomPanel(QWidget* root, QWidget* parent = nullptr);
    ~FontZoomPanel() override;

    enum class Arrow { Up, Down };
    // A click on an arrow; at 6 or 18 the position and the fonts stay.
    void UpDown6Click(Arrow arrow);

    // Points added to the fonts so far.
    int zoom() const { return m_zoom; }

    UpDownArrowsWidget* UpDown6 = nullptr;
    QLabel* LB_FontSize = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void positionChanged(int position);
    // Brings every label, button, edit, memo and grid (with its titles) below
    // the root to the zoom in force; other controls keep their fonts. Controls
    // inside another control (the edit of a combo box, a grid's editors) are
    // left to it.
    void ChangeFontSizeRecursive();

    QWidget* m_root;
    int m_position;
    int m_zoom = 0;
    QSize m_userSize;   // the window's size as the user left it
    QSize m_sizeGiven;  // the size the last step gave the window
};

}  // namespace zav::app
