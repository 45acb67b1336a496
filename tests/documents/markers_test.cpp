#include "documents/markers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sampleoffice.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include <gtest/gtest.h>

#include <QHash>

#include <functional>
#include <random>

using namespace zav;
using namespace zav::documents;

namespace {

class MarkerTest : public test::SessionFixture {
protected:
    test::GermanLocale locale;

    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            test::AddSampleOffice(db);
            db.exec("INSERT INTO Kunden (Nachname_Anspruchsteller_AST, Ort_AST) VALUES ('Kunde', 'Halle (Saale)')");
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST, Ort_AST, Totalschaden, "
                    "Wiederbeschaffungswert, Auftrag_vom, Strasse_AST) VALUES ('GA000123', 'Müller', 'Leipzig', 1, "
                    "12500, '2026-03-05', 'Am <<Ort_AST>>-Weg 1')");
        }
        session.ConnectDatabase();
    }
};

TEST_F(MarkerTest, BracketMarkersTakeReportCustomerAndCompanyValues)
{
    struct Case {
        QString text, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"ohne Marker", "ohne Marker"},
        {"a < b > c", "a < b > c"},
        {"<<Nachname_Anspruchsteller_AST>> und <<Nachname_Anspruchsteller_AST>>", "Müller und Müller"},
        {"<<uni.Firma>> in <<Ort_AST>>", "Kfz-Sachverständigenbüro Südvorstadt in Leipzig"},
        {"<<Kunden.Ort_AST>> / <<gafelder1.Ort_AST>>", "Halle (Saale) / Leipzig"},
        {"[<<uni.GibtEsNicht>>]", "[]"},
        {"<<Totalschaden>> <<Wiederbeschaffungswert>> <<Auftrag_vom>>", "1 12500.00 05.03.2026"},
        {"offen << Ort_AST", "offen << Ort_AST"},
        {">> vorn <<Ort_AST>>", ">> vorn Leipzig"},
        {"<<Strasse_AST>>", "Am Leipzig-Weg 1"},  // a value's marker is expanded in turn
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandMarkers(session, c.text), c.expected) << c.text.toStdString();
}

TEST_F(MarkerTest, UnknownColumnsAndTableNamesEndTheExpansionWithTheDataError)
{
    struct Case {
        QString text, table, field;
    } cases[] = {
        {"<<Gibtsnicht>>", "gafelder1", "Gibtsnicht"},
        {"<<kunden.Ort_AST>>", "gafelder1", "kunden.Ort_AST"},  // table names count with their case
        {"<<Kunden.Gibtsnicht>>", "Kunden", "Gibtsnicht"},
        {"<< <<Ort_AST>>", "gafelder1", " <<Ort_AST"},  // a stray "<<" runs to the marker's ">>"
        {"<<.Ort_AST>>", "gafelder1", ".Ort_AST"},
    };
    for (const Case& c : cases) {
        try {
            ExpandMarkers(session, c.text);
            ADD_FAILURE() << "expanded " << c.text.toStdString();
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.message(), "Das Feld \"" + c.field + "\" gibt es in der Tabelle \"" + c.table + "\" nicht.");
        }
    }
    try {
        ExpandMarkersFromDataset(session, "«Gibtsnicht»", session.table(zav::db::kReports));
        ADD_FAILURE() << "expanded a guillemet marker of no column";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), "Das Feld \"Gibtsnicht\" gibt es in der Tabelle \"gafelder1\" nicht.");
    }
}

TEST_F(MarkerTest, AValueHoldingItsOwnMarkerStillEnds)
{
    session.database().exec("UPDATE gafelder1 SET Ort_AST = 'x<<Ort_AST>>'");
    session.table(zav::db::kReports).reopen();
    const QString result = ExpandMarkers(session, "<<Ort_AST>>");
    EXPECT_TRUE(result.startsWith("xxx")) << result.toStdString();

    // Twice its own marker doubles the text on every pass: it still ends, soon.
    session.database().exec("UPDATE gafelder1 SET Ort_AST = '<<Ort_AST>>-<<Ort_AST>>'");
    session.table(zav::db::kReports).reopen();
    EXPECT_LE(ExpandMarkers(session, "<<Ort_AST>>").size(), 2 * (100000 + 11));
}

