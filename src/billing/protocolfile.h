#pragma once

// The protocol files of the bank chain: rewritten at every run, in the
// database folder (never the current directory), one line each with CR LF,
// UTF-8, values neither quoted nor escaped.

#include <QString>
#include <QStringList>

namespace zav::core {
class Session;
}

namespace zav::billing {

// Writes `lines` into the file `name` of the session's database folder. A file
// that cannot be written is named in a message; the work it reports stays done.
void WriteBankProtocol(core::Session& session, const QString& name, const QStringList& lines);

}  // namespace zav::billing
