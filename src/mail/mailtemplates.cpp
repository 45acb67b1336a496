/*
 * Keeps the user's own e-mail texts as rows of `System` in the group `kEmailTextTyp`: it lists the
 * five category names, adds a named empty text after checks, deletes one after a question, and
 * filters a table to a category. Adding checks in a fixed order (name shape, category range, the
 * same name in the category, the name used by a setting) and only then inserts, with `Feld` and
 * `Label` both set to the name. Deleting reads the label, closes that read, asks, and deletes only
 * a row that carries the group's `Typ`.
 */
#include "mailtemplates.h"

#include "core/session.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QSqlQuery>

namespace zav::mail {

QStringList EmailTextCategories()
{
    return {QStringLiteral("Email-Texte Kunden"), QStringLiteral("Email-Texte Versicherung"),
            QStringLiteral("Email-Texte Rechtsanwalt"), QStringLiteral("Email-Texte Restwert"),
            QStringLiteral("Email-Texte Sonstige")};
}

qint64 AddEmailTemplate(core::Session& session, const QString& name, int category)
{
    ui::Dialogs& dialogs = session.dialogs();
    // The empty check comes first, so an empty name is refused whatever IsAlnumText says of it; 0
    // is the value every refusal returns.
    if (name.isEmpty() || !core::IsAlnumText(name)) {
        dialogs.message(QStringLiteral("Bitte geben Sie einen gültigen Namen für den neuen Email-Text ein.. "),
                        QStringLiteral("Email-Text Name"));
        return 0;
    }
    // With the five category texts, only 0 to 4 pass; for example 5 is refused, and the message
    // shows the refused number as its caption.
    if (category < 0 || category >= EmailTextCategories().size()) {
        dialogs.message(QStringLiteral("Wählen Sie eine Email-Text-Kathegorie aus! "), QString::number(category));
        return 0;
    }
    db::Database& db = session.database();
    // Each check's query ends before its message: an open read keeps other workstations from committing.
    const auto found = [&db](const QString& sql, const QVariantList& values) {
        QSqlQuery q = db.exec(sql, values);
        return q.next();
    };
    // `WertInteger` is part of the test, so the same name is allowed in another category.
    if (found(QStringLiteral("SELECT 1 FROM \"System\" WHERE \"Typ\" = ? AND \"Feld\" = ? AND \"WertInteger\" = ?"),
              {kEmailTextTyp, name, category})) {
        dialogs.message(QStringLiteral("Name existiert bereits, bitte neuen Namen festlegen !"), name);
        return 0;
    }
    // `Typ IS NULL` is needed because `Typ <> ?` is not true for NULL, and a setting without a
    // `Typ` would otherwise slip through.
    if (found(QStringLiteral("SELECT 1 FROM \"System\" WHERE \"Feld\" = ? AND (\"Typ\" IS NULL OR \"Typ\" <> ?)"),
              {name, kEmailTextTyp})) {
        dialogs.message(QStringLiteral("Dieser Name ist als Einstellung vergeben. Bitte wählen Sie einen anderen "
                                       "Namen."),
                        QStringLiteral("Email-Text Name"));
        return 0;
    }
    QSqlQuery insert = db.exec(QStringLiteral("INSERT INTO \"System\" (\"Feld\", \"Label\", \"Typ\", \"WertInteger\") "
                                              "VALUES (?, ?, ?, ?)"),
                               {name, name, kEmailTextTyp, category});
    return insert.lastInsertId().toLongLong();
}

bool DeleteEmailTemplate(core::Session& session, qint64 id)
{
    db::Database& db = session.database();
    QSqlQuery row = db.exec(QStringLiteral("SELECT \"Label\" FROM \"System\" WHERE \"ID\" = ? AND \"Typ\" = ?"),
                            {id, kEmailTextTyp});
    // For an ID that is no template, the name stays empty and is used as the question's caption.
    const bool isTemplate = row.next();
    const QString name = isTemplate ? row.value(0).toString() : QString();
    row.finish();  // no read stays open through the question
    if (session.dialogs().message(QStringLiteral("Wollen Sie dieses Email-Text-Vorlage löschen ?"), name,
                                  ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return false;
    // The question is asked even for a row that is no template; whatever the answer, nothing is
    // deleted then.
    if (!isTemplate)
        return false;
    // `Typ` is repeated in the delete, so only a row of the group can be removed by this ID.
    db.exec(QStringLiteral("DELETE FROM \"System\" WHERE \"ID\" = ? AND \"Typ\" = ?"), {id, kEmailTextTyp});
    return true;
}

void FilterEmailTexts(db::Table& templates, std::optional<int> category)
{
    db::Filter filter = db::Filter::eq(QStringLiteral("Typ"), kEmailTextTyp);
    // Without a category, the filter is `Typ` alone and every text of the group is listed; with
    // -1, only rows whose `WertInteger` is -1 match, and AddEmailTemplate never writes one.
    if (category)
        filter = filter && db::Filter::eq(QStringLiteral("WertInteger"), *category);
    templates.setFilter(filter);
    templates.setFiltered(true);
}

}  // namespace zav::mail
