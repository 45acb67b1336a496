/*
 * Describes the report tab's entry pages and the columns those pages leave to other places, and
 * converts between typed text and stored values. The two lists are built once, on the first call
 * of ReportEntryPages or ColumnsElsewhere, and are then returned by reference. ReadEntryText takes
 * typed text to a stored value according to the field's EntryKind, or gives a refusal message.
 * EntryText goes the other way, from a stored value to the text a field shows. EntryKindFits
 * checks a field's kind against the kind the column declares.
 */
#include "reportentry.h"

#include "casefile/reportrecord.h"
#include "core/money.h"
#include "core/texthelpers.h"

#include <QDate>
#include <QDateTime>

namespace zav::casefile {

namespace {

// Short names so the field tables below read as rows. Date and YesNo get none because no field
// here uses them.
constexpr EntryKind Memo = EntryKind::Memo;
constexpr EntryKind DateText = EntryKind::DateText;
constexpr EntryKind Money = EntryKind::Money;
constexpr EntryKind Number = EntryKind::Number;
constexpr EntryKind Text = EntryKind::Text;
// Fills EntryField's fourth member, so a read-only field must also state its kind, as in {"Nr",
// "Nr.", Number, ReadOnly}.
constexpr bool ReadOnly = true;

// Dates are both stored and shown in this form, so a DateText value comes back as it was written;
// 1 February 2024 becomes "01.02.2024".
const QString kDateForm = QStringLiteral("dd.MM.yyyy");

// Same column names in both tables: the customer's address and the report's claimant.
QVector<EntryField> claimantAddress()
{
    // Every field here takes the default kind Text and is editable. The vector is returned by
    // value, so customer() and makePages can each use and reshape their own copy.
    return {
        {"Anrede_Anspruchsteller_AST", "Anrede"},
        {"Vorname_Anspruchsteller_AST", "Vorname"},
        {"Nachname_Anspruchsteller_AST", "Nachname"},
        {"Firma_AST", "Firma"},
        {"Strasse_AST", "Straße, Hausnr."},
        {"Postleitzahl_AST", "PLZ"},
        {"Ort_AST", "Ort"},
        {"Telefonnummer_AST", "Telefon"},
        {"Email_AST", "E-Mail"},
    };
}

QVector<EntryField> customer()
{
    // The customer number comes first and only the program writes it.
    QVector<EntryField> fields = {{"KundenNr", "Kunden-Nr.", Number, ReadOnly}};
    const QVector<EntryField> address = claimantAddress();
    // mid(0, 1) is the salutation and mid(1) is the remaining eight fields, so the title is placed
    // second: Anrede, Titel, Vorname … E-Mail.
    fields << address.mid(0, 1) << EntryField{"Titel_Anspruchsteller_AST", "Titel"} << address.mid(1);
    fields << EntryField{"Durchwahl", "Durchwahl"} << EntryField{"Faxnummer", "Fax"}
           << EntryField{"Anmerkungen", "Bemerkung", Memo};
    return fields;
}

QVector<EntryPage> makePages()
{
    // Pages are listed in the order of the report tab; each page holds groups of title, table and
    // fields. The columns must match the table's columns by name, because ReportEntryPage binds
    // editors by these names. The claimant group reuses the customer's column names, here on the
    // reports table.
    return {
        {"TBS_Kunde",
         {
             {"Kunde", db::kCustomers, customer()},
             {"Anspruchsteller im Gutachten", db::kReports, claimantAddress()},
             {"Vorgang",
              db::kReports,
              {
                  {"Nr", "Nr.", Number, ReadOnly},
                  {"GutachtenNr", "Gutachten-Nr.", Text, ReadOnly},
                  {"KundenNr", "Kunden-Nr.", Number, ReadOnly},
                  {"Aktenzeichen", "Aktenzeichen"},
                  {"Sachverstaendiger", "Sachverständiger"},
                  {"Bearbeitung", "Bearbeitung", Text, ReadOnly},
                  {"InitialDir", "Gutachtenordner", Text, ReadOnly},
                  {"WordDatei", "Word-Dokument", Text, ReadOnly},
              }},
         }},
        {"TBS_Versicherungsnehmer",
         {
             {"Versicherungsnehmer",
              db::kReports,
              {
                  {"Anrede_VN", "Anrede"},
                  {"Vorname_Versicherungsnehmer_VN", "Vorname"},
                  {"Nachname_Versicherungsnehmer_VN", "Nachname"},
                  {"Firma_VN", "Firma"},
                  {"Strasse_Nr_Versicherungsnehmer", "Straße, Hausnr."},
                  {"Postleitzahl_Versicherungsnehmer", "PLZ"},
                  {"Ort_Versicherungsnehmer", "Ort"},
                  {"Telefonnummer_VN", "Telefon"},
                  {"EmailAdresse_VN", "E-Mail"},
              }},
         }},
        {"TBS_Unfalldaten",
         {
             {"Unfall",
              db::kReports,
              {
                  {"Ereignis_vom_Unfalltag", "Unfalltag", DateText},
                  {"Unfallort", "Unfallort"},
                  {"AKZ", "Polizeilisches Aktenzeichen"},
                  {"Anstossbereich", "Anstoßbereich"},
                  {"Unfallbeschreibung", "Unfallbeschreibung", Memo},
              }},
             {"Besichtigung",
              db::kReports,
              {
                  {"Besichtigungsdatum", "Besichtigungsdatum", DateText},
                  {"Besichtigungsort", "Besichtigungsort"},
                  {"Reparaturfirma", "Reparaturfirma"},
              }},
         }},
        {"TBS_Kalkulation",
         {
             {"Reparaturkosten",
              db::kReports,
              {
                  {"Reparaturkosten_Netto", "Reparaturkosten netto", Money},
                  {"Ust", "USt", Money},
                  {"Gesamtbetrag_Brutto", "Reparaturkosten brutto", Money},
                  {"Wertverbesserung_Netto", "Wertverbesserung netto", Money},
                  {"Wertverbesserung_Ust", "Wertverbesserung USt", Money},
                  {"Wertverbesserung_Brutto", "Wertverbesserung brutto", Money},
                  {"Reparaturkosten_Netto_korrigiert", "Reparaturkosten netto abzgl. WV", Money},
                  {"Ust_korrigiert", "USt abzgl. WV", Money},
                  {"Gesamtbetrag_Brutto_korrigiert", "Reparaturkosten brutto abzgl. WV", Money},
              }},
             {"Werte und Nebenkosten",
              db::kReports,
              {
                  {"Wertminderung", "Merkantile Wertminderung", Money},
                  {"Wiederbeschaffungswert", "Wiederbeschaffungswert", Money},
                  {"WB_RP_Dauer", "Dauer im Gutachten"},
                  {"Nutzungsausfallgruppe", "Nutzungsausfallgruppe"},
                  {"Mietwagengruppe", "Mietwagengruppe"},
                  {"Abschleppkosten", "Abschleppkosten"},
                  {"Unfallpauschale", "Unfallpauschale"},
                  {"An_Abmeldepauschale", "An-/Abmeldepauschale"},
                  {"Sonstige_Kosten_Betrag", "Sonstige Kosten"},
                  {"Sonstige_Kosten", "Sonstige Kosten, Art", Memo},
              }},
         }},
        {"TBS_Fahrzeugdaten",
         {
             {"Fahrzeug",
              db::kReports,
              {
                  {"Amtliches_Kennzeichen_AST", "Amtl. Kennzeichen"},
                  {"Hersteller", "Hersteller"},
                  {"Modell", "Modell"},
                  {"Typ", "Typ"},
                  {"Fahrzeugart", "Fahrzeugart"},
                  {"Fz_Ident_Nr", "Fahrzeug-Ident-Nr."},
                  {"KBA_Nummer", "KBA-Nummer"},
                  {"Erstzulassung", "Erstzulassung", DateText},
                  {"Letzte_Zulassung", "Letzte Zulassung", DateText},
                  {"Hubraum", "Hubraum (cm³)"},
                  {"Leistung_KW", "Leistung (kW)"},
                  {"Sitzplaetze", "Sitzplätze"},
                  {"Tueren", "Türen"},
              }},
             {"Laufleistung und Bereifung",
              db::kReports,
              {
                  {"Tachostand", "Tachostand"},
                  {"Tacho_Einheit", "Einheit"},
                  {"Entnahmeart_Tachostand", "Tachostand ermittelt durch"},
                  {"Naechste_HU", "Nächste HU"},
                  {"Naechste_AU", "Nächste AU"},
                  {"Vorbesitzer", "Vorbesitzer"},
                  {"Bereifung", "Bereifung"},
                  {"Reifenzustand", "Reifenzustand"},
                  {"Reifenprofil_vl", "Profil vorn links (mm)", Number},
                  {"Reifenprofil_vr", "Profil vorn rechts (mm)", Number},
                  {"Reifenprofil_hl", "Profil hinten links (mm)", Number},
                  {"Reifenprofil_hr", "Profil hinten rechts (mm)", Number},
                  {"Reifenprofil_rv", "Profil Reserverad"},
              }},
             {"Halter",
              db::kReports,
              {
                  {"Vorname_Halter", "Vorname"},
                  {"Nachname_Halter", "Nachname"},
                  {"Strasse_Halter", "Straße, Hausnr."},
                  {"Postleitzahl_Halter", "PLZ"},
                  {"Ort_Halter", "Ort"},
              }},
         }},
    };
}

// One entry per column, each with the place that shows or writes it. Together with makePages this
// is meant to account for every column of both tables.
QVector<ColumnElsewhere> makeElsewhere()
{
    QVector<ColumnElsewhere> list;
    // Expands one table, several columns and one reason into one row per column. The columns are
    // read as Latin-1 and the reason as UTF-8.
    auto add = [&list](const db::TableName& table, std::initializer_list<const char*> columns, const char* reason) {
        for (const char* c : columns)
            list.push_back({table, QString::fromLatin1(c), QString::fromUtf8(reason)});
    };
    // This is the only customers-table entry; every other entry names a report column.
    add(db::kCustomers, {"RecNo"}, "record number of the calculation import, kept by the program");
    add(db::kReports, {"Auftrag_vom"}, "page Auftraggeber");
    add(db::kReports,
        {"Anrede_AG", "Vorname_AG", "Nachname_AG", "Firma_AG", "Strasse_Nr_AG", "Postleitzahl_AG", "Ort_AG",
         "Telefonnummer_AG", "EmailAdresse_AG"},
        "page Auftraggeber");
    add(db::kReports,
        {"Anrede_RA", "Vorname_RA", "Nachname_RA", "Firma_RA", "Strasse_Nr_RA", "Postleitzahl_RA", "Ort_RA",
         "Telefonnummer_RA", "EmailAdresse_RA"},
        "page Rechtsanwalt");
    add(db::kReports,
        {"Amtliches_Kennzeichen_VN", "Versicherungsnummer", "Versicherung", "Tel_Versicherung", "Email_Versicherung",
         "Schadennummer", "Versicherungsfall"},
        "page Versicherung");
    add(db::kReports, {"Status"}, "status combo CB_Status on the report tab");
    add(db::kReports, {"Druckdatum"}, "invoice date: set when a case is made, kept by the invoice");
    add(db::kReports, {"Kalkulation", "DAT_SZF"}, "calculation text and raw export, written by the calculation import");
    add(db::kReports, {"Feld1"}, "work text of the document generators");
    add(db::kReports,
        {"Anrede_RG", "Vorname_RG", "Nachname_RG", "Firma_RG", "Strasse_Nr_RG", "Postleitzahl_RG", "Ort_RG",
         "Leistungen_RG"},
        "invoice address and services: the invoice");
    add(db::kReports, {"Allgemeinzustand", "Karosseriezustand", "Lackzustand", "Altschaden", "Vorschaden"},
        "page Zustand of Fahrzeugdaten");
    add(db::kReports, {"Totalschaden", "Reparaturfreigabe", "Fahrfaehig", "Beurteilung", "Verkehrssicherheit"},
        "page Beurteilung of Fahrzeugdaten");
    add(db::kReports,
        {"Reparaturdauer", "Wiederbeschaffungsdauer", "Nutzungsausfallentschaedigung_pro_Tag", "Gesamt_Nutzungsausfall"},
        "loss of use on page Kalkulation (calculation import)");
    add(db::kReports, {"Firma_StdVS"}, "tab Werkstatt");
    add(db::kReports,
        {"Restwert", "Restwert_Bieter1", "Restwert_Bieter2", "Restwert_Bieter3", "Restwert1", "Restwert2", "Restwert3",
         "Entsorgungskosten1", "Entsorgungskosten2", "Entsorgungskosten3"},
        "page Restwert");
    add(db::kReports, {"Rechnungsnummer", "Gebuehr_Netto", "Gebuehr_Steuer", "Gebuehr_Brutto", "Feld3", "Forderung"},
        "fee calculation");
    add(db::kReports,
        {"Forderung_zweifelhaft", "Zahlungseingang", "Datum_ZE", "Zahlunsstatus", "Bank_ID", "Bank_ZE", "Feld2",
         "ZE_ManCheck", "SV_Bezahlt"},
        "payments and bank bookings");
    add(db::kReports, {"SV_Anteil"}, "read by the outgoing-invoice exports only");
    add(db::kReports, {"Mahndatum1", "Mahndatum2", "Mahndatum3"}, "reminders");
    add(db::kReports, {"VermittlerID", "VermittlerForderung", "VermittlerZahlung", "VM_RngNr"}, "page Vermittler");
    return list;
}

}  // namespace

// A function-local static is initialised once, and that initialisation is thread-safe. Every later
// call returns the same vector, so callers may keep the reference.
const QVector<EntryPage>& ReportEntryPages()
{
    static const QVector<EntryPage> pages = makePages();
    return pages;
}

const QVector<ColumnElsewhere>& ColumnsElsewhere()
{
    // Same once-only construction as ReportEntryPages.
    static const QVector<ColumnElsewhere> list = makeElsewhere();
    return list;
}

// Maps each entry kind to the column kinds it may stand for. For example, a Money field on an
// Integer column gives false, and a DateText field accepts String or WideString just like Text.
bool EntryKindFits(EntryKind kind, db::FieldKind columnKind)
{
    using db::FieldKind;
    switch (kind) {
    case EntryKind::Text:
    case EntryKind::DateText:
        return columnKind == FieldKind::String || columnKind == FieldKind::WideString;
    case EntryKind::Memo:
        return columnKind == FieldKind::Memo;
    case EntryKind::Date:
        return columnKind == FieldKind::Date || columnKind == FieldKind::DateTime;
    case EntryKind::Money:
        return columnKind == FieldKind::Float || columnKind == FieldKind::Currency || columnKind == FieldKind::Bcd;
    case EntryKind::Number:
        return columnKind == FieldKind::Integer || columnKind == FieldKind::SmallInt
               || columnKind == FieldKind::AutoInc;
    case EntryKind::YesNo:
        return columnKind == FieldKind::Boolean;
    }
    // Every enumerator returns inside the switch, so this is reached only for a value outside the
    // enum.
    return false;
}

QString EntryRefusalCaption()
{
    // One caption for every refusal, so all entry errors look alike.
    return QStringLiteral("Eingabefehler");
}

namespace {

QString badDate(const QString& typed, const QString& forms)
{
    // The typed text is quoted exactly as given, untrimmed, and followed by the accepted forms.
    return QStringLiteral("Das Datum \"") + typed + QStringLiteral("\" ist ungültig. Bitte geben Sie es als ") + forms
           + QStringLiteral(" ein.");
}

}  // namespace

QString BadDateText(const QString& typed)
{
    return badDate(typed, QStringLiteral("TT.MM.JJ oder TT.MM.JJJJ"));
}

QString BadFullYearDateText(const QString& typed)
{
    return badDate(typed, QStringLiteral("TT.MM.JJJJ"));
}

QString BadAmountText(const QString& typed)
{
    return QStringLiteral("Der Betrag \"") + typed
           + QStringLiteral("\" ist ungültig. Bitte geben Sie ihn in Euro ein, z.B. 1.234,56.");
}

QString BadNumberText(const QString& typed)
{
    return QStringLiteral("Die Zahl \"") + typed + QStringLiteral("\" ist ungültig. Bitte geben Sie eine ganze Zahl ein.");
}

std::optional<QVariant> ReadEntryText(EntryKind kind, const QString& typed, const QDate& today, QString& refusal)
{
    // Text and memo fields keep the typed text unchanged, so an empty one stores an empty string,
    // not null.
    if (kind == EntryKind::Text || kind == EntryKind::Memo)
        return QVariant(typed);
    // Only the exact text "True" counts as checked; anything else, empty text included, stores
    // false.
    if (kind == EntryKind::YesNo)
        return QVariant(typed == u"True");
    // For the remaining kinds, empty or all-whitespace text means no value (a null QVariant), not
    // a refusal.
    if (typed.trimmed().isEmpty())
        return QVariant();
    switch (kind) {
    case EntryKind::Date:
    case EntryKind::DateText:
        // Date stores a QDate, while DateText stores the date reformatted to kDateForm. Both
        // refuse with the message that names two- and four-digit years.
        if (const std::optional<QDate> date = core::ParseGermanDate(typed, today))
            return kind == EntryKind::Date ? QVariant(*date) : QVariant(date->toString(kDateForm));
        refusal = BadDateText(typed);
        return std::nullopt;
    case EntryKind::Money:
        if (const std::optional<core::Money> amount = core::ParseMoneyText(typed))
            return QVariant(amount->toDouble());
        refusal = BadAmountText(typed);
        return std::nullopt;
    case EntryKind::Number: {
        bool ok = false;
        // Surrounding spaces are trimmed before conversion. "1.000", "12,5" or a value beyond the
        // qlonglong range leave ok false and are refused.
        const qlonglong number = typed.trimmed().toLongLong(&ok);
        if (ok)
            return QVariant(number);
        refusal = BadNumberText(typed);
        return std::nullopt;
    }
    // All enumerators are handled above; any other value keeps the text as typed.
    default:
        return QVariant(typed);
    }
}

QString EntryText(EntryKind kind, const QVariant& stored)
{
    // Null shows as empty whatever the kind.
    if (stored.isNull())
        return {};
    // Date values are formatted before the kind is checked, so a date shows as a date in any
    // field. A QDateTime loses its time: 1 February 2024 13:00 shows "01.02.2024".
    switch (stored.typeId()) {
    case QMetaType::QDate:
        return stored.toDate().toString(kDateForm);
    case QMetaType::QDateTime:
        return stored.toDateTime().date().toString(kDateForm);
    default:
        break;
    }
    if (kind == EntryKind::Money) {
        bool ok = false;
        // A stored text that is not numeric leaves ok false and is shown through toString.
        const double amount = stored.toDouble(&ok);
        // A stored amount beyond money's range is shown as it stands.
        if (ok && core::Money::fits(amount))
            return core::Money::fromDouble(amount).toText();
    }
    // Also reached by Money values that failed the checks above, and by every non-date value of
    // the other kinds.
    return stored.toString();
}

}  // namespace zav::casefile
