#pragma once

// The run-time state each subsystem keeps in the Session, one struct per
// subsystem, so that the Session grows by a member, not by fields.

#include <QHash>
#include <QString>
#include <QStringList>

namespace zav::secrets {
class SecretStore;
}

namespace zav::core {

// Documents: the categories of the Word configuration and photo archive.
struct DocumentState {
    QStringList DocumentCategories;
    QString WordUpdateFlags;  // one '0'/'1' per entry of DocumentCategories
    // The steps of the Word generators ticked on the administration page:
    // photo pages ("Bilder", `CB_PicImport`) and the calculation text
    // ("Kalkulation", `CB_CalcImport`). A generator unticks the photo step
    // where a template has no place for photos.
    bool PicImport = false;
    bool CalcImport = false;
    // "neues Dok." (`CB_CreateNewDoc`): the report generator forgets the
    // report's document file and makes a new one.
    bool CreateNewDoc = false;
    // The template choice of the customer list: "Auto-Vorlage"
    // (`CB_Auto_Vorlage`) and the user template's label chosen in `ComboBox1`.
    bool AutoTemplate = true;
    QString ChosenTemplateLabel;
};

// The quick search of the grids.
struct SearchState {
    QString QuickSearchColumn;  // the column the quick search filters on
};

// The administrator lock.
struct AccessState {
    bool AdminUnlocked = false;  // the right password was typed since the last lock
};

// The SMTP passwords: where they are kept, and those kept for this run only
// because no secret service answered.
struct SecretState {
    secrets::SecretStore* store = nullptr;  // null: no secret service
    QHash<QString, QString> runOnly;        // key -> password, never written anywhere
    bool unavailableSaid = false;           // the user was told once
};

// Billing: what the administration has switched on for the invoice page.
struct BillingState {
    // The administration's box "BT_Payed" is ticked: the cash payment may be booked.
    bool CashPaymentEnabled = false;
};

// What the developer page shows.
struct DeveloperState {
    // The field names of the last CopyMatchingFields source (the scratch list `ListBoxDummy`).
    QStringList ListBoxDummy;
};

}  // namespace zav::core
