#include "datepicker.h"

#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zav::ui {

namespace {

// Selects the day, month or year under the mouse once a click has put the cursor there.
class SectionOnClick final : public QObject {
public:
    explicit SectionOnClick(QDateEdit* picker) : QObject(picker), m_picker(picker) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* text = qobject_cast<QLineEdit*>(watched);
            // A selection dragged by the mouse stays as the user made it.
            if (text && !text->hasSelectedText())
                m_picker->setSelectedSection(m_picker->currentSection());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDateEdit* m_picker;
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

QDateEdit* MakeDatePicker(const QString& name, const QDate& date, QWidget* parent)
{
    auto* picker = new QDateEdit(date, parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    picker->setCalendarPopup(true);
    picker->setKeyboardTracking(false);
    if (auto* text = picker->findChild<QLineEdit*>())
        text->installEventFilter(new SectionOnClick(picker));
    return picker;
}

void FollowTheDay(QDateEdit* picker, std::function<QDateTime()> now)
{
    new DayFollower(picker, std::move(now));
}

}  // namespace zav::ui
