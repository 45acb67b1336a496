#include "shutdown.h"

#include "core/session.h"
#include "platform/db/table.h"

namespace zav::app {

using namespace zav::core;

using zav::db::Table;

namespace {

const db::TableName* const kEditedTables[] = {&db::kReports, &db::kCustomers};

}  // namespace

void SavePendingEdits(Session& session)
{
    if (!session.isConnected())
        return;
    for (const db::TableName* name : kEditedTables) {
        Table& table = session.table(*name);
        if (!table.isOpen())
            continue;
        switch (table.state()) {
        case Table::State::Edit:
        case Table::State::Insert:
            // A new row the user typed into is kept like a changed one; an
            // untouched new row is no row anyone meant to create.
            if (table.isModified())
                table.post();
            else
                table.cancel();
            break;
        case Table::State::Browse:
        case Table::State::Inactive:
            break;
        }
    }
}

void DiscardPendingEdits(Session& session) noexcept
{
    if (!session.isConnected())
        return;
    for (const db::TableName* name : kEditedTables) {
        try {
            Table& table = session.table(*name);
            if (table.isOpen() && table.state() != Table::State::Browse)
                table.cancel();
        } catch (...) {
            // Closing goes on; the edit is given up either way.
        }
    }
}

}  // namespace zav::app
