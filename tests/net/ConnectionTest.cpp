// Non-blocking connections over real loopback sockets: listening on a free
// port, connecting without waiting, bytes both ways, a closed peer, and a
// peer that stops reading meeting the output bound.

#include "orka/net/Connection.h"

#include "orka/net/Endpoint.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace Orka::Net;

namespace
{
// Polls until done() or two seconds pass.
template <typename F> bool Eventually(F done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST(Endpoint, ReadsHostAndPort)
{
    SEndpoint e;
    std::string reason;
    ASSERT_TRUE(ParseEndpoint("1338", "127.0.0.1", e, reason));
    EXPECT_EQ(FormatEndpoint(e), "127.0.0.1:1338");
    ASSERT_TRUE(ParseEndpoint("0.0.0.0:80", "127.0.0.1", e, reason));
    EXPECT_EQ(e.host, "0.0.0.0");
    ASSERT_TRUE(ParseEndpoint("[::1]:9", "127.0.0.1", e, reason));
    EXPECT_EQ(FormatEndpoint(e), "[::1]:9");
    for (const char* bad : {"", "x", "65536", ":1", "::1:9", "host:", "12 "})
        EXPECT_FALSE(ParseEndpoint(bad, "127.0.0.1", e, reason)) << bad;
    EXPECT_TRUE(IsLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(IsLoopbackHost("127.3.0.1"));
    EXPECT_TRUE(IsLoopbackHost("::1"));
    EXPECT_FALSE(IsLoopbackHost("0.0.0.0"));
    EXPECT_FALSE(IsLoopbackHost("192.168.1.2"));
}

TEST(Connection, ConnectsAndCarriesBytesWithoutWaiting)
{
    CListener listener;
    std::string error;
    ASSERT_TRUE(listener.Listen({"127.0.0.1", 0}, error)) << error;
    ASSERT_NE(listener.Port(), 0u);
    EXPECT_EQ(listener.Accept(), nullptr); // nobody yet, and no wait

    CConnector connector;
    ASSERT_TRUE(connector.Resolve({"localhost", std::uint16_t(listener.Port())}, error)) << error;
    connector.Start();
    std::unique_ptr<CConnection> server, client;
    ASSERT_TRUE(Eventually(
        [&]
        {
            if (!server)
                server = listener.Accept();
            if (!client && connector.Poll() == CConnector::EState::Connected)
                client = connector.Take();
            return server && client;
        }));
    EXPECT_EQ(server->Peer().rfind("127.0.0.1:", 0), 0u);

    ASSERT_TRUE(client->Queue("hello"));
    ASSERT_TRUE(client->Flush());
    ASSERT_TRUE(Eventually([&] { return server->Receive() && server->Input().size() == 5; }));
    EXPECT_EQ(server->Input(), "hello");
    server->Consume(2);
    EXPECT_EQ(server->Input(), "llo");

    // A peer that stops reading: the queue fills to its bound, then refuses.
    const std::string block(1 << 20, 'x');
    std::size_t queued = 0;
    while (server->Queue(block))
    {
        queued += block.size();
        ASSERT_TRUE(server->Flush());
        ASSERT_LE(queued, CConnection::kOutputLimit + (64u << 20)); // the socket's own buffers
    }
    EXPECT_LE(server->Pending(), CConnection::kOutputLimit);

    // The peer goes away (with bytes unread: a reset): the other side hears of it.
    client.reset();
    ASSERT_TRUE(Eventually([&] { return !server->Receive(); }));
    EXPECT_FALSE(server->Problem().empty());
}

TEST(Connection, RefusedConnectionsFailWithTheReason)
{
    std::string error;
    std::uint16_t port = 0;
    {
        CListener closed;
        ASSERT_TRUE(closed.Listen({"127.0.0.1", 0}, error));
        port = std::uint16_t(closed.Port());
    }
    CListener listener;
    CConnector connector;
    ASSERT_TRUE(connector.Resolve({"127.0.0.1", port}, error));
    connector.Start();
    ASSERT_TRUE(Eventually([&] { return connector.Poll() == CConnector::EState::Failed; }));
    EXPECT_EQ(connector.Problem(), "Connection refused");
    EXPECT_FALSE(listener.Listen({"example", 0}, error));
    EXPECT_EQ(error, "\"example\" is not a numeric address to listen on");
}
