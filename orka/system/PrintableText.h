#pragma once
// Text from files (names, types, reasons that quote them) as messages show
// it: printable UTF-8 passes unchanged, and every other byte, a control
// character (ESC, BEL, CR, the C1 controls) or a byte that is not valid
// UTF-8, is written as \xNN, so that a file cannot move the cursor, clear
// the terminal or garble the line. Line feeds and tabs stay.

#include <string>
#include <string_view>

namespace Orka
{

std::string PrintableText(std::string_view text);

} // namespace Orka
