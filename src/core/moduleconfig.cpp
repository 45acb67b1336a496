/*
 * Holds the fixed page lists of the two page controls and the optional check boxes, and converts
 * between flag texts of "0" and "1" and the `System` entries they are kept in. ReadTabFlags
 * decodes a stored X5 or X6 entry, TabShown reads one flag by list index, and
 * ComputePageVisibility walks MainModulePages and ReportModulePages with those flags before
 * applying the user's restriction and the administrator lock. SessionPageVisibility feeds it from
 * a Session's system table, user level and lock, while the save functions write through
 * SetSystemEntry.
 */
#include "moduleconfig.h"

#include "core/session.h"
#include "core/systemstore.h"

namespace zav::core {

// The list order is the flag order of X5, so inserting or moving an entry shifts which stored flag
// belongs to every later page. The static list is built on the first call and returned by
// reference.
const QVector<ModulePage>& MainModulePages()
{
    static const QVector<ModulePage> pages = {
        {QStringLiteral("TBS_Kundenliste"), QStringLiteral("Kundenliste")},
        {QStringLiteral("TBS_Gutachten"), QStringLiteral("Gutachten")},
        {QStringLiteral("TBS_Mahnungen"), QStringLiteral("Mahnungen")},
        {QStringLiteral("TBS_Texte"), QStringLiteral("Texte")},
        {QStringLiteral("TBS_Rechnungspruefung"), QStringLiteral("Rechnungsprüfung")},
        {QStringLiteral("TBS_Konfiguration"), QStringLiteral("Konfiguration")},
        {QStringLiteral("TBS_Rechnungen"), QStringLiteral("Rechnungen")},
        {QStringLiteral("TBS_Test"), QStringLiteral("Test")},
        {QStringLiteral("TBS_Werkstatt"), QStringLiteral("Werkstatt")},
        {QStringLiteral("HelpPage"), QStringLiteral("Verlauf")},
        {QStringLiteral("TBS_Verwaltung"), QStringLiteral("Verwaltung")},
        {QStringLiteral("TBS_Admin"), QStringLiteral("Admin")},
        {QStringLiteral("TBS_Tools"), QStringLiteral("Tools")},
    };
    return pages;
}

// Same rule for X6: position k of the stored flags belongs to entry k of these sixteen pages, so
// the order must not change without the stored flags changing too.
const QVector<ModulePage>& ReportModulePages()
{
    static const QVector<ModulePage> pages = {
        {QStringLiteral("TBS_Kunde"), QStringLiteral("Kunde")},
        {QStringLiteral("TBS_Auftraggeber"), QStringLiteral("Auftraggeber")},
        {QStringLiteral("TBS_Versicherungsnehmer"), QStringLiteral("Versicherungsnehmer")},
        {QStringLiteral("TBS_Versicherung"), QStringLiteral("Versicherung")},
        {QStringLiteral("TBS_Unfalldaten"), QStringLiteral("Unfalldaten")},
        {QStringLiteral("TBS_Kalkulation"), QStringLiteral("Kalkulation")},
        {QStringLiteral("TBS_Fahrzeugdaten"), QStringLiteral("Fahrzeugdaten")},
        {QStringLiteral("TBS_Regulierungsverlauf"), QStringLiteral("Status")},
        {QStringLiteral("TBS_Rechtsanwalt"), QStringLiteral("Rechtsanwalt")},
        {QStringLiteral("TBS_Fahrzeugbilder"), QStringLiteral("Fahrzeugbilder")},
        {QStringLiteral("TBS_Rechnung"), QStringLiteral("Rechnung")},
        {QStringLiteral("TBS_Vermittler"), QStringLiteral("Vermittler")},
        {QStringLiteral("Email"), QStringLiteral("Email")},
        {QStringLiteral("TBS_Restwertanfrage"), QStringLiteral("Restwert")},
        {QStringLiteral("TBS_RepBestaetigung"), QStringLiteral("Rep.-Best.")},
        {QStringLiteral("TBS_Archiv"), QStringLiteral("GA Dokumente")},
    };
    return pages;
}

// Unknown keys get a function-local empty list by reference, so callers can iterate the result
// without a check. The comparison is exact: "x5" gets the empty list.
const QVector<ModulePage>& ModulePagesOf(const QString& key)
{
    static const QVector<ModulePage> none;
    if (key == u"X5")
        return MainModulePages();
    if (key == u"X6")
        return ReportModulePages();
    return none;
}

const QStringList& OptionalButtonBoxes()
{
    static const QStringList boxes = {QStringLiteral("EN_CB_CTR2"), QStringLiteral("EN_CB_CTR1"),
                                      QStringLiteral("EN_CB_CTR3"), QStringLiteral("EN_CB_CTR4")};
    return boxes;
}

// The flags go through toLatin1 first, so only Latin-1 characters survive; each then becomes eight
// characters before Scramble.
QString EncodeTabFlags(const QString& flags)
{
    return Scramble(QString::fromLatin1(BytesToBitString(flags.toLatin1())));
}

QString DecodeTabFlags(const QString& stored)
{
    // The stored characters are the bits themselves: the complement turns each
    // inverted bit of BytesToBitString back, so reading without swap suffices.
    return QString::fromLatin1(BitStringToBytes(false, ToWindows1252(stored)));
}

// Example: "1011" is valid; "" and "10x1" are not, and TabShown then shows every page.
bool TabFlagsValid(const QString& flags)
{
    if (flags.isEmpty())
        return false;
    for (const QChar c : flags) {
        if (c != u'0' && c != u'1')
            return false;
    }
    return true;
}

// Example with flags "101": position 0 shows, 1 is hidden, and 3 and -1 are hidden because they
// lie outside the flags.
bool TabShown(const QString& flags, int position)
{
    if (!TabFlagsValid(flags))
        return true;
    return position >= 0 && position < flags.size() && flags.at(position) == u'1';
}

// X20 and any other key return an empty text without reading, which TabShown treats as "show every
// page".
QString ReadTabFlags(db::Table& uni, const QString& key)
{
    if (key != u"X5" && key != u"X6")
        return {};
    return DecodeTabFlags(GetSystemText(uni, SystemKey(key), QStringLiteral("WertText")));
}

// Unlike ReadTabFlags, the key is not checked here. The flags become bit characters through
// BytesToBitString and go to SetSystemEntry with Typ kModuleGroup and the WertText column; its
// result is returned unchanged.
QString SaveTabFlags(db::Table& uni, const QString& key, const QString& flags)
{
    return SetSystemEntry(uni, key, kModuleGroup, QString::fromLatin1(BytesToBitString(flags.toLatin1())), true,
                          WertTextColumn);
}

QString ReadButtonFlags(db::Table& uni)
{
    return Scramble(GetSystemText(uni, SystemKey(QStringLiteral("X20")), QStringLiteral("WertText")));
}

// The flags are handed to SetSystemEntry as given, with no conversion in this function.
QString SaveButtonFlags(db::Table& uni, const QString& flags)
{
    return SetSystemEntry(uni, QStringLiteral("X20"), kModuleGroup, flags, true, WertTextColumn);
}

// Both %1 take the key and %2 takes kModuleGroup, so "X5" yields "... keinen System-Eintrag X5 mit
// dem Typ System3."
QString FlagsNotSavedText(const QString& key)
{
    return QStringLiteral("Die Einstellung %1 wurde nicht gespeichert: es gibt keinen System-Eintrag %1 mit dem "
                          "Typ %2.")
        .arg(key, kModuleGroup);
}

// ticked.value defaults to true, so a page missing from the hash counts as ticked. Example: pages
// A, B, C with ticked {B: false} give "101".
QString TabFlagsFromChecks(const QVector<ModulePage>& pages, const QHash<QString, bool>& ticked)
{
    QString flags;
    for (const ModulePage& page : pages)
        flags += ticked.value(page.name, true) ? u'1' : u'0';
    return flags;
}

PageVisibility ComputePageVisibility(const QString& mainFlags, const QString& reportFlags, bool restricted,
                                     bool adminUnlocked)
{
    static const QStringList restrictedPages = {
        QStringLiteral("TBS_Rechnungspruefung"), QStringLiteral("TBS_Rechnungen"),
        QStringLiteral("TBS_RepBestaetigung"),   QStringLiteral("TBS_Archiv"),
        QStringLiteral("TBS_Verwaltung"),
    };
    // Pages of the developer test tab; its control is not a module control.
    static const QStringList restrictedSubPages = {QStringLiteral("TBS_Zahlungsstatus"), QStringLiteral("TBS_Notizen")};
    static const QStringList restrictedControls = {QStringLiteral("CallMsWord"), QStringLiteral("Druck"),
                                                   QStringLiteral("BT_Menu_Activation"),
                                                   QStringLiteral("BT_Menu_DeActivation")};

    PageVisibility visibility;
    auto addPages = [&](const QVector<ModulePage>& pages, const QString& flags) {
        for (qsizetype k = 0; k < pages.size(); ++k) {
            const QString& name = pages[k].name;
            // Example: for a restricted user whose flag for TBS_Rechnungen is "1", TabShown is
            // true but the page is in restrictedPages, so it is hidden.
            bool shown = TabShown(flags, int(k)) && !(restricted && restrictedPages.contains(name));
            // Overrides both the flag and the restriction: the admin page follows adminUnlocked
            // alone, even for a restricted user or a "0" flag.
            if (name == kAdminPage)
                shown = adminUnlocked;
            visibility.pages.insert(name, shown);
        }
    };
    addPages(MainModulePages(), mainFlags);
    addPages(ReportModulePages(), reportFlags);
    // These two pages and the four controls ignore the module flags and depend on the restriction
    // alone.
    for (const QString& name : restrictedSubPages)
        visibility.pages.insert(name, !restricted);
    for (const QString& name : restrictedControls)
        visibility.controls.insert(name, !restricted);
    return visibility;
}

PageVisibility SessionPageVisibility(Session& session)
{
    db::Table& uni = session.system();
    // A level below kRestrictedLevelLimit counts as restricted, so 499 is restricted and 500 is
    // not.
    return ComputePageVisibility(ReadTabFlags(uni, QStringLiteral("X5")), ReadTabFlags(uni, QStringLiteral("X6")),
                                 session.CurrentUserLevel < kRestrictedLevelLimit, session.access.AdminUnlocked);
}

}  // namespace zav::core
