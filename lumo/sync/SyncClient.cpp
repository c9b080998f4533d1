/*
 * Keeps a document's curves in step with an editor reached over the network, and tells that editor
 * which row is playing. Update drives everything: it connects or retries, lets Read decode the
 * received commands, rebuilds the changed curves, then queues the current row and flushes. Key
 * commands only edit the sorted lists in m_Tracks and note the curve in m_ChangedCurves;
 * ApplyChanged later turns whole lists into curve keys. Start must succeed before the first
 * Update, and a lost connection leaves the curves as they are until a new greeting arrives.
 */
#include "lumo/sync/SyncClient.h"

#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace Lumo
{
namespace
{
using Orka::Net::CSyncDecoder;
using Orka::Net::ESyncCommand;

// A connection attempt that has not finished by then starts again.
constexpr double kConnectSeconds = 5.0;
} // namespace

CSyncClient::CSyncClient(CDocument& document) : m_Document(document) {}

CSyncClient::~CSyncClient() = default;

void CSyncClient::Say(const std::string& line) const
{
    if (m_OnLine)
        m_OnLine(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

bool CSyncClient::Start(const Orka::Net::SEndpoint& endpoint, std::string& error)
{
    // Stored before resolving, because the error text and all later messages use it. No connection
    // is begun here; the first Update does that.
    m_Name = Orka::Net::FormatEndpoint(endpoint);
    if (!m_Connector.Resolve(endpoint, error))
    {
        error = m_Name + ": " + error;
        return false;
    }
    return true;
}

void CSyncClient::Update(double now, double demoSeconds)
{
    m_Now = now;
    // A finished attempt falls through to Read in the same call, so no frame is lost between
    // connecting and listening.
    if (!m_Connection)
    {
        if (!m_Attempting && now >= m_NextAttempt)
        {
            m_Connector.Start();
            m_Attempting = true;
            m_AttemptStarted = now;
        }
        if (m_Attempting)
        {
            const auto state = m_Connector.Poll();
            if (state == Orka::Net::CConnector::EState::Connected)
            {
                m_Attempting = false;
                m_Connection = m_Connector.Take();
                // A fresh decoder drops any half-read state of the previous connection and expects
                // a greeting first.
                m_Decoder = CSyncDecoder(CSyncDecoder::ESender::Editor);
                m_Connection->Queue(Orka::Net::kClientGreeting);
            }
            else if (state == Orka::Net::CConnector::EState::Failed ||
                     now - m_AttemptStarted > kConnectSeconds)
            {
                m_Attempting = false;
                m_NextAttempt = now + kRetrySeconds;
                // Said once, and only before the first successful greeting; after that, Lost has
                // already announced the retries.
                if (!m_EverConnected && !m_SaidWaiting)
                    Say("sync: no editor at " + m_Name + " yet (" + m_Connector.Problem() +
                        "); trying again every second");
                m_SaidWaiting = true;
            }
        }
    }
    if (m_Connection && !Read())
        Lost(m_Reason);
    // Runs even when the connection was just lost, so keys received before the break still reach
    // the curves.
    ApplyChanged();
    if (!m_Connection)
        return;
    // After the editor's SET_ROW the demo time given is from before the seek.
    const bool seeked = std::exchange(m_Seeked, false);
    if (IsConnected() && !seeked)
    {
        const std::uint32_t row = SyncRowAt(m_Document.GetTempo(), demoSeconds);
        // Many frames fall into the same row, so a row is sent only when it changes. A new
        // connection clears m_RowSent, which sends the row even if it equals the last one.
        if (!m_RowSent || row != m_SentRow)
        {
            std::string bytes;
            Orka::Net::AppendSetRow(bytes, row);
            m_Connection->Queue(bytes);
            m_SentRow = row;
            m_RowSent = true;
        }
    }
    if (!m_Connection->Flush())
        Lost(m_Connection->Problem());
}

// Runs when the greeting has been decoded, not when the socket opens. It starts from empty tracks
// and requests each one by name; a track's position in m_TrackNames is its number in all later
// commands.
void CSyncClient::Connected()
{
    m_EverConnected = true;
    m_SaidWaiting = false;
    m_RowSent = false;
    m_TrackNames = DocumentTrackNames(m_Document);
    m_Targets.clear();
    m_Tracks.assign(m_TrackNames.size(), {});
    std::string bytes;
    for (std::size_t i = 0; i < m_TrackNames.size(); ++i)
    {
        Orka::Net::AppendGetTrack(bytes, m_TrackNames[i]);
        if (const auto target = FindTrackTarget(m_Document, m_TrackNames[i]))
        {
            // Maps each curve component back to its track number, which ApplyChanged needs to
            // gather the parts of a curve.
            m_Targets[target->curve][std::size_t(target->component)] = i;
            // Until the editor's keys come, the editor has none.
            m_ChangedCurves.insert(target->curve);
        }
    }
    // The decoder gets the same count as m_Tracks, which the track numbers in commands index.
    m_Decoder.SetTrackCount(static_cast<std::uint32_t>(m_TrackNames.size()));
    m_Connection->Queue(bytes);
    Say("sync: connected to the editor at " + m_Name + ", " + std::to_string(m_TrackNames.size()) +
        " tracks");
}

void CSyncClient::Lost(const std::string& reason)
{
    // Taken before the connection is dropped, since it decides which message fits.
    const bool wasConnected = IsConnected();
    m_Connection.reset();
    m_NextAttempt = m_Now + kRetrySeconds;
    if (wasConnected)
        Say("sync: the editor at " + m_Name + " went away (" + reason +
            "); playing on with its last keys, trying again every second");
    else if (!m_SaidWaiting)
    {
        Say("sync: " + m_Name + ": " + reason + "; trying again every second");
        m_SaidWaiting = true;
    }
}

// Handles every complete command received so far. False means the connection is finished and
// m_Reason says why; commands decoded before that point have already taken effect.
bool CSyncClient::Read()
{
    // The result is held back until the loop is done, so commands that arrived just before the
    // close are still carried out.
    const bool open = m_Connection->Receive();
    std::string_view input = m_Connection->Input();
    const std::size_t before = input.size();
    Orka::Net::SSyncCommand command;
    bool ok = true;
    for (;;)
    {
        const CSyncDecoder::EResult result = m_Decoder.Next(input, command);
        if (result == CSyncDecoder::EResult::NeedMore)
            break;
        if (result == CSyncDecoder::EResult::Error)
        {
            m_Reason = "it " + m_Decoder.Reason();
            ok = false;
            break;
        }
        if (result == CSyncDecoder::EResult::Greeting)
        {
            Connected();
            continue;
        }
        switch (command.command)
        {
        case ESyncCommand::SetKey:
            SetKey(command.track, {command.row, command.value, command.kind});
            break;
        case ESyncCommand::DeleteKey:
            DeleteKey(command.track, command.row);
            break;
        case ESyncCommand::SetRow:
            m_SentRow = command.row; // where the editor is: no need to say it back
            m_RowSent = true;
            m_Seeked = true;
            if (m_OnSeek)
                m_OnSeek(RowsToSeconds(m_Document.GetTempo(), command.row));
            break;
        case ESyncCommand::Pause:
            if (m_OnPause)
                m_OnPause(command.paused);
            break;
        case ESyncCommand::SaveTracks:
            // Pending keys go into the curves first, so the save handler sees the edits that came
            // before this command.
            ApplyChanged();
            if (m_OnSave)
                m_OnSave();
            break;
        default:
            break;
        }
    }
    if (!ok)
        return false;
    // Next shortens the view as it decodes. With 20 bytes received and 2 left over, 18 are
    // consumed and the 2 wait for the rest of their command.
    m_Connection->Consume(before - input.size());
    if (!open)
    {
        const std::size_t left = m_Connection->Input().size();
        // Leftover bytes mean the stream ended in the middle of a command, which tells more than
        // the connection's own problem text.
        m_Reason = left > 0 ? "it " + CSyncDecoder::Truncated(left) : m_Connection->Problem();
        return false;
    }
    return true;
}

void CSyncClient::SetKey(std::uint32_t track, const STrackKey& key)
{
    TTrack& keys = m_Tracks[track];
    // Keys mostly come in row order: then this appends.
    const auto at = std::lower_bound(keys.begin(), keys.end(), key.row,
                                     [](const STrackKey& k, std::uint32_t r) { return k.row < r; });
    // Keeps rows sorted and unique, as the binary searches need. With keys at rows 0, 8 and 16, a
    // key for row 8 replaces the old one and a key for row 12 goes between 8 and 16.
    if (at != keys.end() && at->row == key.row)
        *at = key;
    else
        keys.insert(at, key);
    if (const auto target = FindTrackTarget(m_Document, m_TrackNames[track]))
        m_ChangedCurves.insert(target->curve);
}

void CSyncClient::DeleteKey(std::uint32_t track, std::uint32_t row)
{
    TTrack& keys = m_Tracks[track];
    const auto at = std::lower_bound(keys.begin(), keys.end(), row,
                                     [](const STrackKey& k, std::uint32_t r) { return k.row < r; });
    // Deleting a row without a key changes nothing and leaves the curve unmarked.
    if (at == keys.end() || at->row != row)
        return;
    keys.erase(at);
    if (const auto target = FindTrackTarget(m_Document, m_TrackNames[track]))
        m_ChangedCurves.insert(target->curve);
}

// Rebuilds each marked curve once from all its component tracks, however many keys arrived for it.
void CSyncClient::ApplyChanged()
{
    const STempo& tempo = m_Document.GetTempo();
    for (const std::string& name : m_ChangedCurves)
    {
        CTimedCurve* curve = m_Document.FindTimedCurve(name);
        const auto found = m_Targets.find(name);
        // A curve no longer in the document, or without a track in this connection, is passed
        // over.
        if (curve == nullptr || found == m_Targets.end())
            continue;
        std::vector<const TTrack*> parts;
        for (int c = 0; c < curve->GetComponents(); ++c)
        {
            const std::size_t index = found->second[std::size_t(c)];
            // Stopping here leaves parts too short for the check below, so a curve with a
            // component that has no track keeps its present keys.
            if (index >= m_Tracks.size())
                break;
            parts.push_back(&m_Tracks[index]);
        }
        if (parts.size() == std::size_t(curve->GetComponents()))
            curve->SetKeys(KeysFromTracks(parts, tempo));
    }
    m_ChangedCurves.clear();
}

} // namespace Lumo
