#include "calcimport/calculationtext.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zav::calcimport;

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString kHeading = QStringLiteral("Reparaturkosten-Kalkulation        GA000042\n");
const QString kDashes53 = QString(53, u'-');

QString repeated(const QString& text, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

}  // namespace

TEST(CalculationText, TokensBecomeHeadingsAndMarkupIsCutOut)
{
    struct Case {
        const char* what;
        QByteArray printText;
        QString expected;  // after the heading line
    } cases[] = {
        {"no token and no markup", "Kalkulation Nr. 1\nZeile 2", QStringLiteral("Kalkulation Nr. 1\nZeile 2")},
        {"an unreadable print text", "", QString()},
        {"a token between two letters", "a[$TEILE]b", QStringLiteral("aERSATZTEILE:    \n--------------\nb")},
        {"every token in order",
         "[$FREIEBEMERKUNG]1[$FAHRZEUG]2[$START TEILE][$AVZUSATZ][$AVSERIE][$AVSONDER]3[$TEILE]4[$NEBEN]5[$ARBEIT]"
         "6[$LACK]7[$ENDSUMME]8[$NACHSATZ]9[$RISIKO]10[$ABZUG]11[$RABATT][$RABRISIKO]12[$SUMMEN]13[$FUSS]"
         "[$ENDE TEILE]14[$PROTOKOLL]15[$ANLAGE]16[$ETDRUCK]17[$DECKDRUCK]18",
         QStringLiteral("\n\nZur Wiederinstandsetzung werden voraussichtlich benötigt:\n\n1"
                        "FAHRZEUGDATEN :\n\n2"
                        "3ERSATZTEILE:    \n--------------\n4"
                        "\n\nNEBENKOSTEN:    \n--------------\n5"
                        "\n\nARBEITSLOHN:   \n--------------\n6"
                        "\n\nLACKIERUNG:   \n--------------\n7"
                        "\n\nENDSUMMENKALKULATION:  \n----------------------\n8"
                        "9\n\nMÖGLICHE REPARATURKOSTENAUSWEITUNG (NUR MATERIAL):  \n")
             + kDashes53 + QStringLiteral("\n10\n\nWERTVERBESSERUNG / ABZUG NFA:  \n") + kDashes53
             + QStringLiteral("\n11") + QStringLiteral("12\n\nSCHLUSS-SUMMEN:  \n") + kDashes53
             + QStringLiteral("\n13") + QStringLiteral("14\n\nProtokoll zur Kalkulation  \n") + kDashes53
             + QStringLiteral("\n15\n\nAnlage zur Kalkulation  \n") + kDashes53 + QStringLiteral("\n16")
             + QStringLiteral("17\n\nZusammenfassung  \n") + kDashes53 + QStringLiteral("\n18")},
        {"a token more than 102 times", repeated(QStringLiteral("[$FUSS]x"), 150).toLatin1(),
         QString(150, u'x')},
        {"a token that a removal brings together", "a[$AV[$AVSERIE]SERIE]b", QStringLiteral("ab")},
        {"from the first dollar sign through the holder token",
         "Kopf\n$TITEL_TXT Kalkulation\nHalter: [$HALTER]Rest $ 5", QStringLiteral("Kopf\nRest $ 5")},
        {"the holder token's own dollar sign leaves its bracket", "a[$HALTER]b", QStringLiteral("a[b")},
        {"no holder token: dollar signs stay", "Preis $ 5 [$UNBEKANNT]", QStringLiteral("Preis $ 5 [$UNBEKANNT]")},
        {"page markup around the preformatted text",
         "<HTML><BODY><A name=\"k1\"></A><PRE>Text\nZeile</PRE></BODY></HTML>\n",
         QStringLiteral("<HTML><BODY>Text\nZeile\n")},
        {"CRLF line breaks and Windows-1252", "Sto\xdf\x66\xe4nger\r\n\x80 12,00\r\n",
         QStringLiteral("Stoßfänger\n€ 12,00\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildCalculationText(c.printText, QStringLiteral("GA000042")), kHeading + c.expected) << c.what;
}

TEST(CalculationText, TextBetweenMarkersComesBackAsOneLine)
{
    struct Case {
        const char* what;
        QByteArray file;
        const char* start;
        const char* end;
        QString expected;
    } cases[] = {
        {"replacement value", "KAFZ_VWE_END_EB\t12345,67\t\tKAFZ_EWE_END_EB\t8000,00\r\n", "KAFZ_VWE_END_EB\t",
         "\t\tKAFZ_EWE_END_EB", QStringLiteral("12345,67")},
        {"title of the print text", "<PRE>$TITEL_TXT Haftpflicht-Kalkulation</PRE>", "$TITEL_TXT", "Kalkulation",
         QStringLiteral(" Haftpflicht-")},
        {"no start marker", "a END b", "START", "END", QString()},
        {"no end marker", "a START b", "START", "END", QString()},
        {"end marker before the start marker: to the end", "END x START ab\ncd\r\nef", "START", "END",
         QStringLiteral(" abcdef")},
        {"several lines", "START a\nb\r\nc END", "START", "END", QStringLiteral(" abc ")},
        {"more than 102 line feeds", "START" + QByteArray(150, '\n') + "x\nEND", "START", "END", QStringLiteral("x")},
        {"Windows-1252", "START Gro\xdf END", "START", "END", QStringLiteral(" Groß ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTextBetweenMarkers(c.file, QString::fromUtf8(c.start), QString::fromUtf8(c.end)), c.expected)
            << c.what;
}

TEST(CalculationText, APrintTextAsTheDatProgramWritesIt)
{
    QFile file(QStringLiteral(ZAV_TEST_DATA_DIR "/calcimport/druck.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray printText = file.readAll();
    EXPECT_EQ(BuildCalculationText(printText, QStringLiteral("GA000042")),
              kHeading
                  + QStringLiteral("<HTML><BODY>\n"
                                   "Max Müller, Hauptstraße 1\n"
                                   "FAHRZEUGDATEN :\n\nVW Golf 1.6 TDI\n"
                                   "ERSATZTEILE:    \n--------------\nKotflügel vorn links    123,45 €\n"
                                   "\n\nARBEITSLOHN:   \n--------------\nKarosserie 12 AW        180,00 €\n"
                                   "\n\nENDSUMMENKALKULATION:  \n----------------------\nSumme netto           303,45 €\n"
                                   "\n"));
    EXPECT_EQ(FileTextBetweenMarkers(printText, QStringLiteral("$TITEL_TXT"), QStringLiteral("Kalkulation")),
              QStringLiteral(" Haftpflicht-"));
}
