#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;

namespace zav::ui {

class Dialogs;

// The cells of a photo grid: each a thumbnail with its caption edit under it,
// both owned by the grid's content widget. A mouse press on a thumbnail goes
// to `onPress` with its index and is taken; a caption edit losing the focus
// goes to `onCaptionLeft` (when set) and goes on. Both run under the guard.
//
// Order of use: set the handlers, then add cells; clear() before a rebuild.
class ThumbnailEntries : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailEntries(Dialogs& dialogs, QObject* parent = nullptr);

    std::function<void(int)> onPress;
    std::function<void(int)> onCaptionLeft;

    // Null outside the grid and for a cell without a picture.
    QLabel* thumbnail(int index) const;
    QLineEdit* caption(int index) const;

    // `count` empty cells, filled later by set().
    void reserveCells(int count);
    void set(int index, QLabel* image, QLineEdit* caption);
    void append(QLabel* image, QLineEdit* caption);
    // Deletes every cell's widgets; a caption going saves nothing.
    void clear();

    // The selection moves from `previous` to `index`: the previous thumbnail
    // returns to `width` (0: it keeps its size) and its caption hides.
    void leave(int previous, int index, int width) const;
    // Shows `index` selected: its caption shows; with `width` the thumbnail
    // grows to it and comes to the front and the caption takes that width,
    // right under the thumbnail when `captionBelow`.
    void showSelected(int index, int width, bool captionBelow) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QLabel> image;
        QPointer<QLineEdit> caption;
    };
    void watch(const Entry& entry);

    Dialogs& m_dialogs;
    std::vector<Entry> m_entries;
};

}  // namespace zav::ui
