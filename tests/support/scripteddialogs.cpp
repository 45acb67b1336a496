#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

namespace zav::test {

namespace {

const char* kindName(ShownDialog::Kind kind)
{
    switch (kind) {
    case ShownDialog::Kind::Message: return "message";
    case ShownDialog::Kind::Question: return "question";
    case ShownDialog::Kind::InputBox: return "input box";
    case ShownDialog::Kind::Input: return "input";
    case ShownDialog::Kind::Choose: return "choice";
    case ShownDialog::Kind::OpenFile: return "open-file dialog";
    case ShownDialog::Kind::OpenFiles: return "open-files dialog";
    case ShownDialog::Kind::SaveFile: return "save-file dialog";
    case ShownDialog::Kind::ChooseFolder: return "folder dialog";
    case ShownDialog::Kind::Error: return "error box";
    }
    return "dialog";
}

ShownDialog shownDialog(ShownDialog::Kind kind, const QString& text, const QString& caption)
{
    ShownDialog d;
    d.kind = kind;
    d.text = text;
    d.caption = caption;
    return d;
}

std::string describe(const ShownDialog& d)
{
    return std::string(kindName(d.kind)) + " \"" + d.text.toStdString() + "\" (caption \"" + d.caption.toStdString()
           + "\")";
}

}  // namespace

ScriptedDialogs::Expected ScriptedDialogs::expected(Want want, const QString& text, bool textIsPrefix,
                                                    const QString& caption)
{
    Expected e;
    e.want = want;
    e.text = text;
    e.textIsPrefix = textIsPrefix;
    e.caption = caption;
    return e;
}

ScriptedDialogs::~ScriptedDialogs()
{
    verify();
}

ScriptedDialogs& ScriptedDialogs::expectMessage(const QString& text, const QString& caption, ui::Buttons buttons,
                                                ui::Answer answer, ui::Icon icon, bool textIsPrefix)
{
    Expected e = expected(Want::Message, text, textIsPrefix, caption);
    e.buttons = buttons;
    e.icon = icon;
    e.answer = answer;
    m_expected << e;
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectMessageStarting(const QString& text, const QString& caption,
                                                        ui::Buttons buttons, ui::Answer answer, ui::Icon icon)
{
    expectMessage(text, caption, buttons, answer, icon, true);
    m_expected.last().captionIsPrefix = true;
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectQuestion(const QString& text, const QString& caption, const QString& yes,
                                                 const QString& no, ui::Answer answer, ui::Icon icon)
{
    Expected e = expected(Want::Question, text, false, caption);
    e.buttonTexts = QStringList{yes, no};
    e.icon = icon;
    e.answer = answer;
    m_expected << e;
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectInput(const QString& caption, const QString& prompt,
                                              std::optional<QString> typed)
{
    Expected e = expected(Want::Input, prompt, false, caption);
    e.typed = std::move(typed);
    m_expected << e;
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectChoose(const QString& caption, std::optional<int> chosen)
{
    Expected e = expected(Want::Choose, {}, true, caption);
    e.chosen = chosen;
    m_expected << e;
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectFile(const QString& caption, const QString& chosen)
{
    Expected e = expected(Want::File, {}, true, caption);
    e.files = QStringList{chosen};
    m_expected << e;
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectFiles(const QString& caption, const QStringList& chosen)
{
    Expected e = expected(Want::Files, {}, true, caption);
    e.files = chosen;
    m_expected << e;
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectError(const QString& text, bool textIsPrefix)
{
    m_expected << expected(Want::Error, text, textIsPrefix, {});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::meanwhile(std::function<void()> action)
{
    if (m_expected.isEmpty())
        ADD_FAILURE() << "meanwhile() without an expected dialog";
    else
        m_expected.last().meanwhile = std::move(action);
    return *this;
}

void ScriptedDialogs::verify()
{
    for (const Expected& e : m_expected)
        ADD_FAILURE() << "expected dialog not shown: \"" << e.text.toStdString() << "\" (caption \""
                      << e.caption.toStdString() << "\")";
    m_expected.clear();
}

QStringList ScriptedDialogs::shownTexts() const
{
    QStringList texts;
    for (const ShownDialog& d : m_shown)
        texts << d.text;
    return texts;
}

std::optional<ScriptedDialogs::Expected> ScriptedDialogs::take(Want want, const ShownDialog& shown)
{
    m_shown << shown;
    if (m_expected.isEmpty()) {
        if (m_pick || (m_declineUnexpected && want != Want::Error))
            return std::nullopt;
        ADD_FAILURE() << "unexpected " << describe(shown);
        return std::nullopt;
    }
    const Expected e = m_expected.takeFirst();
    const bool textMatches = e.textIsPrefix ? shown.text.startsWith(e.text) : shown.text == e.text;
    const bool captionMatches = e.captionIsPrefix ? shown.caption.startsWith(e.caption) : e.caption == shown.caption;
    if (e.want != want || !textMatches || !captionMatches
        || (want == Want::Message && (e.buttons != shown.buttons || e.icon != shown.icon))
        || (want == Want::Question && (e.buttonTexts != shown.items || e.icon != shown.icon))) {
        ADD_FAILURE() << "unexpected " << describe(shown) << "; expected \"" << e.text.toStdString()
                      << "\" (caption \"" << e.caption.toStdString() << "\")"
                      << (want == Want::Message || want == Want::Question ? " with other buttons or icon" : "");
        return std::nullopt;
    }
    if (e.meanwhile)
        e.meanwhile();
    return e;
}

ui::Answer ScriptedDialogs::showMessage(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon)
{
    ShownDialog d = shownDialog(ShownDialog::Kind::Message, text, caption);
    d.buttons = buttons;
    d.icon = icon;
    const bool unscripted = m_expected.isEmpty();
    if (const auto e = take(Want::Message, d))
        return e->answer;
    if (unscripted && m_pick) {
        switch (buttons) {
        case ui::Buttons::Ok: return ui::Answer::Ok;
        case ui::Buttons::OkCancel: return m_pick(2) == 0 ? ui::Answer::Ok : ui::Answer::Cancel;
        case ui::Buttons::YesNo: return m_pick(2) == 0 ? ui::Answer::Yes : ui::Answer::No;
        case ui::Buttons::YesNoCancel: {
            const int i = m_pick(3);
            return i == 0 ? ui::Answer::Yes : i == 1 ? ui::Answer::No : ui::Answer::Cancel;
        }
        }
    }
    // Unscripted: the answer that does least.
    return buttons == ui::Buttons::Ok ? ui::Answer::Ok : buttons == ui::Buttons::YesNo ? ui::Answer::No
                                                                                        : ui::Answer::Cancel;
}

ui::Answer ScriptedDialogs::showQuestion(const QString& text, const QString& caption, const QString& yes,
                                         const QString& no, ui::Icon icon)
{
    ShownDialog d = shownDialog(ShownDialog::Kind::Question, text, caption);
    d.items = QStringList{yes, no};
    d.icon = icon;
    const bool unscripted = m_expected.isEmpty();
    if (const auto e = take(Want::Question, d))
        return e->answer == ui::Answer::Yes ? ui::Answer::Yes : ui::Answer::No;
    if (unscripted && m_pick)
        return m_pick(2) == 0 ? ui::Answer::Yes : ui::Answer::No;
    return ui::Answer::No;  // unscripted: the default button
}

QString ScriptedDialogs::showInputBox(const QString& caption, const QString& prompt, const QString& defaultText)
{
    ShownDialog d = shownDialog(ShownDialog::Kind::InputBox, prompt, caption);
    d.defaultText = defaultText;
    const bool unscripted = m_expected.isEmpty();
    if (const auto e = take(Want::Input, d))
        return e->typed.value_or(defaultText);
    if (unscripted && m_pick)
        return randomText().value_or(defaultText);
    return defaultText;
}

std::optional<QString> ScriptedDialogs::showInput(const QString& caption, const QString& prompt,
                                              const QString& defaultText, bool secret)
{
    ShownDialog d = shownDialog(ShownDialog::Kind::Input, prompt, caption);
    d.defaultText = defaultText;
    d.secret = secret;
    const bool unscripted = m_expected.isEmpty();
    if (const auto e = take(Want::Input, d))
        return e->typed;
    if (unscripted && m_pick)
        return randomText();
    return std::nullopt;
}

std::optional<int> ScriptedDialogs::showChoice(const QString& caption, const QString& prompt, const QStringList& items,
                                           int)
{
    ShownDialog d = shownDialog(ShownDialog::Kind::Choose, prompt, caption);
    d.items = items;
    const bool unscripted = m_expected.isEmpty();
    if (unscripted && m_pick) {
        take(Want::Choose, d);
        const int i = m_pick(int(items.size()) + 1);
        return i < items.size() ? std::optional<int>(i) : std::nullopt;
    }
    if (const auto e = take(Want::Choose, d)) {
        if (e->chosen && (*e->chosen < 0 || *e->chosen >= items.size())) {
            ADD_FAILURE() << "scripted choice " << *e->chosen << " is not one of " << items.size() << " items";
            return std::nullopt;
        }
        return e->chosen;
    }
    return std::nullopt;
}

QString ScriptedDialogs::showOpenFile(const QString& caption, const QString& folder, const QString&)
{
    ShownDialog d = shownDialog(ShownDialog::Kind::OpenFile, {}, caption);
    d.defaultText = folder;
    if (const auto e = take(Want::File, d))
        return e->files.value(0);
    return {};
}

QStringList ScriptedDialogs::showOpenFiles(const QString& caption, const QString& folder, const QString&)
{
    ShownDialog d = shownDialog(ShownDialog::Kind::OpenFiles, {}, caption);
    d.defaultText = folder;
    if (const auto e = take(Want::Files, d))
        return e->files;
    return {};
}

QString ScriptedDialogs::showSaveFile(const QString& caption, const QString& folder, const QString&)
{
    ShownDialog d = shownDialog(ShownDialog::Kind::SaveFile, {}, caption);
    d.defaultText = folder;
    if (const auto e = take(Want::File, d))
        return e->files.value(0);
    return {};
}

QString ScriptedDialogs::showChooseFolder(const QString& caption, const QString& folder)
{
    ShownDialog d = shownDialog(ShownDialog::Kind::ChooseFolder, {}, caption);
    d.defaultText = folder;
    if (const auto e = take(Want::File, d))
        return e->files.value(0);
    return {};
}

std::optional<QString> ScriptedDialogs::randomText()
{
    // Cancel, nothing typed, a word, a number, a quote.
    static const QString kTexts[] = {QStringLiteral("Test"), QString(), QStringLiteral("12"), QStringLiteral("O'Neill")};
    const int i = m_pick(5);
    if (i == 4)
        return std::nullopt;
    return kTexts[i];
}

void ScriptedDialogs::showError(const QString& text)
{
    take(Want::Error, shownDialog(ShownDialog::Kind::Error, text, {}));
}

}  // namespace zav::test
