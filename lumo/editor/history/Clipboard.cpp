/*
 * Stores copied text both in a string of this process and in the system clipboard; reads prefer
 * the system one and fall back to the string.
 */
#include "lumo/editor/history/Clipboard.h"

#include "orka/gui/SystemClipboard.h"

namespace Lumo
{
namespace
{
std::string& LocalClipboard()
{
    static std::string text;
    return text;
}
} // namespace

void SetClipboardText(const std::string& text)
{
    LocalClipboard() = text;
    Orka::Gui::SetSystemClipboardText(text);
}

std::string GetClipboardText()
{
    if (!Orka::Gui::HasSystemClipboard())
        return LocalClipboard();
    return Orka::Gui::GetSystemClipboardText();
}

} // namespace Lumo
