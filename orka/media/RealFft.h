#pragma once
// The discrete Fourier transform of real samples, by FFmpeg (av_tx): a
// window of `size` floats in, size / 2 + 1 complex values out.

#include "orka/media/FfmpegOwners.h"

#include <cstddef>

namespace Orka::Media
{

class CRealFft
{
public:
    // size: even, the window's length. Unscaled.
    explicit CRealFft(std::size_t size);

    // False when FFmpeg could not set the transform up.
    bool IsReady() const { return m_Transform != nullptr; }

    // Reads size floats from input (which it may overwrite) and writes
    // size / 2 + 1 interleaved complex values (re, im) to output. Only when
    // ready.
    void Transform(float* input, float* output) const;

private:
    TransformPtr m_Transform;
    void (*m_Run)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
};

} // namespace Orka::Media
