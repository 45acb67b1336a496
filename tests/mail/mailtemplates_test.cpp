/*
 * Tests adding, deleting and listing user email templates, which are rows of the System table with
 * Typ 'Benutzer-Email-Texte' alongside settings rows in the same table. Each test works on a
 * connected session, and every dialog a call should show is queued on dialogs before that call.
 * dialogs.verify at the end checks the queued messages. The helper count runs one query and reads
 * its first value, and templates counts only template rows.
 */
#include "mail/mailtemplates.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using zav::mail::AddEmailTemplate;
using zav::mail::DeleteEmailTemplate;
using zav::ui::Answer;
using zav::ui::Buttons;

// Dialog texts and captions that the refused and delete cases expect from the template functions.
const QString kInvalidName = QStringLiteral("Bitte geben Sie einen gültigen Namen für den neuen Email-Text ein.. ");
const QString kNameCaption = QStringLiteral("Email-Text Name");
const QString kExists = QStringLiteral("Name existiert bereits, bitte neuen Namen festlegen !");
const QString kSetting = QStringLiteral("Dieser Name ist als Einstellung vergeben. Bitte wählen Sie einen anderen Namen.");
const QString kDeleteQuestion = QStringLiteral("Wollen Sie dieses Email-Text-Vorlage löschen ?");

class EmailTemplatesTest : public zav::test::SessionFixture {
protected:
    void SetUp() override { session.ConnectDatabase(); }
    // Returns the first column of the first row as an int, or -1 when the query yields no row, so
    // a missing row is not mistaken for a count of 0. It also reads a single ID when the query
    // selects one.
    int count(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = session.database().exec(sql, values);
        return q.next() ? q.value(0).toInt() : -1;
    }
    int templates() { return count("SELECT count(*) FROM System WHERE Typ = 'Benutzer-Email-Texte'"); }
};

TEST_F(EmailTemplatesTest, NameIsUniquePerCategoryAndMadeOfLettersAndDigits)
{
    // A positive return is the new row's ID. The row stores the name in both Feld and Label and
    // the category in WertInteger.
    const qint64 first = AddEmailTemplate(session, "Mahnung1", 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(count("SELECT count(*) FROM System WHERE ID = ? AND Feld = 'Mahnung1' AND Label = 'Mahnung1' AND "
                    "WertInteger = 0 AND Typ = 'Benutzer-Email-Texte'",
                    {first}),
              1);

    // Each case holds a name, a category, and the exact message and caption it must show. Adding
    // it must return 0. For category -1 the caption is the text "-1".
    struct Refused {
        const char* name;
        int category;
        QString text;
        QString caption;
    } refused[] = {
        {"Mahnung1", 0, kExists, "Mahnung1"},
        {"Mahnung 1", 1, kInvalidName, kNameCaption},
        {"", 1, kInvalidName, kNameCaption},
        {"Müller", 1, kInvalidName, kNameCaption},
        {"Mahnung.1", 1, kInvalidName, kNameCaption},
        {"Neu", -1, "Wählen Sie eine Email-Text-Kathegorie aus! ", "-1"},
        // Settings are read by `Feld` alone: a text of their name would stand in for them.
        {"EmailPW1", 1, kSetting, kNameCaption},
        {"EmailSendBox1", 4, kSetting, kNameCaption},
        {"MailToCustomer", 0, kSetting, kNameCaption},
    };
    // The message is queued before the call that shows it. The name goes into the failure output
    // to tell the cases apart.
    for (const Refused& r : refused) {
        dialogs.expectMessage(r.text, r.caption);
        EXPECT_EQ(AddEmailTemplate(session, QString::fromUtf8(r.name), r.category), 0) << r.name;
    }
    // No refused case added a row, so only the first template remains.
    EXPECT_EQ(templates(), 1);

    // The name refused in category 0 is accepted in category 1, so uniqueness holds within a
    // category only.
    EXPECT_GT(AddEmailTemplate(session, "Mahnung1", 1), 0);
    EXPECT_EQ(templates(), 2);
    dialogs.verify();
}

TEST_F(EmailTemplatesTest, DeletingAsksAndRemovesOnlyATemplate)
{
    const qint64 id = AddEmailTemplate(session, "Anfrage", 2);
    // count fetches the ID of the EmailHOST1 settings row here, and -1 would fail the assert.
    const int host = count("SELECT ID FROM System WHERE Feld = 'EmailHOST1'");
    ASSERT_GT(host, 0);

    // Even a Yes for a settings row returns false and keeps the row. The question then carries an
    // empty caption, while a template's question carries its name.
    dialogs.expectMessage(kDeleteQuestion, "", Buttons::YesNo, Answer::Yes);
    EXPECT_FALSE(DeleteEmailTemplate(session, host));
    EXPECT_EQ(count("SELECT count(*) FROM System WHERE ID = ?", {host}), 1);

    // A No keeps the template.
    dialogs.expectMessage(kDeleteQuestion, "Anfrage", Buttons::YesNo, Answer::No);
    EXPECT_FALSE(DeleteEmailTemplate(session, id));
    EXPECT_EQ(templates(), 1);

    dialogs.expectMessage(kDeleteQuestion, "Anfrage", Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(DeleteEmailTemplate(session, id));
    EXPECT_EQ(templates(), 0);
    dialogs.verify();
}

TEST_F(EmailTemplatesTest, ListingByCategory)
{
    AddEmailTemplate(session, "A", 0);
    AddEmailTemplate(session, "B", 1);
    AddEmailTemplate(session, "C", 1);
    // A table over System that FilterEmailTexts narrows before each open.
    zav::db::Table list(session.database(), "System");
    const struct {
        std::optional<int> category;
        int rows;
    } cases[] = {{std::nullopt, 3}, {0, 1}, {1, 2}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        zav::mail::FilterEmailTexts(list, c.category);
        list.open();
        // value_or(99) only labels the no-category case in failure output.
        EXPECT_EQ(list.recordCount(), c.rows) << c.category.value_or(99);
    }
}

}  // namespace
