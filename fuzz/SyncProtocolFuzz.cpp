// Fuzz target for the sync protocol's decoder, both ways: the first byte
// picks whose bytes the rest are (a client's or the editor's). Every command
// it takes re-encodes to exactly the bytes it consumed, and it never reads
// past what has arrived.

#include "orka/net/SyncProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Orka::Net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool editor = (data[0] & 1) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CSyncDecoder decoder(editor ? CSyncDecoder::ESender::Editor : CSyncDecoder::ESender::Client);
    decoder.SetTrackCount(data[0] >> 1);
    std::string_view input = bytes;
    SSyncCommand c;
    for (;;)
    {
        const std::string_view before = input;
        const CSyncDecoder::EResult r = decoder.Next(input, c);
        if (r != CSyncDecoder::EResult::Command)
        {
            if (r == CSyncDecoder::EResult::Error && decoder.Reason().empty())
                std::abort();
            return 0;
        }
        std::string again;
        switch (c.command)
        {
        case ESyncCommand::SetKey:
            AppendSetKey(again, c.track, c.row, c.value, c.kind);
            break;
        case ESyncCommand::DeleteKey:
            AppendDeleteKey(again, c.track, c.row);
            break;
        case ESyncCommand::GetTrack:
            AppendGetTrack(again, c.name);
            break;
        case ESyncCommand::SetRow:
            AppendSetRow(again, c.row);
            break;
        case ESyncCommand::Pause:
            editor ? AppendEditorPause(again, c.paused) : AppendClientPause(again);
            break;
        case ESyncCommand::SaveTracks:
            AppendSaveTracks(again);
            break;
        }
        if (before.substr(0, before.size() - input.size()) != again)
            std::abort();
    }
}
