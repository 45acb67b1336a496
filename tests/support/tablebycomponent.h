#pragma once

#include "platform/db/tablenames.h"

#include <QString>

#include <stdexcept>

namespace zav::test {

// The declared table whose session component is named `component`, for tests
// that list tables as data. Throws std::invalid_argument for an unknown name.
inline const db::TableName& TableByComponent(const QString& component)
{
    for (const db::TableName* name : db::kAllTables) {
        if (name->component() == component)
            return *name;
    }
    throw std::invalid_argument("no declared table has the component " + component.toStdString());
}

}  // namespace zav::test
