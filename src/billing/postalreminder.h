#pragma once

// The dunning of an unpaid report by letter ("Mahnung" on the invoice page):
// three postal reminders, ten days apart, then the order to a lawyer. The
// reminder dates `Mahndatum1..3` are shared with the reminders sent by mail,
// so both count together; a level is done when its column is not empty.

#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace zav::core {
class Session;
}
namespace zav::casefile {
class StatementDocumentMaker;
}

namespace zav::billing {

inline const QString kReminderPaidText = QStringLiteral("Diese Forderung wurde beglichen !! ");
inline const QString kReminderPaidCaption = QStringLiteral("Mahnung nicht möglich!");
inline const QString kReminderPeriodCaption = QStringLiteral("Mahnungfrist");
// The caption of the message when no report is current.
inline const QString kReminderCaption = QStringLiteral("Mahnung");
// `Typ` of the history rows of postal reminders.
inline const QString kReminderEventType = QStringLiteral("Mahnung");
inline const QString kLawyerOrderLabel = QStringLiteral("Standard-RA-Auftrag1");
// A level is due from the day after this many days past the previous one.
inline constexpr int kReminderPeriodDays = 10;
// The level after the third reminder: the order to the lawyer.
inline constexpr int kLawyerOrderLevel = 4;

// The template label of `level` (1..3: "Standard-Mahnschreiben" + level; 4: the lawyer order).
QString ReminderTemplateLabel(int level);
// The question whether reminder `m` (1..3) is to be made again, its period not being over.
QString ReminderAgainQuestion(int m);
// The message when reminder `level` (1..3) was stored by another workstation
// while this one made its letter: "Die 1. Mahnung wurde inzwischen an einem
// anderen Arbeitsplatz gespeichert. Hier wurde nichts gespeichert."
QString ReminderStoredElsewhereText(int level);
// `Ereignis` and `Notiz` of the history row of reminder `n`.
QString ReminderEventText(int n);

// What a click on "Mahnung" is to do, given the stored `Mahndatum1..3`.
struct ReminderStep {
    int level = 1;          // the level due next: 1..3, or kLawyerOrderLevel
    bool periodOver = true; // false: the previous level is younger than the period
};

// The first empty reminder column gives the level; levels after the first are
// due when `today` is later than the previous level's day + 10 days, whatever
// time of day was stored. A filled column that holds no readable date counts
// as done and does not hold the next level back.
ReminderStep NextReminderStep(const std::array<QVariant, 3>& reminderDates, const QDate& today);

// `Feld1` before a reminder: "Firma, Nachname, Strasse Hausnummer, Postleitzahl
// Ort" from the company settings, a missing setting giving an empty part.
QString ReminderCompanyLine(core::Session& session);

// "Mahnung" (`BBT_MahnungClick`) on the current report: writes `Feld1`;
// refuses a paid report; makes the due level's letter through `maker`, or,
// before the period is over, asks whether the previous reminder is to be
// printed again (that stores nothing). A reminder that was made stores today
// in its column and its history row ("Postalische Mahnung n an Kunden", due
// in 14 days, the user as contact, `Typ` "Mahnung") in one transaction; a
// letter not made and the lawyer order store nothing. The report's state is
// read from the database at each click, so a reminder another workstation
// stored counts; the level is read again inside the storing transaction, and
// when another workstation stored it while the letter was made, nothing is
// stored and ReminderStoredElsewhereText says so. Today is the session clock's date.
void BBT_MahnungClick(core::Session& session, casefile::StatementDocumentMaker& maker);

}  // namespace zav::billing
