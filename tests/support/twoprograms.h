#pragma once

// Two instances of a helper program working on one database folder at the
// same time, as two workstations do. The helper prints "ready" once it is
// connected and then waits for a line on standard input, so both are let go
// together.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace zav::test {

// Runs `program` twice with `arguments`, lets both go at once and waits for
// both to end. Returns their standard outputs; a start, a wait or an exit
// code other than 0 fails the test and returns nothing.
inline QList<QByteArray> RunTwoTogether(const QString& program, const QStringList& arguments, int timeoutMs = 60000)
{
    QProcess first, second;
    for (QProcess* p : {&first, &second}) {
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(program, arguments);
    }
    for (QProcess* p : {&first, &second}) {
        if (!p->waitForStarted(10000)) {
            ADD_FAILURE() << "cannot start " << program.toStdString();
            return {};
        }
        while (!p->canReadLine()) {
            if (!p->waitForReadyRead(20000)) {
                ADD_FAILURE() << p->readAllStandardError().toStdString();
                return {};
            }
        }
        if (p->readLine().trimmed() != "ready") {
            ADD_FAILURE() << "no ready line from " << program.toStdString();
            return {};
        }
    }
    for (QProcess* p : {&first, &second})
        p->write("go\n");
    QList<QByteArray> outputs;
    for (QProcess* p : {&first, &second}) {
        if (!p->waitForFinished(timeoutMs) || p->exitCode() != 0) {
            ADD_FAILURE() << p->readAllStandardError().toStdString();
            return {};
        }
        outputs << p->readAllStandardOutput();
    }
    return outputs;
}

}  // namespace zav::test
