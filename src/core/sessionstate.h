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
