#include "orka/system/MessageBox.h"

#include "orka/system/PrintableText.h"

#include <cstdio>
#include <fmt/core.h>
#include <utility>

namespace Orka
{
namespace
{
MessageBoxHandler& CurrentHandler()
{
    static MessageBoxHandler handler;
    return handler;
}
QuestionHandler& CurrentQuestionHandler()
{
    static QuestionHandler handler;
    return handler;
}
} // namespace

void ShowMessageBox(std::string_view caption, std::string_view rawText)
{
    // Messages quote what files hold: control bytes are shown escaped.
    const std::string text = PrintableText(rawText);
    if (const MessageBoxHandler& handler = CurrentHandler())
    {
        handler(caption, text);
        return;
    }
    // The text alone: it names what it is about (`file: reason`), and a
    // caption such as "error" would only stand in front of it.
    fmt::print(stderr, "{}\n", text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}

int AskQuestion(std::string_view caption, std::string_view text,
                const std::vector<std::string>& buttons)
{
    if (const QuestionHandler& handler = CurrentQuestionHandler())
        return handler(caption, text, buttons);
    return kNoOneToAsk;
}

QuestionHandler SetQuestionHandler(QuestionHandler handler)
{
    return std::exchange(CurrentQuestionHandler(), std::move(handler));
}

} // namespace Orka
