#pragma once
// Timed-key curves as sync tracks: named lists of keys on whole rows, each
// with one float value and one of four kinds (step, linear, smooth, ramp),
// as a sync editor and the demos that talk to it keep them. A scalar curve is
// the track of its name; a vector curve gives one track per component,
// "name.x", "name.y" and "name.z", which lead back to it.
//
// Keys go to rows rounded to the nearest (a key between rows is rounded for
// the track; of keys on one row the last wins, as it is the one whose
// segment goes on), before row 0 onto row 0; a spline key goes as linear,
// which tracks have nothing closer to.

#include "lumo/document/Tempo.h"
#include "lumo/document/TimedKeys.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo
{

class CDocument;
class CTimedCurve;

struct STrackKey
{
    std::uint32_t row = 0;
    float value = 0.0f;
    std::uint8_t kind = 0; // 0 step, 1 linear, 2 smooth, 3 ramp

    bool operator==(const STrackKey&) const = default;
};
// Keys sorted by row, one per row.
using TTrack = std::vector<STrackKey>;
inline constexpr std::uint8_t kTrackKindCount = 4;
// The highest row a track holds (rows are signed 32-bit in track files).
inline constexpr std::uint32_t kMaxTrackRow = 0x7FFFFFFF;

// The row a demo time falls on (rows before 0 are 0, beyond the last the last).
std::uint32_t SyncRowAt(const STempo& tempo, double seconds);

// The value of a track at a (fractional) row, as its clients compute it: no
// keys 0, before the first key its value, from the last on the last's; in
// between the earlier key's kind decides, with u from the row's distance.
float EvaluateTrack(const TTrack& track, double row);

// Where a track's values live: a timed curve and one of its components.
struct STrackTarget
{
    std::string curve;
    int component = 0;
};
// The track names of every timed curve of the document, in curve-name order.
std::vector<std::string> DocumentTrackNames(const CDocument& document);
// The curve and component a track name leads to: a curve of that name
// (component 0), else "name.x", ".y" or ".z" of a vector curve with that
// component; nothing when the document has neither.
std::optional<STrackTarget> FindTrackTarget(const CDocument& document, std::string_view track);
// The track of one component of a curve under a tempo.
TTrack CurveTrack(const CTimedCurve& curve, int component, const STempo& tempo);
// The keys of a curve with one track per component (1 to 3 tracks, none
// null): a key at every row any track has one, each component's value that
// of its track there, the kind that of the first track with a key on the
// row. Tracks that share rows and kinds (as CurveTrack makes them) give
// their keys back exactly.
std::vector<STimedKey> KeysFromTracks(const std::vector<const TTrack*>& tracks,
                                      const STempo& tempo);

// Writes named tracks into the document's timed curves: a track whose name
// leads to a curve replaces that component's keys (the other components
// keep theirs); "name.x" and "name.y" (and "name.z") where neither "name"
// nor those names are in use make a vector curve "name"; any other name a
// new scalar curve. False with a reason, and nothing changed, when a name
// is in use by something that is not a timed curve.
bool ApplyTracks(CDocument& document, const std::map<std::string, TTrack>& tracks,
                 std::string& reason);

} // namespace Lumo
