// Two workstations on one base, for the test that one's office work is not
// refused while the other's photo writes hold the lock a moment:
//   photos_officework <ga.mdb> removal
//     lets the start's background removal take the originals whose delete was
//     recorded and waits for its end; prints "removal ok" or
//     "removal failed: <text>".
//   photos_officework <ga.mdb> import <photo file>...
//     imports the files three times over, each time under other names, into
//     the photos of report GA000001; prints "imported <n>".
//   photos_officework <ga.mdb> office <ms>
//     for <ms> does, in turn, the office's writes that read first: the
//     report document's store of pending edits (cancelled at the category
//     choice), a new user, a history row, an invoice number stored with its
//     report and a cash payment of 1,00 on it; prints "office <done>
//     <refused> <notices>": the writes done, those refused as the other
//     workstation's, the busy notices shown.
#include "app/login.h"
#include "billing/cashpayment.h"
#include "casefile/settlementhistory.h"
#include "core/backgroundwork.h"
#include "core/invoicenumber.h"
#include "documents/archivepages.h"
#include "documents/labeldocument.h"
#include "documents/reportgenerator.h"
#include "photos/photoimport.h"
#include "photos/photoset.h"
#include "photos/phototables.h"
#include "platform/db/backgroundwriter.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"
#include "support/helperprogram.h"
#include "support/recordingdesktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <functional>
#include <iostream>
#include <stdexcept>

namespace {

// Answers the cash payment's boxes: amount 1, a date, Yes, the payer.
void answerPayments(zav::test::HelperDialogs& dialogs)
{
    dialogs.answer = [](const QString&) -> std::optional<zav::ui::Answer> { return zav::ui::Answer::Yes; };
    dialogs.inputs = [](const QString& prompt) -> std::optional<QString> {
        if (prompt == zav::billing::kPaymentAmountPrompt)
            return QStringLiteral("1");
        if (prompt == zav::billing::kPaymentDatePrompt)
            return QStringLiteral("05.03.2026");
        if (prompt == zav::billing::kPayerPrompt)
            return QStringLiteral("Kasse");
        return std::nullopt;
    };
}

// Leaves the category choice without "Weiter..": the document ends there.
class Cancel final : public zav::documents::DocumentChoiceAsker {
public:
    bool ask(const QString&, const QStringList&, QVector<bool>&) override { return false; }
};

}  // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int arguments = mode == u"import" ? std::max(3, argc - 1) : mode == u"office" ? 3 : 2;
    return zav::test::RunHelperProgram(
        argc, argv, arguments, "photos_officework <ga.mdb> removal|import <file>...|office <ms>",
        [&](zav::core::Session& session, zav::test::HelperDialogs& dialogs, const QStringList& args) {
            using namespace zav;
            if (mode == u"removal") {
                photos::RemoveDeletedOriginalsInBackground(session);
                const db::BackgroundWriter* removal = core::BackgroundWork(session);
                if (!removal || !removal->waitUntilDone(120000) || !removal->failure().isEmpty())
                    std::cout << "removal failed: "
                              << (removal ? removal->failure().toStdString() : std::string("none")) << std::endl;
                else
                    std::cout << "removal ok" << std::endl;
                return;
            }
            if (!session.table(db::kReports).locate(QStringLiteral("GutachtenNr"), QStringLiteral("GA000001")))
                throw std::runtime_error("no report GA000001");
            if (mode == u"import") {
                dialogs.answer = [](const QString&) { return ui::Answer::Yes; };
                int imported = 0;
                for (int round = 0; round < 3; ++round) {
                    QStringList files;
                    for (const QString& file : args.mid(3)) {
                        const QFileInfo info(file);
                        const QString copy = info.dir().filePath(QStringLiteral("r%1_").arg(round) + info.fileName());
                        QFile::copy(file, copy);
                        files << copy;
                    }
                    imported += photos::ImportPhotoFiles(session, photos::PhotoKind::Accident,
                                                         photos::PhotoKey(photos::PhotoKind::Accident,
                                                                          QStringLiteral("GA000001")),
                                                         files)
                                    .imported;
                }
                std::cout << "imported " << imported << std::endl;
                return;
            }
            answerPayments(dialogs);
            session.billing.CashPaymentEnabled = true;
            int notices = 0;
            session.database().setBusyNotice([&notices](bool waiting) { notices += waiting ? 1 : 0; });
            test::RecordingDesktop desktop;
            Cancel cancel;
            int done = 0;
            int refused = 0;
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; clock.elapsed() < args[3].toInt(); ++i) {
                const std::function<void()> writes[] = {
                    [&] {
                        if (documents::CallWordGAClick(session, desktop, cancel, documents::ReportDocumentKind::Report)
                            != documents::kDocumentNotMade)
                            throw std::runtime_error("a document was made");
                    },
                    [&] {
                        const QString failed = app::AddUser(
                            session, QStringLiteral("Nutzer%1x%2").arg(QCoreApplication::applicationPid()).arg(i), 1);
                        if (!failed.isEmpty())
                            throw std::runtime_error(failed.toStdString());
                    },
                    [&] {
                        casefile::HistoryEvent event;
                        event.gutachtenNr = QStringLiteral("GA000001");
                        event.typ = QStringLiteral("Notiz");
                        event.ereignis = QStringLiteral("Anruf %1").arg(i);
                        event.datum = QDate(2026, 3, 5);
                        casefile::AddHistoryEvent(session, event);
                    },
                    [&] {
                        db::Transaction transaction(session.database());
                        const int invoice = core::NextInvoiceNumber(session);
                        session.database().exec(
                            QStringLiteral("UPDATE gafelder1 SET Rechnungsnummer = ? WHERE GutachtenNr = 'GA000001'"),
                            {invoice});
                        transaction.commit();
                    },
                    [&] {
                        if (!billing::BookCashPayment(session))
                            throw std::runtime_error("no payment booked");
                    },
                };
                for (const auto& write : writes) {
                    try {
                        write();
                        ++done;
                    } catch (const db::DbError& e) {
                        if (e.message() != db::Database::busyText())
                            throw;
                        ++refused;
                    }
                }
                // A person's pace: the other program's own writes get their turn.
                QThread::msleep(30);
            }
            std::cout << "office " << done << ' ' << refused << ' ' << notices << std::endl;
        });
}
