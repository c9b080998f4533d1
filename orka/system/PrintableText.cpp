#include "orka/system/PrintableText.h"

#include <cstdint>
#include <fmt/format.h>

namespace Orka
{
namespace
{

// The length of the valid UTF-8 sequence at text[at], 0 when there is none
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t SequenceLength(std::string_view text, std::size_t at, std::uint32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    if (first < 0x80)
    {
        code = first;
        return 1;
    }
    if (first >= 0xC2 && first <= 0xDF)
    {
        length = 2;
        code = first & 0x1Fu;
    }
    else if (first >= 0xE0 && first <= 0xEF)
    {
        length = 3;
        code = first & 0x0Fu;
    }
    else if (first >= 0xF0 && first <= 0xF4)
    {
        length = 4;
        code = first & 0x07u;
    }
    else
        return 0;
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool IsPrintable(std::uint32_t code)
{
    if (code == '\n' || code == '\t')
        return true;
    return code >= 0x20 && code != 0x7F && !(code >= 0x80 && code <= 0x9F);
}

} // namespace

std::string PrintableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();)
    {
        std::uint32_t code = 0;
        const std::size_t length = SequenceLength(text, at, code);
        if (length != 0 && IsPrintable(code))
        {
            out.append(text.substr(at, length));
            at += length;
        }
        else
        {
            // One byte at a time: a sequence that is not printable shows all
            // of its bytes.
            const std::size_t bytes = length != 0 ? length : 1;
            for (std::size_t i = 0; i < bytes; ++i)
                out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[at + i]));
            at += bytes;
        }
    }
    return out;
}

} // namespace Orka
