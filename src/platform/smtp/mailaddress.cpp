#include "mailaddress.h"

#include <QStringList>

namespace zav::smtp {

namespace {

bool isLocalChar(QChar c)
{
    if (c.unicode() >= 0x80)
        return false;
    if (c.isLetterOrNumber())
        return true;
    return QStringLiteral("!#$%&'*+-/=?^_`{|}~.").contains(c);
}

bool isDomainLabel(const QString& label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : label) {
        if (c == QLatin1Char('-'))
            continue;
        if (c.unicode() < 0x80 ? !c.isLetterOrNumber() : !(c.isLetter() || c.isNumber()))
            return false;
    }
    return true;
}

}  // namespace

bool IsPlainMailAddress(const QString& address)
{
    if (address.size() > 254)
        return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@')))
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.size() > 64 || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.'))
        || local.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : local) {
        if (!isLocalChar(c))
            return false;
    }
    const QStringList labels = domain.split(QLatin1Char('.'));
    if (labels.size() < 2 || labels.last().size() < 2)
        return false;
    for (const QString& label : labels) {
        if (!isDomainLabel(label))
            return false;
    }
    return true;
}

QString PrintableAddress(const QString& address)
{
    QString shown = address;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('?');
    }
    return shown;
}

}  // namespace zav::smtp
