#pragma once

class QCoreApplication;

namespace zav::app {

// The program speaks German whatever the desktop's language: decimal comma,
// dd.MM.yyyy, and Qt's own buttons ("Ja", "Nein", "Abbrechen"). The window
// tools call it too, so that they draw what an office sees.
void UseGermanLanguage(QCoreApplication& app);

}  // namespace zav::app
