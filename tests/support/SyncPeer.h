#pragma once
// A sync-protocol peer for the tests, on real loopback sockets and written
// apart from orka/net: a demo that connects to the editor, or an editor that
// a player connects to. Every wait polls with a deadline and runs a pump (the
// side under test's frame) between polls, so one thread drives both ends.
// Header-only.

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace PyreTest
{

struct SPeerCommand
{
    int code = -1; // -1: nothing came in time, -2: the other side closed
    std::uint32_t track = 0, row = 0;
    float value = 0.0f;
    int kind = 0;
    int flag = -1; // PAUSE from the editor
    std::string name;
};

class CSyncPeer
{
public:
    using Pump = std::function<void()>;

    explicit CSyncPeer(int fd = -1) : m_Fd(fd) {}
    CSyncPeer(CSyncPeer&& other) noexcept : m_Fd(other.m_Fd), m_In(std::move(other.m_In))
    {
        other.m_Fd = -1;
    }
    ~CSyncPeer() { Close(); }

    // A demo connecting to a listening editor.
    static CSyncPeer Connect(unsigned port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        {
            ::close(fd);
            return CSyncPeer();
        }
        return CSyncPeer(fd);
    }

    bool Ok() const { return m_Fd >= 0; }
    void Close()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
        m_Fd = -1;
    }
    // Stop reading: the receive buffer is made small so the sender's queue grows.
    void ShrinkReceiveBuffer()
    {
        const int size = 4096;
        ::setsockopt(m_Fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }

    void Send(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = ::send(m_Fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    // Waits (running pump) until n bytes are in hand; false when the other
    // side closed or the time ran out.
    bool Want(std::size_t n, const Pump& pump, double seconds = 3.0)
    {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
        while (m_In.size() < n)
        {
            if (m_Closed || std::chrono::steady_clock::now() > until)
                return false;
            if (pump)
                pump();
            pollfd p{m_Fd, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0)
            {
                char buffer[65536];
                const ssize_t got = ::recv(m_Fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    m_Closed = true;
                else
                    m_In.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return true;
    }
    std::string Take(std::size_t n)
    {
        std::string out = m_In.substr(0, n);
        m_In.erase(0, n);
        return out;
    }
    // True once the other side has closed (within the time).
    bool WaitClosed(const Pump& pump, double seconds = 3.0)
    {
        Want(m_In.size() + 1, pump, seconds);
        while (!m_Closed && Want(m_In.size() + 1, pump, seconds))
        {
        }
        return m_Closed;
    }

    // The next command the editor sent (fromEditor) or a client sent.
    SPeerCommand Next(bool fromEditor, const Pump& pump, double seconds = 3.0)
    {
        SPeerCommand c;
        if (!Want(1, pump, seconds))
        {
            c.code = m_Closed ? -2 : -1;
            return c;
        }
        c.code = static_cast<unsigned char>(m_In[0]);
        std::size_t size = 1;
        switch (c.code)
        {
        case 0:
            size = 14;
            break;
        case 1:
            size = 9;
            break;
        case 2:
            if (!Want(5, pump, seconds))
                return {};
            size = 5 + U32(1);
            break;
        case 3:
            size = 5;
            break;
        case 4:
            size = fromEditor ? 2 : 1;
            break;
        default:
            break;
        }
        if (!Want(size, pump, seconds))
            return {};
        if (c.code == 0 || c.code == 1)
        {
            c.track = U32(1);
            c.row = U32(5);
        }
        if (c.code == 0)
        {
            const std::uint32_t bits = U32(9);
            std::memcpy(&c.value, &bits, 4);
            c.kind = static_cast<unsigned char>(m_In[13]);
        }
        if (c.code == 2)
            c.name = m_In.substr(5, size - 5);
        if (c.code == 3)
            c.row = U32(1);
        if (c.code == 4 && fromEditor)
            c.flag = static_cast<unsigned char>(m_In[1]);
        Take(size);
        return c;
    }

    static std::string U32Bytes(std::uint32_t v)
    {
        return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    }
    static std::string GetTrack(const std::string& name)
    {
        return "\x02" + U32Bytes(static_cast<std::uint32_t>(name.size())) + name;
    }
    static std::string SetRow(std::uint32_t row) { return "\x03" + U32Bytes(row); }
    static std::string SetKey(std::uint32_t track, std::uint32_t row, float value, int kind)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return std::string(1, '\0') + U32Bytes(track) + U32Bytes(row) + U32Bytes(bits) +
               std::string(1, static_cast<char>(kind));
    }
    static std::string DeleteKey(std::uint32_t track, std::uint32_t row)
    {
        return "\x01" + U32Bytes(track) + U32Bytes(row);
    }

private:
    std::uint32_t U32(std::size_t at) const
    {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(m_In[at + i]);
        return v;
    }

    int m_Fd = -1;
    std::string m_In;
    bool m_Closed = false;
};

// An editor a player connects to: listens on a free loopback port.
class CSyncPeerListener
{
public:
    CSyncPeerListener()
    {
        m_Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_Fd, 4);
        socklen_t length = sizeof a;
        ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_Port = ntohs(a.sin_port);
    }
    ~CSyncPeerListener()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    unsigned Port() const { return m_Port; }
    // Waits (running pump) for the player to connect.
    CSyncPeer Accept(const CSyncPeer::Pump& pump, double seconds = 3.0)
    {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
        while (std::chrono::steady_clock::now() < until)
        {
            if (pump)
                pump();
            pollfd p{m_Fd, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0)
                return CSyncPeer(::accept(m_Fd, nullptr, nullptr));
        }
        return CSyncPeer();
    }

private:
    int m_Fd = -1;
    unsigned m_Port = 0;
};

} // namespace PyreTest
