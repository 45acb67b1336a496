#pragma once

// Two program instances at once, for what two workstations can do together:
// each helper program connects, prints "ready" and waits for a line on its
// standard input; both are let go together and their output lines returned.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <array>

namespace zav::test {

// Runs `program` with `first` and with `second` as above. On a failure (no
// start, no "ready", a timeout, an exit code other than 0) the test fails
// with the program's error output and the lines are empty.
inline std::array<QList<QByteArray>, 2> RunTwoAtOnce(const QString& program, const QStringList& first,
                                                     const QStringList& second, int timeoutMs = 60000)
{
    std::array<QProcess, 2> processes;
    std::array<QList<QByteArray>, 2> lines;
    for (size_t i = 0; i < 2; ++i) {
        processes[i].setProcessChannelMode(QProcess::SeparateChannels);
        processes[i].start(program, i == 0 ? first : second);
    }
    bool ready = true;
    for (QProcess& p : processes) {
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "not started: " << program.toStdString();
            ready = false;
            continue;
        }
        while (ready && !p.canReadLine()) {
            if (!p.waitForReadyRead(20000)) {
                ADD_FAILURE() << "not ready: " << p.readAllStandardError().toStdString();
                ready = false;
            }
        }
        if (ready && p.readLine().trimmed() != "ready") {
            ADD_FAILURE() << "no \"ready\": " << p.readAllStandardError().toStdString();
            ready = false;
        }
    }
    for (QProcess& p : processes) {
        if (!ready) {
            p.kill();
            p.waitForFinished(5000);
            continue;
        }
        p.write("go\n");
    }
    // QProcess writes only when waited on: without flushing both lines here the
    // second program would get its line only once the first had ended.
    for (QProcess& p : processes) {
        if (ready)
            p.waitForBytesWritten(10000);
    }
    if (!ready)
        return {};
    for (size_t i = 0; i < 2; ++i) {
        QProcess& p = processes[i];
        if (!p.waitForFinished(timeoutMs)) {
            ADD_FAILURE() << "no end within " << timeoutMs << " ms";
            p.kill();
            p.waitForFinished(5000);
            return {};
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            ADD_FAILURE() << "exit code " << p.exitCode() << ": " << p.readAllStandardError().toStdString();
            return {};
        }
        const QByteArray out = p.readAllStandardOutput().trimmed();
        if (!out.isEmpty())
            lines[i] = out.split('\n');
    }
    return lines;
}

// The same with one argument list for both; the lines of each, first program
// first, or nothing on a failure.
inline QList<QList<QByteArray>> RunTwoAtOnce(const QString& program, const QStringList& arguments,
                                             int timeoutMs = 60000)
{
    const std::array<QList<QByteArray>, 2> lines = RunTwoAtOnce(program, arguments, arguments, timeoutMs);
    if (::testing::Test::HasFailure())
        return {};
    return {lines[0], lines[1]};
}

}  // namespace zav::test
