#pragma once
// The desktop's clipboard, as text. Only a real window system has one: with
// no video driver running, or the offscreen one, there is none.

#include <string>

namespace Orka::Gui
{

bool HasSystemClipboard();
// Both do nothing (give "") without a system clipboard.
void SetSystemClipboardText(const std::string& text);
std::string GetSystemClipboardText();

} // namespace Orka::Gui
