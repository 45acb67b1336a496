#pragma once

// Another account of the office, racing a program that changes a file's mode
// by its name: a test program that compiles support/linkrace.cpp gets its own
// chmod and fchmodat, which take the C library's place for the libraries it
// links too. Armed, each such call on an entry of the watched folder first
// renames a symbolic link to a file outside onto the name, as the other
// account would between the program's check and its change; then the call
// itself runs, chmod as the kernel's (which follows the link), fchmodat as
// the C library's with the caller's flags.

#include <QString>

namespace zav::test {

// Every change of mode by name in `folder` from now on meets a link to
// `outside`; an empty `folder` disarms.
void RaceLinkOnto(const QString& folder, const QString& outside);

// How many calls met a link since the race was armed.
int LinkRaces();

}  // namespace zav::test
