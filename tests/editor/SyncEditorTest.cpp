// The editor as a sync editor, over real loopback sockets with a demo peer
// written in the tests: the greeting, tracks with and without a curve, the
// values between keys as a demo computes them, edits and undo reaching every
// client, rows, pause and save both ways, and peers that break the protocol,
// go away mid-command or stop reading.

#include "lumo/document/SyncTracks.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/sync/SyncLink.h"
#include "lumo/sync/SyncServer.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/SyncPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <cmath>

namespace
{
using PyreTest::CSyncPeer;
using PyreTest::SPeerCommand;

// What a demo computes between keys (the public client's rules, written
// out here apart from the editor's code).
struct SDemoKey
{
    std::uint32_t row;
    float value;
    // Shape of the stretch from this key to the next: 0 holds, 1 is linear, 2 is smooth, 3 is a
    // ramp.
    int kind;
};
// Finds the last key at or before the row and blends towards the next one by that key's kind. No
// keys give 0, rows before the first key give its value, and rows after the last key hold the last
// value. Keys must be in ascending order with distinct rows.
double DemoValue(const std::vector<SDemoKey>& keys, double row)
{
    if (keys.empty())
        return 0.0;
    std::size_t i = 0;
    // Keys sit on whole rows, so the search uses the floor: at row 9.5 a key at row 10 is not yet
    // reached.
    while (i + 1 < keys.size() && keys[i + 1].row <= std::floor(row))
        ++i;
    // i is also 0 before the first key; without this check t would be negative and the value would
    // run backwards past the key.
    if (row < keys[0].row)
        return keys[0].value;
    if (i + 1 >= keys.size())
        return keys.back().value;
    const SDemoKey& a = keys[i];
    const SDemoKey& b = keys[i + 1];
    // The fractional row counts here: row 7 between keys at 4 and 10 gives t = 0.5.
    const double t = (row - a.row) / (b.row - a.row);
    switch (a.kind)
    {
    case 0:
        return a.value;
    case 1:
        return a.value + (b.value - a.value) * t;
    case 2:
        // Flat at both ends: t = 0.25 gives 0.15625, t = 0.5 gives 0.5.
        return a.value + (b.value - a.value) * t * t * (3 - 2 * t);
    default:
        // Starts slowly and ends steeply: t = 0.5 gives 0.25.
        return a.value + (b.value - a.value) * t * t;
    }
}

// The editor runs a sync server on loopback and the tests act as demos connected to it. The server
// gets its turn through pump, which the peers' waits are given, so a test can wait for bytes while
// the editor goes on answering. What the server reports is collected in lines.
class SyncEditor : public PyreTest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        std::string error;
        // Port 0 lets the system choose a free port; the peers ask the server for the number.
        ASSERT_TRUE(lumo.StartSync("127.0.0.1:0", "", error)) << error;
        server = lumo.GetSync()->GetServer();
        server->m_OnLine = [this](const std::string& line) { lines.push_back(line); };
        // Reads the play head and the pause state anew at each call, so a change in either reaches
        // the clients with the next pump.
        pump = [this] {
            lumo.GetSync()->Update(lumo.GetTransport().GetDemoTime(),
                                   lumo.GetTransport().IsPaused());
        };
    }

    // A demo that has greeted and been answered (greeting, pause, row).
    CSyncPeer Greeted()
    {
        CSyncPeer peer = CSyncPeer::Connect(server->Port());
        peer.Send("hello, synctracker!");
        // 12 is the length of the answer checked next. These are EXPECTs because gtest's fatal
        // checks can't be used in a function that returns a value.
        EXPECT_TRUE(peer.Want(12, pump));
        EXPECT_EQ(peer.Take(12), "hello, demo!");
        // Code 4 is pause and code 3 is the row; both are taken here, so a test begins with
        // nothing pending.
        EXPECT_EQ(peer.Next(true, pump).code, 4);
        EXPECT_EQ(peer.Next(true, pump).code, 3);
        return peer;
    }
    // The keys the editor sends for a track asked for as number `track`.
    std::vector<SDemoKey> Keys(CSyncPeer& peer, std::size_t count)
    {
        // Takes exactly count commands in the order they arrive, each of which must set a key
        // (code 0).
        std::vector<SDemoKey> keys;
        for (std::size_t i = 0; i < count; ++i)
        {
            const SPeerCommand c = peer.Next(true, pump);
            EXPECT_EQ(c.code, 0);
            keys.push_back({c.row, c.value, c.kind});
        }
        return keys;
    }
    // Nothing more comes for a while.
    void ExpectQuiet(CSyncPeer& peer) { EXPECT_EQ(peer.Next(true, pump, 0.1).code, -1); }

    // Belongs to the editor's sync link; the fixture just borrows it.
    Lumo::CSyncServer* server = nullptr;
    std::vector<std::string> lines;
    CSyncPeer::Pump pump;
};
} // namespace

