/*
 * Carries keys between timed curves and tracks on whole rows. CurveTrack takes one component of a
 * curve out as a track, and KeysFromTracks merges up to three tracks into one key list, filling
 * gaps with EvaluateTrack. ApplyTracks builds on both: it first resolves every track name to a
 * curve, then rewrites the curves. The tempo supplies the scale between key times and rows, so
 * both directions must use the same one.
 */
#include "lumo/document/SyncTracks.h"

#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Lumo
{
namespace
{
float ComponentOf(const Orka::Math::TVector3<float>& v, int component)
{
    return component == 0 ? v.x : (component == 1 ? v.y : v.z);
}

void SetComponent(Orka::Math::TVector3<float>& v, int component, float value)
{
    (component == 0 ? v.x : (component == 1 ? v.y : v.z)) = value;
}

// Kinds other than Spline keep their number, and KeysFromTracks casts it back, so the values of
// ETimedKind have to agree with the track kinds 0 to 3.
std::uint8_t TrackKind(ETimedKind kind)
{
    return kind == ETimedKind::Spline ? std::uint8_t(ETimedKind::Linear) : std::uint8_t(kind);
}

// "name.x" -> ("name", 0); nothing for a name without such an ending.
std::optional<std::pair<std::string_view, int>> SplitComponent(std::string_view track)
{
    // Three characters are the least: one of the name, the dot and the axis. The returned name is
    // a view into track and must not outlive it.
    if (track.size() < 3 || track[track.size() - 2] != '.')
        return std::nullopt;
    const char axis = track.back();
    if (axis < 'x' || axis > 'z')
        return std::nullopt;
    return std::pair{track.substr(0, track.size() - 2), axis - 'x'};
}

constexpr std::array<std::string_view, 3> kAxes = {".x", ".y", ".z"};
} // namespace

std::uint32_t SyncRowAt(const STempo& tempo, double seconds)
{
    // The small tolerance keeps a time meant to be on a row from falling to the row before through
    // rounding: 3.9999999999 counts as row 4.
    const double rows = std::floor(SecondsToRows(tempo, seconds) + 1e-9);
    // Written as a negation so that NaN gives row 0 as well.
    if (!(rows > 0.0))
        return 0;
    // The limit is applied before the cast, since converting a double too large for the integer is
    // undefined.
    return rows >= double(kMaxTrackRow) ? kMaxTrackRow : static_cast<std::uint32_t>(rows);
}

float EvaluateTrack(const TTrack& track, double row)
{
    if (track.empty())
        return 0.0f;
    // Finds the first key after the row, so a key exactly on the row is already the earlier one of
    // the pair. The search relies on the keys being sorted.
    const auto after = std::upper_bound(track.begin(), track.end(), std::floor(row),
                                        [](double r, const STrackKey& k) { return r < k.row; });
    if (after == track.begin())
        return track.front().value;
    if (after == track.end())
        return track.back().value;
    const STrackKey& a = *(after - 1);
    const STrackKey& b = *after;
    // Never divides by zero as long as a track keeps one key per row. With keys of 1 at row 4 and
    // 3 at row 8, row 5 has t = 0.25: linear gives 1.5, smooth (u = 0.15625) 1.3125 and ramp (u =
    // 0.0625) 1.125.
    const double t = (row - a.row) / (double(b.row) - double(a.row));
    double u = t;
    switch (a.kind)
    {
    case 0:
        return a.value;
    case 2:
        u = t * t * (3.0 - 2.0 * t);
        break;
    case 3:
        u = t * t;
        break;
    // Linear, and also any kind number not listed above.
    default:
        break;
    }
    return static_cast<float>(a.value + (double(b.value) - a.value) * u);
}

std::vector<std::string> DocumentTrackNames(const CDocument& document)
{
    std::vector<std::string> names;
    for (const auto& [name, curve] : document.GetTimedCurves())
    {
        if (curve->GetComponents() == 1)
            names.push_back(name);
        else
            for (int c = 0; c < curve->GetComponents(); ++c)
                names.push_back(name + std::string(kAxes[std::size_t(c)]));
    }
    return names;
}

std::optional<STrackTarget> FindTrackTarget(const CDocument& document, std::string_view track)
{
    // The full name goes first, so a curve that is itself named "pos.x" wins over the x component
    // of "pos".
    if (document.FindTimedCurve(track) != nullptr)
        return STrackTarget{std::string(track), 0};
    // The component must exist: "pos.z" finds nothing when "pos" has two components.
    if (const auto split = SplitComponent(track))
        if (const CTimedCurve* curve = document.FindTimedCurve(split->first);
            curve != nullptr && split->second < curve->GetComponents())
            return STrackTarget{std::string(split->first), split->second};
    return std::nullopt;
}

TTrack CurveTrack(const CTimedCurve& curve, int component, const STempo& tempo)
{
    TTrack track;
    track.reserve(curve.GetKeys().size());
    for (const STimedKey& key : curve.GetKeys())
    {
        const double rows = std::round(CurveTimeToRows(tempo, key.time));
        // The negated test also stops at a NaN time, before the cast below.
        if (!(rows <= double(kMaxTrackRow)))
            break; // the keys are sorted: all later ones are beyond as well
        const STrackKey k{static_cast<std::uint32_t>(std::max(rows, 0.0)),
                          ComponentOf(key.value, component), TrackKind(key.kind)};
        // Keys at rows 3.6 and 4.4 both round to 4, and the later one replaces the earlier,
        // keeping rows unique as EvaluateTrack needs.
        if (!track.empty() && track.back().row == k.row)
            track.back() = k;
        else
            track.push_back(k);
    }
    return track;
}

std::vector<STimedKey> KeysFromTracks(const std::vector<const TTrack*>& tracks, const STempo& tempo)
{
    std::vector<STimedKey> keys;
    const std::size_t count = std::min<std::size_t>(tracks.size(), 3);
    // The position of the next unread key in each track; the loop below is a merge over these.
    std::array<std::size_t, 3> next{};
    std::size_t total = 0;
    for (std::size_t c = 0; c < count; ++c)
        total = std::max(total, tracks[c]->size());
    keys.reserve(total);
    for (;;)
    {
        // The lowest row any track has left.
        std::optional<std::uint32_t> row;
        // The highest row serves as the start value, as no row of a track lies above it.
        for (std::size_t c = 0; c < count; ++c)
            if (next[c] < tracks[c]->size())
                row = std::min(row.value_or(kMaxTrackRow), (*tracks[c])[next[c]].row);
        // Each round consumes at least the key that supplied the lowest row, so the loop ends when
        // the tracks run out.
        if (!row)
            return keys;
        STimedKey key;
        key.time = RowsToCurveTime(tempo, *row);
        bool kindSet = false;
        for (std::size_t c = 0; c < count; ++c)
        {
            const TTrack& track = *tracks[c];
            const int component = static_cast<int>(c);
            // A track with no key here is sampled instead. With x going linearly from 0 at row 0
            // to 8 at row 8 and a y key at row 4, the key made at row 4 gets x = 4.
            if (next[c] < track.size() && track[next[c]].row == *row)
            {
                const STrackKey& k = track[next[c]++];
                SetComponent(key.value, component, k.value);
                // The first track with a key on this row decides the kind; numbers above 3 are
                // held to 3.
                if (!kindSet)
                    key.kind = static_cast<ETimedKind>(std::min<std::uint8_t>(k.kind, 3));
                kindSet = true;
            }
            else
                SetComponent(key.value, component, EvaluateTrack(track, *row));
        }
        keys.push_back(key);
    }
}

bool ApplyTracks(CDocument& document, const std::map<std::string, TTrack>& tracks,
                 std::string& reason)
{
    // What will be done to one curve. The track pointers lead into the caller's map, and a null
    // one marks a component that was not given.
    struct SPlan
    {
        int components = 1;
        bool create = false;
        std::array<const TTrack*, 3> tracks{};
    };
    // All names are resolved into plans before anything is written; this is what leaves the
    // document unchanged when a name is refused. Tracks for components of one curve meet in the
    // same plan.
    std::map<std::string, SPlan> plans;
    for (const auto& [name, track] : tracks)
    {
        if (const auto target = FindTrackTarget(document, name))
        {
            SPlan& plan = plans[target->curve];
            plan.tracks[std::size_t(target->component)] = &track;
            continue;
        }
        if (const auto split = SplitComponent(name))
        {
            const std::string base(split->first);
            const auto has = [&](int c)
            { return tracks.contains(base + std::string(kAxes[std::size_t(c)])); };
            // Needs both x and y. "pos.x", "pos.y" and "pos.z" each arrive here in turn and fill
            // one slot of a 3-component plan, while "pos.z" alone goes on to become a scalar curve
            // of that full name.
            if (!document.IsNameInUse(base) && has(0) && has(1))
            {
                SPlan& plan = plans[base];
                plan.create = true;
                plan.components = has(2) ? 3 : 2;
                plan.tracks[std::size_t(split->second)] = &track;
                continue;
            }
        }
        if (name.empty() || document.IsNameInUse(name))
        {
            reason = "track \"" + name + "\": the name is in use by something else";
            return false;
        }
        plans[name] = {1, true, {&track, nullptr, nullptr}};
    }

    const STempo& tempo = document.GetTempo();
    for (auto& [name, plan] : plans)
    {
        CTimedCurve* curve =
            plan.create ? document.CreateTimedCurve(name) : document.FindTimedCurve(name);
        if (curve == nullptr)
            continue; // checked above
        // Has to come before the count is read below, which decides how many tracks are merged.
        if (plan.create)
            curve->SetComponents(plan.components);
        const int components = curve->GetComponents();
        // Components without a new track keep their keys, on rows.
        std::array<TTrack, 3> kept;
        std::vector<const TTrack*> parts;
        for (int c = 0; c < components; ++c)
        {
            const TTrack*& part = plan.tracks[std::size_t(c)];
            if (part == nullptr)
            {
                // Read from the curve before SetKeys replaces its keys. The array kept must live
                // until the merge is done, because parts points into it.
                kept[std::size_t(c)] = CurveTrack(*curve, c, tempo);
                part = &kept[std::size_t(c)];
            }
            parts.push_back(part);
        }
        curve->SetKeys(KeysFromTracks(parts, tempo));
    }
    return true;
}

} // namespace Lumo
