// Fuzz target for the track-file reader: a file it accepts is keys in row
// order with kinds 0-3 and finite values, and writes back to the same bytes;
// one it refuses leaves no keys. The keys then go into a timed curve.

#include "lumo/document/SyncTracks.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/document/TrackFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Lumo::TTrack track;
    std::string reason;
    if (!Lumo::DecodeTrackFile(bytes, track, reason))
    {
        if (!track.empty() || reason.empty())
            std::abort();
        return 0;
    }
    for (std::size_t i = 0; i < track.size(); ++i)
        if ((i > 0 && track[i].row <= track[i - 1].row) || track[i].kind > 3 ||
            !std::isfinite(track[i].value) || track[i].row > Lumo::kMaxTrackRow)
            std::abort();
    if (Lumo::EncodeTrackFile(track) != bytes)
        std::abort();
    Lumo::CTimedCurve curve;
    if (!curve.SetKeys(Lumo::KeysFromTracks({&track}, Lumo::STempo{})))
        std::abort();
    if (Lumo::CurveTrack(curve, 0, Lumo::STempo{}) != track)
        std::abort();
    return 0;
}
