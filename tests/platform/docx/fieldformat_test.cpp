#include "platform/docx/fieldformat.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using zav::docx::formatMergeValue;
using zav::docx::MergeInstruction;
using zav::docx::parseMergeInstruction;

TEST(FieldFormat, InstructionsAsWordAndLibreOfficeWriteThem)
{
    struct Case {
        QString instruction;
        QString name;       // empty: no MERGEFIELD
        QString date;       // "-": none
        QString number;     // "-": none
        QString switches;   // as they stand after the name
    } cases[] = {
        {" MERGEFIELD  Name ", "Name", "-", "-", ""},
        {" mergefield \"Name mit Leerzeichen\" \\* MERGEFORMAT ", "Name mit Leerzeichen", "-", "-", "\\* MERGEFORMAT"},
        {" MERGEFIELD Schadentag \\@ \"dd.MM.yyyy\" \\* MERGEFORMAT ", "Schadentag", "dd.MM.yyyy", "-",
         "\\@ \"dd.MM.yyyy\" \\* MERGEFORMAT"},
        {" MERGEFIELD Schadentag \\@\"dd.MM.yyyy HH:mm\"", "Schadentag", "dd.MM.yyyy HH:mm", "-", "\\@\"dd.MM.yyyy HH:mm\""},
        {" MERGEFIELD Betrag \\# #.##0,00 ", "Betrag", "-", "#.##0,00", "\\# #.##0,00"},
        {" MERGEFIELD Betrag \\b \"Betrag: \" \\# \"#.##0,00 €\"", "Betrag", "-", "#.##0,00 €",
         "\\b \"Betrag: \" \\# \"#.##0,00 €\""},
        {" PAGE ", "", "-", "-", ""},
        {" MERGEFIELD ", "", "-", "-", ""},
        {" MERGEFIELD \\* MERGEFORMAT ", "", "-", "-", ""},
    };
    for (const Case& c : cases) {
        const auto in = parseMergeInstruction(c.instruction);
        SCOPED_TRACE(c.instruction.toStdString());
        EXPECT_EQ(zav::docx::mergeSwitches(c.instruction), c.switches);
        if (c.name.isEmpty()) {
            EXPECT_FALSE(in.has_value());
            continue;
        }
        ASSERT_TRUE(in.has_value());
        EXPECT_EQ(in->name, c.name);
        EXPECT_EQ(in->datePicture.value_or("-"), c.date);
        EXPECT_EQ(in->numberPicture.value_or("-"), c.number);
    }
}

