// A program of a user account on a shared base: connects a session to the
// base of the given ga.mdb (and so holds its lock), prints "ready", and when
// a line comes on standard input does its work:
//   app_accountbase <ga.mdb> open          opens every picture database of
//                                          the folder for writing, prints "opened"
//   app_accountbase <ga.mdb> rollover      rolls the picture databases over, prints "rolled over"
//   app_accountbase <ga.mdb> read          reads gaPic0 through its connection and prints
//                                          "read", and again after the next line
//   app_accountbase <ga.mdb> offer <file>  connects nothing; makes the missing
//                                          picture database <file> empty, as the
//                                          start offers it, and prints "made"
//   app_accountbase <ga.mdb> document <template> <file>
//                                          makes the report document <file> (its
//                                          folder too) from <template>, or fills
//                                          and saves it again where it is; prints "saved"
//   app_accountbase <ga.mdb> write <file>  opens <file> for writing, as a word
//                                          processor opens it, and prints "writable"
//   app_accountbase <ga.mdb> move <from> <to>
//                                          moves <from> to <to> as the calculation
//                                          import moves an export into a report
//                                          folder; prints "moved"
#include "core/filehelpers.h"
#include "documents/mergedocument.h"
#include "photos/picturedb.h"
#include "platform/base/sharedaccess.h"
#include "platform/db/database.h"
#include "support/helperprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>

int main(int argc, char** argv)
{
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool offer = mode == u"offer";
    const int arguments = mode == u"document" || mode == u"move" ? 4 : offer || mode == u"write" ? 3 : 2;
    return zav::test::RunHelperProgram(
        argc, argv, arguments,
        "app_accountbase <ga.mdb> open|read|rollover|offer <file>|document <template> <file>|write <file>|move <from> <to>",
        [&](zav::core::Session& session, zav::test::HelperDialogs& dialogs, const QStringList& args) {
            if (mode == u"open") {
                const QDir folder(QFileInfo(args[1]).absolutePath());
                for (const QString& name : folder.entryList({QStringLiteral("gaPic*.mdb")}, QDir::Files))
                    zav::db::Database picture(folder.filePath(name));
                std::cout << "opened" << std::endl;
            } else if (mode == u"read") {
                for (int i = 0; i < 2; ++i) {
                    if (i == 1)
                        zav::test::WaitForGo();
                    session.database().exec(QStringLiteral("SELECT count(*) FROM gaPic0.tblBilderBLOB2k")).next();
                    std::cout << "read" << std::endl;
                }
            } else if (mode == u"rollover") {
                zav::photos::RollOverPicDB(session);
                std::cout << "rolled over" << std::endl;
            } else if (offer) {
                dialogs.answer = [](const QString&) { return zav::ui::Answer::Yes; };
                if (zav::photos::OfferEmptyPictureDatabase(session, args[3]))
                    std::cout << "made" << std::endl;
            } else if (mode == u"document") {
                const QString file = args[4];
                zav::documents::PendingDocument pending;
                if (!QFileInfo::exists(file)) {
                    pending.templatePath = args[3];
                    if (!zav::MakeSharedPath(QFileInfo(file).absolutePath()))
                        throw std::runtime_error("no report folder");
                }
                std::optional<zav::docx::Document> document =
                    zav::documents::OpenMergeDocument(session, file, pending);
                if (document && zav::documents::SaveMergedDocument(session, *document, file, pending, "Gutachten"))
                    std::cout << "saved" << std::endl;
            } else if (mode == u"write") {
                QFile file(args[3]);
                if (!file.open(QIODevice::ReadWrite))
                    throw std::runtime_error(file.errorString().toStdString());
                std::cout << "writable" << std::endl;
            } else if (mode == u"move") {
                if (zav::core::ShellMoveFiles(args[3], args[4], dialogs) == 0)
                    std::cout << "moved" << std::endl;
            } else {
                throw std::runtime_error("unknown work");
            }
        },
        !offer);
}
