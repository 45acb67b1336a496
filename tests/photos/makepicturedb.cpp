// A workstation whose newest picture database is missing at its start, for the
// tests of two workstations making it at the same time:
//   photos_makepicturedb <ga.mdb> offer
//     prints "ready", waits for a line on standard input, then connects
//     (refused: the picture database is missing), answers Yes to the offer of
//     an empty one, connects again and prints "connected <picture database>";
//   photos_makepicturedb <ga.mdb> copies <file> <n>
//     prints "ready", waits, then copies <file> to race0.mdb ... race<n-1>.mdb
//     beside ga.mdb, none replaced, printing "made" or "there" for each (the
//     way the picture database is made, with a file large enough that the
//     two workstations copy at the same time).
#include "photos/picturedb.h"
#include "platform/shell/shell.h"
#include "support/helperprogram.h"

#include <QDir>

namespace {

void makeMissingPictureDatabase(zav::core::Session& session, zav::test::HelperDialogs& dialogs)
{
    dialogs.answer = [](const QString& text) -> std::optional<zav::ui::Answer> {
        if (text.startsWith(QStringLiteral("Die Bilddatenbank ")) && text.endsWith(QStringLiteral("anlegen ?")))
            return zav::ui::Answer::Yes;
        return std::nullopt;
    };
    try {
        session.ConnectDatabase(zav::core::Session::Refused::Throw);
    } catch (const zav::core::MissingPictureDatabase& e) {
        // The other workstation may have made it already: then there is no question.
        if (!zav::photos::OfferEmptyPictureDatabase(session, e.file()))
            throw std::runtime_error("no picture database made");
        session.ConnectDatabase(zav::core::Session::Refused::Throw);
    }
    std::cout << "connected " << session.pictureDatabase().toStdString() << std::endl;
}

void copyToNewFiles(const QString& dbDir, const QString& source, int count)
{
    for (int i = 0; i < count; ++i) {
        const zav::shell::NewFileResult result =
            zav::shell::copyToNewFile(source, QDir(dbDir).filePath(QStringLiteral("race%1.mdb").arg(i)));
        if (result.outcome == zav::shell::NewFile::Failed)
            throw std::runtime_error(result.error.toStdString());
        std::cout << (result.outcome == zav::shell::NewFile::Made ? "made" : "there") << '\n';
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Two arguments for "offer", four for "copies".
    const int arguments = argc - 1 == 4 ? 4 : 2;
    return zav::test::RunHelperProgram(
        argc, argv, arguments, "photos_makepicturedb <ga.mdb> offer | copies <file> <n>",
        [](zav::core::Session& session, zav::test::HelperDialogs& dialogs, const QStringList& args) {
            if (args[2] == u"offer")
                makeMissingPictureDatabase(session, dialogs);
            else if (args[2] == u"copies")
                copyToNewFiles(session.DbDir, args[3], args[4].toInt());
            else
                throw std::runtime_error("unknown work " + args[2].toStdString());
        },
        /*connectFirst=*/false);
}
