#pragma once
// The first line of a model parser's error text, without trailing spaces,
// carriage returns and full stops, for one-line "file: reason" messages.

#include <string>

namespace Orka::Models
{

inline std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '.'))
        line.pop_back();
    return line.empty() ? "unreadable" : line;
}

} // namespace Orka::Models