TEST(FieldFormat, CaseSwitchesAsWordsMergeAppliesThem)
{
    struct Case {
        QString instruction;
        QVariant value;
        QString shown;
    } cases[] = {
        {" MERGEFIELD Nachname \\* Upper ", "Müller-Lüdenscheid", "MÜLLER-LÜDENSCHEID"},
        {" MERGEFIELD Nachname \\* upper \\* MERGEFORMAT ", "Müller-Lüdenscheid", "MÜLLER-LÜDENSCHEID"},
        {" MERGEFIELD Nachname \\* MERGEFORMAT \\* Lower ", "Müller-Lüdenscheid", "müller-lüdenscheid"},
        {" MERGEFIELD Nachname \\* Caps ", "MÜLLER-LÜDENSCHEID", "Müller-Lüdenscheid"},
        {" MERGEFIELD Nachname \\* Caps ", "anna o'brien", "Anna O'brien"},
        {" MERGEFIELD Nachname \\* FirstCap ", "über den Schaden", "Über den Schaden"},
        {" MERGEFIELD Nachname \\* FirstCap ", "  3 Tage", "  3 Tage"},
        {" MERGEFIELD Ort \\b \"in \" \\* Upper ", "Köln", "in KÖLN"},
        {" MERGEFIELD Ort \\* Upper ", "", ""},
        {" MERGEFIELD Datum \\@ \"d. MMMM yyyy\" \\* Upper ", QDate(2026, 3, 5), "5. MÄRZ 2026"},
        {" MERGEFIELD Nachname \\* Upper \\* Lower ", "Müller", "müller"},  // the last one counts
        {" MERGEFIELD Nachname \\* Arabic ", "Müller", "Müller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction.toStdString());
        const auto in = parseMergeInstruction(c.instruction);
        ASSERT_TRUE(in.has_value());
        EXPECT_EQ(formatMergeValue(c.value, *in), c.shown);
    }
}

TEST(FieldFormat, ValuesShownAsAGermanUserExpects)
{
    const QDate day(2026, 3, 5);
    const QDateTime afternoon(QDate(2026, 3, 7), QTime(14, 7));
    struct Case {
        QVariant value;
        QString date, number;  // pictures, empty: none
        QString shown;
    } cases[] = {
        // no switch
        {day, "", "", "05.03.2026"},
        {QDateTime(day, QTime(0, 0)), "", "", "05.03.2026"},
        {afternoon, "", "", "07.03.2026 14:07"},
        {1234.5, "", "", "1234,5"},
        {0.1 + 0.2, "", "", "0,3"},
        {12.0, "", "", "12"},
        {42, "", "", "42"},
        {qlonglong(-7), "", "", "-7"},
        {true, "", "", "Ja"},
        {false, "", "", "Nein"},
        {QVariant(), "", "", ""},
        {QVariant(QMetaType(QMetaType::QString)), "", "", ""},
        {"Müller & Söhne", "", "", "Müller & Söhne"},
        // date pictures
        {day, "dd.MM.yyyy", "", "05.03.2026"},
        {day, "d.M.yy", "", "5.3.26"},
        {day, "d. MMMM yyyy", "", "5. März 2026"},
        {day, "dddd, dd. MMM yyyy", "", "Donnerstag, 05. Mär 2026"},
        {afternoon, "dd.MM.yyyy HH:mm 'Uhr'", "", "07.03.2026 14:07 Uhr"},
        {afternoon, "h:mm", "", "2:07"},
        {day, "dd.MM.yyyy gg", "", "05.03.2026"},        // an era: not ours, the default
        {"2026-03-05", "dd.MM.yyyy", "", "05.03.2026"},   // text that reads as a date
        {"05.03.2026", "yyyy", "", "2026"},
        {"nächste Woche", "dd.MM.yyyy", "", "nächste Woche"},
        {1234.5, "dd.MM.yyyy", "", "1234,5"},             // a date picture on a number
        // number pictures
        {12345.675, "", "#.##0,00 €", "12.345,68 €"},
        {1234.5, "", "#,##0.00", "1.234,50"},
        {2.675, "", "0,00", "2,68"},
        {-2.675, "", "0,00", "-2,68"},
        {-1234.5, "", "#.##0,00", "-1.234,50"},
        {1234567, "", "#.##0", "1.234.567"},
        {1234.5, "", "0", "1235"},
        {0.5, "", "0,0#", "0,5"},
        {0.123, "", "0,0#", "0,12"},
        {7, "", "00", "07"},
        {-5, "", "0,00;(0,00)", "(5,00)"},
        {0, "", "0,00;-0,00;'keine'", "keine"},
        {123456, "", "#.##0 'km'", "123.456 km"},
        {"1234,5", "", "#.##0,00", "1.234,50"},           // text that reads as a number
        {"1234.5", "", "#.##0,00", "1.234,50"},
        {"ohne", "", "#.##0,00", "ohne"},
        {1234.5, "", "x#", "1234,5"},                     // Word's digit-dropping x: not ours, the default
        {day, "", "#.##0,00", "05.03.2026"},              // a number picture on a date
    };
    for (const Case& c : cases) {
        MergeInstruction in;
        in.name = QStringLiteral("Feld");
        if (!c.date.isEmpty())
            in.datePicture = c.date;
        if (!c.number.isEmpty())
            in.numberPicture = c.number;
        SCOPED_TRACE((c.value.toString() + " " + c.date + c.number).toStdString());
        EXPECT_EQ(formatMergeValue(c.value, in), c.shown);
    }
}
