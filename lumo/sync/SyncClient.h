#pragma once
// The player as a sync client: connects to a running sync editor
// (orka/net/SyncProtocol.h), asks for every track of the demo's timed curves
// (SyncTracks.h) and plays with the editor's keys instead of the stored ones:
// the curves take the keys as they come (a curve the editor has no keys for
// is empty). The editor's SET_ROW seeks, its PAUSE pauses or plays, its
// SAVE_TRACKS asks for the demo to be saved with those keys. The player's
// row goes to the editor whenever it changes.
//
// If the editor goes away the curves keep its last keys, one line says so,
// and a new attempt starts every kRetrySeconds; nothing waits on the
// editor, connecting included. An editor that breaks the protocol is
// dropped the same way, with a line saying how.

#include "lumo/document/SyncTracks.h"
#include "orka/net/Connection.h"
#include "orka/net/Endpoint.h"
#include "orka/net/SyncProtocol.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lumo
{

class CDocument;

class CSyncClient
{
public:
    static constexpr double kRetrySeconds = 1.0;

    explicit CSyncClient(CDocument& document);
    ~CSyncClient();

    // Resolves the editor's address (a name is looked up once, now); false
    // with "HOST:PORT: reason".
    bool Start(const Orka::Net::SEndpoint& endpoint, std::string& error);

    // Once a frame, with the clock in seconds and the demo time: connects or
    // reconnects, reads the editor's commands, writes the keys that came
    // into the curves and sends the row.
    void Update(double now, double demoSeconds);
    bool IsConnected() const { return m_Connection && m_Decoder.IsGreeted(); }

    std::function<void(double seconds)> m_OnSeek;
    std::function<void(bool paused)> m_OnPause;
    // SAVE_TRACKS: the curves hold the editor's keys; save the demo.
    std::function<void()> m_OnSave;
    // Lines about the connection (standard error by default).
    std::function<void(const std::string& line)> m_OnLine;

private:
    void Connected();
    void Lost(const std::string& reason);
    bool Read();
    void SetKey(std::uint32_t track, const STrackKey& key);
    void DeleteKey(std::uint32_t track, std::uint32_t row);
    // Writes the tracks changed since the last frame into their curves.
    void ApplyChanged();
    void Say(const std::string& line) const;

    CDocument& m_Document;
    std::string m_Name;
    Orka::Net::CConnector m_Connector;
    std::unique_ptr<Orka::Net::CConnection> m_Connection;
    Orka::Net::CSyncDecoder m_Decoder{Orka::Net::CSyncDecoder::ESender::Editor};
    double m_Now = 0.0;
    double m_NextAttempt = 0.0;
    double m_AttemptStarted = 0.0;
    bool m_Attempting = false;
    std::string m_Reason;
    bool m_EverConnected = false;
    bool m_SaidWaiting = false;
    // The tracks asked for, by number, with the keys the editor sent.
    std::vector<std::string> m_TrackNames;
    std::vector<TTrack> m_Tracks;
    // Per curve, the track number of each component.
    std::map<std::string, std::array<std::size_t, 3>> m_Targets;
    std::set<std::string> m_ChangedCurves;
    std::uint32_t m_SentRow = 0;
    bool m_RowSent = false;
    bool m_Seeked = false;
};

} // namespace Lumo
