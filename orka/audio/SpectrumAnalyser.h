#pragma once
// A browser's audio analyser over decoded music: the byte spectrum and byte
// waveform a web page reads from it, computed from samples at a given
// position instead of from the sound device, so the same position always
// gives the same bytes (after the same positions before it: the spectrum is
// smoothed over calls).
//
// Spectrum: the kWindow mono samples ending at the position, Blackman window,
// real transform (FFmpeg's av_tx), magnitudes divided by kWindow, smoothed as
// s = 0.8 s' + 0.2 |X|, then 20 log10 s mapped from -100..-30 dB onto 0..255
// (floored, clamped). Waveform: the first kBins samples of the same window as
// floor(128 (1 + x)), clamped (128 at silence).

#include "orka/media/RealFft.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orka::Audio
{

class CSpectrumAnalyser
{
public:
    static constexpr std::size_t kWindow = 2048;
    static constexpr std::size_t kBins = 512;
    static constexpr double kSmoothing = 0.8;
    static constexpr double kMinDecibels = -100.0;
    static constexpr double kMaxDecibels = -30.0;

    CSpectrumAnalyser();
    ~CSpectrumAnalyser();
    CSpectrumAnalyser(const CSpectrumAnalyser&) = delete;
    CSpectrumAnalyser& operator=(const CSpectrumAnalyser&) = delete;

    // Forgets the smoothing (as a new analyser).
    void Reset();

    // window: the kWindow mono samples (-1..1) ending at the position. Writes
    // kBins spectrum bytes to spectrum and kBins waveform bytes to waveform.
    void Analyse(const float* window, std::uint8_t* spectrum, std::uint8_t* waveform);

private:
    Orka::Media::CRealFft m_Transform;
    std::vector<float> m_Blackman;
    std::vector<float> m_Input;
    std::vector<float> m_Output; // kWindow / 2 + 1 complex values
    std::vector<double> m_Smoothed;
};

} // namespace Orka::Audio
