// Another workstation writing: opens the given ga.mdb, prints "ready", waits
// for a line on standard input, then runs each further argument as one
// statement, all in one transaction, and commits.
//   db_commitsql <ga.mdb> <statement>...
#include "platform/db/database.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::cerr << "usage: db_commitsql <ga.mdb> <statement>...\n";
        return 2;
    }
    try {
        zav::db::Database db(args[1]);
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        zav::db::Transaction transaction(db);
        for (qsizetype i = 2; i < args.size(); ++i)
            db.exec(args[i]);
        transaction.commit();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
