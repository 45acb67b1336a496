#pragma once

// What a box quotes of a text the user typed or another program wrote: its
// beginning, so that a search of thousands of characters is still a box the
// screen shows whole.

#include <QString>

namespace zav::ui {

inline constexpr qsizetype kQuotedChars = 80;

// `text` when it has at most `maxChars` characters, else its first ones
// followed by "…" (a character pair is never split).
inline QString Shortened(const QString& text, qsizetype maxChars = kQuotedChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype keep = maxChars > 1 ? maxChars - 1 : 0;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

}  // namespace zav::ui
