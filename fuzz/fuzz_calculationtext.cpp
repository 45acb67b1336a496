// BuildCalculationText and FileTextBetweenMarkers on any bytes.
#include "calcimport/calculationtext.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zav::calcimport;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = BuildCalculationText(bytes, QStringLiteral("GA000042"));
    if (!text.startsWith(QStringLiteral("Reparaturkosten-Kalkulation        GA000042\n")))
        std::abort();
    const QString between =
        FileTextBetweenMarkers(bytes, QStringLiteral("KAFZ_VWE_END_EB\t"), QStringLiteral("\t\tKAFZ_EWE_END_EB"));
    if (between.contains(u'\n'))
        std::abort();
    FileTextBetweenMarkers(bytes, QStringLiteral("$TITEL_TXT"), QStringLiteral("Kalkulation"));
    return 0;
}
