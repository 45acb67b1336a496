// The statement reader and the qualifier-aware record and field splits on any
// bytes: the stored form of a record is one record again and splits back into
// the same fields, and a reading run numbers its lines without gaps. The first
// two lines' bit-parallel edit distance equals the textbook table's.
#include "billing/bankstatement.h"
#include "billing/editdistance.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace zav::billing;

// Records of `text` follow each other without a gap: each begins on the line
// after the last line of the one before, and the last ends with the text.
void checkRecords(const QString& text, QChar delimiter, QChar qualifier)
{
    const QVector<StatementRecord> records = StatementRecords(text, delimiter, qualifier);
    const QStringList lines = StatementTextLines(text);
    int line = 0;
    for (const StatementRecord& record : records) {
        if (record.line != line)
            std::abort();
        line = record.line + 1 + int(record.text.count(u'\n'));
        const QStringList raw = SplitStatementFields(record.text, delimiter, qualifier, false);
        const QStringList plain = SplitStatementFields(record.text, delimiter, qualifier, true);
        if (raw.size() != plain.size())
            std::abort();
        if (qualifier.isNull() && record.text.contains(u'\n'))
            std::abort();
    }
    if (line != lines.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the field count and the delimiter of the wizard's split.
    const int fieldCount = data[0] % 8;
    const QChar delimiters[] = {u';', u',', u'\t', u' '};
    const QChar delimiter = delimiters[(data[0] >> 3) % 4];
    const QString text = DecodeBankFile(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    for (const StatementRecord& record : StatementRecords(text)) {
        const QStringList fields = SplitStatementFields(record.text);
        const QString canonical = CanonicalStatementLine(fields);
        const QVector<StatementRecord> again = StatementRecords(canonical);
        if (canonical.isEmpty() ? !again.isEmpty() : (again.size() != 1 || again[0].text != canonical))
            std::abort();
        if (SplitStatementFields(canonical) != fields)
            std::abort();
        (void)BeginsWithStatementDate(fields);
    }
    checkRecords(text, u';', u'"');
    checkRecords(text, delimiter, u'"');
    checkRecords(text, delimiter, QChar());
    const QStringList lines = StatementTextLines(text);
    if (lines.size() >= 2) {
        const QString a = lines[0].left(300);
        const QString b = lines[1].left(300);
        if (EditDistancePattern(a).distance(b) != LevenshteinDistanceTable(a, b))
            std::abort();
    }
    const StatementReading read = ReadStatementLines({text, text}, fieldCount);
    for (int i = 0; i < read.lines.size(); ++i) {
        if (read.lines[i].number != i + 1 || SplitStatementFields(read.lines[i].text).size() != fieldCount)
            std::abort();
    }
    // The second copy of the text holds only doubles, and skips what the first skipped.
    for (int i = read.lines.size() / 2; i < read.lines.size(); ++i) {
        if (!read.lines[i].doubled)
            std::abort();
    }
    if (read.linesPerFile.size() != 2 || read.linesPerFile[0] != read.linesPerFile[1]
        || read.skipped.size() % 2 != 0)
        std::abort();
    return 0;
}
