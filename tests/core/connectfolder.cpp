// Connects to a database folder when told to, for the test of two programs
// starting at once on a folder of an older version:
//   core_connectfolder <path of ga.mdb>
// Prints "ready", waits for a line on standard input, connects (taking the
// upgrade notice) and prints "connected".
#include "core/databaseupgrade.h"
#include "support/helperprogram.h"

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 1, "core_connectfolder <ga.mdb>",
        [](zav::core::Session& session, zav::test::HelperDialogs& dialogs, const QStringList&) {
            dialogs.answer = [](const QString& text) -> std::optional<zav::ui::Answer> {
                if (text.startsWith(QStringLiteral("Die Datenbanken im Ordner ")))
                    return zav::ui::Answer::Ok;
                return std::nullopt;
            };
            session.ConnectDatabase();
            std::cout << "connected\n";
        },
        /*connectFirst=*/false);
}
