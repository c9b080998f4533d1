/*
 * Sets up one FFmpeg transform and reuses it for each call; a failed load or setup leaves both
 * members null, so IsReady must hold before Transform.
 */
#include "orka/media/RealFft.h"

#include "orka/media/FfmpegLibrary.h"

#include <string>

namespace Orka::Media
{

CRealFft::CRealFft(std::size_t size)
{
    const float scale = 1.0f;
    AVTXContext* transform = nullptr;
    av_tx_fn run = nullptr;
    if (std::string unloaded; !LoadFfmpeg(unloaded))
        return;
    if (Ff().av_tx_init(&transform, &run, AV_TX_FLOAT_RDFT, 0, int(size), &scale, AV_TX_UNALIGNED) <
        0)
        return;
    m_Transform.reset(transform);
    m_Run = run;
}

void CRealFft::Transform(float* input, float* output) const
{
    m_Run(m_Transform.get(), output, input, sizeof(float));
}

} // namespace Orka::Media
