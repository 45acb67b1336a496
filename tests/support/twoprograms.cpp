#include "twoprograms.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace zav::test {

QList<QList<QByteArray>> RunTwoAtOnce(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess first, second;
    for (QProcess* p : {&first, &second}) {
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(program, arguments);
    }
    // Both connect first, then both are let go together.
    for (QProcess* p : {&first, &second}) {
        if (!p->waitForStarted(10000)) {
            ADD_FAILURE() << program.toStdString() << " did not start";
            return {};
        }
        while (!p->canReadLine()) {
            if (!p->waitForReadyRead(20000)) {
                ADD_FAILURE() << p->readAllStandardError().toStdString();
                return {};
            }
        }
        if (p->readLine().trimmed() != "ready") {
            ADD_FAILURE() << "not ready: " << p->readAllStandardError().toStdString();
            return {};
        }
    }
    for (QProcess* p : {&first, &second})
        p->write("go\n");

    QList<QList<QByteArray>> lines;
    for (QProcess* p : {&first, &second}) {
        if (!p->waitForFinished(timeoutMs) || p->exitCode() != 0) {
            ADD_FAILURE() << "exit code " << p->exitCode() << ": " << p->readAllStandardError().toStdString();
            return {};
        }
        lines << p->readAllStandardOutput().trimmed().split('\n');
    }
    return lines;
}

}  // namespace zav::test
