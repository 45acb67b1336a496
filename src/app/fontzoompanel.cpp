#include "fontzoompanel.h"

#include "platform/ui/gridfit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>

namespace zav::app {

namespace {

constexpr int kMinimum = 6;
constexpr int kMaximum = 18;
// The points a control has been given so far, so that a control is never zoomed twice.
constexpr const char* kZoomProperty = "zavFontZoom";

enum class Kind { Text, Grid, Sealed, Container };

Kind kindOf(const QWidget* w)
{
    if (qobject_cast<const QTableView*>(w))
        return Kind::Grid;
    // Check boxes and radio buttons are no buttons of the zoom.
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isCheckable() && !qobject_cast<const QPushButton*>(w) ? Kind::Sealed : Kind::Text;
    if (qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QTextEdit*>(w))
        return Kind::Text;
    // Their inner controls belong to them.
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QHeaderView*>(w))
        return Kind::Sealed;
    return Kind::Container;
}

void addPoints(QWidget* w, int step)
{
    QFont font = w->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(1.0, font.pointSizeF() + step));
    else
        font.setPixelSize(std::max(1, font.pixelSize() + step));
    w->setFont(font);
}

// Brings one control to `zoom` points over its own font.
void bringTo(QWidget* w, int zoom)
{
    const int step = zoom - w->property(kZoomProperty).toInt();
    if (step == 0)
        return;
    if (auto* grid = qobject_cast<QTableView*>(w)) {
        // The titles follow the cells by inheritance unless they have a font of their own.
        QHeaderView* titles[] = {grid->horizontalHeader(), grid->verticalHeader()};
        int before[2] = {titles[0]->font().pointSize(), titles[1]->font().pointSize()};
        addPoints(grid, step);
        for (int k = 0; k < 2; ++k) {
            if (titles[k]->font().pointSize() == before[k])
                addPoints(titles[k], step);
        }
        // Rows, titles and columns as the new letters need, at once.
        ui::GridFit* fit = ui::GridFit::of(grid);
        fit->followFont();
        fit->fit();
    } else {
        addPoints(w, step);
    }
    w->setProperty(kZoomProperty, zoom);
}

// Calls `apply` for each zoomable control below `parent`.
template <typename Apply>
void walk(QWidget* parent, const Apply& apply)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        switch (kindOf(w)) {
        case Kind::Text:
        case Kind::Grid:
            apply(w);
            break;
        case Kind::Sealed:
            break;
        case Kind::Container:
            walk(w, apply);
            break;
        }
    }
}

// True when the zoom reaches `w` from `root`: no control on the way owns it.
bool reachable(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p == root)
            return true;
        if (p->isWindow() || kindOf(p) != Kind::Container)
            return false;
    }
    return false;
}

}  // namespace

UpDownArrowsWidget::UpDownArrowsWidget(QWidget* parent) : QSpinBox(parent)
{
    lineEdit()->setReadOnly(true);
    setFixedWidth(20 + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

QString UpDownArrowsWidget::textFromValue(int) const
{
    return {};
}

FontZoomPanel::FontZoomPanel(QWidget* root, QWidget* parent) : QWidget(parent), m_root(root), m_position(kMinimum)
{
    setObjectName(QStringLiteral("FontZoom"));
    UpDown6 = new UpDownArrowsWidget(this);
    UpDown6->setObjectName(QStringLiteral("UpDown6"));
    UpDown6->setRange(kMinimum, kMaximum);
    UpDown6->setValue(kMinimum);
    UpDown6->setWrapping(false);
    UpDown6->setToolTip(QStringLiteral("Schriftgröße"));
    LB_FontSize = new QLabel(QString::number(kMinimum), this);
    LB_FontSize->setObjectName(QStringLiteral("LB_FontSize"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(UpDown6);
    layout->addWidget(LB_FontSize);
    connect(UpDown6, &QSpinBox::valueChanged, this, [this](int position) { positionChanged(position); });
    // Controls that pages create later get the zoom when they are first polished.
    qApp->installEventFilter(this);
}

FontZoomPanel::~FontZoomPanel()
{
    qApp->removeEventFilter(this);
}

void FontZoomPanel::UpDown6Click(Arrow arrow)
{
    UpDown6->stepBy(arrow == Arrow::Up ? 1 : -1);
}

void FontZoomPanel::positionChanged(int position)
{
    const int step = position - m_position;
    m_position = position;
    m_zoom += step;
    // A larger font makes the window grow to hold its controls; a smaller
    // one gives it back the size the user had, no more.
    QWidget* window = m_root->window();
    if (window->size() != m_sizeGiven)
        m_userSize = window->size();
    ChangeFontSizeRecursive();
    LB_FontSize->setText(QString::number(position));
    if (QLayout* layout = window->layout())
        layout->activate();
    if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        window->resize(m_userSize.expandedTo(window->minimumSize()));
    m_sizeGiven = window->size();
}

void FontZoomPanel::ChangeFontSizeRecursive()
{
    // To the zoom in force, not by the step: a control made since the last
    // step and not yet shown gets all of it.
    const int zoom = m_zoom;
    walk(m_root, [zoom](QWidget* w) { bringTo(w, zoom); });
}

bool FontZoomPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A control polished before it was put into the window (a grid measures
    // its columns when bound) is reached when it is first shown.
    const QEvent::Type type = event->type();
    if (m_zoom != 0 && (type == QEvent::Polish || type == QEvent::Show) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const Kind kind = kindOf(w);
        if ((kind == Kind::Text || kind == Kind::Grid) && reachable(w, m_root))
            bringTo(w, m_zoom);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zav::app
