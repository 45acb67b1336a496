/*
 * Maps the coded report status to its display text and names the report-row columns that other
 * code reads and writes as groups. Each address party has a fixed nine-slot column table indexed
 * by AddressField, with nullptr for parts the party lacks. PartyColumn reads one slot and
 * PartyColumns collects the non-null ones. The status texts and party tables are function-local
 * statics, built once on first use. The other group functions build a new list on every call.
 */
#include "reportrecord.h"

#include <array>

namespace zav::casefile {

namespace {

// Index i holds the text of status value i, so the order here is the stored coding. The array has
// ReportStatusCount slots. If the count were raised without a text being added here, that value
// would get an empty QString, because std::array value-initialises missing elements.
const std::array<QString, ReportStatusCount>& statusTexts()
{
    static const std::array<QString, ReportStatusCount> texts = {
        QStringLiteral("unbearbeitet"),
        QStringLiteral("In Bearbeitung"),
        QStringLiteral("warten"),
        QStringLiteral("nicht versendet"),
        QStringLiteral("versendet an Kunden"),
        QStringLiteral("Kundenfreigabe"),
        QStringLiteral("versendet an Anwalt"),
        QStringLiteral("versendet an Versicherung"),
        QStringLiteral("Regulierung offen"),
        QStringLiteral("Regulierung abgeschlossen"),
        QStringLiteral("Gutachten teilweise bezahlt"),
        QStringLiteral("Gutachten bezahlt"),
        QStringLiteral("Haftung abgelehnt"),
        QStringLiteral("Forderung prüfen"),
        QStringLiteral("Post. Mahnung einleiten"),
        QStringLiteral("Klageeinrechung durch Kunden"),
        QStringLiteral("Kundenklage erfolgreich"),
        QStringLiteral("Kundenklage nicht erfolgreich"),
        QStringLiteral("Einschaltung Rechtsanwalt prüfen"),
        QStringLiteral("Reparaturbestätigung erstellen"),
        QStringLiteral("Sonstige Maßnahmen prüfen "),
        QStringLiteral("Warten auf Rückmeldung"),
    };
    return texts;
}

// There are nine slots, one per AddressField enumerator. Each party table below must keep the
// enumerators' order, because PartyColumn indexes by the enumerator's value.
constexpr int kAddressFields = 9;
using AddressColumns = std::array<const char*, kAddressFields>;

// In the order of AddressField; nullptr where the party has no such column.
const AddressColumns& addressColumns(Party party)
{
    static const AddressColumns claimant = {
        "Anrede_Anspruchsteller_AST", "Vorname_Anspruchsteller_AST", "Nachname_Anspruchsteller_AST",
        "Firma_AST", "Strasse_AST", "Postleitzahl_AST", "Ort_AST", "Telefonnummer_AST", "Email_AST"};
    static const AddressColumns client = {
        "Anrede_AG", "Vorname_AG", "Nachname_AG", "Firma_AG", "Strasse_Nr_AG", "Postleitzahl_AG", "Ort_AG",
        "Telefonnummer_AG", "EmailAdresse_AG"};
    static const AddressColumns policyholder = {
        "Anrede_VN", "Vorname_Versicherungsnehmer_VN", "Nachname_Versicherungsnehmer_VN", "Firma_VN",
        "Strasse_Nr_Versicherungsnehmer", "Postleitzahl_Versicherungsnehmer", "Ort_Versicherungsnehmer",
        "Telefonnummer_VN", "EmailAdresse_VN"};
    static const AddressColumns lawyer = {
        "Anrede_RA", "Vorname_RA", "Nachname_RA", "Firma_RA", "Strasse_Nr_RA", "Postleitzahl_RA", "Ort_RA",
        "Telefonnummer_RA", "EmailAdresse_RA"};
    static const AddressColumns invoice = {
        "Anrede_RG", "Vorname_RG", "Nachname_RG", "Firma_RG", "Strasse_Nr_RG", "Postleitzahl_RG", "Ort_RG",
        nullptr, nullptr};
    static const AddressColumns keeper = {
        nullptr, "Vorname_Halter", "Nachname_Halter", nullptr, "Strasse_Halter", "Postleitzahl_Halter",
        "Ort_Halter", nullptr, nullptr};
    switch (party) {
    case Party::Claimant:
        return claimant;
    case Party::Client:
        return client;
    case Party::Policyholder:
        return policyholder;
    case Party::Lawyer:
        return lawyer;
    case Party::InvoiceAddress:
        return invoice;
    case Party::Keeper:
        // Keeper, and any value outside the listed cases, leaves the switch and gets the keeper
        // table, so a table is always returned.
        break;
    }
    return keeper;
}

// Turns Latin-1 column literals into a QStringList, reserving the full size first.
QStringList names(std::initializer_list<const char*> columns)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(columns.size()));
    for (const char* c : columns)
        list << QString::fromLatin1(c);
    return list;
}

}  // namespace

