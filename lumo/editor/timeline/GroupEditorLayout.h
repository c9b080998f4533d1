#pragma once
// The group editor's figures, with no drawing: where its parts sit, the view
// window (the visible part of the group as fractions of its length) with its
// zoom and pan steps, the mapping between time and x and between track and
// y, and the ruler's seconds and labels.

#include "orka/pyre/Rect.h"

#include <string>
#include <vector>

namespace Lumo
{

// The parts of a group editor placed at editor: the track panel, the scroll
// bar and the "+" and "-" zoom buttons.
struct TGroupEditorParts
{
    Orka::Pyre::TRect panel;
    Orka::Pyre::TRect scrollBar;
    Orka::Pyre::TRect zoomIn;
    Orka::Pyre::TRect zoomOut;
};
TGroupEditorParts LayoutGroupEditor(const Orka::Pyre::TRect& editor);

// The strip above the tracks where the ruler labels stand; pressing or
// dragging there seeks the demo time.
Orka::Pyre::TRect RulerStrip(const Orka::Pyre::TRect& panel);

// The visible part of the group: start and end as fractions of its length.
struct TGroupView
{
    float start = 0.0f;
    float end = 1.0f;
};

// "+": narrows the view by a tenth of its width at each side, never below a
// width of about 0.001.
TGroupView ZoomIn(TGroupView view);
// "-": widens the view by 0.11 of its width at each side, within 0..1.
TGroupView ZoomOut(TGroupView view);
// The scroll bar at value (0..1): the view keeps its width and starts at
// (1 - width) * value.
TGroupView Pan(TGroupView view, double value);
// The scroll bar's current value that shows the view's centre.
double ScrollValueForView(TGroupView view, double minimum, double maximum);

// Time (seconds) at x and x at a time, for a group of length seconds.
double TimeAtX(float x, const Orka::Pyre::TRect& panel, TGroupView view, double length);
float XOfTime(double time, const Orka::Pyre::TRect& panel, TGroupView view, double length);

// The tracks a group editor shows: 0 to kTrackCount - 1.
inline constexpr int kTrackCount = 8;
// The track at y, unclamped (negative above the panel, 8 and more below).
int TrackAtY(float y, const Orka::Pyre::TRect& panel);
// The track limited to the ones shown.
int ClampTrack(int track);
// Where a box sits down its track's row: in slice `lane` of `lanes` equal
// slices (0 of 1 is the whole row).
struct TBoxLane
{
    int lane = 0;
    int lanes = 1;
};
// An effect's window and track, as the boxes are laid out.
struct TEffectSpan
{
    double start = 0.0;
    double end = 0.0;
    int track = 0;
};
// The slice of every span, in the order given, so that boxes on one track
// never cover each other: the boxes of a track whose windows overlap (also
// through others) share its row in as many slices as most of them overlap
// at once, each box in the first slice free at its start (earlier starts
// first); a box that overlaps nothing keeps the whole row. Windows that
// only touch do not overlap.
std::vector<TBoxLane> AssignLanes(const std::vector<TEffectSpan>& spans);
// The place of an effect box: its window across, its track's row (or its
// slice of the row) down.
Orka::Pyre::TRect EffectBoxPlace(double start, double end, int track,
                                 const Orka::Pyre::TRect& panel, TGroupView view, double length,
                                 TBoxLane lane = {});
// A box that lies more than two pixels left or right of the panel (width
// pixels across the viewport): none of it can show.
bool BoxOutsidePanel(const Orka::Pyre::TRect& box, const Orka::Pyre::TRect& panel,
                     float viewportPixels);

// The whole seconds the ruler marks in the view: first to last, inclusive
// (last < first when there are none).
struct TRulerSeconds
{
    int first = 0;
    int last = -1;
};
TRulerSeconds RulerSeconds(TGroupView view, double length);
// Seconds as minute:second, the seconds in two digits ("0:05", "1:10").
std::string RulerLabel(int seconds);
// Every fifth second carries a label; the others a thin line.
inline bool IsLabelledSecond(int seconds)
{
    return seconds % 5 == 0;
}

} // namespace Lumo