TEST_F(SyncEditor, AnswersTracksWithTheCurvesKeysAndMakesMissingOnes)
{
    Lumo::CDocument& doc = lumo.m_Document;
    Lumo::STempo tempo;
    tempo.bpm = 120;
    // Curve times count in beats, so 4 rows a beat put the keys of "fade" at rows 0, 4, 10, 16 and
    // 24.
    tempo.rowsPerBeat = 4;
    doc.SetTempo(tempo);
    Lumo::CTimedCurve* fade = doc.CreateTimedCurve("fade");
    fade->AddKey({0.0, {1, 0, 0}, Lumo::ETimedKind::Step});
    fade->AddKey({1.0, {3, 0, 0}, Lumo::ETimedKind::Linear});
    fade->AddKey({2.5, {-2, 0, 0}, Lumo::ETimedKind::Smooth});
    fade->AddKey({4.0, {4, 0, 0}, Lumo::ETimedKind::Ramp});
    fade->AddKey({6.0, {0.5f, 0, 0}, Lumo::ETimedKind::Step});
    Lumo::CTimedCurve* path = doc.CreateTimedCurve("path");
    path->SetComponents(3);
    path->AddKey({0.5, {1, 2, 3}, Lumo::ETimedKind::Linear});

    CSyncPeer peer = Greeted();
    // All three requests go out in one send, so the server has to split the bytes into commands
    // itself. A suffix such as ".y" asks for one component of a curve.
    peer.Send(CSyncPeer::GetTrack("fade") + CSyncPeer::GetTrack("path.y") +
              CSyncPeer::GetTrack("new one"));
    const std::vector<SDemoKey> keys = Keys(peer, 5);
    for (const SDemoKey& key : keys)
        EXPECT_EQ(key.row % 2, 0u); // keys at whole beats and halves: rows 0, 4, 10, 16, 24
    // 2.5 beats times 4 rows. The loop below goes on to row 26, past the last key, to cover the
    // held value too.
    EXPECT_EQ(keys[2].row, 10u);
    // Between keys, every kind: the demo's value is the editor's.
    for (double row = 0.0; row <= 26.0; row += 0.5)
        EXPECT_NEAR(DemoValue(keys, row), fade->EvaluateAt(Lumo::RowsToCurveTime(tempo, row)).x,
                    1e-5)
            << row;
    const SPeerCommand y = peer.Next(true, pump);
    // Tracks are numbered in the order this client asked for them: "fade" is 0 and "path.y" is 1.
    // The key at 0.5 beats lands on row 2 and carries the second component, 2.
    EXPECT_EQ(y.track, 1u);
    EXPECT_EQ(y.row, 2u);
    EXPECT_EQ(y.value, 2.0f);
    ExpectQuiet(peer); // the new track has no keys yet
    ASSERT_NE(doc.FindTimedCurve("new one"), nullptr);
    EXPECT_TRUE(doc.FindTimedCurve("new one")->GetKeys().empty());
    // Holds only when there is exactly one line, the one about the connection.
    EXPECT_EQ(lines, (std::vector<std::string>{lines.front()}));
    EXPECT_NE(lines.front().find(" connected"), std::string::npos);
}

