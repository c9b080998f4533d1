// The player as a sync client, over real loopback sockets with an editor
// peer written in the tests: it asks for every track of the demo, plays with
// the editor's keys, follows rows and pauses, sends its row, saves on
// SAVE_TRACKS, keeps the keys when the editor goes away and comes back to a
// new one, and drops an editor that names a track it never asked for.

#include "lumo/sync/SyncClient.h"

#include "lumo/document/Document.h"
#include "lumo/document/SyncTracks.h"
#include "lumo/document/TimedCurve.h"
#include "tests/support/Capture.h"
#include "tests/support/SyncPeer.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>

namespace
{
using PyreTest::CSyncPeer;
using PyreTest::SPeerCommand;

double Wall()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class SyncClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lumo::STempo tempo;
        tempo.bpm = 120;
        tempo.rowsPerBeat = 4; // 8 rows a second
        doc.SetTempo(tempo);
        Lumo::CTimedCurve* fade = doc.CreateTimedCurve("fade");
        fade->AddKey({0.0, {9, 0, 0}, Lumo::ETimedKind::Step}); // stored, replaced by the editor's
        Lumo::CTimedCurve* pos = doc.CreateTimedCurve("pos");
        pos->SetComponents(2);
        std::string error;
        ASSERT_TRUE(client.Start({"localhost", std::uint16_t(editor.Port())}, error)) << error;
        client.m_OnLine = [this](const std::string& line) { lines.push_back(line); };
        client.m_OnSeek = [this](double seconds) { seeks.push_back(seconds); };
        client.m_OnPause = [this](bool paused) { pauses.push_back(paused); };
        client.m_OnSave = [this] { ++saves; };
    }

    // The editor takes the connection, answers the greeting and reads the
    // track requests.
    CSyncPeer Accept(std::vector<std::string>* names = nullptr)
    {
        CSyncPeer peer = editor.Accept(pump);
        EXPECT_TRUE(peer.Want(19, pump));
        EXPECT_EQ(peer.Take(19), "hello, synctracker!");
        peer.Send("hello, demo!");
        for (int i = 0; i < 3; ++i)
        {
            const SPeerCommand c = peer.Next(false, pump);
            EXPECT_EQ(c.code, 2);
            if (names)
                names->push_back(c.name);
        }
        return peer;
    }

    PyreTest::CDebugCapture quiet;
    Lumo::CDocument doc;
    PyreTest::CSyncPeerListener editor;
    Lumo::CSyncClient client{doc};
    double demoTime = 0.0;
    CSyncPeer::Pump pump = [this] { client.Update(Wall(), demoTime); };
    std::vector<std::string> lines;
    std::vector<double> seeks;
    std::vector<bool> pauses;
    int saves = 0;
};
} // namespace

TEST_F(SyncClient, PlaysWithTheEditorsKeysAndFollowsIt)
{
    std::vector<std::string> names;
    CSyncPeer peer = Accept(&names);
    EXPECT_EQ(names, (std::vector<std::string>{"fade", "pos.x", "pos.y"}));
    EXPECT_EQ(peer.Next(false, pump).code, 3); // its row
    pump();
    EXPECT_TRUE(doc.FindTimedCurve("fade")->GetKeys().empty()); // the editor has none yet

    peer.Send(CSyncPeer::SetKey(0, 0, 1.0f, 1) + CSyncPeer::SetKey(0, 8, 3.0f, 2) +
              CSyncPeer::SetKey(0, 20, -1.0f, 3) + CSyncPeer::SetKey(0, 30, 2.0f, 0) +
              CSyncPeer::SetKey(1, 4, 5.0f, 1) + CSyncPeer::SetKey(2, 4, 6.0f, 1) +
              CSyncPeer::SetKey(0, 40, 7.0f, 0) + CSyncPeer::DeleteKey(0, 40));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (doc.FindTimedCurve("fade")->GetKeys().size() != 4 &&
           std::chrono::steady_clock::now() < until)
        pump();
    const Lumo::CTimedCurve& fade = *doc.FindTimedCurve("fade");
    const Lumo::TTrack sent = {{0, 1.0f, 1}, {8, 3.0f, 2}, {20, -1.0f, 3}, {30, 2.0f, 0}};
    for (double row = 0; row < 34; row += 0.25)
        EXPECT_NEAR(fade.Evaluate(doc.GetTempo(), Lumo::RowsToSeconds(doc.GetTempo(), row)).x,
                    Lumo::EvaluateTrack(sent, row), 1e-5);
    EXPECT_EQ(doc.FindTimedCurve("pos")->Evaluate(doc.GetTempo(), 0.5),
              (Orka::Math::TVector3<float>{5, 6, 0}));

    peer.Send(CSyncPeer::SetRow(24) + std::string("\x04\x01", 2));
    while (seeks.empty() && std::chrono::steady_clock::now() < until)
        pump();
    EXPECT_EQ(seeks, (std::vector<double>{3.0}));
    EXPECT_EQ(pauses, (std::vector<bool>{true}));
    demoTime = 3.0; // the seek landed: nothing said back
    pump();
    demoTime = 3.2; // it plays on: row 25
    SPeerCommand c = peer.Next(false, pump);
    EXPECT_EQ(c.code, 3);
    EXPECT_EQ(c.row, 25u);

    peer.Send("\x05");
    while (saves == 0 && std::chrono::steady_clock::now() < until)
        pump();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(lines.size(), 1u); // connected
}

TEST_F(SyncClient, KeepsTheKeysWhenTheEditorGoesAwayAndComesBack)
{
    {
        CSyncPeer peer = Accept();
        peer.Send(CSyncPeer::SetKey(0, 8, 4.0f, 0));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (doc.FindTimedCurve("fade")->GetKeys().size() != 1 &&
               std::chrono::steady_clock::now() < until)
            pump();
    }
    // Gone: the frames go on without a wait, with the last keys.
    const double start = Wall();
    for (int i = 0; i < 20; ++i)
    {
        const auto before = std::chrono::steady_clock::now();
        pump();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    }
    ASSERT_EQ(doc.FindTimedCurve("fade")->GetKeys().size(), 1u);
    EXPECT_FALSE(client.IsConnected());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("went away"), std::string::npos) << lines[1];

    // A new editor: within about a second the player is back and asks again.
    CSyncPeer again = Accept();
    EXPECT_GT(Wall() - start, 0.5);
    EXPECT_EQ(lines.size(), 3u); // said once it went, once it came back
}

TEST_F(SyncClient, AnEditorThatBreaksTheProtocolIsDroppedAndTheKeysStay)
{
    CSyncPeer peer = Accept();
    peer.Send(CSyncPeer::SetKey(0, 8, 4.0f, 0));
    peer.Send(CSyncPeer::SetKey(3, 8, 4.0f, 0)); // only tracks 0 to 2 were asked for
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (lines.size() < 2 && std::chrono::steady_clock::now() < until)
        pump();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("it named track 3, which was never asked for"), std::string::npos)
        << lines[1];
    EXPECT_TRUE(peer.WaitClosed(pump));
    EXPECT_EQ(doc.FindTimedCurve("fade")->GetKeys().size(), 1u);
}
