#pragma once
// The timeline ruler in bars and beats when the demo has a BPM: grid lines
// at the subdivision (or only beats, or only bars, when the view is too wide
// for them to be told apart) and bar numbers counted from 1.

#include "lumo/document/Tempo.h"

#include <string>
#include <vector>

namespace Orka::Pyre
{
class CPyre;
}

namespace Lumo
{

class CGroupEditorPanel;

struct SRulerMark
{
    double seconds = 0.0;
    enum class ELevel
    {
        Grid,
        Beat,
        Bar,
    } level = ELevel::Grid;
    std::string label; // the bar's number on labelled bars, else empty
};

// The most lines a ruler shows; a wider view drops to beats, then to bars.
inline constexpr int kMaxRulerLines = 240;
// At most this many bar numbers; in a wider view every 2nd, 4th, ... bar.
inline constexpr int kMaxRulerLabels = 16;

// The marks for the times from..to (seconds); none without a BPM.
std::vector<SRulerMark> BeatRulerMarks(const STempo& tempo, double from, double to);

// Draws the marks over the panel's ruler strip and tracks.
void DrawBeatRuler(Orka::Pyre::CPyre& pyre, const CGroupEditorPanel& panel, const STempo& tempo);

} // namespace Lumo
