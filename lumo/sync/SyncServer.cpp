/*
 * Serves the document's curves as tracks to connected demos, without blocking the frame. Update
 * polls the sockets, accepts newcomers, decodes and answers what clients sent, then sends key,
 * pause and row changes. Output is collected in per-client queues, and FlushAll sends it at the
 * end. Key changes are found by comparing the document with the keys last sent, kept once per
 * track name and shared by the clients. Clients are addressed by index, so loops that may drop one
 * run backwards.
 */
#include "lumo/sync/SyncServer.h"

#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"

#include <cstdio>
#include <poll.h>

namespace Lumo
{
using Orka::Net::CSyncDecoder;
using Orka::Net::ESyncCommand;

struct CSyncServer::SClient
{
    std::unique_ptr<Orka::Net::CConnection> connection;
    CSyncDecoder decoder{CSyncDecoder::ESender::Client};
    double greetingDeadline = 0.0;
    // Something did not fit in the output queue: the client stopped reading.
    bool overflow = false;

    void Queue(const std::string& bytes)
    {
        // After one failed write nothing more is queued, as a gap would garble the stream. The
        // client is not dropped here, since callers may be looping over m_Clients; FlushAll does
        // it.
        if (!overflow && !connection->Queue(bytes))
            overflow = true;
    }
    // How many tracks the client asked for (the next one's number), and
    // the numbers it gave each name.
    std::uint32_t trackCount = 0;
    // A name asked for twice has two numbers, and changes go out under both.
    std::map<std::string, std::vector<std::uint32_t>> numbers;
};

CSyncServer::CSyncServer(CDocument& document) : m_Document(document) {}

// Defined here, where SClient is a complete type.
CSyncServer::~CSyncServer() = default;

bool CSyncServer::Listen(const Orka::Net::SEndpoint& endpoint, std::string& error)
{
    m_Name = Orka::Net::FormatEndpoint(endpoint);
    if (!m_Listener.Listen(endpoint, error))
    {
        error = m_Name + ": " + error;
        return false;
    }
    return true;
}

void CSyncServer::Say(const std::string& line) const
{
    if (m_OnLine)
        m_OnLine(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void CSyncServer::Update(double now, double demoSeconds, bool paused)
{
    // One look at every socket: most frames nothing has come.
    std::vector<pollfd>& fds = m_PollFds;
    fds.clear();
    for (const auto& client : m_Clients)
        fds.push_back({client->connection->Descriptor(), POLLIN, 0});
    // A timeout of 0 makes poll return at once.
    if (!fds.empty())
        ::poll(fds.data(), fds.size(), 0);
    // Must come after the poll: newcomers are appended, so fds[i] still belongs to m_Clients[i]
    // below. They are first read in the next frame.
    Accept(now);

    // Backwards, so that the erase in Drop shifts only clients already handled and the two lists
    // stay matched.
    for (std::size_t i = fds.size(); i-- > 0;)
    {
        SClient& client = *m_Clients[i];
        std::string reason;
        // Hang-ups and errors count as readable so that Receive gets to notice them.
        const bool readable = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (!Serve(client, demoSeconds, paused, readable, reason))
            Drop(i, reason);
        else if (!client.decoder.IsGreeted() && now > client.greetingDeadline)
            Drop(i,
                 "sent no greeting within " + std::to_string(int(kGreetingSeconds)) + " seconds");
    }

    SendChanges();
    const std::uint32_t row = SyncRowAt(m_Document.GetTempo(), demoSeconds);
    if (paused != m_Paused)
    {
        m_Paused = paused;
        std::string bytes;
        Orka::Net::AppendEditorPause(bytes, paused);
        Broadcast(bytes);
    }
    // Playback changes the row too, but sends nothing; only a flagged seek does, and only if it
    // left the row of the previous frame.
    if (m_Moved && row != m_Row)
    {
        std::string bytes;
        Orka::Net::AppendSetRow(bytes, row);
        Broadcast(bytes);
    }
    m_Moved = false;
    m_Row = row;

    FlushAll();
}

void CSyncServer::FlushAll()
{
    for (std::size_t i = m_Clients.size(); i-- > 0;)
    {
        SClient& client = *m_Clients[i];
        if (client.overflow)
            Drop(i, "stopped reading (more than " +
                        std::to_string(Orka::Net::CConnection::kOutputLimit >> 20) +
                        " MiB waiting)");
        else if (!client.connection->Flush())
            Drop(i, client.connection->Problem());
    }
}

void CSyncServer::Accept(double now)
{
    // Takes every waiting connection in one frame. When the server is full they are still
    // accepted, then destroyed at the end of the pass.
    while (std::unique_ptr<Orka::Net::CConnection> connection = m_Listener.Accept())
    {
        if (m_Clients.size() >= kMaxClients)
        {
            Say("sync: " + connection->Peer() + ": refused, " + std::to_string(kMaxClients) +
                " clients are connected");
            continue;
        }
        auto client = std::make_unique<SClient>();
        client->connection = std::move(connection);
        // A client accepted at 12.0 has until 17.0; the first Update after that drops it if it is
        // still not greeted.
        client->greetingDeadline = now + kGreetingSeconds;
        m_Clients.push_back(std::move(client));
    }
}

bool CSyncServer::Serve(SClient& client, double demoSeconds, bool paused, bool readable,
                        std::string& reason)
{
    Orka::Net::CConnection& connection = *client.connection;
    // A failed Receive does not end the call yet: commands that arrived before the close are still
    // carried out below.
    const bool open = !readable || connection.Receive();
    // The decoder shortens this view as it reads, while the connection keeps the bytes until
    // Consume after the loop. With 30 bytes before and 9 left over, 21 are consumed.
    std::string_view input = connection.Input();
    const std::size_t before = input.size();
    Orka::Net::SSyncCommand command;
    for (;;)
    {
        const CSyncDecoder::EResult result = client.decoder.Next(input, command);
        if (result == CSyncDecoder::EResult::NeedMore)
            break;
        if (result == CSyncDecoder::EResult::Error)
        {
            reason = client.decoder.Reason();
            return false;
        }
        if (result == CSyncDecoder::EResult::Greeting)
        {
            std::string bytes(Orka::Net::kEditorGreeting);
            // Where the editor is, so the demo starts there.
            Orka::Net::AppendEditorPause(bytes, paused);
            Orka::Net::AppendSetRow(bytes, SyncRowAt(m_Document.GetTempo(), demoSeconds));
            client.Queue(bytes);
            Say("sync: " + connection.Peer() + " connected");
            continue;
        }
        switch (command.command)
        {
        case ESyncCommand::GetTrack:
            // Every name may make a curve in the user's demo: a peer gets
            // a bounded number of them.
            if (client.trackCount >= kMaxTracksPerClient)
            {
                reason = "asked for more than " + std::to_string(kMaxTracksPerClient) + " tracks";
                return false;
            }
            AnswerGetTrack(client, command.name);
            break;
        case ESyncCommand::SetRow:
        {
            const STempo& tempo = m_Document.GetTempo();
            // While the editor plays, its clock leads: a client's row moves
            // the play head only when it is a beat or more away.
            const std::uint32_t ours = SyncRowAt(tempo, demoSeconds);
            // The smaller row is subtracted from the larger because unsigned values would wrap.
            // With 8 rows per beat and the editor playing at row 100, row 105 is ignored and row
            // 108 seeks.
            const std::uint32_t distance =
                command.row > ours ? command.row - ours : ours - command.row;
            if (paused || distance >= std::uint32_t(tempo.rowsPerBeat))
            {
                if (m_OnSeek)
                    m_OnSeek(RowsToSeconds(tempo, command.row));
                // The other clients follow; this one is there already.
                std::string bytes;
                Orka::Net::AppendSetRow(bytes, command.row);
                Broadcast(bytes, &client);
                m_Row = command.row;
                // Update works out its row from the demoSeconds taken before this seek; a flag
                // left set could send that old row to everyone.
                m_Moved = false;
            }
            break;
        }
        case ESyncCommand::Pause:
            if (m_OnTogglePause)
                m_OnTogglePause();
            break;
        default:
            break;
        }
        // Leaves the command loop, not just the switch: further answers could not be queued
        // anyway.
        if (client.overflow)
            break; // dropped at the flush
    }
    connection.Consume(before - input.size());
    if (!open)
    {
        // Bytes left after the decoded ones are consumed belong to a command cut short by the
        // close, which is reported in place of the plain close.
        const std::size_t left = connection.Input().size();
        reason = left > 0 ? CSyncDecoder::Truncated(left) : connection.Problem();
        return false;
    }
    return true;
}

// A name that leads to no curve gives an empty track with stamp 0, so losing a curve shows up as a
// change and its keys are deleted at the clients.
TTrack CSyncServer::CurrentTrack(const std::string& name, std::uint64_t& stamp) const
{
    stamp = 0;
    const std::optional<STrackTarget> target = FindTrackTarget(m_Document, name);
    if (!target)
        return {};
    const CTimedCurve* curve = m_Document.FindTimedCurve(target->curve);
    stamp = curve->GetStamp();
    return CurveTrack(*curve, target->component, m_Document.GetTempo());
}

void CSyncServer::AnswerGetTrack(SClient& client, const std::string& name)
{
    // Numbers follow the order of the requests, from 0, and are counted per client.
    const std::uint32_t number = client.trackCount++;
    client.numbers[name].push_back(number);
    // A name that leads nowhere makes an empty curve of that name (unless
    // something else goes by it: the track then stays empty).
    if (!FindTrackTarget(m_Document, name) && !m_Document.IsNameInUse(name))
        m_Document.CreateTimedCurve(name);
    // A known track is answered with the keys last sent, even if the document has moved on. The
    // newcomer then shares the other clients' starting point, and SendChanges brings them all up
    // to date with the same changes.
    auto found = m_Tracks.find(name);
    if (found == m_Tracks.end())
    {
        STrackState state;
        state.sent = CurrentTrack(name, state.stamp);
        found = m_Tracks.emplace(name, std::move(state)).first;
    }
    std::string bytes;
    bytes.reserve(found->second.sent.size() * 14);
    for (const STrackKey& key : found->second.sent)
        Orka::Net::AppendSetKey(bytes, number, key.row, key.value, key.kind);
    client.Queue(bytes);
}

void CSyncServer::SendChanges()
{
    const std::uint64_t latest = CTimedCurve::LatestStamp();
    const STempo& tempo = m_Document.GetTempo();
    // Rows depend on the tempo as well as on the curves, so a new tempo forces a comparison even
    // when no stamp has changed.
    if (latest == m_LatestStamp && tempo == m_Tempo)
        return;
    const bool tempoChanged = !(tempo == m_Tempo);
    m_LatestStamp = latest;
    m_Tempo = tempo;
    for (auto& [name, state] : m_Tracks)
    {
        std::uint64_t stamp = 0;
        const std::optional<STrackTarget> target = FindTrackTarget(m_Document, name);
        const CTimedCurve* curve = target ? m_Document.FindTimedCurve(target->curve) : nullptr;
        stamp = curve ? curve->GetStamp() : 0;
        if (stamp == state.stamp && !tempoChanged)
            continue;
        // Also stores the new stamp in state through the reference.
        TTrack now = CurrentTrack(name, state.stamp);
        // What differs, per client number of this name.
        std::vector<std::pair<bool, STrackKey>> changes; // set (true) or delete
        // Merges two lists that must be sorted by row. Old rows 0, 8, 16 against new rows 0 (new
        // value), 12, 16 give: set 0, delete 8, set 12, and nothing for 16.
        std::size_t a = 0, b = 0;
        const TTrack& old = state.sent;
        while (a < old.size() || b < now.size())
        {
            // The end of the new list is tested first, so now[b] is never read past it; the old
            // keys that remain become deletes.
            if (b == now.size() || (a < old.size() && old[a].row < now[b].row))
                changes.emplace_back(false, old[a++]);
            else if (a == old.size() || now[b].row < old[a].row)
                changes.emplace_back(true, now[b++]);
            else
            {
                if (!(old[a] == now[b]))
                    changes.emplace_back(true, now[b]);
                ++a, ++b;
            }
        }
        // Must follow the merge, since old refers to state.sent. It is updated even if no client
        // has the track now, so a later request gets current keys.
        state.sent = std::move(now);
        if (changes.empty())
            continue;
        for (const auto& client : m_Clients)
        {
            const auto numbers = client->numbers.find(name);
            if (numbers == client->numbers.end())
                continue;
            std::string bytes;
            for (const std::uint32_t number : numbers->second)
                for (const auto& [set, key] : changes)
                    set ? Orka::Net::AppendSetKey(bytes, number, key.row, key.value, key.kind)
                        : Orka::Net::AppendDeleteKey(bytes, number, key.row);
            client->Queue(bytes);
        }
    }
}

void CSyncServer::SaveTracks()
{
    std::string bytes;
    Orka::Net::AppendSaveTracks(bytes);
    Broadcast(bytes);
    // Sends at once instead of at the next Update. This can drop clients, so it must not be called
    // from a callback that runs inside Update's client loop.
    FlushAll();
}

void CSyncServer::Broadcast(const std::string& bytes, const SClient* except)
{
    // Clients not yet greeted are skipped: the greeting has to come first in their stream, and it
    // brings the pause state and row with it.
    for (const auto& client : m_Clients)
        if (client.get() != except && client->decoder.IsGreeted())
            client->Queue(bytes);
}

void CSyncServer::Drop(std::size_t index, const std::string& reason)
{
    // An ordinary close is recognised by its exact text, so rewording that reason would add ";
    // dropped" to its line.
    Say("sync: " + m_Clients[index]->connection->Peer() + ": " + reason +
        (reason == "closed the connection" ? "" : "; dropped"));
    // Destroys the client and its connection; references to it are dead afterwards, and later
    // indices move down by one.
    m_Clients.erase(m_Clients.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace Lumo
