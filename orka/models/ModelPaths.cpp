/*
 * Turns the file references inside a model into paths under that model's folder. Percent escapes
 * are decoded by a separate function, so a caller with URI text decodes first and resolves
 * afterwards; the resolver takes a percent sign literally. Checks work on the text alone and never
 * touch the disk. Refusals quote the reference in a shortened, printable form.
 */
#include "orka/models/ModelPaths.h"

#include <algorithm>
#include <vector>

namespace Orka::Models
{
namespace
{

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string DecodeUri(std::string_view uri)
{
    std::string decoded;
    decoded.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i)
    {
        // Both digits must lie inside the text: "a%20b" gives "a b", while "50%" and "%zz" are
        // copied unchanged.
        if (uri[i] == '%' && i + 2 < uri.size())
        {
            const int high = HexValue(uri[i + 1]), low = HexValue(uri[i + 2]);
            if (high >= 0 && low >= 0)
            {
                decoded += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += uri[i];
    }
    return decoded;
}

bool IsDataUri(std::string_view uri)
{
    return uri.substr(0, 5) == "data:";
}

std::string QuoteReference(std::string_view reference)
{
    constexpr std::size_t kMaxLength = 80;
    std::string quoted = "'";
    for (std::size_t i = 0; i < reference.size() && i < kMaxLength; ++i)
    {
        const auto byte = static_cast<unsigned char>(reference[i]);
        // Control bytes become question marks so that a reference cannot break up a one-line
        // message. Bytes from 0x80 up pass, which keeps UTF-8 names readable.
        quoted += (byte < 0x20 || byte == 0x7f) ? '?' : reference[i];
    }
    if (reference.size() > kMaxLength)
        quoted += "...";
    return quoted + "'";
}

bool ResolveModelReference(const std::string& modelPath, std::string_view given,
                           std::string& resolved, std::string& error)
{
    // Windows exporters write folder separators as backslashes (".\Tex.jpg",
    // "maps\a.png"): they are read as the separators they mean, before any rule.
    std::string separated(given);
    std::replace(separated.begin(), separated.end(), '\\', '/');
    const std::string_view reference = separated;
    auto refuse = [&](const char* why)
    {
        error = QuoteReference(given) + ": " + why;
        return false;
    };
    if (reference.empty())
        return refuse("empty file reference");
    // C file calls end a path at a zero byte, so the name opened would differ from the name
    // checked.
    if (reference.find('\0') != std::string_view::npos)
        return refuse("not a relative path inside the model's folder");
    if (reference.front() == '/')
        return refuse("absolute paths are not followed");
    const std::size_t colon = reference.find(':');
    // A colon counts as a scheme or drive only before the first slash: "C:/a.png" is refused,
    // "tex/a:b.png" passes. With no slash, find gives npos and any colon is refused.
    if (colon != std::string_view::npos && colon < reference.find('/'))
        return refuse("only files beside the model are read, not URLs");

    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= reference.size())
    {
        std::size_t end = reference.find('/', start);
        if (end == std::string_view::npos)
            end = reference.size();
        const std::string_view part = reference.substr(start, end - start);
        if (part == "..")
            return refuse("refers outside the model's folder");
        // Dropping empty and "." parts turns "./tex//b.png" into "tex" and "b.png".
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty())
        return refuse("not a relative path inside the model's folder");

    // resolved is first written here, so a refusal leaves it as it was.
    const std::size_t slash = modelPath.rfind('/');
    resolved = slash == std::string::npos ? std::string() : modelPath.substr(0, slash + 1);
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            resolved += '/';
        resolved.append(parts[i]);
    }
    return true;
}

} // namespace Orka::Models
