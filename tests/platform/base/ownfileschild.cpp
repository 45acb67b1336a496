// A second program that owns a temporary file of the program's own:
//   ownfiles_child <folder>
// Makes one in <folder> (written, not yet renamed), prints its path and
// waits for a line on standard input, then removes it and ends. A test kills
// it instead to leave a leftover of a program that is gone.
#include "platform/base/ownfiles.h"

#include <QCoreApplication>
#include <QFile>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: ownfiles_child <folder>\n";
        return 2;
    }
    const QString path = zav::OwnTempPath(QFile::decodeName(argv[1]), QStringLiteral("GA000123.docx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("half a document") != 15)
        return 1;
    file.close();
    std::cout << path.toStdString() << std::endl;
    std::string line;
    std::getline(std::cin, line);
    QFile::remove(path);
    return 0;
}
