#pragma once

// Two instances of a helper program working on one database at once, for the
// tests of what two workstations may do together (numbers, imports). The
// helper prints "ready" once connected, waits for a line on standard input,
// then works and prints its results one per line.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zav::test {

// Starts `program` twice with `arguments`, lets both go together once both
// are ready, and returns the lines each printed, first program first. A
// program that fails to start, to get ready or to end with code 0 fails the
// test (with its error output), and the result is then empty.
QList<QList<QByteArray>> RunTwoAtOnce(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

}  // namespace zav::test