TEST_F(SyncEditor, EditsAndUndoReachEveryClient)
{
    ClickIn(0.695f, 0.795f, 0.675f, 0.7f); // New Timed: "Timed0", shown in the plot
    ASSERT_NE(lumo.m_Document.FindTimedCurve("Timed0"), nullptr);
    std::vector<CSyncPeer> peers;
    for (int i = 0; i < 3; ++i)
    {
        peers.push_back(Greeted());
        // Numbered by each client: the second asks for another track first.
        if (i == 1)
            peers.back().Send(CSyncPeer::GetTrack("other"));
        peers.back().Send(CSyncPeer::GetTrack("Timed0"));
    }
    // The server takes in the requests while the curve is still empty, so the first key a client
    // gets comes from the edit below.
    pump();

    Click(0.719f, 0.86f); // a key in the plot
    const auto& curveKeys = lumo.m_Document.FindTimedCurve("Timed0")->GetKeys();
    ASSERT_EQ(curveKeys.size(), 1u);
    // The expected row and value are taken from the curve itself, so the test doesn't depend on
    // where exactly the click lands.
    const Lumo::TTrack track =
        Lumo::CurveTrack(*lumo.m_Document.FindTimedCurve("Timed0"), 0, lumo.m_Document.GetTempo());
    for (std::size_t i = 0; i < peers.size(); ++i)
    {
        const SPeerCommand c = peers[i].Next(true, pump);
        EXPECT_EQ(c.code, 0);
        // The second client asked for "other" first, so the same curve is track 1 there and track
        // 0 for the rest.
        EXPECT_EQ(c.track, i == 1 ? 1u : 0u);
        EXPECT_EQ(c.row, track[0].row);
        EXPECT_EQ(c.value, track[0].value);
    }

    Key(Orka::Gui::Key::Control);
    Key('Z');
    Key(Orka::Gui::Key::Control, false);
    ASSERT_TRUE(lumo.m_Document.FindTimedCurve("Timed0")->GetKeys().empty());
    for (std::size_t i = 0; i < peers.size(); ++i)
    {
        const SPeerCommand c = peers[i].Next(true, pump);
        // Code 1 deletes a key: the undo reaches the clients as the removal of that one row.
        EXPECT_EQ(c.code, 1);
        EXPECT_EQ(c.row, track[0].row);
    }
    Key(Orka::Gui::Key::Control);
    Key('Y');
    Key(Orka::Gui::Key::Control, false);
    for (CSyncPeer& peer : peers)
        EXPECT_EQ(peer.Next(true, pump).code, 0); // redo: the key again
}

TEST_F(SyncEditor, RowsPauseAndSaveGoBothWays)
{
    PyreTest::CTempDir dir("pyre-sync");
    // Saving writes into the working directory. Declared after dir, this object is destroyed
    // first, so the directory is left before it goes away.
    PyreTest::CInDirectory in(dir.Path());
    Lumo::STempo tempo;
    tempo.bpm = 60;
    lumo.m_Document.SetTempo(tempo); // 8 rows a second
    CSyncPeer peer = Greeted();
    pump();
    // Brings playback to a known paused state and takes the command this causes, so the next one
    // read is the seek's.
    if (!lumo.GetTransport().IsPaused())
    {
        lumo.TogglePause();
        EXPECT_EQ(peer.Next(true, pump).flag, 1);
    }

    lumo.SeekDemo(2.0); // the play head moves: SET_ROW
    SPeerCommand c = peer.Next(true, pump);
    EXPECT_EQ(c.code, 3);
    // 2 s at 8 rows a second.
    EXPECT_EQ(c.row, 16u);
    lumo.TogglePause(); // Play
    c = peer.Next(true, pump);
    EXPECT_EQ(c.code, 4);
    EXPECT_EQ(c.flag, 0);
    lumo.TogglePause();
    EXPECT_EQ(peer.Next(true, pump).flag, 1);

    peer.Send(CSyncPeer::SetRow(40)); // the demo's row moves the play head
    pump();
    // 40 rows at 8 rows a second.
    EXPECT_DOUBLE_EQ(lumo.GetTransport().GetDemoTime(), 5.0);
    ExpectQuiet(peer); // not echoed
    peer.Send("\x04"); // the demo's PAUSE toggles playback
    pump();
    EXPECT_FALSE(lumo.GetTransport().IsPaused());
    // Unlike the row, the new pause state is also reported to the demo that asked for it.
    EXPECT_EQ(peer.Next(true, pump).flag, 0);

    ASSERT_TRUE(window->SaveDemo());
    // Code 5 tells the demo that the editor has saved.
    EXPECT_EQ(peer.Next(true, pump).code, 5);
}

