// Books cash payments of 1,00 on the report GA000001 of a database folder, for
// the test of two workstations booking at the same time:
//   billing_bookcash <path of ga.mdb> <count>
// Connects, prints "ready", waits for a line on standard input, then books
// <count> payments, each with the payer "Kasse <process id>", and prints "done".
#include "billing/cashpayment.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "support/failingdialogs.h"
#include "support/helperprogram.h"

#include <QCoreApplication>
#include <QThread>

#include <iostream>
#include <stdexcept>

namespace {

// Answers the payment's boxes: amount 1, a date, Yes, the payer.
class PaymentAnswers final : public zav::test::FailingDialogs {
public:
    explicit PaymentAnswers(QString payer) : m_payer(std::move(payer)) {}

    zav::ui::Answer showMessage(const QString& text, const QString& caption, zav::ui::Buttons, zav::ui::Icon) override
    {
        if (caption == zav::billing::kPaymentQuestionCaption)
            return zav::ui::Answer::Yes;
        fail(text);
    }
    QString showInputBox(const QString&, const QString& prompt, const QString&) override
    {
        if (prompt == zav::billing::kPaymentAmountPrompt)
            return QStringLiteral("1");
        if (prompt == zav::billing::kPaymentDatePrompt)
            return QStringLiteral("05.03.2026");
        if (prompt == zav::billing::kPayerPrompt)
            return m_payer;
        fail(prompt);
    }

private:
    QString m_payer;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zav::ui::Dialogs::setStrictLockCheck(true);
    if (argc != 3) {
        std::cerr << "usage: billing_bookcash <ga.mdb> <count>\n";
        return 2;
    }
    try {
        PaymentAnswers dialogs(QStringLiteral("Kasse %1").arg(QCoreApplication::applicationPid()));
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        zav::test::ConnectToMainDb(session, QString::fromLocal8Bit(argv[1]));
        session.billing.CashPaymentEnabled = true;
        zav::db::Table& report = session.table(zav::db::kReports);
        if (!report.locate(QStringLiteral("GutachtenNr"), QStringLiteral("GA000001")))
            throw std::runtime_error("no report GA000001");
        zav::test::WaitForGo();
        const int count = std::atoi(argv[2]);
        for (int i = 0; i < count; ++i) {
            if (!zav::billing::BookCashPayment(session))
                throw std::runtime_error("not booked");
            QThread::usleep(2000);  // leaves the other program its turn at the lock
        }
        std::cout << "done" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
