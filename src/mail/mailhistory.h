#pragma once

// The claim-history event a sent mail leaves in `Regulierungsverlauf`.

#include <QDate>
#include <QString>

namespace zav::core {
class Session;
}

namespace zav::mail {

struct MailHistoryEvent {
    QString GutachtenNr;
    QDate Datum;
    QString Ereignis;
    QString Notiz;
    QDate Frist;
    QString Ansprechpartner;
    QString Typ;
};

// Appends the event through the shared table component `Regulierungsverlauf`,
// which then stands on it; the other columns stay empty. Throws DbError.
void AddMailHistoryEvent(core::Session& session, const MailHistoryEvent& event);

}  // namespace zav::mail
