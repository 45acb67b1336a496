/*
 * Tests the reading of Word template rows from the System table: the map from label to file, the
 * caption built for a label, the message shown for a chosen template, and the lookup of the footer
 * picture. The fixture rewrites the template rows straight in the main base before the session
 * connects. Every test therefore starts from five Word-Template rows, one with an empty label and
 * two labelled A, plus one row of another type.
 */
#include "documents/templatemap.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

class TemplateMapTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            db.exec("DELETE FROM System WHERE Feld = 'Word-Vorlage'");
            // Order matters: "A" with a-alt.docx comes before "A" with a.docx, so the map test can
            // show that the later row wins.
            for (const auto& [label, file] : std::initializer_list<std::pair<const char*, const char*>>{
                     {"B", "b.docx"}, {"A", "a-alt.docx"}, {"", "ohne.docx"}, {"C", "c.docx"}, {"A", "a.docx"}})
                db.exec("INSERT INTO System (Feld, Typ, Label, WertText) VALUES ('Word-Vorlage', 'Word-Template', ?, ?)",
                        {QString::fromUtf8(label), QString::fromUtf8(file)});
            db.exec("INSERT INTO System (Feld, Typ, Label, WertText) VALUES ('Word-Vorlage', 'Andere', 'D', 'd.docx')");
        }
        session.ConnectDatabase();
    }
};

TEST_F(TemplateMapTest, LabelsInTextOrderTheLaterRowWinsAndEmptyLabelsGiveNoEntry)
{
    const QMap<QString, QString> map = GetWordTemplateMap(session);
    // QMap keeps its keys sorted, so the inserts B, A, C come out as A, B, C, and the 'Andere' row
    // D gives no entry.
    EXPECT_EQ(map.keys(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(map.value("A"), "a.docx");
    EXPECT_FALSE(session.system().isFiltered());
}

TEST_F(TemplateMapTest, ThePathCaptionAndTheLabelClick)
{
    EXPECT_EQ(TemplatePathCaption(session, "B"), "Word-Vorlage: b.docx");
    EXPECT_EQ(TemplatePathCaption(session, "gibt es nicht"), "Word-Vorlage: ");
    // A label containing quotes must match no row and give only the prefix.
    EXPECT_EQ(TemplatePathCaption(session, "x' OR '1'='1"), "Word-Vorlage: ");
    dialogs.expectMessage("Aktuell eingestellte Wordvorlage : Word-Vorlage: b.docx", "B");
    ShowChosenTemplate(session, "Word-Vorlage: b.docx", "B");
}

TEST_F(TemplateMapTest, TheFooterPictureOrItsMessage)
{
    // The expected message is registered before the call, which must show it and return no value
    // while the file is absent.
    dialogs.expectMessage("Fusszeile.jpg nicht gefunden", "Fehler ...");
    EXPECT_FALSE(FooterPicture(session).has_value());
    const QString picture = QDir(session.layout().templateFolder()).filePath("Fusszeile.jpg");
    test::WriteFile(picture, "jpeg");
    EXPECT_EQ(FooterPicture(session).value_or(""), picture);
}

}  // namespace
