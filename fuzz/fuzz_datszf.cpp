// ParseDatSzfFile and the case cut on any bytes.
#include "calcimport/datszf.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zav::calcimport;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const DatSzfResult whole = ParseDatSzfFile(bytes);
    if (whole.ok() == whole.error.size() > 0 || (!whole.ok() && !whole.entries.isEmpty()))
        std::abort();
    const QStringList names = DatCaseNames(bytes);
    for (int i = 0; i < names.size() && i < 4; ++i) {
        const QByteArray one = DatCaseContents(bytes, i);
        if (one.isEmpty() || DatCaseNames(one).value(0) != names[i])
            std::abort();
        ParseDatSzfFile(one);
    }
    if (!DatCaseContents(bytes, int(names.size())).isEmpty())
        std::abort();
    return 0;
}
