#pragma once

// A desktop that opens and starts nothing but notes what it was asked.

#include "platform/shell/shell.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace zav::test {

class RecordingDesktop final : public shell::Desktop {
public:
    bool openUrl(const QUrl& url) override
    {
        opened << url.toLocalFile();
        return true;
    }
    bool startDetached(const QString& program, const QStringList& arguments, const QString&) override
    {
        started << (QStringList{program} + arguments).join(u'|');
        return true;
    }
    QStringList opened;   // local files, in order
    QStringList started;  // "program|argument|…"
};

}  // namespace zav::test
