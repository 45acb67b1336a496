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
    bool percent;  // written with "%": a surcharge
};

// Only the surcharges take an amount written with "%"; an hourly rate or the
// transfer cost passes over it.
bool takesPercent(WorkshopRate rate)
{
    return rate == WorkshopRate::LackMaterial || rate == WorkshopRate::Ersatzteilzuschlag;
}

// The value of an amount found in a line; none for a number no amount can be
// (10^13 and more), which a reply may well hold.
std::optional<double> amountValue(const QString& text)
{
    const std::optional<core::Money> amount = core::ParseMoneyText(text);
    return amount ? std::optional<double>(amount->toDouble()) : std::nullopt;
}

// One upper-cased reply line, read once: its amounts, how deep in
// parentheses each position stands, where "NETTO" and "BRUTTO" stand and which word each
// letter belongs to. Every question below is then answered without going
// over the line again, so a line is read in time linear in its length.
class ReplyLine {
public:
    explicit ReplyLine(const QString& upper) : m_upper(upper)
    {
        // German-format amounts: digits with optional thousands dots and up to two
        // decimals. Not part of a range ("1-3") and not glued to letters ("K1").
        static const QRegularExpression re(
            QStringLiteral(R"((?<![\w.,-])(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d{1,2}))?(?![\w.]|,\d|-\d))"),
            QRegularExpression::UseUnicodePropertiesOption);
        auto it = re.globalMatch(upper);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // "1-3": a number right before a dash and a digit belongs to a range too.
            const qsizetype before = m.capturedStart(0) - 1;
            if (before >= 1 && upper[before] == QLatin1Char('-') && upper[before - 1].isDigit())
                continue;
            qsizetype after = m.capturedEnd(0);
            while (after < upper.size() && upper[after].isSpace())
                ++after;
            const bool percent = after < upper.size() && upper[after] == u'%';
            m_amounts.push_back({m.capturedStart(0), m.capturedEnd(0), m.captured(0), percent});
        }
        m_depth.resize(size_t(upper.size()) + 1);
        int depth = 0;
        for (qsizetype i = 0; i < upper.size(); ++i) {
            m_depth[size_t(i)] = depth;
            if (upper[i] == u'(')
                ++depth;
            else if (upper[i] == u')' && depth > 0)
                --depth;
        }
        m_depth[size_t(upper.size())] = depth;
        m_nextPlain.assign(size_t(m_amounts.size()) + 1, m_amounts.size());
        for (qsizetype i = m_amounts.size() - 1; i >= 0; --i)
            m_nextPlain[size_t(i)] = inParentheses(m_amounts[i].pos) ? m_nextPlain[size_t(i) + 1] : i;
        const QString netto = QStringLiteral("NETTO");
        for (qsizetype pos = upper.indexOf(netto); pos >= 0; pos = upper.indexOf(netto, pos + netto.size()))
            m_netto.push_back(pos);
        const QString brutto = QStringLiteral("BRUTTO");
        for (qsizetype pos = upper.indexOf(brutto); pos >= 0; pos = upper.indexOf(brutto, pos + brutto.size()))
            m_brutto.push_back(pos);
        // A word: letters, with a hyphen between two letters ("LACK-MATERIAL").
        m_word.assign(size_t(upper.size()), -1);
        int word = -1;
        for (qsizetype i = 0; i < upper.size(); ++i) {
            const bool letter = upper[i].isLetter();
            const bool joins = upper[i] == u'-' && i > 0 && upper[i - 1].isLetter() && i + 1 < upper.size()
                               && upper[i + 1].isLetter();
            if (!letter && !joins)
                continue;
            if (i == 0 || m_word[size_t(i - 1)] < 0) {
                ++word;
                m_wordStart.push_back(i);
                m_wordEnd.push_back(i);
            }
            m_word[size_t(i)] = word;
            m_wordEnd[size_t(word)] = i + 1;
        }
    }

    const QString& text() const { return m_upper; }
    qsizetype size() const { return m_upper.size(); }
    bool inParentheses(qsizetype pos) const { return m_depth[size_t(pos)] > 0; }
    // The word the letter at `pos` belongs to; -1 for none.
    int wordAt(qsizetype pos) const { return pos < size() ? m_word[size_t(pos)] : -1; }
    qsizetype wordStart(int word) const { return m_wordStart[size_t(word)]; }
    qsizetype wordEnd(int word) const { return m_wordEnd[size_t(word)]; }

    // The first amount at or after `from` that stands outside parentheses; the line's end for none.
    qsizetype firstPlainAmount(qsizetype from) const
    {
        const qsizetype next = m_nextPlain[size_t(firstAmountFrom(from) - m_amounts.cbegin())];
        return next < m_amounts.size() ? m_amounts[next].pos : size();
    }

    // The amounts of a stretch [from, to): those outside parentheses, or
    // those in them where none stands outside.
    QVector<Amount> amountsIn(qsizetype from, qsizetype to) const
    {
        QVector<Amount> amounts;
        for (auto a = firstAmountFrom(from); a != m_amounts.cend() && a->pos < to; ++a)
            amounts.push_back(*a);
        QVector<Amount> outside;
        for (const Amount& a : amounts)
            if (!inParentheses(a.pos))
                outside.push_back(a);
        return outside.isEmpty() ? amounts : outside;
    }

    // Whether "NETTO" or "BRUTTO" stands in [from, to).
    bool namesNettoOrBrutto(qsizetype from, qsizetype to) const
    {
        for (const QVector<qsizetype>* marks : {&m_netto, &m_brutto}) {
            const auto at = std::lower_bound(marks->cbegin(), marks->cend(), from);
            if (at != marks->cend() && *at < to)
                return true;
        }
        return false;
    }

    // The amount of `amounts`, those of the stretch [from, to), that the
    // stretch gives a rate: the netto one where it names netto; one written
    // with "%" only to a surcharge.
    std::optional<Amount> amountIn(QVector<Amount> amounts, qsizetype from, qsizetype to, bool percentToo) const
    {
        if (!percentToo)
            amounts.removeIf([](const Amount& a) { return a.percent; });
        if (amounts.isEmpty())
            return std::nullopt;
        const auto nettoAt = std::lower_bound(m_netto.cbegin(), m_netto.cend(), from);
        if (nettoAt == m_netto.cend() || *nettoAt >= to)
            return amounts.first();
        const qsizetype netto = *nettoAt;
        // "netto 120,00" labels the amount after it, "120,00 € netto" the one before.
        if (netto < amounts.first().pos) {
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

private:
    QVector<Amount>::const_iterator firstAmountFrom(qsizetype from) const
    {
        return std::lower_bound(m_amounts.cbegin(), m_amounts.cend(), from,
                                [](const Amount& a, qsizetype pos) { return a.pos < pos; });
    }

    const QString& m_upper;
    QVector<Amount> m_amounts;  // by position
    std::vector<int> m_depth;   // parentheses open before each position
    std::vector<qsizetype> m_nextPlain;  // per amount: the first at or after it outside parentheses
    QVector<qsizetype> m_netto, m_brutto;
    std::vector<int> m_word;
    QVector<qsizetype> m_wordStart, m_wordEnd;
};

struct Occurrence {
    qsizetype pos;
    qsizetype end;
    const Keyword* keyword;
};

// Every keyword in the line, by position, but for one lying inside a longer
// one ("LACK" in "LACKMATERIAL" or "LACK MAT"). One in parentheses is a remark
// ("Lackmaterial (% auf Lacklohn)") and counts only where none stands outside them.
QVector<Occurrence> keywordsIn(const ReplyLine& line)
{
    QVector<Occurrence> all;
    for (const Keyword& k : kKeywords) {
        const QString word = QString::fromLatin1(k.word);
        for (qsizetype pos = line.text().indexOf(word); pos >= 0; pos = line.text().indexOf(word, pos + 1))
            all.push_back({pos, pos + word.size(), &k});
    }
    // By position, the longer first: whatever contains an occurrence comes before it.
    std::sort(all.begin(), all.end(), [](const Occurrence& a, const Occurrence& b) {
        return a.pos != b.pos ? a.pos < b.pos : a.end > b.end;
    });
    QVector<Occurrence> kept;
    qsizetype reach = -1;
    bool outside = false;
    for (const Occurrence& o : all) {
        if (o.end > reach) {
            kept.push_back(o);
            outside = outside || !line.inParentheses(o.pos);
        }
        reach = std::max(reach, o.end);
    }
    if (outside)
        kept.removeIf([&line](const Occurrence& o) { return line.inParentheses(o.pos); });
    return kept;
}

// A trade named in the line: the keywords of one word ("Ersatzteilaufschlag",
// "Lack-Material"), or overlapping ("Lack Material"), name the trade of the
// longest of them (ties go to the more specific rate).
struct Named {
    qsizetype pos;        // first keyword's start
    qsizetype end;        // last keyword's end
    qsizetype wordStart;  // of the words they stand in
    qsizetype wordEnd;
    const Keyword* longest;
};

// Whether `lack` is the word "LACK" and `material` the word "MATERIAL" or
// "MAT" after it, joined by " - ", " + ", " / " or " & ".
bool joinsPaintMaterial(const ReplyLine& line, const Named& lack, const Named& material)
{
    const QStringView text(line.text());
    const auto word = [&text](const Named& n) { return text.sliced(n.wordStart, n.wordEnd - n.wordStart); };
    if (lack.longest->rate != WorkshopRate::Lack || word(lack) != u"LACK"
        || material.longest->rate != WorkshopRate::LackMaterial
        || (word(material) != u"MATERIAL" && word(material) != u"MAT"))
        return false;
    const QStringView between = text.sliced(lack.wordEnd, material.wordStart - lack.wordEnd);
    if (between.size() < 3 || !between.front().isSpace() || !between.back().isSpace())
        return false;
    const QStringView sign = between.trimmed();
    return sign == u"-" || sign == u"+" || sign == u"/" || sign == u"&";
}

QVector<Named> tradesNamed(const ReplyLine& line)
{
    QVector<Named> named;
    int lastWord = -1;
    for (const Occurrence& o : keywordsIn(line)) {
        qsizetype letter = o.pos;
        while (letter < o.end && line.wordAt(letter) < 0)
            ++letter;  // " MAT", " VERB"
        const int word = line.wordAt(letter);
        const int endWord = line.wordAt(o.end - 1);
        if (!named.isEmpty() && (word == lastWord || o.pos < named.last().end)) {
            Named& n = named.last();
            n.end = std::max(n.end, o.end);
            n.wordEnd = std::max(n.wordEnd, line.wordEnd(endWord));
            const qsizetype length = o.end - o.pos;
            const qsizetype longest = qsizetype(qstrlen(n.longest->word));
            if (length > longest || (length == longest && tieRank(o.keyword->rate) < tieRank(n.longest->rate)))
                n.longest = o.keyword;
        } else {
            named.push_back({o.pos, o.end, line.wordStart(word), line.wordEnd(endWord), o.keyword});
        }
        lastWord = endWord;
    }
    // "Lack - Material", "Lack / Mat.": paint material, as "Lack Material" is.
    QVector<Named> joined;
    for (const Named& n : named) {
        if (!joined.isEmpty() && joinsPaintMaterial(line, joined.last(), n)) {
            Named& lack = joined.last();
            lack.end = n.end;
            lack.wordEnd = n.wordEnd;
            lack.longest = n.longest;
        } else {
            joined.push_back(n);
        }
    }
    // The words after "Verbringung" up to its amount (or a comma or semicolon
    // before it) say where the car goes: "Verbringung zur Lackiererei 120,00".
    QVector<Named> kept;
    qsizetype destinationEnd = -1;
    for (const Named& n : joined) {
        if (n.pos < destinationEnd)
            continue;
        kept.push_back(n);
        if (n.longest->rate == WorkshopRate::Verbringung) {
            // What is passed over here is passed once: the next trade kept stands behind it.
            const qsizetype amount = line.firstPlainAmount(n.end);
            destinationEnd = n.end;
            while (destinationEnd < amount
                   && !((line.text()[destinationEnd] == u',' || line.text()[destinationEnd] == u';')
                        && !line.inParentheses(destinationEnd)))
                ++destinationEnd;
        }
    }
    return kept;
}

// Whether between two trades named stand only list separators ("/", ",",
// "&", "+", "-", "UND", "SOWIE" and blanks): "Mechanik/Karosserie",
// "Karosserie- und Lackierarbeiten".
bool listedTogether(const ReplyLine& line, const Named& a, const Named& b)
{
    const QString& text = line.text();
    qsizetype i = a.wordEnd;
    while (i < b.wordStart) {
        const QChar c = text[i];
        if (c.isSpace() || c == u'/' || c == u',' || c == u'&' || c == u'+' || c == u'-') {
            ++i;
            continue;
        }
        if (!c.isLetter())
            return false;
        qsizetype end = i;
        while (end < b.wordStart && text[end].isLetter())
            ++end;
        const QStringView word = QStringView(text).sliced(i, end - i);
        if (word != u"UND" && word != u"SOWIE")
            return false;
        i = end;
    }
    return true;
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
    for (const QString& text : lines) {
        const QString upper = text.toUpper();
        const ReplyLine line(upper);
        const QVector<Named> named = tradesNamed(line);
        // Each list of trades takes the first amount after it and before the
        // next trade named, shared; a list of n trades followed by exactly n
        // amounts, none labelled netto or brutto, takes them in order.
        for (qsizetype first = 0; first < named.size();) {
            qsizetype last = first;
            while (last + 1 < named.size() && listedTogether(line, named[last], named[last + 1]))
                ++last;
            const qsizetype from = named[last].end;
            const qsizetype to = last + 1 < named.size() ? named[last + 1].pos : line.size();
            const QVector<Amount> amounts = line.amountsIn(from, to);
            const bool inOrder = last > first && amounts.size() == last - first + 1
                                 && !line.namesNettoOrBrutto(named[first].pos, to);
            // Shared: a surcharge may take an amount with "%", an hourly rate passes over it.
            std::optional<Amount> shared[2];
            if (!inOrder) {
                shared[0] = line.amountIn(amounts, from, to, false);
                shared[1] = line.amountIn(amounts, from, to, true);
            }
            for (qsizetype i = first; i <= last; ++i) {
                const WorkshopRate trade = named[i].longest->rate;
                std::optional<Amount> amount;
                if (!inOrder)
                    amount = shared[takesPercent(trade) ? 1 : 0];
                else if (const Amount& own = amounts[i - first]; !own.percent || takesPercent(trade))
                    amount = own;
                const std::optional<double> value = amount ? amountValue(amount->text) : std::nullopt;
                std::optional<FoundRate>& rate = rates[size_t(trade)];
                if (value && !rate)
                    rate = FoundRate{amount->text, *value};
            }
            first = last + 1;
        }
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
            // All go from the one sender: checked once, so that a missing one is said once and nothing goes.
            if (!mails.isEmpty() && !mailer.senderUsable(session, mails.first().Von))
                mails.clear();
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