QString ReportStatusText(int value)
{
    // Out-of-range codes such as -1 or 22 give an empty text instead of reading past the array.
    if (value < 0 || value >= ReportStatusCount)
        return {};
    return statusTexts()[static_cast<size_t>(value)];
}

QStringList ReportStatusItems()
{
    QStringList items;
    items.reserve(ReportStatusCount);
    // The items are built in value order from 0, so item i is status i: value 3 gives "3=nicht
    // versendet".
    for (int i = 0; i < ReportStatusCount; ++i)
        items << QString::number(i) + u'=' + ReportStatusText(i);
    return items;
}

QString PartyColumn(Party party, AddressField field)
{
    // Indexes the party's table by the enumerator. Policyholder with Email reads slot 8,
    // "EmailAdresse_VN". InvoiceAddress with Telefon reads slot 7, which is nullptr, so the result
    // is an empty QString.
    const char* column = addressColumns(party)[static_cast<size_t>(field)];
    return column ? QString::fromLatin1(column) : QString();
}

QStringList PartyColumns(Party party)
{
    QStringList list;
    // Skips the nullptr slots, so Keeper yields five names and InvoiceAddress seven, in
    // AddressField order.
    for (const char* column : addressColumns(party))
        if (column)
            list << QString::fromLatin1(column);
    return list;
}

QStringList NewCustomerColumns()
{
    return names({"Anrede_Anspruchsteller_AST", "Titel_Anspruchsteller_AST", "Vorname_Anspruchsteller_AST",
                  "Nachname_Anspruchsteller_AST", "Strasse_AST", "Postleitzahl_AST", "Ort_AST",
                  "Telefonnummer_AST"});
}

const QVector<std::pair<QString, QString>>& ClientFromCustomerColumns()
{
    // Holds seven pairs in their own order, not in AddressField order. Telephone and email have no
    // pair here.
    static const QVector<std::pair<QString, QString>> columns = {
        {QStringLiteral("Firma_AG"), QStringLiteral("Firma_AST")},
        {QStringLiteral("Vorname_AG"), QStringLiteral("Vorname_Anspruchsteller_AST")},
        {QStringLiteral("Nachname_AG"), QStringLiteral("Nachname_Anspruchsteller_AST")},
        {QStringLiteral("Strasse_Nr_AG"), QStringLiteral("Strasse_AST")},
        {QStringLiteral("Ort_AG"), QStringLiteral("Ort_AST")},
        {QStringLiteral("Postleitzahl_AG"), QStringLiteral("Postleitzahl_AST")},
        {QStringLiteral("Anrede_AG"), QStringLiteral("Anrede_Anspruchsteller_AST")},
    };
    return columns;
}

QStringList FeeColumns()
{
    return names({"Gebuehr_Netto", "Gebuehr_Steuer", "Gebuehr_Brutto", "Feld3", "Forderung"});
}

QStringList PaymentColumns()
{
    return names({"Status", "Forderung", "Zahlungseingang", "Datum_ZE", "Zahlunsstatus", "Bank_ID", "Bank_ZE",
                  "Feld2", "ZE_ManCheck"});
}

QStringList ReminderColumns()
{
    return names({"Mahndatum1", "Mahndatum2", "Mahndatum3"});
}

QStringList AssessmentColumns()
{
    return names({"Reifenprofil_vl", "Reifenprofil_vr", "Reifenprofil_hl", "Reifenprofil_hr", "Allgemeinzustand",
                  "Karosseriezustand", "Lackzustand", "Altschaden", "Vorschaden", "Totalschaden",
                  "Reparaturfreigabe", "Fahrfaehig", "Beurteilung", "Verkehrssicherheit", "WB_RP_Dauer",
                  "Gesamt_Nutzungsausfall"});
}

QStringList BidderColumns()
{
    return names({"Restwert_Bieter1", "Restwert_Bieter2", "Restwert_Bieter3"});
}

QStringList DocumentColumns()
{
    return names({"WordDatei", "Feld1"});
}

}  // namespace zav::casefile
