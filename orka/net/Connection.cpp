/*
 * Carries TCP traffic over non-blocking sockets, so one loop can serve many peers without waiting
 * on any of them. Connections come either from the listener, which accepts them, or from the
 * connector, which goes through Resolve, Start, Poll until connected, and Take. Both hand over an
 * open descriptor that the connection then owns and closes. Input and output each sit in a bounded
 * string with a start offset marking what is already used or sent. Resolving a host name is the
 * one step that can block.
 */
#include "orka/net/Connection.h"

#include "orka/net/Endpoint.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Orka::Net
{
namespace
{
std::string SystemReason(int error)
{
    return std::strerror(error);
}

// Reads the status flags first so that adding O_NONBLOCK keeps the others.
void MakeNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const int one = 1;
    // Commands are small and each should go at once.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

std::string PeerName(const sockaddr_storage& address)
{
    char host[INET6_ADDRSTRLEN] = {};
    unsigned port = 0;
    if (address.ss_family == AF_INET)
    {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
        port = ntohs(a.sin_port);
    }
    else if (address.ss_family == AF_INET6)
    {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof host);
        port = ntohs(a.sin6_port);
    }
    // An address of another family leaves the host empty and the port 0.
    return FormatEndpoint({host, static_cast<std::uint16_t>(port)});
}

// A numeric address into a socket address; false for anything else.
bool NumericAddress(const SEndpoint& endpoint, sockaddr_storage& address, socklen_t& length)
{
    // Both views below lie over this one storage. Clearing it leaves the fields not set here, such
    // as the IPv6 scope, at zero.
    std::memset(&address, 0, sizeof address);
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (::inet_pton(AF_INET, endpoint.host.c_str(), &v4.sin_addr) == 1)
    {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(endpoint.port);
        // The length is that of the family's own structure, not of the larger storage, as bind and
        // connect expect.
        length = sizeof v4;
        return true;
    }
    if (::inet_pton(AF_INET6, endpoint.host.c_str(), &v6.sin6_addr) == 1)
    {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(endpoint.port);
        length = sizeof v6;
        return true;
    }
    return false;
}
} // namespace

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// [SECTION] connection

CConnection::CConnection(int fd, std::string peer) : m_Fd(fd), m_Peer(std::move(peer))
{
    MakeNonBlocking(m_Fd);
}

CConnection::~CConnection()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

// Reads until the socket is drained or the buffer is full; both return true. False means the
// connection is over, though bytes received before that stay in the buffer. When the buffer is
// full nothing more is read until Consume frees room, and the rest waits in the kernel, which in
// time slows the sender.
bool CConnection::Receive()
{
    if (m_Fd < 0)
        return false;
    // Bytes already used go before more are read, so the buffer stays small.
    if (m_InputStart > 0)
    {
        m_Input.erase(0, m_InputStart);
        m_InputStart = 0;
    }
    while (m_Input.size() < kInputLimit)
    {
        char buffer[16 * 1024];
        // The loop condition keeps room above zero, so a recv result of 0 can only mean that the
        // peer closed its side.
        const std::size_t room = std::min(sizeof buffer, kInputLimit - m_Input.size());
        const ssize_t got = ::recv(m_Fd, buffer, room, MSG_DONTWAIT);
        if (got > 0)
        {
            m_Input.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0)
        {
            m_Problem = "closed the connection";
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        m_Problem = SystemReason(errno);
        return false;
    }
    return true;
}

// Only moves the offset, clamped to the end of the input: with 10 bytes held and 4 used, consuming
// 20 gives 10. The next Receive does the erasing.
void CConnection::Consume(std::size_t bytes)
{
    m_InputStart = std::min(m_Input.size(), m_InputStart + bytes);
}

// Takes all of the bytes or none, so a refused message is never left half queued. Nothing is sent
// until Flush.
bool CConnection::Queue(std::string_view bytes)
{
    if (Pending() + bytes.size() > kOutputLimit)
        return false;
    // Sent bytes are erased only once they make up at least half of the string, so each erase
    // moves no more bytes than it removes. With 100 bytes held, 50 must have been sent first.
    if (m_OutputStart > 0 && m_OutputStart >= m_Output.size() / 2)
    {
        m_Output.erase(0, m_OutputStart);
        m_OutputStart = 0;
    }
    m_Output.append(bytes);
    return true;
}

// True means the connection is still usable, not that everything went out: when the kernel's
// buffer is full the remainder stays queued for a later call.
bool CConnection::Flush()
{
    while (m_Fd >= 0 && Pending() > 0)
    {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE; otherwise SIGPIPE would by
        // default end the process.
        const ssize_t sent =
            ::send(m_Fd, m_Output.data() + m_OutputStart, Pending(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0)
        {
            m_OutputStart += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        m_Problem = sent < 0 ? SystemReason(errno) : "cannot send";
        return false;
    }
    if (Pending() == 0)
    {
        m_Output.clear();
        m_OutputStart = 0;
    }
    return m_Fd >= 0;
}

// [SECTION] listener

CListener::~CListener()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

// Accepts numeric addresses only, so no lookup happens here. The new socket replaces an earlier
// one only after bind and listen have succeeded; on failure the earlier one and its port stay in
// place.
bool CListener::Listen(const SEndpoint& endpoint, std::string& error)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!NumericAddress(endpoint, address, length))
    {
        error = "\"" + endpoint.host + "\" is not a numeric address to listen on";
        return false;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = SystemReason(errno);
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 16) != 0)
    {
        // The reason is taken before close, which may change errno.
        error = SystemReason(errno);
        ::close(fd);
        return false;
    }
    // Asks the system for the port actually bound, since listening on port 0 lets it pick a free
    // one.
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    m_Port = bound.ss_family == AF_INET6
                 ? ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port)
                 : ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = fd;
    return true;
}

