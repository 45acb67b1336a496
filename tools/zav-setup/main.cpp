// zav-setup [--demo] BASEDIR BRANCH [YEAR]: creates a new database folder with
// fresh databases and their configuration, and the program's data folders;
// --demo adds the demo's sample rows (run.sh's demo folder).
#include "platform/db/database.h"
#include "core/setup.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    const bool demo = args.size() > 1 && args[1] == QStringLiteral("--demo");
    if (demo)
        args.removeAt(1);
    if (args.size() < 3 || args.size() > 4) {
        err << "Aufruf: zav-setup [--demo] BASISORDNER FILIALE [JAHR]\n";
        return 2;
    }
    try {
        const QString dbDir =
            zav::core::CreateDatabaseFolder(args[1], args[2], args.size() == 4 ? args[3] : QString(),
                                            demo ? zav::core::SeedRows::Demo : zav::core::SeedRows::Standard);
        QTextStream(stdout) << "Datenbankordner angelegt: " << dbDir << "\n";
        return 0;
    } catch (const zav::Error& e) {
        err << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}
