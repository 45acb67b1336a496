#include "datepicker.h"

#include "platform/base/germandate.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace zav::ui {

namespace {

enum Part { Day, Month, Year };

// The most digits each part takes before typing goes on to the next one.
constexpr int kPartWidth[] = {2, 2, 4};

int partOf(QDateTimeEdit::Section section)
{
    switch (section) {
    case QDateTimeEdit::MonthSection:
        return Month;
    case QDateTimeEdit::YearSection:
        return Year;
    default:
        return Day;
    }
}

QDateTimeEdit::Section sectionOf(int part)
{
    return part == Year ? QDateTimeEdit::YearSection
                        : part == Month ? QDateTimeEdit::MonthSection : QDateTimeEdit::DaySection;
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr
           || key == Qt::Key_Meta || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

// A date edit that reads what is typed as a whole, the way dates are typed
// everywhere else in the program, instead of Qt's part-by-part editing (which
// jumps to the month after two digits and on again at the "."). Typing starts
// at the part the user clicked (the day after Tab) and fills it and the parts
// after it; the parts before it stay, and so does the year after "D.M.". The
// picker keeps its date until Enter or leaving the field: then a typed date the
// calendar has becomes the date, and anything else (half typed, 31.02., a year
// of three digits) brings back the date it had, without `dateChanged`. Escape,
// a click, the wheel and the arrow keys drop the typing. Pasted or dropped
// text is typed from the day on and ended at once, never read by Qt, which
// would make 29.02.2023 the 28th.
class DatePicker final : public QDateEdit {
public:
    DatePicker(const QDate& date, std::function<QDateTime()> now, QWidget* parent)
        : QDateEdit(date, parent), m_now(std::move(now))
    {
        lineEdit()->installEventFilter(this);
        lineEdit()->setAcceptDrops(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == lineEdit()) {
            switch (event->type()) {
            // Keys sent to the text itself (input methods, tests) go the picker's way.
            case QEvent::KeyPress:
                return takeKey(static_cast<QKeyEvent*>(event));
            case QEvent::MouseButtonPress:
                dropTyping();
                break;
            case QEvent::MouseButtonRelease:
                // The middle button pastes the selection where the desktop has one.
                if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
                    if (QGuiApplication::clipboard()->supportsSelection())
                        paste(QGuiApplication::clipboard()->text(QClipboard::Selection));
                    return true;
                }
                // The day, month or year under the mouse gets selected, so what is
                // typed replaces it; a selection dragged by the mouse stays.
                if (!lineEdit()->hasSelectedText())
                    setSelectedSection(currentSection());
                break;
            case QEvent::ContextMenu:
                contextMenuEvent(static_cast<QContextMenuEvent*>(event));
                return true;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!drag->mimeData()->hasText())
                    return false;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!drop->mimeData()->hasText())
                    return false;
                drop->acceptProposedAction();
                setFocus(Qt::OtherFocusReason);
                paste(drop->mimeData()->text());
                return true;
            }
            default:
                break;
            }
        }
        return QDateEdit::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!takeKey(event))
            QDateEdit::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        finishTyping();
        QDateEdit::focusOutEvent(event);
    }

    bool focusNextPrevChild(bool next) override
    {
        finishTyping();
        return QDateEdit::focusNextPrevChild(next);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        dropTyping();
        QDateEdit::mousePressEvent(event);
    }

    // The menu of the text with its "Einfügen" going the typed way, and the
    // steps up and down the date edit adds.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        dropTyping();
        QPointer<QMenu> menu = lineEdit()->createStandardContextMenu();
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            // Qt names the action in later versions only; its text is Qt's own, translated as here.
            if (action->objectName() == QStringLiteral("edit-paste")
                || action->text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste")) {
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this,
                        [this] { paste(QGuiApplication::clipboard()->text()); });
            }
        }
        menu->addSeparator();
        const StepEnabled steps = stepEnabled();
        QAction* up = menu->addAction(QAbstractSpinBox::tr("&Step up"));
        up->setEnabled(steps & StepUpEnabled);
        QAction* down = menu->addAction(QAbstractSpinBox::tr("Step &down"));
        down->setEnabled(steps & StepDownEnabled);
        const QPointer<DatePicker> self(this);
        const QAction* chosen = menu->exec(event->globalPos());
        delete menu.data();
        if (self && chosen == up)
            stepBy(1);
        else if (self && chosen == down)
            stepBy(-1);
        event->accept();
    }

#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override
    {
        dropTyping();
        QDateEdit::wheelEvent(event);
    }
#endif

    QValidator::State validate(QString& text, int& pos) const override
    {
        // Half a date is on show while typing; Qt must neither take nor correct it.
        if (m_typing)
            return QValidator::Intermediate;
        return QDateEdit::validate(text, pos);
    }

