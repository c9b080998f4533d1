#pragma once
// The editor as a sync editor: demos of other engines connect over TCP
// (orka/net/SyncProtocol.h), ask for tracks by name and get the keys of the
// timed curves those names lead to (SyncTracks.h; a name with no curve makes
// an empty one). Every later change of those keys, whatever made it (the
// plot, paste, undo, redo, a load), reaches every client in the frame it
// happens in as SET_KEY and DELETE_KEY. A seek of the play head goes out as
// SET_ROW, Play/Pause as PAUSE, a save as SAVE_TRACKS; a client's SET_ROW
// seeks and its PAUSE toggles playback.
//
// Nothing waits on a client: one poll a frame, bounded reads, an output
// queue bounded at 16 MiB. A client that breaks the protocol, sends no
// greeting within kGreetingSeconds, goes away mid-command or stops reading
// is dropped with one line naming it; the document is left as it is.

#include "lumo/document/SyncTracks.h"
#include "orka/net/Connection.h"
#include "orka/net/Endpoint.h"
#include "orka/net/SyncProtocol.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace Lumo
{

class CDocument;

class CSyncServer
{
public:
    static constexpr double kGreetingSeconds = 5.0;
    static constexpr std::size_t kMaxClients = 64;
    // Tracks one client may ask for (each may make a timed-key curve).
    static constexpr std::uint32_t kMaxTracksPerClient = 65536;

    explicit CSyncServer(CDocument& document);
    ~CSyncServer();

    // Listens on a numeric address; false with "ADDR:PORT: reason".
    bool Listen(const Orka::Net::SEndpoint& endpoint, std::string& error);
    unsigned Port() const { return m_Listener.Port(); }

    // Once a frame, with the clock in seconds (for the greeting's deadline)
    // and the transport's state: takes new clients, reads and answers what
    // they sent, and sends what changed since the last frame.
    void Update(double now, double demoSeconds, bool paused);
    // The play head was moved (a seek, not playback): SET_ROW at the next
    // Update.
    void PlayHeadMoved() { m_Moved = true; }
    // The demo was saved: SAVE_TRACKS to every client, now.
    void SaveTracks();

    std::size_t ClientCount() const { return m_Clients.size(); }

    // A client asks to go to a demo time, to toggle playback.
    std::function<void(double seconds)> m_OnSeek;
    std::function<void()> m_OnTogglePause;
    // One line for each client that comes or is dropped (standard error by
    // default).
    std::function<void(const std::string& line)> m_OnLine;

private:
    struct SClient;
    // What every client that asked for a track name was last sent of it.
    struct STrackState
    {
        TTrack sent;
        std::uint64_t stamp = 0;
    };

    void Accept(double now);
    // Reads and answers one client; false when it is to be dropped (reason set).
    bool Serve(SClient& client, double demoSeconds, bool paused, bool readable,
               std::string& reason);
    void AnswerGetTrack(SClient& client, const std::string& name);
    // The keys of a track as the document has them now, and its stamp.
    TTrack CurrentTrack(const std::string& name, std::uint64_t& stamp) const;
    void SendChanges();
    // Sends what is queued; drops clients whose queue overflowed or failed.
    void FlushAll();
    void Broadcast(const std::string& bytes, const SClient* except = nullptr);
    void Drop(std::size_t index, const std::string& reason);
    void Say(const std::string& line) const;

    CDocument& m_Document;
    Orka::Net::CListener m_Listener;
    std::string m_Name;
    std::vector<std::unique_ptr<SClient>> m_Clients;
    std::vector<pollfd> m_PollFds; // the clients' sockets, reused every frame
    std::map<std::string, STrackState> m_Tracks;
    std::uint64_t m_LatestStamp = 0;
    STempo m_Tempo;
    std::uint32_t m_Row = 0;
    bool m_Paused = true;
    bool m_Moved = false;
};

} // namespace Lumo
