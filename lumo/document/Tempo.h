#pragma once
// A demo's tempo and the beat grid it gives: beats per minute (none by
// default), beats per bar, the grid's subdivision of a beat and the rows of
// a beat that sync clients count in. Pure maths, no document: the ruler,
// snapping, timed curves and the sync bridge all use it.

#include <cstdint>
#include <vector>

namespace Lumo
{

struct STempo
{
    float bpm = 0.0f;    // 0: no tempo; the editor shows seconds
    int beatsPerBar = 4; // 1..64
    int subdivision = 1; // grid lines per beat: 1, 2, 3, 4 or 8
    int rowsPerBeat =
        kDefaultRowsPerBeat; // sync rows per beat (a second without a BPM): 1..kMaxRowsPerBeat

    bool HasBpm() const { return bpm > 0.0f; }
    // True when anything differs from a new demo's tempo (then it is saved).
    bool IsSet() const
    {
        return bpm != 0.0f || beatsPerBar != 4 || subdivision != 1 ||
               rowsPerBeat != kDefaultRowsPerBeat;
    }
    static constexpr int kDefaultRowsPerBeat = 8;
    bool operator==(const STempo&) const = default;
};

inline constexpr float kMinBpm = 1.0f;
inline constexpr float kMaxBpm = 999.0f;
inline constexpr int kMaxBeatsPerBar = 64;
inline constexpr int kMaxRowsPerBeat = 256;
// The subdivisions the grid offers, in the order the editor cycles them.
inline constexpr int kSubdivisions[] = {1, 2, 3, 4, 8};

// True for a tempo the editor and the file accept: bpm 0 or in
// [kMinBpm, kMaxBpm], beats per bar in [1, kMaxBeatsPerBar], a subdivision
// above, rows per beat in [1, kMaxRowsPerBeat].
bool IsValidTempo(const STempo& tempo);
// The subdivision after this one in kSubdivisions (after 8, 1 again).
int NextSubdivision(int subdivision);

// Seconds per beat; 0 without a BPM.
double SecondsPerBeat(const STempo& tempo);
// Seconds between grid lines; 0 without a BPM.
double GridStep(const STempo& tempo);
// The grid line nearest to the time (halfway rounds up); the time itself
// without a BPM.
double SnapToGrid(const STempo& tempo, double seconds);
// Seconds to beats and back; without a BPM both are the identity, which is
// how a timed curve's keys are in seconds then.
double SecondsToBeats(const STempo& tempo, double seconds);
double BeatsToSeconds(const STempo& tempo, double beats);

// Sync rows: a row is 1 / rowsPerBeat of a beat, or of a second without a
// BPM. Rows on a curve's own axis (beats or seconds) and on the demo's.
double CurveTimeToRows(const STempo& tempo, double curveTime);
double RowsToCurveTime(const STempo& tempo, double rows);
double SecondsToRows(const STempo& tempo, double seconds);
double RowsToSeconds(const STempo& tempo, double rows);

// Where a time falls in bars and beats, both counted from 1, and the part of
// the beat past it in [0, 1). Without a BPM all {1, 1, 0}.
struct SBarBeat
{
    std::int64_t bar = 1;
    int beat = 1;
    double fraction = 0.0;
    bool operator==(const SBarBeat&) const = default;
};
SBarBeat ToBarBeat(const STempo& tempo, double seconds);

// A grid line for the ruler: its time and whether it starts a bar or a beat.
struct SGridLine
{
    double seconds = 0.0;
    bool bar = false;
    bool beat = false;
};
// The grid lines in [from, to]; none when there would be more than maxLines
// (a ruler zoomed far out then shows none rather than a solid block).
std::vector<SGridLine> GridLines(const STempo& tempo, double from, double to, int maxLines);

} // namespace Lumo
