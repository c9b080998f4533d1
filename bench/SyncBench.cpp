// The editor as a sync editor under load, over real loopback sockets.
//
// 1. A key edit reaching 16 connected clients: from the edit to the moment
//    every client has read its SET_KEY (one server update, as one editor
//    frame gives). Goal: within one frame (16.7 ms at 60 Hz) (median of 200).
// 2. The server's cost in a frame with 16 idle clients (greeted, tracks
//    asked for, nothing changing) against none. Goal: at most 0.05 ms more
//    (median of 2,000 updates each).
// 3. 100,000 keys over 100 tracks sent to a new client: the editor's CPU
//    time (thread CPU) in its updates from the greeting until every key is
//    queued and sent. Goal: under 100 ms (median of 9).
//
// Usage: bench_SyncBench

#include "bench/Median.h"
#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/sync/SyncServer.h"
#include "orka/system/DebugOutput.h"
#include "orka/system/MessageBox.h"
#include "tests/support/SyncPeer.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using PyreTest::CSyncPeer;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double ThreadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Now()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// A greeted client that asked for the names, with its first answers read.
CSyncPeer Client(Lumo::CSyncServer& server, const std::vector<std::string>& names, std::size_t keys)
{
    const CSyncPeer::Pump pump = [&] { server.Update(Now(), 0.0, true); };
    CSyncPeer peer = CSyncPeer::Connect(server.Port());
    std::string asks = "hello, synctracker!";
    for (const std::string& name : names)
        asks += CSyncPeer::GetTrack(name);
    peer.Send(asks);
    // Greeting, pause, row, then the keys.
    peer.Want(12 + 2 + 5 + keys * 14, pump, 10.0);
    peer.Take(12 + 2 + 5 + keys * 14);
    return peer;
}
} // namespace

int main()
{
    Orka::SetDebugSink([](std::string_view) {});
    Orka::SetMessageBoxHandler([](std::string_view, std::string_view) {});
    Lumo::CDocument document;
    Lumo::CSyncServer server(document);
    server.m_OnLine = [](const std::string&) {};
    std::string error;
    if (!server.Listen({"127.0.0.1", 0}, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Lumo::CTimedCurve* fade = document.CreateTimedCurve("fade");
    fade->AddKey({0.0, {1, 0, 0}, Lumo::ETimedKind::Linear});

    // 2, before: the frame with no clients.
    std::vector<double> none, idle;
    for (int i = 0; i < 2000; ++i)
    {
        const auto t0 = Clock::now();
        server.Update(Now(), 0.0, true);
        none.push_back(Ms(Clock::now() - t0));
    }
    std::vector<CSyncPeer> clients;
    for (int i = 0; i < 16; ++i)
        clients.push_back(Client(server, {"fade"}, 1));
    for (int i = 0; i < 2000; ++i)
    {
        const auto t0 = Clock::now();
        server.Update(Now(), 0.0, true);
        idle.push_back(Ms(Clock::now() - t0));
    }

    // 1: an edit, one update, every client reads it.
    std::vector<double> reach;
    for (int i = 0; i < 200; ++i)
    {
        const auto t0 = Clock::now();
        fade->MoveKey(0, 0.0, {float(i), 0, 0});
        server.Update(Now(), 0.0, true);
        for (CSyncPeer& client : clients)
        {
            client.Want(14, nullptr, 1.0);
            client.Take(14);
        }
        reach.push_back(Ms(Clock::now() - t0));
    }
    clients.clear();
    for (int i = 0; i < 20; ++i)
        server.Update(Now(), 0.0, true); // the clients' departures

    // 3: 100 tracks of 1,000 keys to a new client.
    std::vector<std::string> names;
    for (int t = 0; t < 100; ++t)
    {
        names.push_back("track" + std::to_string(t));
        std::vector<Lumo::STimedKey> keys(1000);
        for (int k = 0; k < 1000; ++k)
            keys[std::size_t(k)] = {k / 8.0, {float(k), 0, 0}, Lumo::ETimedKind(k % 4)};
        document.CreateTimedCurve(names.back())->SetKeys(std::move(keys));
    }
    std::vector<double> cpu;
    for (int run = 0; run < 9; ++run)
    {
        CSyncPeer peer = CSyncPeer::Connect(server.Port());
        std::string asks = "hello, synctracker!";
        for (const std::string& name : names)
            asks += CSyncPeer::GetTrack(name);
        peer.Send(asks);
        double spent = 0.0;
        const CSyncPeer::Pump pump = [&]
        {
            const double c0 = ThreadCpuMs();
            server.Update(Now(), 0.0, true);
            spent += ThreadCpuMs() - c0;
        };
        if (!peer.Want(12 + 2 + 5 + 100000 * 14, pump, 10.0))
        {
            std::fprintf(stderr, "the new client did not get every key\n");
            return 1;
        }
        cpu.push_back(spent);
        peer.Close();
        for (int i = 0; i < 20; ++i)
            server.Update(Now(), 0.0, true);
    }

    const double added = PyreBench::Median(idle) - PyreBench::Median(none);
    std::printf("key edit reaching 16 clients: %.3f ms median (goal: within a frame, 16.7 ms)\n",
                PyreBench::Median(reach));
    std::printf("frame with 16 idle clients: %.4f ms, with none %.4f ms: %.4f ms more (goal: at "
                "most 0.05 ms)\n",
                PyreBench::Median(idle), PyreBench::Median(none), added);
    std::printf("100,000 keys over 100 tracks to a new client: %.1f ms editor CPU median (goal: "
                "under 100 ms)\n",
                PyreBench::Median(cpu));
    return 0;
}