// Only values that hold a marker count against the guard: a long imported
// calculation text leaves the markers after it expanded, and so does a text
// with more distinct markers than any lookup limit would allow.
TEST_F(MarkerTest, LongValuesAndManyMarkersAreExpandedToTheEnd)
{
    const QString calculation(150000, u'K');
    session.database().exec("UPDATE gafelder1 SET Kalkulation = ?", {calculation});
    session.table(zav::db::kReports).reopen();
    EXPECT_EQ(ExpandMarkers(session, "<<Kalkulation>>|<<Ort_AST>>"), calculation + "|Leipzig");

    QString text, expected;
    db::Transaction transaction(session.database());
    for (int i = 0; i < 1001; ++i) {
        text += QStringLiteral("<<uni.Schluessel%1>>;").arg(i);
        expected += QStringLiteral("W%1;").arg(i);
        session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES (?, 'Benutzer-Konfiguration-Firma', ?)",
                                {QStringLiteral("Schluessel%1").arg(i), QStringLiteral("W%1").arg(i)});
    }
    transaction.commit();
    session.table(zav::db::kSystem).reopen();
    EXPECT_EQ(ExpandMarkers(session, text), expected);
}

// The rule as written: the first opening mark from the beginning, the first
// closing mark behind it, every occurrence of that marker replaced, and the
// search again from the beginning. Unbounded: the texts below hold no value
// that brings back a marker.
QString ruleAsWritten(const QString& text, const QString& open, const QString& close,
                      const std::function<QString(const QString&)>& valueOf)
{
    QString result = text;
    for (;;) {
        const qsizetype start = result.indexOf(open);
        if (start < 0)
            break;
        const qsizetype end = result.indexOf(close, start + open.size());
        if (end < 0)
            break;
        const QString name = result.mid(start + open.size(), end - start - open.size());
        result.replace(open + name + close, valueOf(name));
    }
    return result;
}

struct UnknownName {
    QString name;
};

// What an expansion gives, or the name it failed on.
QString outcome(const std::function<QString()>& expand)
{
    try {
        return expand();
    } catch (const UnknownName& e) {
        return "<Fehler: " + e.name + ">";
    }
}

// Texts of markers, stray marks of both forms, German quotes and single angle
// brackets, against values without marks (some long): the expansion gives
// what the rule as written gives, text or error, for every text.
TEST(MarkerRule, GivesWhatTheRuleAsWrittenGivesForValuesWithoutMarks)
{
    std::mt19937 random(81);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList names = {"GutachtenNr", "Ort_AST", "Name", "x y", "uni.Firma", "Fehlt", ""};
    QHash<QString, QString> values = {{"GutachtenNr", "GA000001"}, {"Ort_AST", "Leipzig"},
                                      {"Name", "Müller „Sohn“ a < b"}, {"x y", ""},
                                      {"uni.Firma", "Büro »Süd« > 3"}, {"", "leer"}};
    const QString longValue = QString(120000, u'W');
    int texts = 0, errors = 0, withStrayMarks = 0;
    for (const auto& [open, close] : {std::pair<QString, QString>{"<<", ">>"}, {"«", "»"}}) {
        for (int round = 0; round < 4000; ++round) {
            values["Name"] = round % 500 == 7 ? longValue : QString("Müller „Sohn“ a < b");
            values["uni.Firma"] = open == "<<" ? "Büro »Süd« > 3" : "Büro „Süd“ > 3";
            QString text;
            const int tokens = 1 + pick(12);
            for (int t = 0; t < tokens; ++t) {
                switch (pick(9)) {
                case 0:
                case 1: text += open + names[pick(int(names.size()) - 1)] + close; break;
                case 2: text += open + names[pick(int(names.size()))] + close; break;  // the unknown, the empty
                case 3: text += open; break;
                case 4: text += close; break;
                case 5: text += QStringList{"»", "«", "„", "“", "<", ">", " "}[pick(7)]; break;
                case 6: text += QStringList{"der Begriff »Totalschaden«", "„Zitat“", " gilt für ", "a < b > c"}[pick(4)]; break;
                case 7: text += open + " " + names[pick(3)]; break;  // an opening mark run into a name
                default: text += "Text"; break;
                }
            }
            auto valueOf = [&](const QString& name) {
                if (!values.contains(name))
                    throw UnknownName{name};
                return values[name];
            };
            const QString want = outcome([&] { return ruleAsWritten(text, open, close, valueOf); });
            const QString got = outcome([&] { return ExpandMarkerText(text, open, close, valueOf); });
            ASSERT_EQ(got, want) << "text: " << text.toStdString();
            ++texts;
            errors += want.startsWith("<Fehler: ");
            withStrayMarks += text.count(open) != text.count(close);
        }
    }
    // The generated texts reach the cases that matter.
    EXPECT_GT(errors, texts / 20);
    EXPECT_GT(withStrayMarks, texts / 4);
}

