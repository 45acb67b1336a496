#include "billing/bankstatement.h"

#include "core/texthelpers.h"

#include <QSet>

namespace zav::billing {

QString DecodeBankFile(const QByteArray& contents) { return core::DecodeWindowsText(contents); }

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

QStringList SplitStatementFields(QStringView line, QChar delimiter, QChar qualifier, bool removeQualifier)
{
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
    if (fields.size() > 0 && fields.last().isEmpty() && n > 0 && line[n - 1] == delimiter)
        fields.removeLast();
    return fields;
}

QString CanonicalStatementLine(const QStringList& fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString& field : fields) {
        if (field.contains(u';') || field.contains(u'"')) {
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

QVector<ReadStatementLine> ReadStatementLines(const QStringList& texts, int fieldCount)
{
    QVector<ReadStatementLine> read;
    QSet<QString> seen;
    int number = 1;
    for (const QString& text : texts) {
        for (const QString& line : StatementTextLines(text)) {
            const QStringList fields = SplitStatementFields(line);
            if (fields.size() != fieldCount || !BeginsWithStatementDate(fields))
                continue;
            ReadStatementLine entry;
            entry.number = number++;
            entry.text = CanonicalStatementLine(fields);
            entry.doubled = seen.contains(entry.text);
            seen.insert(entry.text);
            read << entry;
        }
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
