#include "calcimport/calculationtext.h"

#include "core/texthelpers.h"
#include "calcimport/exporttext.h"

namespace zav::calcimport {

namespace {

struct Token {
    const char16_t* token;
    const char16_t* replacement;
};

// Applied in this order.
constexpr Token kTokens[] = {
    {u"[$FREIEBEMERKUNG]", u"\n\nZur Wiederinstandsetzung werden voraussichtlich benötigt:\n\n"},
    {u"[$FAHRZEUG]", u"FAHRZEUGDATEN :\n\n"},
    {u"[$START TEILE]", u""},
    {u"[$AVZUSATZ]", u""},
    {u"[$AVSERIE]", u""},
    {u"[$AVSONDER]", u""},
    {u"[$TEILE]", u"ERSATZTEILE:    \n--------------\n"},
    {u"[$NEBEN]", u"\n\nNEBENKOSTEN:    \n--------------\n"},
    {u"[$ARBEIT]", u"\n\nARBEITSLOHN:   \n--------------\n"},
    {u"[$LACK]", u"\n\nLACKIERUNG:   \n--------------\n"},
    {u"[$ENDSUMME]", u"\n\nENDSUMMENKALKULATION:  \n----------------------\n"},
    {u"[$NACHSATZ]", u""},
    {u"[$RISIKO]",
     u"\n\nMÖGLICHE REPARATURKOSTENAUSWEITUNG (NUR MATERIAL):  \n"
     u"-----------------------------------------------------\n"},
    {u"[$ABZUG]",
     u"\n\nWERTVERBESSERUNG / ABZUG NFA:  \n-----------------------------------------------------\n"},
    {u"[$RABATT]", u""},
    {u"[$RABRISIKO]", u""},
    {u"[$SUMMEN]", u"\n\nSCHLUSS-SUMMEN:  \n-----------------------------------------------------\n"},
    {u"[$FUSS]", u""},
    {u"[$ENDE TEILE]", u""},
    {u"[$PROTOKOLL]", u"\n\nProtokoll zur Kalkulation  \n-----------------------------------------------------\n"},
    {u"[$ANLAGE]", u"\n\nAnlage zur Kalkulation  \n-----------------------------------------------------\n"},
    {u"[$ETDRUCK]", u""},
    {u"[$DECKDRUCK]", u"\n\nZusammenfassung  \n-----------------------------------------------------\n"},
};

// `text` with every token removed, also one that a removal brings together
// ("[$AV[$AVSERIE]SERIE]" loses both), as the removal is repeated until none
// is left. Tokens begin with "[" and end with "]" only, so they never overlap
// themselves and one pass that drops each token as soon as it is complete
// gives that result.
QString removeEvery(const QString& text, const QString& token)
{
    if (!text.contains(token))
        return text;
    QString out;
    out.reserve(text.size());
    const QChar last = token.back();
    for (const QChar c : text) {
        out.append(c);
        if (c == last && out.endsWith(token))
            out.chop(token.size());
    }
    return out;
}

}  // namespace

QString BuildCalculationText(const QByteArray& printText, const QString& reportNumber)
{
    QString text = QStringLiteral("Reparaturkosten-Kalkulation        ") + reportNumber + u'\n'
                   + DecodeExportText(printText);
    for (const Token& t : kTokens) {
        const QString token = QString::fromUtf16(t.token);
        const QString replacement = QString::fromUtf16(t.replacement);
        // A heading holds no "[", "$" or "]", so it can neither contain a token
        // nor complete one with its neighbours: one pass replaces them all.
        if (replacement.isEmpty())
            text = removeEvery(text, token);
        else
            text.replace(token, replacement);
    }
    text = core::CutOutBetweenMarkers(text, QStringLiteral("$"), QStringLiteral("[$HALTER]"));
    text = core::CutOutBetweenMarkers(text, QStringLiteral("<A name="), QStringLiteral("<PRE>"));
    text = core::CutOutBetweenMarkers(text, QStringLiteral("</PRE"), QStringLiteral("</HTML>"));
    return text;
}

QString FileTextBetweenMarkers(const QByteArray& contents, const QString& startMarker, const QString& endMarker)
{
    QString text = core::TextBetweenMarkers(DecodeExportText(contents), startMarker, endMarker);
    text.remove(u'\n');
    return text;
}

}  // namespace zav::calcimport
