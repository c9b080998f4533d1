/*
 * Reduces decoded 16-bit samples to one peak per time slice in a single pass. A running frame
 * number gives each frame's slice; when that changes, the peak gathered so far is stored and
 * restarts at zero. A failure leaves the waveform empty.
 */
#include "orka/audio/Waveform.h"

#include "orka/media/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Orka::Audio
{

bool ComputeWaveform(const std::string& path, double slicesPerSecond, SWaveform& waveform,
                     std::string& error)
{
    waveform = {};
    // The negated test also rejects NaN. The upper limit keeps framesPerSlice at 1 or more, so no
    // slice number is skipped.
    if (!(slicesPerSecond > 0.0) || slicesPerSecond > Media::OutputRate)
    {
        error = "impossible waveform resolution";
        return false;
    }
    Media::CAudioDecoder decoder;
    if (!decoder.Open(path, error))
        return false;
    const double framesPerSlice = Media::OutputRate / slicesPerSecond;
    constexpr std::size_t kChunk = 4096;
    std::vector<std::int16_t> pcm(kChunk * Media::OutputChannels);
    std::int64_t frame = 0;
    int peak = 0;
    std::size_t slice = 0;
    for (;;)
    {
        const std::size_t got = decoder.Read(pcm.data(), kChunk);
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got * Media::OutputChannels; ++i)
        {
            if (i % Media::OutputChannels == 0)
            {
                // At 44100 Hz and 100 slices per second a slice is 441 frames: frame 440 is in
                // slice 0, frame 441 opens slice 1.
                const auto at =
                    static_cast<std::size_t>(static_cast<double>(frame) / framesPerSlice);
                ++frame;
                if (at != slice)
                {
                    waveform.peaks.push_back(static_cast<float>(peak) / 32768.0f);
                    peak = 0;
                    slice = at;
                }
            }
            peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
        }
    }
    if (frame == 0)
    {
        error = "no audio";
        return false;
    }
    // The last slice is still open when the file ends.
    waveform.peaks.push_back(static_cast<float>(peak) / 32768.0f);
    waveform.slicesPerSecond = slicesPerSecond;
    return true;
}

} // namespace Orka::Audio
