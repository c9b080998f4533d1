#pragma once
// The tempo of a piece of music: the file is decoded (CAudioDecoder, so the
// same files and rules as the music stream), mixed to mono and run through
// aubio's beat tracker; the tempo is that of the mean time between the beats
// it finds, over the gaps near the median (missed or doubled beats left out).

#include <optional>
#include <string>

namespace Orka::Audio
{

// Beats per minute, or nothing with a short reason ("no audio stream",
// "no beat found", ...). Reads the whole file; takes about a tenth of the
// music's length in CPU time at most on this machine's class.
std::optional<double> DetectTempo(const std::string& path, std::string& error);

} // namespace Orka::Audio
