#pragma once

// The one engine through which the statement import and the CSV import write
// bookings: it converts the texts a statement gives into the booking
// columns' kinds, refuses a value that does not fit its column, skips a
// booking that repeats one already in the table, and inserts the rest.
//
// Order of use: open a Transaction (Immediate) on the session's database,
// construct the writer (it reads the bookings already there), check the
// columns, add() each booking, commit.

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace zav::core {
class Session;
}

namespace zav::billing {

// Booking column and the text the statement gives for it, in writing order.
using BookingTexts = QList<QPair<QString, QString>>;

// The assignment row that names the statement's debit/credit column ("S" or
// "H"); it is no booking column. "S" makes an amount without "-" negative.
inline const QString kDirectionColumn = QStringLiteral("Soll/Haben");

// One part of an import's closing box: its text, whose one placeholder left
// takes the lines it names (without lines the text is whole), and the
// protocol file that holds them all.
struct BoxPart {
    QString text;
    QStringList lines;
    QString protocol;
};
// A statement line as a box names it: its start, so that the payment can be recognised.
QString ShownLine(QString text);
// The lines all parts of one box name together, so that it fits the smallest screen.
inline constexpr int kBoxLines = 4;
// The closing box's text: its parts, a blank line between them, their lists
// cut together to kBoxLines lines in order; a cut list ends "… und N weitere",
// naming the protocol that holds them.
QString ClosingBoxText(const QList<BoxPart>& parts);

// The text by which two bookings count as the same payment: `Belegdatum`,
// `Buchungsdatum`, `Verwendungszweck`, `Buchungstext`, `Buchungsbetrag` with
// every "-" removed (the account assignment removes the sign from stored
// amounts) and the direction: `zTyp` "ZA" or "ZE" where the account
// assignment set it, else outgoing when the amount holds a "-". Empty for a
// booking without `Belegdatum`, which is never taken for a repetition.
QString BookingRepeatKey(const QString& belegdatumIso, const QString& buchungsdatum,
                         const QString& verwendungszweck, const QString& buchungstext,
                         const QString& buchungsbetrag, const QString& zTyp = {});

class BookingWriter {
public:
    enum class Outcome { Added, Doubled, Refused };
    struct Result {
        Outcome outcome = Outcome::Added;
        QString reason;  // for Refused: which column and why
    };

    explicit BookingWriter(core::Session& session);
    ~BookingWriter();
    BookingWriter(const BookingWriter&) = delete;
    BookingWriter& operator=(const BookingWriter&) = delete;

    // The first name that is no column of `Buchungen_Lexware` (nor
    // kDirectionColumn), or empty.
    QString unknownColumn(const QStringList& columns) const;
    // The refusal of an import whose field mapping names `column`, which unknownColumn found.
    static QString unknownColumnText(const QString& column)
    {
        return QStringLiteral("Die Feld-Zuordnung nennt die Spalte '%1', die es in den Bankbuchungen nicht gibt. "
                              "Es wurde nichts importiert.")
            .arg(column);
    }

    // Converts and checks every value, then inserts the booking unless it
    // repeats one in the table. Payments are counted: with n bookings of a
    // key in the table before the run, of which `countHandled` lines stand for
    // h, the run's first n - h occurrences of the key are repeats and every
    // further one is added (two equal payments of one day are two bookings).
    // A booking without `Belegdatum` or `Buchungsbetrag`, or with a
    // kDirectionColumn value other than "S", "H" or empty, is refused.
    // `Status` stays unset.
    Result add(const BookingTexts& texts);
    // A statement line handled by an earlier import (its booking made or found):
    // one booking of its key is its own and no repeat for a new line. Called
    // before the run's add() calls; a line that would be refused, or whose day
    // is not among `days` when given, counts nothing.
    void countHandled(const BookingTexts& texts, const QSet<QString>* days = nullptr);
    // The day ("yyyy-MM-dd") of a booking whose key bookings stored before the
    // run have: the day whose handled lines (countHandled) decide whether it
    // repeats one. Empty for a booking that would be refused or that no stored
    // booking has the key of, which no handled line can change.
    QString storedDay(const BookingTexts& texts);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zav::billing
