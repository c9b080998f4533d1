#pragma once
// The 512x2 sound texture of shader-art effects: row 0 the spectrum and row 1
// the waveform of the music playing at the demo time, as a browser's analyser
// gives them (orka/audio/SpectrumAnalyser.h), in the red, green and blue of
// each texel. Without music the spectrum is 0 and the waveform 0.5.

#include "orka/pyre/device/Resources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orka::Audio
{
class CSpectrumAnalyser;
}

namespace Lumo
{

class CSoundTexture
{
public:
    static constexpr std::uint32_t kWidth = 512;
    static constexpr std::uint32_t kHeight = 2;

    CSoundTexture();
    ~CSoundTexture();

    // Analyses the music file (decoded the first time it is named; empty for
    // none) at musicTime seconds from its start, and uploads both rows.
    void Update(const std::string& musicFile, double musicTime);
    // The analysis alone, without the device.
    void Analyse(const std::string& musicFile, double musicTime);
    // The spectrum's smoothing starts again (the effect started).
    void Restart();
    // Drops the texture (device lost); the next update makes it again.
    void Release();

    const Orka::Pyre::Device::TexturePtr& Texture() const { return m_Texture; }
    // The rows last uploaded: 512 spectrum bytes, then 512 waveform bytes.
    const std::vector<std::uint8_t>& Rows() const { return m_Rows; }

private:
    std::unique_ptr<Orka::Audio::CSpectrumAnalyser> m_Analyser;
    Orka::Pyre::Device::TexturePtr m_Texture;
    std::vector<std::uint8_t> m_Rows;
    bool Decode(const std::string& file);

    std::string m_File;               // the music decoded
    std::vector<std::int16_t> m_Mono; // its samples, channels mixed
    std::vector<float> m_Window;
};

} // namespace Lumo
