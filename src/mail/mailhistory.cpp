#include "mailhistory.h"

#include "core/session.h"
#include "platform/db/table.h"

namespace zav::mail {

void AddMailHistoryEvent(core::Session& session, const MailHistoryEvent& event)
{
    // Through the shared component, so that the history grid shows the event at once.
    db::Table& history = session.table(QStringLiteral("Regulierungsverlauf"));
    history.append();
    try {
        history.setValue(QStringLiteral("GutachtenNr"), event.GutachtenNr);
        history.setValue(QStringLiteral("Datum"), event.Datum);
        history.setValue(QStringLiteral("Ereignis"), event.Ereignis);
        history.setValue(QStringLiteral("Notiz"), event.Notiz);
        history.setValue(QStringLiteral("Frist"), event.Frist);
        history.setValue(QStringLiteral("Ansprechpartner"), event.Ansprechpartner);
        history.setValue(QStringLiteral("Typ"), event.Typ);
        history.post();
    } catch (...) {
        history.cancel();
        throw;
    }
}

}  // namespace zav::mail
