#include "casefile/workshops.h"

#include "core/inputbox.h"
#include "core/money.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

#include <QRegularExpression>

#include <algorithm>

namespace zav::casefile {

using db::Filter;
using db::Table;
using ui::Answer;
using ui::Buttons;

namespace {

const QString kCaptionUpdate = QStringLiteral("Werkstatt aktualisieren ?");

struct Keyword {
    const char* word;
    WorkshopRate rate;
};

// Ties between keywords of equal length go to the rate listed first here.
constexpr std::array kTieOrder{WorkshopRate::LackMaterial, WorkshopRate::Ersatzteilzuschlag,
                               WorkshopRate::Verbringung,  WorkshopRate::Karosserie,
                               WorkshopRate::Mechanik,     WorkshopRate::Elektrik,
                               WorkshopRate::Lack};

constexpr std::array kKeywords{
    Keyword{"KAROSSERIE", WorkshopRate::Karosserie},     Keyword{"KAR", WorkshopRate::Karosserie},
    Keyword{"MECHANIK", WorkshopRate::Mechanik},         Keyword{"MECH", WorkshopRate::Mechanik},
    Keyword{"ELEKTRIK", WorkshopRate::Elektrik},         Keyword{"ELEK", WorkshopRate::Elektrik},
    Keyword{"LACKIERER", WorkshopRate::Lack},            Keyword{"LACK", WorkshopRate::Lack},
    Keyword{"LACKMATERIAL", WorkshopRate::LackMaterial}, Keyword{"LACKMAT", WorkshopRate::LackMaterial},
    Keyword{"LACK MAT", WorkshopRate::LackMaterial},     Keyword{"MATERIAL", WorkshopRate::LackMaterial},
    Keyword{" MAT", WorkshopRate::LackMaterial},
    Keyword{"AUFSCHLAG", WorkshopRate::Ersatzteilzuschlag}, Keyword{"ERSATZTEIL", WorkshopRate::Ersatzteilzuschlag},
    Keyword{"VERBRINGUNG", WorkshopRate::Verbringung},   Keyword{" VERB", WorkshopRate::Verbringung},
};

const char* const kLabels[kWorkshopRateCount] = {"\n  Karo ", "\n Mech ", "\n Elek ", "\n Lack ",
                                                  "\n LackMat ", "\n ETZ ", "\n Verbr "};

int tieRank(WorkshopRate rate)
{
    for (int i = 0; i < int(kTieOrder.size()); ++i)
        if (kTieOrder[size_t(i)] == rate)
            return i;
    return int(kTieOrder.size());
}

struct Amount {
    qsizetype pos;
    qsizetype end;
    QString text;
};

// German-format amounts: digits with optional thousands dots and up to two
// decimals. Not part of a range ("1-3") and not glued to letters ("K1").
QVector<Amount> amountsIn(const QString& line, qsizetype from)
{
    static const QRegularExpression re(QStringLiteral(R"((?<![\w.,-])(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d{1,2}))?(?![\w.]|,\d|-\d))"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    QVector<Amount> amounts;
    auto it = re.globalMatch(line, from);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // "1-3": a number right before a dash and a digit belongs to a range too.
        const qsizetype before = m.capturedStart(0) - 1;
        if (before >= 1 && line[before] == QLatin1Char('-') && line[before - 1].isDigit())
            continue;
        amounts.push_back({m.capturedStart(0), m.capturedEnd(0), m.captured(0)});
    }
    return amounts;
}

// The value of an amount found by amountsIn; none for a number no amount can
// be (10^13 and more), which a reply may well hold.
std::optional<double> amountValue(const QString& text)
{
    const std::optional<core::Money> amount = core::ParseMoneyText(text);
    return amount ? std::optional<double>(amount->toDouble()) : std::nullopt;
}

// Whether `pos` stands inside parentheses: a remark such as "(Stand 2025)".
bool inParentheses(const QString& line, qsizetype pos)
{
    int depth = 0;
    for (qsizetype i = 0; i < pos; ++i) {
        if (line[i] == u'(')
            ++depth;
        else if (line[i] == u')' && depth > 0)
            --depth;
    }
    return depth > 0;
}

// The amount a line gives after `from`: the netto one where the line names
// netto; an amount in parentheses only when none stands outside them.
std::optional<Amount> lineAmount(const QString& upper, qsizetype from)
{
    QVector<Amount> amounts = amountsIn(upper, from);
    QVector<Amount> outside;
    for (const Amount& a : amounts)
        if (!inParentheses(upper, a.pos))
            outside.push_back(a);
    if (!outside.isEmpty())
        amounts = outside;
    if (amounts.isEmpty())
        return std::nullopt;
    const qsizetype netto = upper.indexOf(QStringLiteral("NETTO"), from);
    if (netto < 0)
        return amounts.first();
    // "netto 120,00" labels the amount after it, "120,00 € netto" the one before.
    const bool labelFirst = netto < amounts.first().pos;
    if (labelFirst) {
        for (const Amount& a : amounts)
            if (a.pos > netto)
                return a;
    } else {
        std::optional<Amount> last;
        for (const Amount& a : amounts)
            if (a.end <= netto)
                last = a;
        if (last)
            return last;
    }
    return amounts.first();
}

struct Occurrence {
    qsizetype pos;
    qsizetype end;
    const Keyword* keyword;
};

// Every keyword in the upper-cased line, by position, but for one lying
// inside a longer one: "LACK" in "LACKMATERIAL" or "LACK MAT" names no paint shop.
QVector<Occurrence> keywordsIn(const QString& upper)
{
    QVector<Occurrence> all;
    for (const Keyword& k : kKeywords) {
        const QString word = QString::fromLatin1(k.word);
        for (qsizetype pos = upper.indexOf(word); pos >= 0; pos = upper.indexOf(word, pos + 1))
            all.push_back({pos, pos + word.size(), &k});
    }
    QVector<Occurrence> kept;
    for (const Occurrence& o : all) {
        const bool inside = std::any_of(all.cbegin(), all.cend(), [&](const Occurrence& other) {
            return other.end - other.pos > o.end - o.pos && other.pos <= o.pos && o.end <= other.end;
        });
        if (!inside)
            kept.push_back(o);
    }
    std::sort(kept.begin(), kept.end(), [](const Occurrence& a, const Occurrence& b) { return a.pos < b.pos; });
    return kept;
}

// Whether the keywords `a` and `b` (after it) name their trades together, as a
// list does ("Mechanik/Karosserie", "Mechanik, Elektrik", "Mechanik und
// Lack"): between their words stand only separators.
bool listedTogether(const QString& upper, const Occurrence& a, const Occurrence& b)
{
    qsizetype wordEnd = a.end;
    while (wordEnd < upper.size() && upper[wordEnd].isLetter())
        ++wordEnd;
    qsizetype wordStart = b.pos;
    while (wordStart < upper.size() && upper[wordStart].isSpace())
        ++wordStart;  // " MAT", " VERB"
    while (wordStart > 0 && upper[wordStart - 1].isLetter())
        --wordStart;
    if (wordStart <= wordEnd)
        return true;
    static const QRegularExpression separators(QStringLiteral(R"(^(?:[\s/,;&+-]|\bUND\b|\bSOWIE\b)*$)"));
    return separators.match(upper.mid(wordEnd, wordStart - wordEnd)).hasMatch();
}

// The trades a line names, in line order: the one of its longest keyword (ties
// go to the more specific rate) and those listed together with it.
QVector<Occurrence> tradesNamed(const QString& upper)
{
    const QVector<Occurrence> found = keywordsIn(upper);
    int best = -1;
    for (int i = 0; i < found.size(); ++i) {
        if (best < 0)
            best = i;
        const qsizetype len = found[i].end - found[i].pos;
        const qsizetype bestLen = found[best].end - found[best].pos;
        if (len > bestLen || (len == bestLen && tieRank(found[i].keyword->rate) < tieRank(found[best].keyword->rate)))
            best = i;
    }
    if (best < 0)
        return {};
    int first = best;
    while (first > 0 && listedTogether(upper, found[first - 1], found[first]))
        --first;
    int last = best;
    while (last + 1 < found.size() && listedTogether(upper, found[last], found[last + 1]))
        ++last;
    return found.mid(first, last - first + 1);
}

}  // namespace

QString WorkshopRateColumn(WorkshopRate rate)
{
    switch (rate) {
    case WorkshopRate::Karosserie: return QStringLiteral("Karosserie1");
    case WorkshopRate::Mechanik: return QStringLiteral("Mechanik1");
    case WorkshopRate::Elektrik: return QStringLiteral("Elektrik");
    case WorkshopRate::Lack: return QStringLiteral("Lack1");
    case WorkshopRate::LackMaterial: return QStringLiteral("Lack_Material");
    case WorkshopRate::Ersatzteilzuschlag: return QStringLiteral("Ersatzteilzuschlag");
    case WorkshopRate::Verbringung: return QStringLiteral("Verbringungskosten");
    }
    return {};
}

WorkshopRates ParseWorkshopRates(const QString& body)
{
    WorkshopRates rates;
    const QStringList lines = body.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString upper = line.toUpper();
        const QVector<Occurrence> named = tradesNamed(upper);
        if (named.isEmpty())
            continue;
        const std::optional<Amount> amount = lineAmount(upper, named.last().end);
        const std::optional<double> value = amount ? amountValue(amount->text) : std::nullopt;
        if (!value)
            continue;
        for (const Occurrence& o : named)
            if (!rates[size_t(o.keyword->rate)])
                rates[size_t(o.keyword->rate)] = FoundRate{amount->text, *value};
    }
    return rates;
}

QString WorkshopInquirySubject(int id)
{
    return QStringLiteral("Anfrage Stundenverrechnungssätze  ID:") + QString::number(id);
}

bool SubjectCarriesWorkshopTag(const QString& subject, int id)
{
    const QRegularExpression tag(QStringLiteral("ID:%1(?!\\d)").arg(id));
    return subject.contains(tag);
}

std::optional<WorkshopInquiry> ComposeWorkshopInquiry(core::Session& session, const Table& w)
{
    WorkshopInquiry mail;
    Table& uni = session.system();
    mail.Von = core::GetSystemText(uni, core::SystemKey(QStringLiteral("EmailSendBox1")), QStringLiteral("WertText"));
    mail.An = w.value(QStringLiteral("EmailAdresse")).toString();
    mail.subject = WorkshopInquirySubject(w.value(QStringLiteral("ID")).toInt());
    QString text, templateText;
    int number = 0;
    if (!core::GetSystemEntryByFeld(uni, QStringLiteral("MailToSTDVRA"), text, templateText, number)) {
        session.dialogs().message(QStringLiteral("Keine Email-Vorlage gefunden..."), QString());
        return std::nullopt;
    }
    const QString location = QStringLiteral("Standort : ") + w.value(QStringLiteral("Strasse")).toString() +
                             QLatin1Char(' ') + w.value(QStringLiteral("Hausnummer")).toString() +
                             QStringLiteral(", ") + w.value(QStringLiteral("Postleitzahl")).toString() +
                             QLatin1Char(' ') + w.value(QStringLiteral("Ort")).toString() +
                             QStringLiteral("\n\nFabrikat : ") + w.value(QStringLiteral("Hersteller")).toString();
    mail.body = templateText;
    mail.body.replace(QStringLiteral("##ExternText##"), location);
    return mail;
}

bool AddWorkshop(core::Session& session, Table& workshops, QObject* callerButton)
{
    if (!session.UserInputBoxInstance)
        return false;
    core::InputBoxRequest request;
    for (const char* column :
         {"Hersteller", "Firma", "Strasse", "Hausnummer", "Postleitzahl", "Ort", "Telefonnummer"})
        request.rows.push_back({QString::fromLatin1(column), QString::fromLatin1(column)});
    request.caption = QStringLiteral("Bitte legen Sie eine neuen Werkstatt an ");
    request.target = &workshops;
    request.targetCommandText = db::kWorkshops.sql();
    request.saveMode = 0;
    request.hostPage = QStringLiteral("TBS_Werkstatt");
    session.UserInputBoxInstance->ShowInputBox(request, callerButton);
    return true;
}

bool DeleteWorkshop(core::Session& session, Table& workshops)
{
    if (workshops.isEmpty())
        return false;
    const QString text = QStringLiteral("Wollen Sie Werkstatt die ") + workshops.value(QStringLiteral("Firma")).toString() +
                         QStringLiteral("\n wirklich löschene ?");
    if (session.dialogs().message(text, QStringLiteral("Werkstatt löschen"), Buttons::YesNo) != Answer::Yes)
        return false;
    workshops.remove();
    return true;
}

void ToggleWorkshopMark(core::Session& session, Table& workshops)
{
    if (workshops.isEmpty())
        return;
    const bool marked = workshops.value(QStringLiteral("Mark")).toBool();
    workshops.edit();
    workshops.setValue(QStringLiteral("Mark"), !marked);
    workshops.post();
    if (!marked)
        session.dialogs().message(
            QStringLiteral("Firma \n") + workshops.value(QStringLiteral("Firma")).toString() +
                QStringLiteral("\n wurde für eine Stundenverrechnungssatz-Anfrage (Email) markiert.") +
                QStringLiteral(" Gehen zum Mneupunkt 'Gutachten -> Email' und starten Sie die Anfrage für "
                               "Stundenverrechnungssätze oder markieren sie weitere Werkstätten."),
            QString());
}

QString WorkshopRateBasisText(const Table& w)
{
    auto v = [&w](const char* column) { return w.value(QString::fromLatin1(column)).toString(); };
    return v("Firma") + QLatin1Char(' ') + v("Strasse") + QLatin1Char(' ') + v("Hausnummer") + QStringLiteral(", ") +
           v("Postleitzahl") + QLatin1Char(' ') + v("Ort") + QStringLiteral(", ") + v("Telefonnummer");
}

bool TakeWorkshopAsRateBasis(core::Session& session, Table& workshops)
{
    if (workshops.isEmpty())
        return false;
    const QString text =
        QStringLiteral("Wollen Sie die Werkstatt ") + workshops.value(QStringLiteral("Firma")).toString() +
        QStringLiteral("\n als Grundlage für die Stundenverrechnungssätze im Gutachten deklarieren und Name und "
                       "Adesse in das Feld 'Firma Stundenverrechnungssätze' kopieren ?");
    if (session.dialogs().message(text, QStringLiteral("Werkstatt-Adress für das Gutachten übernehmen .. "),
                                  Buttons::YesNo) != Answer::Yes)
        return false;
    Table& report = session.table(db::kReports);
    if (report.isEmpty() || report.recNo() < 0)
        return false;
    report.edit();
    report.setValue(QStringLiteral("Firma_StdVS"), WorkshopRateBasisText(workshops));
    report.post();
    return true;
}

int SendWorkshopRateInquiries(core::Session& session, Table& workshops, WorkshopInquiryMailer& mailer)
{
    int sent = 0;
    const Answer answer = session.dialogs().message(
        QStringLiteral("Wollen eine Anfrage der Stundenverrechnungssätze an alle markierten Werkstätten in der "
                       "Tabelle Werkstatt durchführen ?"),
        QString(), Buttons::YesNo);
    if (answer == Answer::Yes) {
        if (core::SetFilterAndCount(workshops, Filter::eq(QStringLiteral("Mark"), true)) <= 0) {
            session.dialogs().message(
                QStringLiteral("Markieren Sie zuerst in der Tabelle Werkstatt die anzufragenden Werkstätten  !"),
                QString());
        } else {
            // Compose all first: sending may show dialogs that move nothing here.
            // Without the template there is no mail to send: stop after saying so.
            QVector<WorkshopInquiry> mails;
            for (workshops.first(); !workshops.eof(); workshops.next()) {
                std::optional<WorkshopInquiry> mail = ComposeWorkshopInquiry(session, workshops);
                if (!mail) {
                    mails.clear();
                    break;
                }
                mails.push_back(*mail);
            }
            for (const WorkshopInquiry& mail : mails) {
                mailer.sendInquiry(session, mail);
                ++sent;
            }
        }
    }
    core::ClearFilterAndCount(workshops);
    return sent;
}

bool ReadWorkshopRatesFromReply(core::Session& session, Table& workshops)
{
    if (workshops.isEmpty())
        return false;
    const int id = workshops.value(QStringLiteral("ID")).toInt();
    const QString question = QStringLiteral("Wollen Sie die Std-Verrechnungssätze für die Werkstatt  ") +
                             workshops.value(QStringLiteral("Firma")).toString() + QStringLiteral("\n aktualisieren ?");
    if (session.dialogs().message(question, kCaptionUpdate, Buttons::YesNo) != Answer::Yes)
        return false;

    Table& form = session.table(db::kMailForm);
    core::SetFilterAndCount(form, Filter::like(QStringLiteral("subject"), QStringLiteral("ID:") + QString::number(id)));
    const QString inquirySubject = WorkshopInquirySubject(id);
    bool found = false;
    for (form.first(); !form.eof(); form.next()) {
        const QString subject = form.value(QStringLiteral("subject")).toString();
        if (SubjectCarriesWorkshopTag(subject, id) && subject.trimmed() != inquirySubject) {
            found = true;
            break;
        }
    }
    if (!found) {
        session.dialogs().message(
            QStringLiteral("Es wurde keine Email empfangen, die für diese ID die Stundenverrechnungssätze enthält."),
            QString());
        return false;
    }
    const WorkshopRates rates = ParseWorkshopRates(form.value(QStringLiteral("body")).toString());
    QString confirmation;
    for (int i = 0; i < kWorkshopRateCount; ++i)
        confirmation += QString::fromUtf8(kLabels[i]) + (rates[size_t(i)] ? rates[size_t(i)]->text : QString());
    confirmation += QStringLiteral("\n \n Sollen diese Werte abgespeichert werden ?\n\n") +
                    form.value(QStringLiteral("subject")).toString();
    if (session.dialogs().message(confirmation, kCaptionUpdate, Buttons::YesNo) != Answer::Yes)
        return false;
    workshops.edit();
    for (int i = 0; i < kWorkshopRateCount; ++i)
        if (rates[size_t(i)])
            workshops.setValue(WorkshopRateColumn(WorkshopRate(i)), rates[size_t(i)]->value);
    workshops.post();
    return true;
}

}  // namespace zav::casefile
