#include "billing/bankstatement.h"

#include "core/texthelpers.h"

#include <string_view>
#include <type_traits>


namespace zav::billing {

const QString kUndecodedLinesMessage = QStringLiteral(
    "Diese Zeilen enthalten Bytes, die kein gültiges UTF-8 sind; sie wurden als Windows-1252 gelesen. Bitte "
    "prüfen Sie die Texte ihrer Buchungen:\n%1");

namespace {

// Whether the line breaks of a text outside double-quoted fields are all lone
// carriage returns, as a spreadsheet saving "CSV (Macintosh)" writes them,
// while a cell's line break (Alt+Enter) inside the quotes may be a line feed.
template <typename Char>
bool endsLinesInLoneCr(const Char* p, qsizetype n)
{
    bool quoted = false;
    bool fieldStart = true;
    bool loneCr = false;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = p[i];
        if (quoted) {
            if (c == Char(u'"')) {
                if (i + 1 < n && p[i + 1] == Char(u'"'))
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == Char(u'\n') || (c == Char(u'\r') && i + 1 < n && p[i + 1] == Char(u'\n')))
            return false;
        if (fieldStart && c == Char(u'"')) {
            quoted = true;
            fieldStart = false;
            continue;
        }
        loneCr = loneCr || c == Char(u'\r');
        // The delimiter is not known yet: any of those a statement may have opens a field.
        fieldStart = c == Char(u'\r') || c == Char(u';') || c == Char(u',') || c == Char(u'\t');
    }
    return loneCr;
}

// Every lone carriage return of a text as a line feed; one before a line feed stays.
template <typename Text>
void loneCrToLineFeed(Text& text)
{
    using Char = std::remove_cvref_t<decltype(*text.data())>;
    const qsizetype n = text.size();
    auto* p = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == Char(u'\r') && (i + 1 == n || p[i + 1] != Char(u'\n')))
            p[i] = Char(u'\n');
    }
}

}  // namespace

QString DecodeBankFile(const QByteArray& contents, QList<int>* undecodedLines)
{
    // A spreadsheet saved "CSV (Macintosh)" ends its lines in a lone carriage
    // return: a file without any line feed, or one whose line feeds all stand
    // inside quoted fields, is read so. A stray carriage return in a file of
    // line feeds stays part of its line, as lines stored before hold it.
    using namespace std::string_view_literals;
    const QByteArrayView bytes(contents);
    const bool wide = bytes.startsWith("\xFF\xFE"sv) || bytes.startsWith("\xFE\xFF"sv)
                      || bytes.startsWith("\0\0\xFE\xFF"sv);
    if (wide) {
        // In UTF-16/32 a 0x0D byte may belong to another character: the text is mended instead.
        QString text = core::DecodeWindowsText(contents, undecodedLines);
        if (text.contains(u'\r')
            && (!text.contains(u'\n') || endsLinesInLoneCr(text.constData(), text.size())))
            loneCrToLineFeed(text);
        return text;
    }
    // In UTF-8 and Windows-1252 a 0x0D byte is always the carriage return.
    if (contents.contains('\r')
        && (!contents.contains('\n') || endsLinesInLoneCr(contents.constData(), contents.size()))) {
        QByteArray lines = contents;
        loneCrToLineFeed(lines);
        return core::DecodeWindowsText(lines, undecodedLines);
    }
    return core::DecodeWindowsText(contents, undecodedLines);
}

QStringList StatementTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype feed = text.indexOf(u'\n', start);
        const bool last = feed < 0;
        if (last)
            feed = text.size();
        qsizetype end = feed;
        if (!last && end > start && text.at(end - 1) == u'\r')
            --end;
        lines << text.mid(start, end - start);
        start = feed + 1;
    }
    return lines;
}

QVector<StatementRecord> StatementRecords(const QString& text, QChar delimiter, QChar qualifier)
{
    QVector<StatementRecord> records;
    const qsizetype n = text.size();
    qsizetype start = 0;
    int line = 0;
    while (start < n) {
        StatementRecord record;
        record.line = line;
        bool fieldStart = true;
        bool quoted = false;
        qsizetype i = start;
        for (; i < n; ++i) {
            const QChar c = text.at(i);
            if (quoted) {
                if (c == qualifier) {
                    if (i + 1 < n && text.at(i + 1) == qualifier) {
                        record.text.append(c);
                        ++i;
                    } else {
                        quoted = false;
                    }
                    record.text.append(c);
                } else if (c == u'\n') {
                    // A field's line break reads the same from CR LF and LF files.
                    while (record.text.endsWith(u'\r'))
                        record.text.chop(1);
                    record.text.append(c);
                    ++line;
                } else {
                    record.text.append(c);
                }
                continue;
            }
            if (c == u'\n')
                break;
            if (fieldStart && !qualifier.isNull() && c == qualifier)
                quoted = true;
            fieldStart = c == delimiter;
            record.text.append(c);
        }
        if (quoted) {
            // Never closed: one stray qualifier must not swallow the rest of the file.
            qsizetype feed = text.indexOf(u'\n', start);
            if (feed < 0)
                feed = n;
            record.text = text.mid(start, feed - start);
            line = record.line;
            i = feed;
        }
        // A carriage return before the line end, or at the end of the file, ends the line.
        if (record.text.endsWith(u'\r'))
            record.text.chop(1);
        if (i < n)
            ++line;
        records << record;
        start = i + 1;
    }
    return records;
}

