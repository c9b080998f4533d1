#pragma once
// Where a socket listens or connects: a host (a numeric address or a name)
// and a TCP port, read from "[HOST:]PORT".

#include <cstdint>
#include <string>
#include <string_view>

namespace Orka::Net
{

struct SEndpoint
{
    std::string host;
    std::uint16_t port = 0;
};

// "1338", "127.0.0.1:1338", "localhost:1338", "[::1]:1338" -> endpoint; a
// text without a host takes defaultHost. Port 0 asks the system for a free
// port (listening only). False with a reason for anything else.
bool ParseEndpoint(std::string_view text, std::string_view defaultHost, SEndpoint& endpoint,
                   std::string& reason);

// "host:port" as messages print it ("[::1]:1338" for an IPv6 address).
std::string FormatEndpoint(const SEndpoint& endpoint);

} // namespace Orka::Net
