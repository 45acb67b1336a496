// FlattenXmlForImpDatFelder on any bytes.
#include "calcimport/xmlflatten.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zav::calcimport;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const XmlFlattening result = FlattenXmlForImpDatFelder(bytes, QStringLiteral("fuzz.xml"));
    if (!result.ok() && !result.rows.isEmpty())
        std::abort();
    if (result.ok() && result.rows.isEmpty())
        std::abort();  // a document element always names a row
    return 0;
}
