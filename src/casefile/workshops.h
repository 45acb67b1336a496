#pragma once

// The workshops (`Tbl_Werkstatt`) with their hourly rates: adding, deleting,
// marking for a rate inquiry, taking one as the report's rate basis, the
// inquiry mails and reading the rates out of a reply in the mail form
// (`EmailSentTemp`; the program receives no mail itself, a reply is a row
// put there). Every function works on the workshop table the caller opened
// and on its current row.

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zav::core {
class Session;
}
namespace zav::db {
class Table;
}

namespace zav::casefile {

// The seven rates a reply can give, in the order of the confirmation.
enum class WorkshopRate { Karosserie, Mechanik, Elektrik, Lack, LackMaterial, Ersatzteilzuschlag, Verbringung };
inline constexpr int kWorkshopRateCount = 7;

// Column of `Tbl_Werkstatt` a rate is stored in.
QString WorkshopRateColumn(WorkshopRate rate);

// A value found in a reply: the amount as written ("1.250,00") and its value.
struct FoundRate {
    QString text;
    double value = 0;
};
using WorkshopRates = std::array<std::optional<FoundRate>, kWorkshopRateCount>;

// Reads the rates out of a reply's body, line by line (upper-cased). Each
// trade a line names takes the first amount after it and before the next
// trade named; trades listed with only separators between them ("/", ",",
// "&", "+", "-", "und", "sowie": "Mechanik/Karosserie/Elektrik: 98,00",
// "Mechanik, Elektrik je 104,50") share the amount after the list. A keyword
// inside a longer one names nothing of its own ("LACK" in "LACKMATERIAL"),
// and the keywords of one word ("Lackmaterial", "Lack-Material",
// "Ersatzteilaufschlag") or overlapping ones ("Lack Material") name the trade
// of the longest of them, ties going to the more specific rate: "Lack Mat."
// is paint material only, and so is "Lack" joined to "Material" or "Mat." by
// " - ", " + ", " / " or " & ". A list of n trades followed by exactly n
// amounts, none labelled netto or brutto, takes them in order ("Mechanik/
// Karosserie: 98,00 / 105,00"). An amount written with "%" is a surcharge:
// only paint material and the parts surcharge take it; an hourly rate or the
// transfer cost passes over it to the next amount before the next trade,
// else has none. The words after "Verbringung" up to its amount (or
// a comma or semicolon) say where the car goes and name no trade; a keyword
// in parentheses names one only where none stands outside them. An amount is
// German-format ("95", "95,00", "1.250,00"); a range such as "1-3" and
// numbers glued to letters ("K1") are no amounts, one in parentheses ("(Stand
// 2025)") counts only when none stands outside them; where the stretch gives
// netto and brutto, the netto amount wins. Each rate comes from the first line
// that gives it. A line is read in time linear in its length.
WorkshopRates ParseWorkshopRates(const QString& body);

// The subject of the inquiry mail to workshop `id`, and the tag a reply's
// subject carries ("ID:12"; it ends where digits end).
QString WorkshopInquirySubject(int id);
bool SubjectCarriesWorkshopTag(const QString& subject, int id);

// The mail to one workshop, as the mail form gets it.
struct WorkshopInquiry {
    QString Von;
    QString An;
    QString subject;
    QString body;
};
// Composes the inquiry to the current workshop of `workshops`: sender from the
// `System` row "EmailSendBox1", the body from "MailToSTDVRA" with
// "##ExternText##" replaced by location and make. Without the template the
// user is told "Keine Email-Vorlage gefunden..." and there is no mail.
std::optional<WorkshopInquiry> ComposeWorkshopInquiry(core::Session& session, const db::Table& workshops);

// What sends the inquiry mails: fills the mail form with one inquiry and sends
// it; reports a failure to the user itself and returns in every case.
class WorkshopInquiryMailer {
public:
    virtual ~WorkshopInquiryMailer() = default;
    // Asked once, before the first inquiry of a run: whether mails from `von`
    // can go out at all; when not, tells the user itself, once.
    virtual bool senderUsable(core::Session& session, const QString& von) = 0;
    virtual void sendInquiry(core::Session& session, const WorkshopInquiry& mail) = 0;
};

// Appends a workshop through the input box (seven rows, prefilled from the
// current workshop). Returns false when no input box is there.
bool AddWorkshop(core::Session& session, db::Table& workshops, QObject* callerButton);
// Deletes the current workshop after the question; true when deleted.
bool DeleteWorkshop(core::Session& session, db::Table& workshops);
// Toggles `Mark` of the current workshop; setting it tells the user where the
// inquiry is started.
void ToggleWorkshopMark(core::Session& session, db::Table& workshops);
// "Firma Strasse Hausnummer, Postleitzahl Ort, Telefonnummer" of the current workshop.
QString WorkshopRateBasisText(const db::Table& workshops);
// After the question, writes that text into `Firma_StdVS` of the current report.
bool TakeWorkshopAsRateBasis(core::Session& session, db::Table& workshops);
// After the question, one inquiry per marked workshop through `mailer`, none
// at all without the mail template or when the mailer finds the sender
// unusable (asked once, before the first); the workshop table ends
// unfiltered, the marks stay. Returns the mails handed on.
int SendWorkshopRateInquiries(core::Session& session, db::Table& workshops, WorkshopInquiryMailer& mailer);
// After the question, finds the reply of the current workshop in the mail form
// (its subject carries the workshop's exact tag and is not the inquiry's own
// subject), shows the rates found and, on Yes, writes only those. Leaves the
// mail form filtered to the rows carrying "ID:<id>". Returns true when written.
bool ReadWorkshopRatesFromReply(core::Session& session, db::Table& workshops);

}  // namespace zav::casefile
