// The statement reader and the qualifier-aware split on any bytes: the stored
// form of a line splits back into the same fields, and a reading run numbers
// its lines without gaps. The first two lines' bit-parallel edit distance
// equals the textbook table's.
#include "billing/bankstatement.h"
#include "billing/editdistance.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zav::billing;
    if (size == 0)
        return 0;
    // The first byte picks the field count and the delimiter of the wizard's split.
    const int fieldCount = data[0] % 8;
    const QChar delimiters[] = {u';', u',', u'\t', u' '};
    const QChar delimiter = delimiters[(data[0] >> 3) % 4];
    const QString text = DecodeBankFile(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    for (const QString& line : StatementTextLines(text)) {
        const QStringList fields = SplitStatementFields(line);
        if (SplitStatementFields(CanonicalStatementLine(fields)) != fields)
            std::abort();
        const QStringList raw = SplitStatementFields(line, delimiter, u'"', false);
        const QStringList plain = SplitStatementFields(line, delimiter, u'"', true);
        if (raw.size() != plain.size())
            std::abort();
        (void)BeginsWithStatementDate(fields);
    }
    const QStringList lines = StatementTextLines(text);
    if (lines.size() >= 2) {
        const QString a = lines[0].left(300);
        const QString b = lines[1].left(300);
        if (EditDistancePattern(a).distance(b) != LevenshteinDistanceTable(a, b))
            std::abort();
    }
    const QVector<ReadStatementLine> read = ReadStatementLines({text, text}, fieldCount);
    for (int i = 0; i < read.size(); ++i) {
        if (read[i].number != i + 1 || SplitStatementFields(read[i].text).size() != fieldCount)
            std::abort();
    }
    // The second copy of the text holds only doubles.
    for (int i = read.size() / 2; i < read.size(); ++i) {
        if (!read[i].doubled)
            std::abort();
    }
    return 0;
}
