#pragma once

// Word's IF field: IF expression1 operator expression2 "true text" "false
// text", evaluated on its instruction as it stands once the nested fields
// show their results.

#include <QString>

#include <optional>
#include <vector>

namespace zav::docx {

// A piece of a field instruction: text typed into the field code, or what a
// nested field shows. A nested result is taken as it is: its spaces and
// quotes do not split an argument, and an empty one is still an argument
// ("IF { MERGEFIELD Titel } = "" …").
struct InstructionPiece {
    QString text;
    bool nested = false;
};

// `length` characters of piece `piece`, from `from`; a nested piece is never split.
struct PieceSpan {
    size_t piece = 0;
    qsizetype from = 0, length = 0;
};

struct IfChoice {
    bool condition = false;
    std::vector<PieceSpan> text;  // the chosen text, escapes and quotes left out
    bool mergeFormat = false;     // \* MERGEFORMAT: keep the old result's formatting
};

// Evaluates an IF instruction. Arguments are separated by spaces outside
// quotes ("…", „…“ or “…”); \" and \\ in a quoted text stand for " and \.
// The false text may be left out (then empty). General switches (\* \# \@
// with their argument, \!) are allowed after the arguments and do not change
// the text. nullopt for anything else: not an IF, a missing argument, more
// arguments than five, an unknown operator, a quote left open.
std::optional<IfChoice> evaluateIf(const std::vector<InstructionPiece>& pieces);

// Word's comparison of two operands with = <> < <= > >=. Two numbers (German
// form: "1.234,5", "-3", "12,50"; also "12500.00" as a database column holds
// it, while "1.234" is 1234) compare as numbers; otherwise the texts
// compare with capitals significant, ordered alphabetically (German). With =
// or <> a quoted right side holding * or ? is a pattern: ? any one
// character, * any run of characters; as in Word, the part matched by a *
// plus the pattern's characters after it may not exceed 128 characters.
// nullopt for an unknown operator.
std::optional<bool> compareIfOperands(const QString& left, const QString& op, const QString& right, bool rightQuoted);

// The pattern match above on its own.
bool matchesIfPattern(const QString& text, const QString& pattern);

}  // namespace zav::docx
