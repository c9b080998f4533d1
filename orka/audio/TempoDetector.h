#pragma once
// The tempo of a piece of music: the file is decoded (CAudioDecoder, so the
// same files and rules as the music stream), mixed to mono and run through
// aubio's beat tracker. The beats it finds are numbered (missed or doubled
// beats left out) and a straight line is fitted through their times; the
// line is then fitted again through the onset strength's peaks near the
// beats it predicts, placed between the analysis steps. The slope of that
// line over the whole track is the period: a steady track reads within a
// few hundredths of a BPM.

#include <optional>
#include <string>

namespace Orka::Audio
{

// The analysed length: the first 15 minutes of a longer file (a ten-hour
// file would take minutes).
inline constexpr double kMaxAnalysedSeconds = 15.0 * 60.0;

// Beats per minute, or nothing with a short reason ("no audio stream",
// "no beat found", ...). Reads up to kMaxAnalysedSeconds of the file; takes
// about a tenth of that in CPU time at most on this machine's class.
std::optional<double> DetectTempo(const std::string& path, std::string& error);

} // namespace Orka::Audio
