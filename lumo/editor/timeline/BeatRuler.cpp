/*
 * Turns a tempo and a time span into ruler marks and draws them on the panel. BeatRulerMarks tries
 * coarser grids until one yields lines, thins out the bar numbers and gives each line its level.
 * DrawBeatRuler takes the span from the panel's edges, limited to the group, and maps each mark's
 * time back to an x position.
 */
#include "lumo/editor/timeline/BeatRuler.h"

#include "lumo/editor/timeline/GroupEditor.h"
#include "orka/pyre/Pyre.h"

#include <algorithm>

namespace Lumo
{

std::vector<SRulerMark> BeatRulerMarks(const STempo& tempo, double from, double to)
{
    std::vector<SRulerMark> marks;
    if (!tempo.HasBpm())
        return marks;
    // The finest grid that fits: the subdivision, beats, then bars alone (a
    // tempo of one beat per bar at the bar rate).
    STempo beats = tempo;
    beats.subdivision = 1;
    STempo bars = beats;
    // One beat of this tempo lasts a whole bar: 120 BPM with 4 beats per bar becomes 30 BPM, a
    // line every 2 s. The lower bound of 1 avoids a division by zero.
    bars.bpm = tempo.bpm / static_cast<float>(std::max(tempo.beatsPerBar, 1));
    bars.beatsPerBar = 1;
    std::vector<SGridLine> lines = GridLines(tempo, from, to, kMaxRulerLines);
    bool barsOnly = false;
    if (lines.empty())
        lines = GridLines(beats, from, to, kMaxRulerLines);
    if (lines.empty())
    {
        lines = GridLines(bars, from, to, kMaxRulerLines);
        barsOnly = true;
    }
    const auto barCount = std::count_if(lines.begin(), lines.end(),
                                        [&](const SGridLine& l) { return barsOnly || l.bar; });
    std::int64_t every = 1;
    // With 50 bars the quotient goes 50, 25, 12, so every ends at 4 and bars 1, 5, 9 and so on are
    // numbered.
    while (barCount / every > kMaxRulerLabels)
        every *= 2;
    for (const SGridLine& line : lines)
    {
        SRulerMark mark;
        mark.seconds = line.seconds;
        const bool bar = barsOnly || line.bar;
        mark.level = bar ? SRulerMark::ELevel::Bar
                         : (line.beat ? SRulerMark::ELevel::Beat : SRulerMark::ELevel::Grid);
        if (bar)
        {
            // Numbered with the demo's own tempo, since the coarser copies serve only to place
            // lines.
            const std::int64_t number = ToBarBeat(tempo, line.seconds).bar;
            // Counting from bar 1, not from the first visible bar, keeps the numbers on the same
            // bars while the view scrolls.
            if ((number - 1) % every == 0)
                mark.label = std::to_string(number);
        }
        marks.push_back(std::move(mark));
    }
    return marks;
}

void DrawBeatRuler(Orka::Pyre::CPyre& pyre, const CGroupEditorPanel& panel, const STempo& tempo)
{
    const Orka::Pyre::TRect& p = panel.m_Placement;
    const double from = std::max(0.0, panel.TimeAt(p.left));
    const double to = std::min(panel.GetLength(), static_cast<double>(panel.TimeAt(p.right)));
    for (const SRulerMark& mark : BeatRulerMarks(tempo, from, to))
    {
        const float x = panel.XOf(mark.seconds);
        switch (mark.level)
        {
        case SRulerMark::ELevel::Bar:
            pyre.DrawLine({x, x, p.top - 0.02f, p.bottom}, 0xFF000000);
            break;
        case SRulerMark::ELevel::Beat:
            pyre.DrawLine({x, x, p.top - 0.01f, p.bottom}, 0xFF969696);
            break;
        case SRulerMark::ELevel::Grid:
            pyre.DrawLine({x, x, p.top, p.bottom}, 0xFF4A7A7A);
            break;
        }
        if (!mark.label.empty())
            pyre.DrawText({x - 0.05f, x + 0.05f, p.top - 0.04f, p.top}, mark.label, 0xFFFF0000);
    }
}

} // namespace Lumo