// The cases the issue names, through the report's fields.
TEST_F(MarkerTest, StrayMarksBesideMarkersKeepTheRulesText)
{
    const struct {
        QString text, expected;
    } cases[] = {
        {"Gutachten «GutachtenNr»: der Begriff »Totalschaden« gilt für «GutachtenNr».",
         "Gutachten GA000123: der Begriff »Totalschaden« gilt für GA000123."},
        {"<<Nachname_Anspruchsteller_AST>>: Reparatur << Wiederbeschaffungswert. Ihr <<Nachname_Anspruchsteller_AST>>",
         "Müller: Reparatur << Wiederbeschaffungswert. Ihr Müller"},
        {"<<Ort_AST>> <<<Ort_AST>>>", "Leipzig <Leipzig>"},
    };
    for (const auto& c : cases) {
        const QString bracket = ExpandMarkers(session, c.text);
        EXPECT_EQ(ExpandMarkersFromDataset(session, bracket, session.table(zav::db::kReports)), c.expected)
            << c.text.toStdString();
    }
}

// Marks in a value never pair with marks outside it; a whole marker in it is
// expanded in turn, and so are later occurrences of that marker in the text.
TEST(MarkerRule, MarksInAValueNeverPairWithMarksOutsideIt)
{
    const struct {
        const char* what;
        QString a, text, expected;
    } cases[] = {
        {"closing and opening mark", ">>x<<", "<<A>> <<B>>", ">>x<< b"},
        {"an opening mark at the end", "x<<", "<<A>>B>> <<B>>", "x<<B>> b"},
        {"an opening mark without its name", "<<B", "<<A>>>> <<B>>", "<<B>> b"},
        {"half a mark at the end", "a<", "<<A>><B>> <<B>>", "a<<B>> b"},
        {"a whole marker and a stray mark", "<<B>> und <<", "<<A>> <<B>>", "b und << b"},
        {"a whole marker, the text's stray mark before its next occurrence", "<<B>>", "<<A>> << x <<B>>",
         "b << x b"},
        {"a closing mark", ">>", "<<A>> <<x<<A>> y>>", "<Fehler: x>> y>"},
    };
    for (const auto& c : cases) {
        const QHash<QString, QString> values = {{"A", c.a}, {"B", "b"}};
        auto valueOf = [&](const QString& name) {
            if (!values.contains(name))
                throw UnknownName{name};
            return values[name];
        };
        EXPECT_EQ(outcome([&] { return ExpandMarkerText(c.text, "<<", ">>", valueOf); }), c.expected) << c.what;
    }
}

// Through a report field typed by the user, as the mail page expands it.
TEST_F(MarkerTest, AValueTypedWithMarksLeavesTheMarkersAfterItExpanded)
{
    session.database().exec("UPDATE gafelder1 SET Strasse_AST = '>>x<<'");
    session.table(zav::db::kReports).reopen();
    EXPECT_EQ(ExpandMarkers(session, "<<Strasse_AST>> <<Nachname_Anspruchsteller_AST>>"), ">>x<< Müller");
}

// The text's own markers bring their values uncounted, however long or
// however often; what markers standing in those values bring in counts, and
// stays well within the guard here.
TEST(MarkerRule, TheTextsOwnMarkersBringTheirValuesUncounted)
{
    QHash<QString, QString> values = {{"A", "<<B>>"}, {"B", "b"}};
    auto valueOf = [&](const QString& name) { return values.value(name); };
    EXPECT_EQ(ExpandMarkerText(QString("<<A>>").repeated(20001), "<<", ">>", valueOf), QString("b").repeated(20001));

    values["A"] = QString(100001, u'l') + "<<B>>";
    EXPECT_EQ(ExpandMarkerText("<<A>>", "<<", ">>", valueOf), QString(100001, u'l') + "b");

    values["A"] = "x<<C>>";
    values["C"] = "y<<A>>";  // through another value
    const QString cycle = ExpandMarkerText("<<A>>|", "<<", ">>", valueOf);
    EXPECT_TRUE(cycle.startsWith("xyxy")) << cycle.left(20).toStdString();
    EXPECT_LE(cycle.size(), 100000 + 20);
    EXPECT_TRUE(cycle.endsWith("|"));
}

// A value holding its own marker at both ends of a long text: each end takes
// it as often as the guard lets it (every round after the first brings in both
// copies, 12 characters), and the text between stays as it is.
TEST(MarkerRule, AValueHoldingItsOwnMarkerAtBothEndsOfALongText)
{
    const QHash<QString, QString> values = {{"A", "y<<A>>"}};
    auto valueOf = [&](const QString& name) { return values.value(name); };
    const QString between(50000, u'x');
    const QString end = QString(100000 / 12 + 1, u'y') + "<<A>>";
    EXPECT_EQ(ExpandMarkerText("<<A>>" + between + "<<A>>", "<<", ">>", valueOf), end + between + end);
}

