#pragma once

// A maker of the letters of template labels for tests: records what it was
// asked for and answers `result` (above 0: made), running `during` first.

#include "casefile/settlementhistory.h"

#include <QStringList>

#include <functional>

namespace zav::test {

class FakeLetterMaker final : public casefile::StatementDocumentMaker {
public:
    int CallWordClick(core::Session&, const QString& text, const QString& templateLabel) override
    {
        texts << text;
        labels << templateLabel;
        if (during)
            during();
        return result;
    }
    QStringList texts;
    QStringList labels;
    int result = 1;
    std::function<void()> during;
};

}  // namespace zav::test
