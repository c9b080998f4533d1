#pragma once
// The outline of a piece of music for drawing: the file is decoded (the
// music stream's decoder and rules) and cut into equal time slices, each
// kept as its loudest sample, 0 to 1, both channels together.

#include <string>
#include <vector>

namespace Orka::Audio
{

struct SWaveform
{
    double slicesPerSecond = 0.0;
    std::vector<float> peaks; // one per slice, from the start of the music
};

// False with a short reason when the file cannot be decoded or has no audio.
bool ComputeWaveform(const std::string& path, double slicesPerSecond, SWaveform& waveform,
                     std::string& error);

} // namespace Orka::Audio
