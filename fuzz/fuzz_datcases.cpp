// SplitDatMultiCaseFile on any bytes: every file written stays in the folder.
#include "calcimport/datszf.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zav::calcimport;
    static QTemporaryDir base;
    static const QString import = [] {
        QDir(base.path()).mkdir(QStringLiteral("Import"));
        return QDir(base.path()).filePath(QStringLiteral("Import"));
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const DatCaseSplit split = SplitDatMultiCaseFile(bytes, import);
    if (split.names != DatCaseNames(bytes))
        std::abort();
    for (const QString& file : split.written) {
        if (QFileInfo(file).absolutePath() != import)
            std::abort();
    }
    // Nothing outside the folder, and an empty folder for the next input.
    if (QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        != QStringList{QStringLiteral("Import")})
        std::abort();
    QDir folder(import);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
    return 0;
}
