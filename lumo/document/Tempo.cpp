/*
 * Converts between seconds, beats, curve time and rows, and derives snapping, bar numbers and
 * ruler lines from them. Beats are the middle step: rows and grid steps are both counted from
 * beats. Without a BPM one second stands for one beat, so the row conversions still work, while
 * bar positions and grid lines come back empty. Subdivision, rows per beat and beats per bar are
 * raised to at least 1 where they are used, so a zero there cannot cause a division by zero.
 */
#include "lumo/document/Tempo.h"

#include <algorithm>
#include <cmath>

namespace Lumo
{
namespace
{
// Beats and grid steps beyond this are not counted as whole numbers (the
// ruler of an absurdly long group shows none there).
constexpr double kLargestBeat = 1e15;
} // namespace

bool IsValidTempo(const STempo& tempo)
{
    // Exactly 0 is allowed besides the range. NaN fails every comparison and is refused.
    const bool bpmOk = tempo.bpm == 0.0f || (tempo.bpm >= kMinBpm && tempo.bpm <= kMaxBpm);
    const bool barOk = tempo.beatsPerBar >= 1 && tempo.beatsPerBar <= kMaxBeatsPerBar;
    const bool rowsOk = tempo.rowsPerBeat >= 1 && tempo.rowsPerBeat <= kMaxRowsPerBeat;
    return bpmOk && barOk && rowsOk &&
           std::ranges::find(kSubdivisions, tempo.subdivision) != std::end(kSubdivisions);
}

int NextSubdivision(int subdivision)
{
    const auto* it = std::ranges::find(kSubdivisions, subdivision);
    // The step forward happens only when the value was found. The last entry and an unlisted value
    // both lead to the first, so repeated calls cycle.
    if (it == std::end(kSubdivisions) || ++it == std::end(kSubdivisions))
        return kSubdivisions[0];
    return *it;
}

double SecondsPerBeat(const STempo& tempo)
{
    return tempo.HasBpm() ? 60.0 / static_cast<double>(tempo.bpm) : 0.0;
}

double GridStep(const STempo& tempo)
{
    return SecondsPerBeat(tempo) / std::max(tempo.subdivision, 1);
}

double SnapToGrid(const STempo& tempo, double seconds)
{
    if (!tempo.HasBpm())
        return seconds;
    // Counted in grid steps from beats, so triplets land exactly on beats.
    const double steps = SecondsToBeats(tempo, seconds) * std::max(tempo.subdivision, 1);
    // Rounds to the nearest step, halves upwards. At 120 BPM with subdivision 4, 0.3 s is 2.4
    // steps, which becomes 2 steps or 0.25 s.
    return BeatsToSeconds(tempo, std::floor(steps + 0.5) / std::max(tempo.subdivision, 1));
}

double SecondsToBeats(const STempo& tempo, double seconds)
{
    return tempo.HasBpm() ? seconds * static_cast<double>(tempo.bpm) / 60.0 : seconds;
}

double BeatsToSeconds(const STempo& tempo, double beats)
{
    return tempo.HasBpm() ? beats * 60.0 / static_cast<double>(tempo.bpm) : beats;
}

double CurveTimeToRows(const STempo& tempo, double curveTime)
{
    return curveTime * std::max(tempo.rowsPerBeat, 1);
}

double RowsToCurveTime(const STempo& tempo, double rows)
{
    return rows / std::max(tempo.rowsPerBeat, 1);
}

double SecondsToRows(const STempo& tempo, double seconds)
{
    // At 120 BPM with 4 rows per beat, 1 s is 2 beats and so row 8.
    return CurveTimeToRows(tempo, SecondsToBeats(tempo, seconds));
}

double RowsToSeconds(const STempo& tempo, double rows)
{
    return BeatsToSeconds(tempo, RowsToCurveTime(tempo, rows));
}

SBarBeat ToBarBeat(const STempo& tempo, double seconds)
{
    if (!tempo.HasBpm())
        return {};
    const double beats = SecondsToBeats(tempo, seconds);
    // The negated test catches NaN too, and the bound keeps the cast to a 64-bit integer defined.
    if (!(std::fabs(beats) < kLargestBeat))
        return {};
    // A hair of tolerance: 0.5 s at 120 BPM is beat 2 exactly, not 1.9999.
    const double whole = std::floor(beats + 1e-9);
    const auto beatIndex = static_cast<std::int64_t>(whole);
    const std::int64_t perBar = std::max(tempo.beatsPerBar, 1);
    std::int64_t bar = beatIndex / perBar;
    std::int64_t beat = beatIndex % perBar;
    // Integer division rounds towards zero, so beats before the start need a correction. With 4
    // beats per bar, beat index -1 gives bar 0 and beat -1, corrected to -1 and 3, and is returned
    // as bar 0, beat 4.
    if (beat < 0)
    {
        beat += perBar;
        --bar;
    }
    // Bars and beats are numbered from 1. The tolerance can put whole slightly above beats, hence
    // the floor of 0 for the fraction.
    return {bar + 1, static_cast<int>(beat) + 1, std::max(0.0, beats - whole)};
}

std::vector<SGridLine> GridLines(const STempo& tempo, double from, double to, int maxLines)
{
    std::vector<SGridLine> lines;
    if (!tempo.HasBpm() || !(to >= from) || maxLines <= 0)
        return lines;
    const int sub = std::max(tempo.subdivision, 1);
    // The tolerances keep lines that lie exactly on from or to.
    const double firstStep = std::ceil(SecondsToBeats(tempo, from) * sub - 1e-9);
    const double lastStep = std::floor(SecondsToBeats(tempo, to) * sub + 1e-9);
    // Too many lines give none at all rather than a part of them, and this is decided before any
    // memory is reserved.
    if (lastStep - firstStep + 1 > maxLines || !(std::fabs(firstStep) < kLargestBeat) ||
        !(std::fabs(lastStep) < kLargestBeat))
        return lines;
    lines.reserve(static_cast<std::size_t>(lastStep - firstStep + 1));
    // Steps are whole numbers, exact in a double below the limit, so adding 1.0 does not drift.
    for (double step = firstStep; step <= lastStep; step += 1.0)
    {
        const auto index = static_cast<std::int64_t>(step);
        // With subdivision 4 and 4 beats per bar, step 16 is a bar and a beat, step 20 only a beat
        // and step 18 neither.
        const bool beat = index % sub == 0;
        const bool bar = beat && (index / sub) % std::max(tempo.beatsPerBar, 1) == 0;
        lines.push_back({BeatsToSeconds(tempo, step / sub), bar, beat});
    }
    return lines;
}

} // namespace Lumo
