#pragma once

// A second program that owns a temporary entry of the program's own in a
// folder (platform/base/ownfiles.h): alive until kill(), after which its
// entry is the leftover of a program that is gone. `kind` is one of
// ownfiles_child's (tests/platform/base/ownfileschild.cpp). Needs
// ZAV_OWNFILES_CHILD.

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace zav::test {

class LeftoverOwner {
public:
    // `program`: ownfiles_child or another build of it.
    explicit LeftoverOwner(const QString& folder, const QString& kind = QStringLiteral("file"),
                           const QString& program = QStringLiteral(ZAV_OWNFILES_CHILD))
    {
        m_process.start(program, {folder, kind});
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(20000)) {
            ADD_FAILURE() << "ownfiles_child: " << m_process.readAllStandardError().toStdString();
            return;
        }
        path = QString::fromLocal8Bit(m_process.readLine().trimmed());
    }
    ~LeftoverOwner()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("go\n");
            m_process.waitForBytesWritten(5000);
            if (!m_process.waitForFinished(10000))
                kill();
        }
    }
    LeftoverOwner(const LeftoverOwner&) = delete;
    LeftoverOwner& operator=(const LeftoverOwner&) = delete;

    // Kills the program: its entry stays behind.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    QString path;  // the owned entry

private:
    QProcess m_process;
};

}  // namespace zav::test
