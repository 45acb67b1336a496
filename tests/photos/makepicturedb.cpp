// A workstation whose newest picture database is missing at its start, for the
// tests of two workstations making it at the same time:
//   photos_makepicturedb <ga.mdb> offer
//     connects (refused: the picture database is missing), prints "ready",
//     waits for a line on standard input, then answers Yes to the offer of an
//     empty one, connects again and prints "connected <picture database>";
//   photos_makepicturedb <ga.mdb> copies <file> <n>
//     prints "ready", waits, then copies <file> to race0.mdb ... race<n-1>.mdb
//     beside ga.mdb, none replaced, printing "made" or "there" for each (the
//     way the picture database is made, with a file large enough that the
//     two workstations copy at the same time).
#include "photos/picturedb.h"
#include "platform/shell/shell.h"
#include "support/helperprogram.h"

#include <QDir>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool offer = args.size() == 3 && args[2] == u"offer";
    const bool copies = args.size() == 5 && args[2] == u"copies";
    if (!offer && !copies) {
        std::cerr << "usage: photos_makepicturedb <ga.mdb> offer | copies <file> <n>\n";
        return 2;
    }
    try {
        zav::test::HelperDialogs dialogs;
        dialogs.answer = [](const QString& text) -> std::optional<zav::ui::Answer> {
            if (text.startsWith(QStringLiteral("Die Bilddatenbank ")) && text.endsWith(QStringLiteral("anlegen ?")))
                return zav::ui::Answer::Yes;
            return std::nullopt;
        };
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        session.SetDatabaseFolder(QFileInfo(args[1]).absolutePath());
        QString missing;
        if (offer) {
            try {
                session.ConnectDatabase(zav::core::Session::Refused::Throw);
            } catch (const zav::core::MissingPictureDatabase& e) {
                missing = e.file();
            }
            if (missing.isEmpty())
                throw std::runtime_error("the picture database is not missing");
        }
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        if (offer) {
            if (!zav::photos::OfferEmptyPictureDatabase(session, missing))
                throw std::runtime_error("no picture database made");
            session.ConnectDatabase(zav::core::Session::Refused::Throw);
            std::cout << "connected " << session.pictureDatabase().toStdString() << std::endl;
        } else {
            const QDir dbDir(session.DbDir);
            for (int i = 0; i < args[4].toInt(); ++i) {
                const zav::shell::NewFileResult result =
                    zav::shell::copyToNewFile(args[3], dbDir.filePath(QStringLiteral("race%1.mdb").arg(i)));
                if (result.outcome == zav::shell::NewFile::Failed)
                    throw std::runtime_error(result.error.toStdString());
                std::cout << (result.outcome == zav::shell::NewFile::Made ? "made" : "there") << '\n';
            }
        }
        std::cout.flush();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const zav::ui::SessionExit& e) {
        std::cerr << "program ended with " << e.code() << '\n';
        return 1;
    }
    return 0;
}
