/*
 * Turns the music up to a given time into a spectrum row and a waveform row, and uploads both as a
 * texture. An update decodes the file to mono when its name changes, cuts out the window of
 * samples ending at the music time, lets the analyser fill the rows and then copies them to the
 * device. The analyser's smoothing carries over between calls, so a restart resets it, while the
 * decoded samples stay.
 */
#include "lumo/effects/SoundTexture.h"

#include "lumo/effects/ChannelTexels.h"
#include "orka/audio/SpectrumAnalyser.h"
#include "orka/media/AudioDecoder.h"
#include "orka/pyre/PyreResource.h"
#include "orka/pyre/device/Device.h"
#include "orka/system/FileAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lumo
{
namespace
{
namespace Device = Orka::Pyre::Device;
using Orka::Audio::CSpectrumAnalyser;

// Longest music analysed (the rest is silence): 20 minutes of mono samples
// at 16 bits are about 100 MiB.
constexpr std::int64_t kMaxFrames = std::int64_t(Orka::Media::OutputRate) * 60 * 20;
constexpr std::uint8_t kSilentWave = 128;
} // namespace

CSoundTexture::CSoundTexture()
    : m_Analyser(std::make_unique<CSpectrumAnalyser>()), m_Rows(kWidth * kHeight, 0),
      m_Window(CSpectrumAnalyser::kWindow, 0.0f)
{
    std::fill(m_Rows.begin() + kWidth, m_Rows.end(), kSilentWave);
}

CSoundTexture::~CSoundTexture() = default;

void CSoundTexture::Restart()
{
    m_Analyser->Reset();
}

void CSoundTexture::Release()
{
    m_Texture.reset();
}

bool CSoundTexture::Decode(const std::string& file)
{
    // Remembered before the file is opened, so music that fails to open is not tried again at
    // every update that names it.
    m_File = file;
    m_Mono.clear();
    if (file.empty())
        return false;
    Orka::Media::CAudioDecoder decoder;
    std::string error;
    if (!decoder.Open(file, error))
    {
        Orka::ReportLoadError(file, error);
        return false;
    }
    constexpr std::size_t kChunk = 4096;
    std::vector<std::int16_t> pcm(kChunk * Orka::Media::OutputChannels);
    // Tested once per chunk, so the last chunk may run past the limit by up to 4095 frames.
    while (std::int64_t(m_Mono.size()) < kMaxFrames)
    {
        const std::size_t got = decoder.Read(pcm.data(), kChunk);
        if (got == 0)
            break;
        // The analyser's down-mix: the mean of the two channels.
        for (std::size_t i = 0; i < got; ++i)
            m_Mono.push_back(std::int16_t((int(pcm[2 * i]) + int(pcm[2 * i + 1])) / 2));
    }
    return true;
}

void CSoundTexture::Analyse(const std::string& musicFile, double musicTime)
{
    // No music playing is silence: the decoded music is kept for when it
    // plays again instead of decoded anew.
    if (!musicFile.empty() && musicFile != m_File)
        Decode(musicFile);
    const std::int64_t end = std::int64_t(std::floor(musicTime * double(Orka::Media::OutputRate)));
    const std::int64_t first = end - std::int64_t(CSpectrumAnalyser::kWindow);
    const auto size = musicFile.empty() ? 0 : std::int64_t(m_Mono.size());
    for (std::size_t n = 0; n < m_Window.size(); ++n)
    {
        // At time 0 the whole window lies before the first sample, so i is negative throughout and
        // the window is silent.
        const std::int64_t i = first + std::int64_t(n);
        m_Window[n] = i >= 0 && i < size ? float(m_Mono[std::size_t(i)]) / 32768.0f : 0.0f;
    }
    m_Analyser->Analyse(m_Window.data(), m_Rows.data(), m_Rows.data() + kWidth);
}

void CSoundTexture::Update(const std::string& musicFile, double musicTime)
{
    // Comes before the device check, so the rows and the smoothing advance even without a device.
    Analyse(musicFile, musicTime);
    Device::IDevice* device = Orka::Pyre::CPyreResource::GetDevice();
    if (device == nullptr)
        return;
    if (!m_Texture)
        m_Texture = device->CreateTexture(kWidth, kHeight, Device::EFormat::A8R8G8B8);
    if (m_Texture)
        UploadGreyRows(*m_Texture, m_Rows.data());
}

} // namespace Lumo
