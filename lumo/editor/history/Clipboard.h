#pragma once
// The clipboard's text: the system clipboard (through SDL) while SDL's video
// is up, so that effects copied in one editor window paste in another;
// otherwise (headless runs, tests) a clipboard kept in this process.

#include <string>

namespace Lumo
{

void SetClipboardText(const std::string& text);
std::string GetClipboardText();

} // namespace Lumo
