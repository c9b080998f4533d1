/*
 * Turns endpoint text into a host and port and back again; the parser fills its output only after
 * both parts have passed, so a failed call leaves the endpoint as it was.
 */
#include "orka/net/Endpoint.h"

#include <charconv>

namespace Orka::Net
{

bool ParseEndpoint(std::string_view text, std::string_view defaultHost, SEndpoint& endpoint,
                   std::string& reason)
{
    std::string_view host = defaultHost;
    std::string_view port = text;
    // The last colon splits, so in "[::1]:1338" the port is 1338; an unbracketed "::1" leaves the
    // host ":" here and is refused below.
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos)
    {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        else if (host.find(':') != std::string_view::npos)
        {
            reason = "an IPv6 address goes in brackets: [::1]:PORT";
            return false;
        }
        if (host.empty())
        {
            reason = "no host before the colon";
            return false;
        }
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole text must be digits: "80x" stops early, and 70000 fits the unsigned but not a
    // port.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535)
    {
        reason = "the port is not a number from 0 to 65535 (\"" + std::string(port) + "\")";
        return false;
    }
    endpoint.host = std::string(host);
    endpoint.port = static_cast<std::uint16_t>(value);
    return true;
}

std::string FormatEndpoint(const SEndpoint& endpoint)
{
    const bool v6 = endpoint.host.find(':') != std::string::npos;
    return (v6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + std::to_string(endpoint.port);
}

} // namespace Orka::Net
