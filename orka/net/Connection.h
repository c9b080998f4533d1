#pragma once
// A non-blocking TCP connection with bounded buffers: reading takes what has
// arrived, never more than the input bound holds, and writing queues bytes
// and sends what the socket takes now; a queue past its bound (a peer that
// stops reading) refuses more. Nothing here ever waits on the peer.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace Orka::Net
{

struct SEndpoint;

class CConnection
{
public:
    static constexpr std::size_t kInputLimit = 64 * 1024;
    static constexpr std::size_t kOutputLimit = 16 * 1024 * 1024;

    // Takes a connected socket (made non-blocking here); peer names it in
    // messages.
    CConnection(int fd, std::string peer);
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // Reads what has arrived, up to the input bound. False once the peer has
    // closed or the socket failed (Problem says which); what was read before
    // stays in Input.
    bool Receive();
    std::string_view Input() const { return std::string_view(m_Input).substr(m_InputStart); }
    void Consume(std::size_t bytes);

    // Queues bytes; false (nothing queued) when the queue would pass the
    // output bound.
    bool Queue(std::string_view bytes);
    // Sends what the socket takes now; false when the socket failed.
    bool Flush();
    std::size_t Pending() const { return m_Output.size() - m_OutputStart; }

    const std::string& Peer() const { return m_Peer; }
    const std::string& Problem() const { return m_Problem; }
    int Descriptor() const { return m_Fd; }

private:
    int m_Fd = -1;
    std::string m_Peer;
    std::string m_Problem;
    std::string m_Input;
    std::size_t m_InputStart = 0;
    std::string m_Output;
    std::size_t m_OutputStart = 0;
};

// A listening socket that accepts without waiting.
class CListener
{
public:
    CListener() = default;
    ~CListener();
    CListener(const CListener&) = delete;
    CListener& operator=(const CListener&) = delete;

    // Listens on a numeric address (IPv4 or IPv6) and port; port 0 takes a
    // free one (Port says which). False with the system's reason.
    bool Listen(const SEndpoint& endpoint, std::string& error);
    // A connection that is waiting, or null.
    std::unique_ptr<CConnection> Accept();
    unsigned Port() const { return m_Port; }

private:
    int m_Fd = -1;
    unsigned m_Port = 0;
};

// Connecting without waiting: Start resolves the host (once; a name is
// looked up then) and begins to connect, Poll says when it is done.
class CConnector
{
public:
    enum class EState
    {
        Idle,
        Connecting,
        Connected,
        Failed,
    };
    CConnector() = default;
    ~CConnector();
    CConnector(const CConnector&) = delete;
    CConnector& operator=(const CConnector&) = delete;

    // False with a reason when the host has no address.
    bool Resolve(const SEndpoint& endpoint, std::string& error);
    // Begins a new attempt at the resolved address (a running one is dropped).
    void Start();
    EState Poll();
    // The connection once Poll said Connected (then Idle again).
    std::unique_ptr<CConnection> Take();
    const std::string& Problem() const { return m_Problem; }

private:
    void Close();
    struct SAddress;
    std::shared_ptr<SAddress> m_Address;
    std::string m_Name;
    int m_Fd = -1;
    EState m_State = EState::Idle;
    std::string m_Problem;
};

// True for a numeric loopback address (127.0.0.0/8, ::1) or "localhost".
bool IsLoopbackHost(const std::string& host);

} // namespace Orka::Net
