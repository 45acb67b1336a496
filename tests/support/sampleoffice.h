#pragma once

// The demo's sample office (company data, footer cells, mail accounts) put into
// a branch database that the standard set-up made with these rows empty, for
// tests whose documents, mails and window name an office.

#include "platform/db/database.h"
#include "platform/db/schema.h"

#include <QFile>
#include <QString>

#include <stdexcept>

namespace zav::test {

inline void AddSampleOffice(db::Database& db)
{
    QFile script(QStringLiteral(":/seed/demo/10-office.sql"));
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error("the demo's office rows are missing");
    db::runSqlScript(db, QString::fromUtf8(script.readAll()));
}

inline void AddSampleOffice(const QString& mainDb)
{
    db::Database db(mainDb);
    AddSampleOffice(db);
}

}  // namespace zav::test
