#pragma once

#include <QString>

namespace zav::smtp {

// True for a plain address "local@domain" that may go into an SMTP envelope
// and a header as it is: no control characters, blanks, angle brackets,
// quotes, commas or semicolons; a local part of the usual characters without
// leading, trailing or doubled dots; a domain of at least two labels of
// letters, digits and hyphens (letters beyond ASCII allowed) with a top-level
// label of at least two characters. Quoted local parts and address literals
// are refused.
bool IsPlainMailAddress(const QString& address);

// The address with every control character shown as "?", for messages.
QString PrintableAddress(const QString& address);

}  // namespace zav::smtp