namespace {

QStringList splitFields(QStringView line, QChar delimiter, QChar qualifier, bool removeQualifier,
                        bool& droppedEmptyLast)
{
    droppedEmptyLast = false;
    QStringList fields;
    if (line.isEmpty())
        return fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    bool more = true;
    while (more) {
        const qsizetype begin = i;
        QString field;
        if (!qualifier.isNull() && i < n && line[i] == qualifier) {
            ++i;
            while (i < n) {
                if (line[i] == qualifier) {
                    if (i + 1 < n && line[i + 1] == qualifier) {
                        field.append(qualifier);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(line[i]);
                ++i;
            }
        }
        const qsizetype rest = i;
        while (i < n && line[i] != delimiter)
            ++i;
        if (removeQualifier)
            field.append(line.sliced(rest, i - rest));
        else
            field = line.sliced(begin, i - begin).toString();
        fields << field;
        more = i < n;
        ++i;
    }
    if (fields.size() > 0 && fields.last().isEmpty() && n > 0 && line[n - 1] == delimiter) {
        fields.removeLast();
        droppedEmptyLast = true;
    }
    return fields;
}

}  // namespace

QStringList SplitStatementFields(QStringView line, QChar delimiter, QChar qualifier, bool removeQualifier,
                                 bool* droppedEmptyLast)
{
    bool dropped = false;
    QStringList fields = splitFields(line, delimiter, qualifier, removeQualifier, dropped);
    if (droppedEmptyLast)
        *droppedEmptyLast = dropped;
    return fields;
}

QStringList SplitStatementFieldsTo(int fieldCount, QStringView line, QChar delimiter, QChar qualifier,
                                   bool removeQualifier)
{
    bool dropped = false;
    QStringList fields = splitFields(line, delimiter, qualifier, removeQualifier, dropped);
    if (dropped && fields.size() + 1 == fieldCount)
        fields << QString();
    return fields;
}

QString CanonicalStatementLine(const QStringList& fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString& field : fields) {
        // A lone carriage return stays unquoted, as lines stored before line breaks were read hold it.
        if (field.contains(u';') || field.contains(u'"') || field.contains(u'\n')) {
            QString quoted = field;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            written << u'"' + quoted + u'"';
        } else {
            written << field;
        }
    }
    QString line = written.join(u';');
    if (!fields.isEmpty() && fields.last().isEmpty())
        line += u';';
    return line;
}

bool BeginsWithStatementDate(const QStringList& fields)
{
    if (fields.isEmpty())
        return false;
    return core::MatchesDatePatternShort(fields.first()) || core::MatchesDatePatternLong(fields.first());
}

StatementReading ReadStatementLines(const QStringList& texts, int fieldCount)
{
    StatementReading read;
    // How often each line was stored in the run: a file adds only the occurrences beyond that.
    QHash<QString, int> stored;
    int number = 1;
    for (int file = 0; file < texts.size(); ++file) {
        int fromFile = 0;
        QHash<QString, int> inFile;
        for (const StatementRecord& record : StatementRecords(texts[file])) {
            const QStringList fields = SplitStatementFieldsTo(fieldCount, record.text);
            if (!BeginsWithStatementDate(fields))
                continue;
            if (fields.size() != fieldCount) {
                read.skipped.append({file, record.line, int(fields.size()), int(read.lines.size()), record.text});
                continue;
            }
            ReadStatementLine entry;
            entry.number = number++;
            entry.text = CanonicalStatementLine(fields);
            entry.file = file;
            entry.line = record.line;
            entry.lastLine = record.line + int(record.text.count(u'\n'));
            const int occurrence = ++inFile[entry.text];
            int& storedCount = stored[entry.text];
            entry.doubled = occurrence <= storedCount;
            if (!entry.doubled)
                storedCount = occurrence;
            read.lines << entry;
            ++fromFile;
        }
        read.linesPerFile << fromFile;
    }
    return read;
}

QString LookupByTokens(const QHash<QString, QString>& lineValues, const QString& assignment)
{
    QString joined;
    const QStringList names = assignment.split(u'+', Qt::SkipEmptyParts);
    for (const QString& name : names)
        joined += lineValues.value(name);
    if (joined.isEmpty())
        return lineValues.value(assignment);
    return joined;
}

}  // namespace zav::billing