private:
    // True when the key was taken for the typing.
    bool takeKey(QKeyEvent* event)
    {
        if (event->matches(QKeySequence::Paste)) {
            paste(QGuiApplication::clipboard()->text());
            return true;
        }
        const QString text = event->text();
        const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        const QChar c = text.size() == 1 ? text.at(0) : QChar();
        if (plain && c >= u'0' && c <= u'9') {
            typeDigit(c);
            return true;
        }
        if (!m_typing || isModifierKey(event->key()))
            return false;
        if (plain && c == u'.') {
            m_parts.append(QString());
            showTyping();
            return true;
        }
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            finishTyping();
            setSelectedSection(sectionOf(m_first));
            emit editingFinished();
            return true;
        case Qt::Key_Escape:
            dropTyping();
            return true;
        case Qt::Key_Backspace:
            eraseDigit();
            return true;
        default:
            // Any other character is no part of a date.
            if (plain && c.isPrint())
                return true;
            // Arrows, Home, Delete and the rest act on the date as it was.
            dropTyping();
            return false;
        }
    }

    void typeDigit(QChar digit)
    {
        if (!m_typing) {
            m_typing = true;
            m_first = partOf(currentSection());
            m_parts = {QString()};
        }
        const qsizetype part = m_first + m_parts.size() - 1;
        if (part < Year && m_parts.last().size() >= kPartWidth[part])
            m_parts.append(QString());
        m_parts.last() += digit;
        showTyping();
    }

    void eraseDigit()
    {
        if (!m_parts.last().isEmpty())
            m_parts.last().chop(1);
        else
            m_parts.removeLast();
        if (m_parts.isEmpty() || (m_parts.size() == 1 && m_parts.first().isEmpty()))
            dropTyping();
        else
            showTyping();
    }

    // The parts before the typing as they stand, then what was typed.
    void showTyping()
    {
        const QStringList kept = date().toString(QStringLiteral("dd.MM.yyyy")).split(u'.');
        QStringList shown = kept.mid(0, m_first);
        shown += m_parts;
        QLineEdit* text = lineEdit();
        // Qt's own handlers would read half a date as a wrong one and put the old one back.
        const QSignalBlocker quiet(text);
        text->setText(shown.join(u'.'));
    }

    // The typed date with the parts not typed as they stand (a dot with
    // nothing after it types nothing): nothing for half a date, a day the
    // calendar does not have and a date outside the range. A two-digit year is
    // read near the day of `m_now`.
    std::optional<QDate> typedDate() const
    {
        QStringList typed = m_parts;
        if (typed.size() > 1 && typed.last().isEmpty())
            typed.removeLast();
        if (m_first + typed.size() > Year + 1)
            return std::nullopt;
        const QDate shown = date();
        QStringList parts = {QString::number(shown.day()), QString::number(shown.month()),
                             QStringLiteral("%1").arg(shown.year(), 4, 10, QLatin1Char('0'))};
        for (qsizetype i = 0; i < typed.size(); ++i)
            parts[m_first + i] = typed.at(i);
        const std::optional<QDate> result = ParseGermanDate(parts.join(u'.'), m_now ? m_now().date() : QDate());
        if (!result || *result < minimumDate() || *result > maximumDate())
            return std::nullopt;
        return result;
    }

    // `text` typed from the day on and ended: a date becomes the date at once,
    // anything else brings back the date the picker had.
    void paste(const QString& text)
    {
        m_typing = true;
        m_first = Day;
        m_parts = {QString()};
        const QString trimmed = text.trimmed();
        bool typable = !trimmed.isEmpty();
        for (const QChar c : trimmed) {
            if (c >= u'0' && c <= u'9') {
                typeDigit(c);
            } else if (c == u'.') {
                m_parts.append(QString());
            } else {
                typable = false;
                break;
            }
        }
        if (typable) {
            finishTyping();
        } else {
            m_typing = false;
            m_parts.clear();
            setDate(date());
        }
        setSelectedSection(QDateTimeEdit::DaySection);
    }

    void finishTyping()
    {
        if (!m_typing)
            return;
        const std::optional<QDate> typed = typedDate();
        m_typing = false;
        m_parts.clear();
        // Setting the date shows it again, also when it stays as it was (no `dateChanged` then).
        setDate(typed.value_or(date()));
    }

    void dropTyping()
    {
        if (!m_typing)
            return;
        m_typing = false;
        m_parts.clear();
        setDate(date());
        setSelectedSection(sectionOf(m_first));
    }

    std::function<QDateTime()> m_now;
    bool m_typing = false;
    int m_first = Day;    // the part typing began at
    QStringList m_parts;  // the typed parts, the last one still open
};

class DayFollower final : public QObject {
public:
    DayFollower(QDateEdit* picker, std::function<QDateTime()> now)
        : QObject(picker), m_picker(picker), m_now(std::move(now)), m_day(m_now().date())
    {
        m_midnight.setSingleShot(true);
        connect(&m_midnight, &QTimer::timeout, this, [this] { catchUp(); });
        picker->installEventFilter(this);
        armMidnight();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_picker && event->type() == QEvent::Show)
            catchUp();
        return QObject::eventFilter(watched, event);
    }

private:
    void catchUp()
    {
        const QDate today = m_now().date();
        if (today != m_day) {
            if (m_picker->date() == m_day) {
                const QSignalBlocker quiet(m_picker);
                m_picker->setDate(today);
            }
            m_day = today;
        }
        armMidnight();
    }

    void armMidnight()
    {
        const QDateTime now = m_now();
        const qint64 toMidnight = now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
        // A second past midnight, and never in a busy loop when a clock stands still.
        m_midnight.start(int(std::clamp<qint64>(toMidnight + 1000, 1000, 25 * 3600 * 1000)));
    }

    QDateEdit* m_picker;
    std::function<QDateTime()> m_now;
    QDate m_day;
    QTimer m_midnight;
};

}  // namespace

QDateEdit* MakeDatePicker(const QString& name, const QDate& date, std::function<QDateTime()> now, QWidget* parent)
{
    auto* picker = new DatePicker(date, std::move(now), parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    picker->setCalendarPopup(true);
    picker->setKeyboardTracking(false);
    return picker;
}

void FollowTheDay(QDateEdit* picker, std::function<QDateTime()> now)
{
    new DayFollower(picker, std::move(now));
}

}  // namespace zav::ui