std::unique_ptr<CConnection> CListener::Accept()
{
    if (m_Fd < 0)
        return nullptr;
    for (;;)
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(m_Fd, reinterpret_cast<sockaddr*>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            return std::make_unique<CConnection>(fd, PeerName(address));
        // A connection that went away before it was taken: try the next one.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        // Nobody waiting (EAGAIN) and real failures both end here, so null does not tell them
        // apart.
        return nullptr;
    }
}

// [SECTION] connector

struct CConnector::SAddress
{
    sockaddr_storage address{};
    socklen_t length = 0;
};

CConnector::~CConnector()
{
    Close();
}

void CConnector::Close()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

// A numeric host skips the lookup; otherwise getaddrinfo may block, and the first address it lists
// is the one used. The stored address and name change only on success.
bool CConnector::Resolve(const SEndpoint& endpoint, std::string& error)
{
    auto resolved = std::make_shared<SAddress>();
    if (!NumericAddress(endpoint, resolved->address, resolved->length))
    {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const int result = ::getaddrinfo(endpoint.host.c_str(), nullptr, &hints, &list);
        if (result != 0 || list == nullptr)
        {
            error = endpoint.host + ": " + ::gai_strerror(result);
            return false;
        }
        std::memcpy(&resolved->address, list->ai_addr, list->ai_addrlen);
        resolved->length = list->ai_addrlen;
        ::freeaddrinfo(list);
        // The lookup was given no service, so the port is filled in here, in the field of
        // whichever family came back.
        auto& port = resolved->address.ss_family == AF_INET6
                         ? reinterpret_cast<sockaddr_in6&>(resolved->address).sin6_port
                         : reinterpret_cast<sockaddr_in&>(resolved->address).sin_port;
        port = htons(endpoint.port);
    }
    m_Address = std::move(resolved);
    m_Name = FormatEndpoint(endpoint);
    return true;
}

void CConnector::Start()
{
    Close();
    // Set first so that each early return below leaves the state at Failed.
    m_State = EState::Failed;
    if (!m_Address)
        return;
    m_Fd = ::socket(m_Address->address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_Fd < 0)
    {
        m_Problem = SystemReason(errno);
        return;
    }
    const int result =
        ::connect(m_Fd, reinterpret_cast<const sockaddr*>(&m_Address->address), m_Address->length);
    if (result == 0)
        m_State = EState::Connected;
    else if (errno == EINPROGRESS)
        m_State = EState::Connecting;
    else
    {
        m_Problem = SystemReason(errno);
        Close();
    }
}

// Meant to be called repeatedly after Start; outside Connecting it just returns the state.
CConnector::EState CConnector::Poll()
{
    if (m_State != EState::Connecting)
        return m_State;
    // Writable once the connection is made or has failed.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // getpeername succeeds only on a connected socket, which tells a finished connect from one
    // still under way.
    if (::getpeername(m_Fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        return m_State = EState::Connected;
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(m_Fd, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error == 0 || error == EINPROGRESS || error == EALREADY)
        return m_State; // not yet
    // Reading SO_ERROR also clears it, so the reason is kept here and the state settles on Failed.
    m_Problem = SystemReason(error);
    Close();
    return m_State = EState::Failed;
}

// Gives the socket away once: the descriptor is reset to -1 so that a later Close or Start cannot
// close it under the new connection. The address stays, so Start can connect again without another
// Resolve.
std::unique_ptr<CConnection> CConnector::Take()
{
    if (m_State != EState::Connected)
        return nullptr;
    m_State = EState::Idle;
    const int fd = m_Fd;
    m_Fd = -1;
    return std::make_unique<CConnection>(fd, m_Name);
}

} // namespace Orka::Net
