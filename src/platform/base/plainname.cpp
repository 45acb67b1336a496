#include "plainname.h"

namespace zav {

bool IsPlainFolderName(const QString& name)
{
    // A leading colon makes Qt read the name as a resource path, which
    // QDir::filePath would return unjoined.
    if (name.isEmpty() || name == u"." || name == u".." || name.startsWith(u':'))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

}  // namespace zav
