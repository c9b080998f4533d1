/*
 * Turns a window of mono samples into spectrum and waveform bytes. Analyse weights the samples,
 * transforms them and blends the magnitudes into values kept from earlier calls, so the order of
 * calls affects the spectrum but not the waveform. Reset clears that history.
 */
#include "orka/audio/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orka::Audio
{

CSpectrumAnalyser::CSpectrumAnalyser()
    : m_Transform(kWindow), m_Blackman(kWindow), m_Input(kWindow), m_Output((kWindow / 2 + 1) * 2),
      m_Smoothed(kWindow / 2 + 1, 0.0)
{
    // The browser's Blackman window (alpha 0.16).
    constexpr double a0 = 0.42, a1 = 0.5, a2 = 0.08;
    for (std::size_t n = 0; n < kWindow; ++n)
    {
        // Dividing by kWindow rather than kWindow - 1 makes the window periodic, with its peak of
        // 1 at n = 1024.
        const double x = 2.0 * std::numbers::pi * double(n) / double(kWindow);
        m_Blackman[n] = float(a0 - a1 * std::cos(x) + a2 * std::cos(2.0 * x));
    }
}

CSpectrumAnalyser::~CSpectrumAnalyser() = default;

void CSpectrumAnalyser::Reset()
{
    std::fill(m_Smoothed.begin(), m_Smoothed.end(), 0.0);
}

void CSpectrumAnalyser::Analyse(const float* window, std::uint8_t* spectrum, std::uint8_t* waveform)
{
    for (std::size_t n = 0; n < kWindow; ++n)
    {
        const float x = window[n];
        // Uses the sample before weighting: 0.5 gives 192, and 1.0 gives 256, clamped to 255.
        if (n < kBins)
            waveform[n] = std::uint8_t(std::clamp(std::floor(128.0 * (1.0 + x)), 0.0, 255.0));
        m_Input[n] = x * m_Blackman[n];
    }
    if (!m_Transform.IsReady())
    {
        std::fill(spectrum, spectrum + kBins, std::uint8_t(0));
        return;
    }
    // The real transform reads and may overwrite its input; its output is
    // kWindow / 2 + 1 interleaved complex values.
    m_Transform.Transform(m_Input.data(), m_Output.data());
    const double range = kMaxDecibels - kMinDecibels;
    for (std::size_t k = 0; k < kBins; ++k)
    {
        const double re = m_Output[2 * k], im = m_Output[2 * k + 1];
        const double magnitude = std::sqrt(re * re + im * im) / double(kWindow);
        double& s = m_Smoothed[k];
        s = kSmoothing * s + (1.0 - kSmoothing) * magnitude;
        // A NaN or infinity would otherwise stay in the smoothing through later calls.
        if (!std::isfinite(s))
            s = 0.0;
        const double db = s > 0.0 ? 20.0 * std::log10(s) : -INFINITY;
        // A smoothed value of 0.001 is -60 dB, which gives 145.
        const double byte = std::floor(255.0 / range * (db - kMinDecibels));
        spectrum[k] = std::uint8_t(std::clamp(std::isfinite(byte) ? byte : 0.0, 0.0, 255.0));
    }
}

} // namespace Orka::Audio
