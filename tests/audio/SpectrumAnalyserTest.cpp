// The browser analyser's bytes: a tone's peak lands in the bin the window
// puts it in, the decibel range maps onto 0..255 after the smoothing, and
// silence gives a zero spectrum and a waveform of 128.

#include "orka/audio/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

using Orka::Audio::CSpectrumAnalyser;

namespace
{
std::vector<float> Tone(double hz, float amplitude)
{
    std::vector<float> window(CSpectrumAnalyser::kWindow);
    for (std::size_t n = 0; n < window.size(); ++n)
        window[n] = amplitude * float(std::sin(2.0 * std::numbers::pi * hz * double(n) / 44100.0));
    return window;
}
} // namespace

TEST(SpectrumAnalyser, ATonePeaksAtItsBinAndTheSmoothingRisesTowardsIt)
{
    CSpectrumAnalyser analyser;
    const std::vector<float> tone = Tone(1000.0, 0.5f);
    std::uint8_t spectrum[CSpectrumAnalyser::kBins], wave[CSpectrumAnalyser::kBins];
    analyser.Analyse(tone.data(), spectrum, wave);
    // 1000 Hz * 2048 / 44100 Hz = bin 46.4.
    EXPECT_EQ(std::max_element(spectrum, spectrum + 512) - spectrum, 46);
    // 0.44 of a bin off the bin's centre the window loses 1.1 dB: |X| / N is
    // 0.093, the first frame holds a fifth of it, -34.7 dB, byte 238.
    EXPECT_NEAR(spectrum[46], 238, 1);
    EXPECT_EQ(spectrum[400], 0); // far from the tone, below -100 dB
    for (int i = 0; i < 30; ++i)
        analyser.Analyse(tone.data(), spectrum, wave);
    EXPECT_EQ(spectrum[46], 255); // -19.6 dB is over the top of the range
    // The waveform is the window's first 512 samples as 128 (1 + x).
    EXPECT_EQ(wave[0], 128);
    const int quarter = int(std::floor(128.0 * (1.0 + tone[11])));
    EXPECT_EQ(wave[11], quarter);

    // On a bin's centre: 0.105, a fifth of it -33.6 dB, byte 241.
    analyser.Reset();
    const std::vector<float> centred = Tone(46.0 * 44100.0 / 2048.0, 0.5f);
    analyser.Analyse(centred.data(), spectrum, wave);
    EXPECT_NEAR(spectrum[46], 241, 1);

    analyser.Reset();
    const std::vector<float> silence(CSpectrumAnalyser::kWindow, 0.0f);
    analyser.Analyse(silence.data(), spectrum, wave);
    EXPECT_TRUE(std::all_of(spectrum, spectrum + 512, [](std::uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(wave, wave + 512, [](std::uint8_t v) { return v == 128; }));
}
