/*
 * Encodes sync commands onto the end of a byte string and decodes them from input that may arrive
 * in pieces. A decoder first matches the greeting of the side it listens to, then takes one
 * command for each call to Next, working out its size from the command byte and the sender. Bytes
 * leave the input only with a Greeting or Command result, so after NeedMore the caller keeps them
 * and calls again with more behind them. The first error ends decoding for good.
 */
#include "orka/net/SyncProtocol.h"

#include <bit>
#include <cmath>

namespace Orka::Net
{
namespace
{
void PutByte(std::string& out, std::uint8_t b)
{
    out.push_back(static_cast<char>(b));
}

// Highest byte first: 0x01020304 goes out as 01 02 03 04.
void PutUInt32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The caller must have checked that four bytes exist at this offset. The cast to unsigned char
// keeps a byte such as 0x80 from being sign-extended over the bytes already shifted in.
std::uint32_t GetUInt32(std::string_view bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}
} // namespace

void AppendSetKey(std::string& out, std::uint32_t track, std::uint32_t row, float value,
                  std::uint8_t kind)
{
    PutByte(out, std::uint8_t(ESyncCommand::SetKey));
    PutUInt32(out, track);
    PutUInt32(out, row);
    // The bits travel unchanged: 1.0f is 0x3F800000, sent as 3F 80 00 00.
    PutUInt32(out, std::bit_cast<std::uint32_t>(value));
    PutByte(out, kind);
}

void AppendDeleteKey(std::string& out, std::uint32_t track, std::uint32_t row)
{
    PutByte(out, std::uint8_t(ESyncCommand::DeleteKey));
    PutUInt32(out, track);
    PutUInt32(out, row);
}

void AppendGetTrack(std::string& out, std::string_view name)
{
    PutByte(out, std::uint8_t(ESyncCommand::GetTrack));
    PutUInt32(out, static_cast<std::uint32_t>(name.size()));
    out.append(name);
}

void AppendSetRow(std::string& out, std::uint32_t row)
{
    PutByte(out, std::uint8_t(ESyncCommand::SetRow));
    PutUInt32(out, row);
}

void AppendEditorPause(std::string& out, bool paused)
{
    PutByte(out, std::uint8_t(ESyncCommand::Pause));
    PutByte(out, paused ? 1 : 0);
}

void AppendClientPause(std::string& out)
{
    PutByte(out, std::uint8_t(ESyncCommand::Pause));
}

void AppendSaveTracks(std::string& out)
{
    PutByte(out, std::uint8_t(ESyncCommand::SaveTracks));
}

// The stored reason is also the error state, since Next looks for a non-empty one; a reason passed
// here must therefore have text.
CSyncDecoder::EResult CSyncDecoder::Fail(std::string reason)
{
    m_Reason = std::move(reason);
    return EResult::Error;
}

std::string CSyncDecoder::Truncated(std::size_t bytes)
{
    return "went away in the middle of a command (" + std::to_string(bytes) + " bytes left)";
}

CSyncDecoder::EResult CSyncDecoder::Next(std::string_view& input, SSyncCommand& command)
{
    if (!m_Reason.empty())
        return EResult::Error;
    if (!m_Greeted)
    {
        const std::string_view greeting =
            m_Sender == ESender::Client ? kClientGreeting : kEditorGreeting;
        // Compares only what has come, so "hellx" fails at once while "hello" waits for the rest.
        const std::size_t have = std::min(input.size(), greeting.size());
        if (input.substr(0, have) != greeting.substr(0, have))
            return Fail("sent no greeting");
        if (have < greeting.size())
            return EResult::NeedMore;
        input.remove_prefix(greeting.size());
        m_Greeted = true;
        return EResult::Greeting;
    }
    if (input.empty())
        return EResult::NeedMore;
    const auto code = static_cast<std::uint8_t>(input[0]);
    const bool fromEditor = m_Sender == ESender::Editor;
    auto need = [&](std::size_t bytes) { return input.size() >= bytes; };
    // Filled apart from the caller's command, which changes only when a whole command has passed;
    // fields a command does not carry keep their defaults.
    SSyncCommand c;
    std::size_t size = 0;
    switch (code)
    {
    case std::uint8_t(ESyncCommand::SetKey):
    case std::uint8_t(ESyncCommand::DeleteKey):
    {
        if (!fromEditor)
            return Fail("sent a command only an editor sends (" + std::to_string(code) + ")");
        const bool set = code == std::uint8_t(ESyncCommand::SetKey);
        // SetKey is 1 + 4 + 4 + 4 + 1 = 14 bytes, DeleteKey 1 + 4 + 4 = 9.
        size = set ? 14 : 9;
        if (!need(size))
            return EResult::NeedMore;
        c.command = ESyncCommand(code);
        c.track = GetUInt32(input, 1);
        c.row = GetUInt32(input, 5);
        // Tracks count from 0, so with a count of 3 the numbers 0 to 2 pass; until SetTrackCount
        // is called none do.
        if (c.track >= m_TrackCount)
            return Fail("named track " + std::to_string(c.track) + ", which was never asked for");
        if (c.row > kMaxRow)
            return Fail("sent row " + std::to_string(c.row) + ", out of range");
        if (set)
        {
            c.value = std::bit_cast<float>(GetUInt32(input, 9));
            c.kind = static_cast<std::uint8_t>(input[13]);
            if (!std::isfinite(c.value))
                return Fail("sent a value that is not a finite number");
            if (c.kind > 3)
                return Fail("sent an unknown key kind " + std::to_string(c.kind));
        }
        break;
    }
    case std::uint8_t(ESyncCommand::GetTrack):
    {
        if (fromEditor)
            return Fail("sent a command only a client sends (2)");
        if (!need(5))
            return EResult::NeedMore;
        const std::uint32_t length = GetUInt32(input, 1);
        if (length == 0)
            return Fail("asked for a track without a name");
        // The length is judged before the name is waited for: a huge one fails now instead of
        // asking for ever more bytes, and 5 + length stays at 4101 or less.
        if (length > kMaxTrackName)
            return Fail("sent a track name of " + std::to_string(length) + " bytes (at most " +
                        std::to_string(kMaxTrackName) + ")");
        size = 5 + length;
        if (!need(size))
            return EResult::NeedMore;
        c.command = ESyncCommand::GetTrack;
        c.name = std::string(input.substr(5, length));
        break;
    }
    case std::uint8_t(ESyncCommand::SetRow):
        size = 5;
        if (!need(size))
            return EResult::NeedMore;
        c.command = ESyncCommand::SetRow;
        c.row = GetUInt32(input, 1);
        if (c.row > kMaxRow)
            return Fail("sent row " + std::to_string(c.row) + ", out of range");
        break;
    case std::uint8_t(ESyncCommand::Pause):
        c.command = ESyncCommand::Pause;
        // A client's pause has no flag byte, so paused stays false and says nothing about the
        // client's state.
        size = fromEditor ? 2 : 1;
        if (!need(size))
            return EResult::NeedMore;
        if (fromEditor)
        {
            const auto flag = static_cast<std::uint8_t>(input[1]);
            if (flag > 1)
                return Fail("sent a pause flag of " + std::to_string(flag));
            c.paused = flag == 1;
        }
        break;
    case std::uint8_t(ESyncCommand::SaveTracks):
        if (!fromEditor)
            return Fail("sent a command only an editor sends (5)");
        c.command = ESyncCommand::SaveTracks;
        size = 1;
        break;
    default:
        return Fail("sent an unknown command " + std::to_string(code));
    }
    input.remove_prefix(size);
    command = std::move(c);
    return EResult::Command;
}

} // namespace Orka::Net
