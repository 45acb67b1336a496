// Prepares the round mail's greetings on a database folder, for the test of
// two workstations starting the round mail at the same time:
//   mail_preparegreetings <path of ga.mdb>
// Connects, prints "ready", waits for a line on standard input, then writes
// the greetings for all customers and prints how many.
#include "mail/roundmail.h"
#include "platform/db/table.h"
#include "support/helperprogram.h"

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 1, "mail_preparegreetings <ga.mdb>",
        [](zav::core::Session& session, zav::test::HelperDialogs&, const QStringList&) {
            session.table(zav::db::kCustomers).first();
            std::cout << zav::mail::PrepareGreetings(session).size() << '\n';
        });
}
