#include "elidedlabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace zav::ui {

namespace {

QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    return text;
}

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const
{
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    return fontMetrics().elidedText(oneLine(text()), Qt::ElideMiddle, room);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins frame = contentsMargins();
    return {frame.left() + frame.right() + 2 * margin(),
            frame.top() + frame.bottom() + 2 * margin() + fontMetrics().height()};
}

// No width of its own: the label takes the room its layout gives it.
QSize ElidedLabel::sizeHint() const
{
    return minimumSizeHint();
}

bool ElidedLabel::event(QEvent* event)
{
    // The whole text as tool tip only while it is shortened; the base shows it.
    if (event->type() == QEvent::ToolTip)
        setToolTip(shownText() != oneLine(text()) ? text() : QString());
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

}  // namespace zav::ui
