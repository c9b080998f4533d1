#include "orka/system/MessageBox.h"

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
} // namespace

void ShowMessageBox(std::string_view caption, std::string_view text)
{
    if (const MessageBoxHandler& handler = CurrentHandler())
    {
        handler(caption, text);
        return;
    }
    if (caption.empty())
        fmt::print(stderr, "{}\n", text);
    else
        fmt::print(stderr, "{}: {}\n", caption, text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(CurrentHandler(), std::move(handler));
}

} // namespace Orka
