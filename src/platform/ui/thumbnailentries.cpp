#include "thumbnailentries.h"

#include "platform/ui/guard.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace zav::ui {

ThumbnailEntries::ThumbnailEntries(Dialogs& dialogs, QObject* parent) : QObject(parent), m_dialogs(dialogs) {}

QLabel* ThumbnailEntries::thumbnail(int index) const
{
    return index >= 0 && size_t(index) < m_entries.size() ? m_entries[size_t(index)].image.data() : nullptr;
}

QLineEdit* ThumbnailEntries::caption(int index) const
{
    return index >= 0 && size_t(index) < m_entries.size() ? m_entries[size_t(index)].caption.data() : nullptr;
}

void ThumbnailEntries::reserveCells(int count)
{
    m_entries.resize(size_t(std::max(0, count)));
}

void ThumbnailEntries::set(int index, QLabel* image, QLineEdit* caption)
{
    Entry& entry = m_entries.at(size_t(index));
    entry = Entry{image, caption};
    watch(entry);
}

void ThumbnailEntries::append(QLabel* image, QLineEdit* caption)
{
    m_entries.push_back(Entry{image, caption});
    watch(m_entries.back());
}

void ThumbnailEntries::watch(const Entry& entry)
{
    if (entry.image)
        entry.image->installEventFilter(this);
    if (entry.caption && onCaptionLeft)
        entry.caption->installEventFilter(this);
}

void ThumbnailEntries::clear()
{
    for (Entry& e : m_entries) {
        if (e.caption) {
            e.caption->removeEventFilter(this);  // its focus leaving as it goes is no edit
            delete e.caption.data();
        }
        delete e.image.data();
    }
    m_entries.clear();
}

bool ThumbnailEntries::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool left = event->type() == QEvent::FocusOut;
    if (press || left) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const int index = int(i);
            if (press && watched == m_entries[i].image.data()) {
                if (onPress)
                    guard(m_dialogs, [&] { onPress(index); });
                return true;
            }
            if (left && watched == m_entries[i].caption.data()) {
                if (onCaptionLeft)
                    guard(m_dialogs, [&] { onCaptionLeft(index); });
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThumbnailEntries::leave(int previous, int index, int width) const
{
    QLabel* before = thumbnail(previous);
    if (!before || before == thumbnail(index))
        return;
    if (width > 0)
        before->resize(width, before->height() * width / std::max(1, before->width()));
    if (QLineEdit* edit = caption(previous))
        edit->hide();
}

void ThumbnailEntries::showSelected(int index, int width, bool captionBelow) const
{
    QLabel* image = thumbnail(index);
    QLineEdit* edit = caption(index);
    if (width > 0 && image) {
        if (image->width() != width)
            image->resize(width, image->height() * width / std::max(1, image->width()));
        image->raise();
    }
    if (!edit)
        return;
    if (width > 0) {
        if (captionBelow && image)
            edit->move(edit->x(), image->y() + image->height() + 10);
        edit->resize(width, 20);
    }
    edit->show();
}

}  // namespace zav::ui