TEST_F(SyncEditor, PeersThatBreakTheProtocolAreDroppedAndChangeNothing)
{
    Lumo::CDocument& doc = lumo.m_Document;
    // One curve with one key, counted again at the end to show that no case changed the document.
    doc.CreateTimedCurve("fade")->AddKey({1.0, {2, 0, 0}, Lumo::ETimedKind::Linear});
    const std::string greeting = "hello, synctracker!";
    // The bytes a peer sends, whether it then closes the connection itself, and the reason the
    // server must report. In the cut-off request, one command byte, four length bytes and "fad"
    // make the 8 bytes left.
    const struct
    {
        std::string bytes;
        bool close;
        std::string reason;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", false, "sent no greeting; dropped"},
        {greeting + "\x07", false, "sent an unknown command 7; dropped"},
        {greeting + "\x02" + CSyncPeer::U32Bytes(4097) + std::string(4097, 'n'), false,
         "sent a track name of 4097 bytes (at most 4096); dropped"},
        {greeting + std::string(1, '\0'), false,
         "sent a command only an editor sends (0); dropped"},
        {greeting + "\x02" + CSyncPeer::U32Bytes(10) + "fad", true,
         "went away in the middle of a command (8 bytes left); dropped"},
        {greeting, true, "closed the connection"},
    };
    for (const auto& c : cases)
    {
        lines.clear();
        CSyncPeer peer = CSyncPeer::Connect(server->Port());
        peer.Send(c.bytes);
        if (c.close)
            peer.Close();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // A peer that greets causes two lines, the connection and the reason; one that doesn't
        // causes only the reason. The deadline keeps a missing line from hanging the test.
        while (lines.size() < (c.bytes.starts_with(greeting) ? 2u : 1u) &&
               std::chrono::steady_clock::now() < until)
            pump();
        ASSERT_FALSE(lines.empty()) << c.reason;
        // Compares what follows the ": " after the peer's part of the line, since the port differs
        // from run to run.
        EXPECT_EQ(lines.back().substr(lines.back().find(": ", 6) + 2), c.reason);
        EXPECT_EQ(server->ClientCount(), 0u);
        if (!c.close)
        {
            // Where the peer did not close, the server must have closed the connection, not just
            // forgotten the client.
            EXPECT_TRUE(peer.WaitClosed(pump));
        }
    }
    EXPECT_EQ(doc.GetTimedCurves().size(), 1u);
    EXPECT_EQ(doc.FindTimedCurve("fade")->GetKeys().size(), 1u);
}

TEST_F(SyncEditor, APeerThatStopsReadingIsDroppedOthersGoOn)
{
    Lumo::CTimedCurve* big = lumo.m_Document.CreateTimedCurve("big");
    std::vector<Lumo::STimedKey> keys(600000);
    // Eight keys a beat with linear stretches; each value equals its index, which a float holds
    // exactly up to this count.
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = {double(i) / 8.0, {float(i), 0, 0}, Lumo::ETimedKind::Linear};
    ASSERT_TRUE(big->SetKeys(std::move(keys)));
    CSyncPeer reader = Greeted();
    CSyncPeer stuck = Greeted();
    // With less room on the receiving side, the unread answers pile up in the server instead of in
    // the socket.
    stuck.ShrinkReceiveBuffer();
    // Each answer is 8.4 MB: four of them pass the 16 MiB bound.
    std::string asks;
    for (int i = 0; i < 4; ++i)
        asks += CSyncPeer::GetTrack("big");
    stuck.Send(asks);
    reader.Send(CSyncPeer::GetTrack("big"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Three lines are expected: two connections and the drop.
    while (lines.size() < 3 && std::chrono::steady_clock::now() < until)
    {
        pump();
        // Takes what has arrived without waiting, so the reader's own backlog stays below the
        // bound while the stuck peer's grows.
        reader.Want(1, nullptr, 0.0);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("stopped reading (more than 16 MiB waiting); dropped"),
              std::string::npos)
        << lines[2];
    EXPECT_EQ(server->ClientCount(), 1u);
    // Each key takes 14 bytes: code, track, row, value and kind are 1 + 4 + 4 + 4 + 1.
    ASSERT_TRUE(reader.Want(600000 * 14, pump, 10.0)); // the other one got all of it
}

// Uses the server without the editor, because Update takes the time as an argument: the test moves
// the clock itself and doesn't have to wait out the deadline.
TEST(SyncServer, APeerWithoutAGreetingIsDroppedAfterTheDeadline)
{
    PyreTest::CDebugCapture quiet;
    Lumo::CDocument doc;
    Lumo::CSyncServer server(doc);
    std::string error;
    ASSERT_TRUE(server.Listen({"127.0.0.1", 0}, error)) << error;
    std::vector<std::string> lines;
    server.m_OnLine = [&](const std::string& line) { lines.push_back(line); };
    CSyncPeer peer = CSyncPeer::Connect(server.Port());
    peer.Send("hello, sync"); // a part, then nothing
    double now = 100.0;
    // Captures now by reference, so the jump below takes effect at the next pump.
    const CSyncPeer::Pump pump = [&] { server.Update(now, 0.0, true); };
    // With the clock still at 100 the half-sent greeting is tolerated. These pumps also let the
    // server accept the peer, so its deadline counts from here.
    EXPECT_FALSE(peer.WaitClosed(pump, 0.2));
    now += Lumo::CSyncServer::kGreetingSeconds + 0.1;
    EXPECT_TRUE(peer.WaitClosed(pump));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sent no greeting within 5 seconds; dropped"), std::string::npos);
}
