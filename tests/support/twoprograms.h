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
#include <optional>

namespace zav::test {

namespace detail {

// Waits until the started program prints "ready"; false, with a test failure, when it does not.
inline bool WaitReady(QProcess& p, const QString& program)
{
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "not started: " << program.toStdString();
        return false;
    }
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(20000)) {
            ADD_FAILURE() << "not ready: " << p.readAllStandardError().toStdString();
            return false;
        }
    }
    if (p.readLine().trimmed() != "ready") {
        ADD_FAILURE() << "no \"ready\": " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Waits for the program's end: its output lines, or nothing with a test
// failure on a timeout or an exit code other than 0.
inline std::optional<QList<QByteArray>> FinishedLines(QProcess& p, int timeoutMs)
{
    if (!p.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "no end within " << timeoutMs << " ms";
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "exit code " << p.exitCode() << ": " << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    const QByteArray out = p.readAllStandardOutput().trimmed();
    return out.isEmpty() ? QList<QByteArray>() : out.split('\n');
}

}  // namespace detail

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
    for (QProcess& p : processes)
        ready = ready && detail::WaitReady(p, program);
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
        const std::optional<QList<QByteArray>> out = detail::FinishedLines(processes[i], timeoutMs);
        if (!out)
            return {};
        lines[i] = *out;
    }
    return lines;
}

// One helper program run now, while the test waits (another workstation
// acting while a dialog of the test's session is open): its output lines, or
// nothing and a test failure as RunTwoAtOnce gives them.
inline QList<QByteArray> RunOtherWorkstation(const QString& program, const QStringList& arguments,
                                             int timeoutMs = 30000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    if (!detail::WaitReady(p, program)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    p.write("go\n");
    return detail::FinishedLines(p, timeoutMs).value_or(QList<QByteArray>());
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