// A marker that an empty value brings together ("<" and "<B>>") is one like
// any other: a later occurrence of its name replaces it too, before a stray
// mark in front of it could pair with its closing mark.
TEST(MarkerRule, AMarkerAnEmptyValueBringsTogetherIsReplacedWithItsName)
{
    const QHash<QString, QString> values = {{"E", ""}, {"B", "b"}, {"C", "c"}, {"Leer", ""}, {"Ort", "Köln"}};
    auto valueOf = [&](const QString& name) {
        if (!values.contains(name))
            throw UnknownName{name};
        return values[name];
    };
    const struct {
        QString text, open, close, expected;
    } cases[] = {
        {"<<E>> <<B>> << x <<<E>><B>>", "<<", ">>", " b << x b"},
        {"<<E>> <<B>> << x <<B<<E>>>>", "<<", ">>", " b << x b"},
        {"<<E>> <<B>> << x <<<E>>>>", "<<", ">>", "<Fehler:  x <>"},
        {"«E» «B» « x «B«E»»", "«", "»", " b « x b"},
        {"«E» «B» « x ««E»B»", "«", "»", " b « x b"},
        {"«E» «C» « x «B«E»«C»", "«", "»", " c « x «Bc"},
        // across two emptied values, a stray mark before it
        {"<<Leer>><<Ort>> << x <<<<Leer>>Ort<<Leer>>>>", "<<", ">>", "Köln << x Köln"},
        {"«Leer»«Ort» « x ««Leer»Ort«Leer»»", "«", "»", "Köln « x Köln"},
        // across a value that is not empty
        {"<<B>> <<O<<B>>rt>> << x <<O<<B>>rt>>", "<<", ">>", "<Fehler: Obrt>"},
        {"<<Leer>> <<O<<Leer>>rt>> << x <<O<<Leer>>rt>>", "<<", ">>", " Köln << x Köln"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome([&] { return ExpandMarkerText(c.text, c.open, c.close, valueOf); }), c.expected)
            << c.text.toStdString();
}

// Texts of markers whose names come together across emptied values and run
// through values, stray marks of both forms and names with a mark in them,
// against values without marks, many of them empty: the expansion gives what
// the rule as written gives, text or error, for every text. In half the
// rounds every name has a value, so that names holding a mark are looked up too.
TEST(MarkerRule, GivesWhatTheRuleAsWrittenGivesWithEmptyValuesDrawnOften)
{
    std::mt19937 random(97);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList names = {"Leer", "Ort", "E", "Name", "Fehlt"};
    int texts = 0, errors = 0, joined = 0;
    for (const auto& [open, close] : {std::pair<QString, QString>{"<<", ">>"}, {"«", "»"}}) {
        const QStringList pool = open == "<<" ? QStringList{"", "", "", "Köln", "a < b", "»x«", "Ort", "e"}
                                              : QStringList{"", "", "", "Köln", "a < b", "<<x>>", "Ort", "e"};
        for (int round = 0; round < 15000; ++round) {
            QHash<QString, QString> values;
            for (const QString& name : names.first(4))
                values[name] = pool[pick(int(pool.size()))];
            values["Leer"] = round % 3 == 0 ? values["Leer"] : QString();
            const bool everyName = round % 2 == 1;
            auto marker = [&] { return open + names[pick(int(names.size()))] + close; };
            auto split = [&](const QString& name) {  // a name with markers between its parts
                QString text = open;
                for (qsizetype i = 0; i <= name.size(); ++i) {
                    if (pick(3) == 0)
                        text += marker();
                    if (i < name.size())
                        text += name[i];
                }
                return text + close;
            };
            QString text;
            const int tokens = 1 + pick(10);
            for (int t = 0; t < tokens; ++t) {
                switch (pick(10)) {
                case 0:
                case 1: text += marker(); break;
                case 2:
                case 3: text += split(names[pick(int(names.size()))]); break;
                case 4: text += open; break;
                case 5: text += close; break;
                case 6: text += QStringList{"<", ">", "«", "»", " ", "x"}[pick(6)]; break;
                case 7: text += open + " " + marker(); break;
                case 8: text += open.left(1) + marker() + open.mid(1) + names[pick(2)] + close; break;
                default: text += "Text"; break;
                }
            }
            auto valueOf = [&](const QString& name) {
                if (!values.contains(name)) {
                    if (!everyName)
                        throw UnknownName{name};
                    return QString(name.size() % 2 ? "" : "?");
                }
                return values[name];
            };
            const QString want = outcome([&] { return ruleAsWritten(text, open, close, valueOf); });
            const QString got = outcome([&] { return ExpandMarkerText(text, open, close, valueOf); });
            ASSERT_EQ(got, want) << "text: " << text.toStdString() << " Leer=" << values["Leer"].toStdString()
                                 << " Ort=" << values["Ort"].toStdString() << " E=" << values["E"].toStdString()
                                 << " Name=" << values["Name"].toStdString() << " every=" << everyName;
            ++texts;
            errors += want.startsWith("<Fehler: ");
            joined += text.contains(open + "Leer" + close) && values["Leer"].isEmpty() && text.count(open) > 3;
        }
    }
    // The generated texts reach the cases that matter.
    EXPECT_GT(errors, texts / 20);
    EXPECT_GT(joined, texts / 10);
}

// Values that bring back their own marker, once or more often, directly or
// through others, beside long values: what markers standing in values bring
// in stops past 100,000 characters, whatever value it is, so the result holds
// the text, what its own markers bring and at most that much more.
TEST(MarkerRule, WhatValuesBringBackIsBoundedWhateverValueItIs)
{
    const QString longValue(1000, u'L');
    const struct {
        const char* what;
        QString text;
        QHash<QString, QString> values;
    } cases[] = {
        {"a long value beside its own marker twice", "<<Ort>>",
         {{"Ort", "<<Name>><<Ort>><<Ort>>"}, {"Name", longValue}}},
        {"a long value beside a value's own marker twice, the text twice", "<<A>><<A>>",
         {{"A", "<<B>><<A>><<A>>"}, {"B", longValue}}},
        {"through another value", "<<A>>|", {{"A", "<<B>><<C>>"}, {"B", longValue}, {"C", "<<A>><<A>>"}}},
    };
    for (const auto& c : cases) {
        auto valueOf = [&](const QString& name) { return c.values.value(name); };
        const QString result = ExpandMarkerText(c.text, "<<", ">>", valueOf);
        ASSERT_LE(result.size(), c.text.size() + 2 * 23 + 100000) << c.what;
        EXPECT_GT(result.count(longValue), 50) << c.what;
    }

    // The values the text's own markers bring stand as they are once a value
    // brings in more than the guard lets it.
    const QHash<QString, QString> values = {{"A", "«B»«A»«A»"}, {"B", QString(120000, u'L')}};
    auto valueOf = [&](const QString& name) { return values.value(name); };
    EXPECT_EQ(ExpandMarkerText("«A»«A»", "«", "»", valueOf), "«B»«A»«A»«B»«A»«A»");

    // Random texts over such values.
    std::mt19937 random(197);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QStringList pool = {"<<A>><<A>>", "<<B>><<A>><<A>>", "x<<C>>", "<<D>>", QString(3000, u'W'), "",
                              "<<A>>-<<B>>-<<C>>-<<D>>", "<<", ">>"};
    for (int round = 0; round < 300; ++round) {
        QHash<QString, QString> randomValues;
        qsizetype longest = 0;
        for (const QString name : {"A", "B", "C", "D"}) {
            randomValues[name] = pool[pick(int(pool.size()))];
            longest = std::max(longest, randomValues[name].size());
        }
        QString text;
        for (int t = 1 + pick(8); t > 0; --t)
            text += QStringList{"<<A>>", "<<B>>", "<<C>>", "<<D>>", "<<", ">>", "Text "}[pick(7)];
        auto randomValueOf = [&](const QString& name) { return randomValues.value(name); };
        const QString result = ExpandMarkerText(text, "<<", ">>", randomValueOf);
        ASSERT_LE(result.size(), text.size() + text.count("<<") * longest + 100000) << text.toStdString();
    }
}

TEST_F(MarkerTest, GuillemetMarkersTakeTheDatasetsColumns)
{
    db::Table& report = session.table(zav::db::kReports);
    EXPECT_EQ(ExpandMarkersFromDataset(session, "Ort: «Ort_AST», «ort_ast»", report), "Ort: Leipzig, Leipzig");
    EXPECT_EQ(ExpandMarkersFromDataset(session, "»Ort_AST«", report), "»Ort_AST«");
    EXPECT_EQ(ExpandMarkersFromDataset(session, "<<Ort_AST>>", report), "<<Ort_AST>>");
}

}  // namespace
